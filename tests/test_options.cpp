// The option table: the handshake lines of every option type, and "setoption" values by type.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "uci/config.h"
#include "uci/options.h"

namespace {

// The button test zeroes this before it sends any option, so a count left by an earlier run in the
// same process cannot reach its check.
int pressed = 0;
// -1 works as "not called" because the check and spin options that report here accept no negative
// value.
int last_after = -1;
void press(engine_settings&) { ++pressed; }
void remember(engine_settings&, int v) { last_after = v; }

// Writes the handshake lines of `table` with the values of `settings` into a string.
std::string printed(std::span<const uci_option> table, const engine_settings& settings) {
  char* text = nullptr;
  std::size_t size = 0;
  // The stream allocates and grows the buffer itself. The pointer and size are only dependable
  // after a flush or close, so the string is built after fclose, and the buffer is then the
  // caller's to free.
  FILE* out = open_memstream(&text, &size);
  print_options(table, settings, out);
  std::fclose(out);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST(Options, EveryTypePrintsAndSets) {
  engine_settings settings;
  settings.own_book = 1;
  settings.hash_mb = 16;
  settings.book_file = "book.bin";
  // These are references into settings, so each check below reads the value the latest set_option
  // call left there.
  const int& check = settings.own_book;
  const int& spin = settings.hash_mb;
  const std::string& file = settings.book_file;
  pressed = 0;
  // Each entry points at an int member, a string member or neither (the button). The string entry
  // has no default of its own in the table, so the "book.bin" expected in the handshake comes from
  // settings.
  const uci_option table[] = {
      {"Own Book", "OwnBook", option_type::check, 1, 0, 1, &engine_settings::own_book, nullptr, nullptr, remember},
      {"Hash", nullptr, option_type::spin, 16, 1, 1024, &engine_settings::hash_mb, nullptr, nullptr, remember},
      {"Book File", nullptr, option_type::string, 0, 0, 0, nullptr, &engine_settings::book_file, nullptr, nullptr},
      {"Clear Hash", nullptr, option_type::button, 0, 0, 0, nullptr, nullptr, press, nullptr},
  };
  EXPECT_EQ(printed(table, settings),
            "option name Own Book type check default true\n"
            "option name Hash type spin default 16 min 1 max 1024\n"
            "option name Book File type string default book.bin\n"
            "option name Clear Hash type button\n");

  // The rows run in order on one settings object, and each lists the full state expected after it.
  // "+32" leaves spin at 32, so every later row expects 32 even when its own value is refused;
  // moving a row changes what the others must expect.
  struct set_case {
    std::string name, value;
    int check, spin;
    std::string file;
    int after;            // the value handed to the option's follow-up (-1: not called)
    std::string refusal;  // "" when the value was taken
  };
  // Ends just before the kept value, which each row appends: "5000" after "+32" ends in "keeping
  // 32".
  const std::string range = " refused: a whole number from 1 to 1024 is needed; keeping ";
  const set_case cases[] = {
      {"Own Book", "false", 0, 16, "book.bin", 0, ""},
      {"OwnBook", "true", 1, 16, "book.bin", 1, ""},  // the customary spelling
      {"Own Book", "yes", 1, 16, "book.bin", -1, "Own Book value yes refused: true or false is needed; keeping true"},
      {"Hash", "64", 1, 64, "book.bin", 64, ""},
      {"Hash", " 128 ", 1, 128, "book.bin", 128, ""},
      {"Hash", "+32", 1, 32, "book.bin", 32, ""},
      // Out of range or not a plain number: refused, the setting kept.
      {"Hash", "5000", 1, 32, "book.bin", -1, "Hash value 5000" + range + "32"},
      {"Hash", "0", 1, 32, "book.bin", -1, "Hash value 0" + range + "32"},
      {"Hash", "-64", 1, 32, "book.bin", -1, "Hash value -64" + range + "32"},
      {"Hash", "99999999999999999999", 1, 32, "book.bin", -1, "Hash value 99999999999999999999" + range + "32"},
      {"Hash", "x", 1, 32, "book.bin", -1, "Hash value x" + range + "32"},
      {"Hash", "0x100", 1, 32, "book.bin", -1, "Hash value 0x100" + range + "32"},
      {"Hash", "1e3", 1, 32, "book.bin", -1, "Hash value 1e3" + range + "32"},
      {"Hash", "16 a", 1, 32, "book.bin", -1, "Hash value 16 a" + range + "32"},
      {"Hash", "", 1, 32, "book.bin", -1, "Hash value " + range + "32"},
      {"Book File", " /tmp/my book.bin ", 1, 32, "/tmp/my book.bin", -1, ""},
      {"Book File", "<empty>", 1, 32, "", -1, ""},
  };
  for (const set_case& c : cases) {
    last_after = -1;
    // Starts as a non-empty marker, so a row that expects "" passes only if set_option clears the
    // text when it takes a value.
    std::string refusal = "?";
    // True means that the name was found; a refused value still returns true and shows only in the
    // refusal text.
    EXPECT_TRUE(set_option(table, &settings, c.name, c.value, &refusal)) << c.name;
    EXPECT_EQ(check, c.check) << c.name << " " << c.value;
    EXPECT_EQ(spin, c.spin) << c.name << " " << c.value;
    EXPECT_EQ(file, c.file) << c.name << " " << c.value;
    EXPECT_EQ(last_after, c.after) << c.name << " " << c.value;
    EXPECT_EQ(refusal, c.refusal) << c.name << " " << c.value;
  }
  // The last row stored an empty file name through "<empty>"; printing must turn it back into that
  // same word.
  EXPECT_NE(printed(table, settings).find("option name Book File type string default <empty>\n"), std::string::npos);
  EXPECT_TRUE(set_option(table, &settings, "Clear Hash", ""));
  EXPECT_EQ(pressed, 1);
  // The start of a name is not enough: "Clear" does not match "Clear Hash".
  EXPECT_FALSE(set_option(table, &settings, "Clear", ""));
  EXPECT_TRUE(set_option(table, &settings, "hASH", "8"));  // names are compared without regard to case
  EXPECT_EQ(spin, 8);
  // The second spelling ignores case too, just as the first does.
  EXPECT_TRUE(set_option(table, &settings, "ownbook", "false"));
  EXPECT_EQ(check, 0);
}

// The engine's Threads option sizes the engine's pool of search threads; a value outside 1..1024 is refused and
// the pool keeps its size.
TEST(Options, ThreadsSizesTheEnginePool) {
  // The threads field is the size expected after the row, so the refused rows repeat the 2 set by
  // the last accepted one.
  struct threads_case {
    const char* value;
    int threads;
    bool refused;
  };
  engine_settings settings;
  for (const threads_case& c :
       {threads_case{"4", 4, false}, threads_case{"1", 1, false}, threads_case{"2", 2, false},
        threads_case{"5000", 2, true}, threads_case{"0", 2, true}, threads_case{"2000", 2, true}}) {
    SCOPED_TRACE(c.value);
    std::string refusal;
    EXPECT_TRUE(set_option(engine_options(), &settings, "Threads", c.value, &refusal));
    EXPECT_EQ(settings.threads, c.threads);
    // The stored setting alone would not show that the pool was resized, so both are compared.
    EXPECT_EQ(engine_pool().threads(), c.threads);
    EXPECT_EQ(refusal.empty(), !c.refused) << refusal;
  }
}

}  // namespace
