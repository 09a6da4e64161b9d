// The protocol log: a write-only text record of the conversation with the interface and of search statistics.
// Writing to it never stops or slows the engine: write errors (a full disk, a vanished file) are ignored, and a
// log that cannot be created switches itself off.
#include "uci/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "core/version.h"
#include "movegen/fen.h"
#include "movegen/makemove.h"
#include "movegen/notation.h"
#include "search/search.h"
#include "uci/config.h"
#include "uci/output.h"

namespace {

// The first bytes of every log Mivo writes: its header's first line starts with "date: ", its second line is this.
constexpr const char* LOG_MARK = "\nmivo-zentrik\n";

// True when the file `name` (not followed if it is a link) begins as a Mivo log does.
bool holds_a_mivo_log(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[64] = {};
  const ssize_t n = ::read(fd, head, sizeof head - 1);
  ::close(fd);
  if (n <= 0) return false;
  const std::string text(head, static_cast<std::size_t>(n));
  return text.rfind("date: ", 0) == 0 && text.find(LOG_MARK) != std::string::npos;
}

// Opens `name` as a plain file for appending: a file it creates, or one that already holds a Mivo log (or a
// character device such as /dev/null). Any other existing file (the configuration file, a document that happens
// to have the name) is never written, and a symbolic link is never followed. The name is used as it stands (no
// shell, no expansion). Opening does not wait for a reader (a named pipe without one fails), and pipes and sockets
// are refused, since a reader that goes away would end the program on the next write. The file is locked for
// this process alone: when another process holds it, *busy is set and nothing is opened. *appended: the file
// held a log before.
FILE* create_log(const std::string& name, bool* appended, bool* busy) {
  *busy = false;
  if (name.empty()) return nullptr;
  const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0644);
  const bool created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) ||
      (!created && !S_ISCHR(st.st_mode) && st.st_size > 0 && !holds_a_mivo_log(name))) {
    ::close(fd);
    if (!created) std::fprintf(stderr, "warning: %s is not a Mivo log: the log is not written\n", name.c_str());
    return nullptr;
  }
  if (S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    *busy = true;
    return nullptr;
  }
  *appended = !created && S_ISREG(st.st_mode) && st.st_size > 0;
  FILE* f = ::fdopen(fd, "a");
  if (f == nullptr) {
    ::close(fd);
    return nullptr;
  }
  // Every record reaches the file as it is written: an interface that ends Mivo without "quit" loses nothing.
  std::setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

// The name a second process writes beside a log that another one holds: "Mivo.log" becomes "Mivo-<pid>.log".
std::string own_log_name(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  const std::size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size();
  return name.substr(0, at) + "-" + std::to_string(::getpid()) + name.substr(at);
}

// A log grows to this size, then the file is renamed to "<name>.1" (replacing an older one) and a new one begun.
constexpr long LOG_ROTATE_BYTES = 4L << 20;

// The open log (or none), and its two gates (see log.h). The file is made with the first record: until then
// `pending` holds the name it will have and the header it begins with.
FILE* log_out = nullptr;
bool log_protocol = false;
bool logging = false;
bool pending = false;
std::string log_name;    // the file written (the configured name, or the process's own beside it)
std::string log_header;  // the start-up record that begins the file

bool log_started() { return log_out != nullptr || pending; }

// Makes the file (or, when another process holds it, one with this process's own name beside it) and writes the
// header. False when neither can be made: the log is then off for good.
bool make_log_file() {
  pending = false;
  bool appended = false, busy = false;
  log_out = create_log(log_name, &appended, &busy);
  if (log_out == nullptr && busy) {
    log_name = own_log_name(log_name);
    log_out = create_log(log_name, &appended, &busy);
  }
  if (log_out == nullptr) return false;
  if (appended) std::fprintf(log_out, "\n\n");  // the earlier sessions stay; this one starts on its own line
  std::fputs(log_header.c_str(), log_out);
  return true;
}

// Past LOG_ROTATE_BYTES the file becomes "<name>.1" (only if that is a Mivo log or absent) and a new one begins.
void rotate_if_full() {
  if (std::ftell(log_out) < LOG_ROTATE_BYTES) return;
  const std::string old_name = log_name + ".1";
  struct stat st {};
  const bool replaceable = ::lstat(old_name.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && holds_a_mivo_log(old_name));
  if (!replaceable || std::rename(log_name.c_str(), old_name.c_str()) != 0) return;
  std::fclose(log_out);
  log_out = nullptr;
  make_log_file();
}

// True when a record may be written: the file is made on the first one and renewed when it has grown too large.
bool log_open() {
  if (log_out == nullptr && (!pending || !make_log_file())) return false;
  rotate_if_full();
  return log_out != nullptr;
}

// A move in coordinate notation, with the promotion letter for promotions.
void write_move(const move_entry& m) {
  write_square_name(m.from, log_out);
  write_square_name(m.to, log_out);
  if (m.kind > 6) write_promotion_letter(m.kind, log_out);
}

}  // namespace

bool log_is_open() { return log_started(); }
void set_log_protocol(bool on) { log_protocol = on; }
void set_logging(bool on) { logging = on; }

void flush_log() {
  if (log_out != nullptr) std::fflush(log_out);
}

void close_log() {
  if (log_out != nullptr) std::fclose(log_out);
  log_out = nullptr;
  pending = false;
}

void write_piece_values(FILE* out, const piece_values& values) {
  struct shown {
    const char* name;
    int code;
  };
  static constexpr shown lines[] = {{"white pawn", PAWN},  {"white knight", KNIGHT},  {"white bishop", BISHOP},
                                    {"white rook", ROOK},  {"white queen", QUEEN},    {"black queen", -QUEEN},
                                    {"black rook", -ROOK}, {"black bishop", -BISHOP}, {"black knight", -KNIGHT},
                                    {"black pawn", -PAWN}};
  for (const shown& piece : lines) {
    const int v = values[piece.code + 7];
    std::fprintf(out, "\n%s: %d", piece.name, piece.code > 0 ? v : -v);
  }
}

void open_log(engine_settings* settings, int day, int month, int year, int hour, int minute, int second) {
  close_log();
  logging = settings->logging == 1;
  if (!logging) return;
  // An existing file that is no Mivo log, or a link, is refused now: the setting shows the log is off.
  struct stat st {};
  const std::string& name = settings->log_file;
  if (name.empty() ||
      (::lstat(name.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) ||
                                           (S_ISREG(st.st_mode) && st.st_size > 0 && !holds_a_mivo_log(name))))) {
    if (!name.empty() && !S_ISDIR(st.st_mode))
      std::fprintf(stderr, "warning: %s is not a Mivo log: the log is not written\n", name.c_str());
    settings->logging = 0;
    logging = false;
    return;
  }
  char text[512];
  std::string h;
  std::snprintf(text, sizeof text, "date: %d.%d.%d, %d:%d.%d%sversion: %s", day, month, year, hour, minute, second,
                LOG_MARK, MIVO_VERSION);
  h += text;
  // Only what happened: the configuration file is named when there was one.
  if (config_file_read()) h += "\nvalues read from file: Mivo.cfg";
  std::snprintf(text, sizeof text, "\nnullmove set to depth: %d\nhashsize: %d MB\nown book: %d\nuse book to depth: %d",
                settings->null_move_reduction, settings->hash_mb, settings->own_book, settings->book_depth);
  h += text;
  h += "\nbook file: " + settings->book_file;
  h += "\npiece values: ";
  static constexpr const char* names[] = {"white pawn",  "white knight", "white bishop", "white rook",   "white queen",
                                          "black queen", "black rook",   "black bishop", "black knight", "black pawn"};
  static constexpr int codes[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, -QUEEN, -ROOK, -BISHOP, -KNIGHT, -PAWN};
  for (int i = 0; i < 10; ++i) {
    std::snprintf(text, sizeof text, "\n%s: %d", names[i], std::abs(settings->classic_values[codes[i] + 7]));
    h += text;
  }
  log_header = h;
  log_name = name;
  pending = true;
}

void log_note(const std::string& text) {
  if (!logging || !log_open()) return;
  std::fprintf(log_out, "\n%s", text.c_str());
  std::fflush(log_out);
}

// Protocol text kept back between hold_protocol_text() and release_protocol_text().
bool holding = false;
std::string held_text;

void log_protocol_text(const std::string& text) {
  if (holding) {
    held_text += text;
    return;
  }
  if (!log_protocol || !log_open()) return;
  std::fputs(text.c_str(), log_out);
}

void hold_protocol_text() {
  holding = true;
  held_text.clear();
}

void release_protocol_text() {
  holding = false;
  log_protocol_text(held_text);
  held_text.clear();
}

void log_console_command(const std::string& word) {
  if (!logging || !log_open()) return;
  std::fprintf(log_out, "\nmivo: %s", word.c_str());
}

void log_received(const std::string& line) {
  if (!log_protocol || !log_open()) return;
  std::fprintf(log_out, ">>> RECEIVED FROM GUI >>> %s\n", line.c_str());
  std::fflush(log_out);
}

void log_received_in_search(const std::string& text) {
  if (!log_protocol || !log_open()) return;
  std::fprintf(log_out, ">>> RECEIVED FROM GUI >>> %s\n", text.c_str());
  std::fflush(log_out);
}

void log_ponderhit(uint64_t deadline, uint64_t granted) {
  if (!log_open()) return;
  std::fprintf(log_out, "\nPONDERHIT: search_time: %llu, bkup_time: %llu\n", static_cast<unsigned long long>(deadline),
               static_cast<unsigned long long>(granted));
}

void log_position(const board_data* p) {
  if (!log_protocol || !log_open()) return;
  write_board(log_out, *p);
  std::fprintf(log_out, "\nfen: %s", fenwrite(p).c_str());
  std::fprintf(log_out, "%d", p->fifty);
  if (p->halfmove_nr > 0)
    std::fprintf(log_out, " %d\n", p->color == WHITE ? (p->halfmove_nr + 1) / 2 : p->halfmove_nr / 2);
  std::fflush(log_out);
}

void log_stack(const board_data* p) {
  if (!log_protocol || !log_open()) return;
  std::fprintf(log_out, "stack");
  write_move_stack(log_out, p);
  std::fflush(log_out);
}

void log_iteration(const search_state* s, int depth) {
  if (!logging || !log_open()) return;
  const double ms = elapsed_ms(s);
  std::fprintf(log_out, "<<< SENT TO GUI <<< ");
  std::fprintf(log_out, "depth %d ", depth);
  std::fprintf(log_out, " hash-hits %llu ", static_cast<unsigned long long>(s->hash_hit));
  std::fprintf(log_out, "nps %.0f ", node_rate(s, ms));
  std::fprintf(log_out, "\ninfos");
  std::fprintf(log_out, "\nalpha: %d", s->score);
  std::fprintf(log_out, "\nnull-move-calls: %llu", static_cast<unsigned long long>(s->null_move_calls));
  std::fprintf(log_out, "\nnull-move-cutoffs: %llu\n", static_cast<unsigned long long>(s->null_move_cutoffs));
  // The log's record has its own spacing: a blank after a mate count only.
  const score_field score = score_of(s->score);
  const bool mate = std::abs(s->score) > MATE_BOUND;
  std::fprintf(log_out, "score %s %d%s", score.unit, score.value, mate ? " " : "");
  std::fprintf(log_out, " time %0.f", ms);
  std::fprintf(log_out, " pv ");
  for (int i = 0; i < s->plies[0].pv_length && i < MAX_PLY; ++i) {
    write_move(s->plies[0].pv[i]);
    std::fprintf(log_out, " ");
  }
  std::fprintf(log_out, "\n");
}

void log_book_move(const char* move, const char* ponder) {
  if (!log_protocol || !log_open()) return;
  std::fprintf(log_out, "<<< SENT TO GUI <<< info string book move %s\n", move);
  std::fprintf(log_out, "<<< SENT TO GUI <<< bestmove %s", move);
  if (ponder != nullptr) std::fprintf(log_out, " ponder %s", ponder);
  std::fprintf(log_out, "\n");
}

void log_end_of_search(const search_state* s, int depth_counter, move_entry best, const char* ponder) {
  if (!log_protocol || !log_open()) return;
  std::fprintf(log_out, "\n{additional infos} ");
  std::fprintf(log_out, "search nodes %llu\n", static_cast<unsigned long long>(total_nodes(s)));
  std::fprintf(log_out, "QS-nodes: %llu\n", static_cast<unsigned long long>(s->qnodes));
  std::fprintf(log_out, "null move calls: %llu\n", static_cast<unsigned long long>(s->null_move_calls));
  std::fprintf(log_out, "null move cut-off: %llu\n", static_cast<unsigned long long>(s->null_move_cutoffs));
  std::fprintf(log_out, "first moves beta nodes: %llu\n", static_cast<unsigned long long>(s->beta_one));
  std::fprintf(log_out, "other beta-cutoffs: %llu\n", static_cast<unsigned long long>(s->beta_not_one));
  if (depth_counter >= 2) {
    const uint64_t cutoffs = s->beta_one + s->beta_not_one;
    // No cut-off at all leaves the ratio undefined.
    const float ratio = cutoffs > 0 ? static_cast<float>(s->beta_one) / static_cast<float>(cutoffs)
                                    : std::numeric_limits<float>::quiet_NaN();
    std::fprintf(log_out, "cut-off ratio %f\n", static_cast<double>(ratio));
  }
  std::fprintf(log_out, "<<< SENT TO GUI <<< ");
  std::fprintf(log_out, "bestmove ");
  write_move(best);
  if (ponder != nullptr) std::fprintf(log_out, " ponder %s", ponder);
  std::fprintf(log_out, "\n");
}
