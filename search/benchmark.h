// `mivo bench`: a fixed set of positions searched to fixed depths, ending with the node count and the speed.
#pragma once

// Runs the benchmark with a transposition table of `hash_mb` megabytes (0: none), cleared before every
// position so that each one's count stands on its own, with the selective search or (`classic`) the classic
// one, and returns the program's exit status.
int run_bench(int hash_mb, bool classic);
