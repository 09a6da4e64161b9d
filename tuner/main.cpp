// mivo-tuner's entry: the Zobrist keys and line table the position reader needs, then the tuner.
#include <cstdio>

#include "movegen/hash.h"
#include "tuner/tuner.h"

int main(int argc, char** argv) {
  tuner_options options;
  const std::string refused = parse_tuner_arguments(argc - 1, argv + 1, &options);
  if (!refused.empty()) {
    std::fprintf(stderr,
                 "mivo-tuner: %s\nusage: mivo-tuner <data-file> [--out eval/tuned_weights.h] [--epochs N] [--lr X] "
                 "[--l2 X] [--holdout N] [--limit N] [--qsearch | --no-qsearch] [--threads N]\n",
                 refused.c_str());
    return 1;
  }
  init_hash();
  return run_tuner(options);
}
