// mivo-trainer's entry: `train` (or go on from a checkpoint) and `export` (a checkpoint into a net file).
#include <cstdio>
#include <cstring>

#include "trainer/trainer.h"

namespace {

// Picks training or export by the first argument. Bad arguments and failed exports come back as a
// non-empty string, which is printed to stderr and gives exit status 1, while a training run
// supplies its own status.
constexpr const char* USAGE =
    "usage: mivo-trainer train <records.bin>... [--out DIR] [--validation FILE | --holdout-percent X]\n"
    "           [--hidden N] [--buckets 1|8] [--epochs N] [--batch N] [--lr X] [--drop E1,E2,...] [--gamma X] [--lambda X] [--k X]\n"
    "           [--threads N] [--seed N] [--limit N] [--resume CHECKPOINT]\n"
    "       mivo-trainer export <checkpoint> <net-file>\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "train") == 0) {
    trainer_options options;
    const std::string refused = parse_trainer_arguments(argc - 2, argv + 2, &options);
    if (!refused.empty()) {
      std::fprintf(stderr, "mivo-trainer: %s\n%s", refused.c_str(), USAGE);
      return 1;
    }
    return run_trainer(options);
  }
  // Export takes exactly two operands, so any other count falls through to the usage text; `train`
  // leaves that check to its parser, which can name what is wrong.
  if (argc == 4 && std::strcmp(argv[1], "export") == 0) {
    const std::string refused = export_checkpoint(argv[2], argv[3]);
    if (!refused.empty()) {
      std::fprintf(stderr, "mivo-trainer: %s\n", refused.c_str());
      return 1;
    }
    std::printf("net %s\n", argv[3]);
    return 0;
  }
  std::fputs(USAGE, stderr);
  return 1;
}
