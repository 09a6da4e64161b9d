// The UCI options: one table that prints the handshake's option lines and drives "setoption".
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "eval/nnue/network.h"
#include "search/threads.h"
#include "search/transposition.h"
#include "uci/settings.h"

enum class option_type { check, spin, string, button };

// One option, a field of the engine's settings. A check option holds 0 / 1 in its int field; a spin option an
// integer in min..max; a string option its text in its string field; a button has no value and calls press().
// The handshake advertises the value in effect when it is printed, so the advertised default is always the value
// the engine really works with.
struct uci_option {
  const char* name;   // as advertised (may hold blanks)
  const char* alias;  // a customary spelling that "setoption" also takes, or nullptr
  option_type type;
  int default_value;            // check, spin: the start-up value
  int min, max;                 // spin
  int engine_settings::*value;  // check, spin: the setting it writes
  std::string engine_settings::*text;  // string: the setting it writes
  void (*press)(engine_settings&);     // button
  // Called after the setting was written, with the value written (1 / 0 for a check option, the number read for
  // a spin option, 0 for a string or button): keeps dependent settings in step and prints the acknowledgement
  // lines of the option. May be null.
  void (*after)(engine_settings& settings, int value);
};

// The engine's options, in the order of the handshake.
std::span<const uci_option> engine_options();

// Writes one "option name ... type ..." line per option.
void print_options(std::span<const uci_option> options, const engine_settings& settings, FILE* out);

// Sets the option called `name` (its name or alias, compared without regard to case) from `value`: a check option from "true" or
// "false", a spin option from a whole number in min..max (digits with an optional sign, nothing else), a string
// option to the whole value, a button by pressing it. A check or spin value that is not of that form or out of
// range is refused: the setting keeps its value, the option's follow-up is not called, and *refusal (when given)
// gets one line naming the value and what is needed. Returns false when no option has that name.
bool set_option(std::span<const uci_option> options, engine_settings* settings, std::string_view name,
                std::string_view value, std::string* refusal = nullptr);

// The neural network both front ends evaluate with: the one "EvalFile" loaded, else the embedded one.
const nnue_network* engine_network();
// Loads the network of `path` for engine_network() (empty: back to the embedded net). A file that is missing,
// truncated or of another shape is refused with one "info string" line, and the embedded net is used.
bool load_engine_network(const std::string& path);

// The transposition table both front ends search with (the console hands over to the UCI driver, and the table
// goes along). Sized at start-up from the configuration and by the "Hash" option.
transposition_table& engine_table();
// The helper threads both front ends search with (search_state::pool), sized by the "Threads" option.
search_pool& engine_pool();
// Sizes the engine's pool to `threads` search threads; when it cannot grow as far, prints an "info string" with the
// reason, keeps the threads it could make and returns false.
bool resize_engine_pool(int threads);
// Sizes the engine's table to `megabytes`; on failure prints an "info string" with the reason, keeps the table
// it had and returns false.
bool resize_engine_table(int megabytes);
