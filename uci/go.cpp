#include "uci/go.h"

#include <optional>

#include "core/text.h"

namespace {

constexpr std::size_t GO_WORD_LIMIT = 31;  // the part of a "go" word that is used

}  // namespace

go_limits read_go_limits(std::string_view line) {
  go_limits g;
  std::string_view rest = line;
  // The number after a limit word; the word after it is left for the next turn when it is not a number.
  const auto number = [&rest]() -> std::optional<int> {
    std::string_view peek = rest;
    const std::optional<int> n = read_int(next_word(peek).substr(0, GO_WORD_LIMIT));
    if (n) rest = peek;
    return n;
  };
  const auto positive = [](std::optional<int> n) { return n && *n > 0 ? *n : 0; };
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    word = word.substr(0, GO_WORD_LIMIT);
    if (word == "wtime")
      g.white_time = number();
    else if (word == "btime")
      g.black_time = number();
    else if (word == "winc")
      g.white_inc = number().value_or(0);
    else if (word == "binc")
      g.black_inc = number().value_or(0);
    else if (word == "movestogo")
      g.moves_to_go = number().value_or(0);
    else if (word == "movetime")
      g.move_time = number();
    else if (word == "depth")
      g.depth = positive(number());
    else if (word == "nodes")
      g.nodes = positive(number());
    else if (word == "mate")
      g.mate = positive(number());
    else if (word == "infinite")
      g.infinite = true;
    else if (word == "ponder")
      g.ponder = true;
  }
  return g;
}
