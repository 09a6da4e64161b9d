// `mivo bench`: a fixed set of positions searched to fixed depths, ending with the node count and the speed.
#pragma once

// Runs the benchmark and returns the program's exit status.
int run_bench();
