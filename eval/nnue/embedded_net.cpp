// Reading the net built into the program.
#include "eval/nnue/embedded_net.h"

#include <memory>

std::string nnue_load_embedded(nnue_network* out) { return nnue_read(mivo_embedded_net, mivo_embedded_net_size, out); }

const nnue_network* embedded_network() {
  // The initialiser runs once even if several threads arrive together; a refused net leaves the
  // pointer null for every later call.
  static const std::unique_ptr<nnue_network> net = [] {
    auto made = std::make_unique<nnue_network>();
    if (!nnue_load_embedded(made.get()).empty()) made.reset();
    return made;
  }();
  return net.get();
}
