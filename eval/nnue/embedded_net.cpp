// Reading the net built into the program.
#include "eval/nnue/embedded_net.h"

std::string nnue_load_embedded(nnue_network* out) {
  return nnue_read(mivo_embedded_net, mivo_embedded_net_size, out);
}
