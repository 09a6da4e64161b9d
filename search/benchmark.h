// `mivo bench`: a fixed set of positions searched to fixed depths, ending with the node count and the speed.
#pragma once

// What the benchmark searches with: the selective search with the embedded neural network or with the tapered
// evaluation, or the classic search.
enum class bench_search { net, tapered, classic };

// Runs the benchmark with a transposition table of `hash_mb` megabytes (0: none), cleared before every
// position so that each one's count stands on its own, and returns the program's exit status.
int run_bench(int hash_mb, bench_search kind);
