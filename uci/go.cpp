#include "uci/go.h"

#include <optional>

#include "core/text.h"

namespace {

constexpr std::size_t GO_WORD_LIMIT = 31;  // the part of a "go" word that is used

}  // namespace

go_limits read_go_limits(std::string_view line, std::vector<std::string>* notes) {
  go_limits g;
  std::string_view rest = line;
  const auto note = [notes](std::string text) {
    if (notes != nullptr) notes->push_back(std::move(text));
  };
  // The number after a limit word; the word after it is left for the next turn when it is not a number, and the
  // limit word is then ignored.
  const auto number = [&rest, &note](std::string_view word) -> std::optional<int> {
    std::string_view peek = rest;
    const std::string_view next = next_word(peek).substr(0, GO_WORD_LIMIT);
    const std::optional<int> n = read_int(next);
    if (n) {
      rest = peek;
    } else if (next.empty()) {
      note("go " + std::string(word) + ": no number, ignored");
    } else {
      note("go " + std::string(word) + " " + std::string(next) + ": not a number, ignored");
    }
    return n;
  };
  // A count that must be 1 at least: 0 when absent or unreadable.
  const auto at_least_one = [&number, &note](std::string_view word) {
    const std::optional<int> n = number(word);
    if (!n) return 0;
    if (*n >= 1) return *n;
    note("go " + std::string(word) + " " + std::to_string(*n) + ": read as 1");
    return 1;
  };
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    word = word.substr(0, GO_WORD_LIMIT);
    if (word == "wtime")
      g.white_time = number(word);
    else if (word == "btime")
      g.black_time = number(word);
    else if (word == "winc")
      g.white_inc = number(word).value_or(0);
    else if (word == "binc")
      g.black_inc = number(word).value_or(0);
    else if (word == "movestogo")
      g.moves_to_go = number(word).value_or(0);
    else if (word == "movetime")
      g.move_time = number(word);
    else if (word == "depth")
      g.depth = at_least_one(word);
    else if (word == "nodes")
      g.nodes = at_least_one(word);
    else if (word == "mate") {
      // A mate search answers only once it has a mate (or when told to): a count below 1 would never end, so it
      // is ignored and the search is an ordinary one.
      const std::optional<int> n = number(word);
      if (n && *n >= 1) g.mate = *n;
      if (n && *n < 1) note("go mate " + std::to_string(*n) + ": no mate count, ignored");
    } else if (word == "infinite")
      g.infinite = true;
    else if (word == "ponder")
      g.ponder = true;
  }
  return g;
}
