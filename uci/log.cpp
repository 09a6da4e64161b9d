// The protocol log: a write-only text record of the conversation with the interface and of search statistics.
// Writing to it never stops or slows the engine: write errors (a full disk, a vanished file) are ignored, and a
// log that cannot be created switches itself off.
#include "uci/log.h"

#include <fcntl.h>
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
// character device such as /dev/null). Any other existing file (the configuration file, a document that happens to have
// the name) is never written, and a symbolic link is never followed. The name is used as it stands (no shell, no
// expansion). Opening does not wait for a reader (a named pipe without one fails), and pipes and sockets are refused,
// since a reader that goes away would end the program on the next write. *appended: the file held a log before.
FILE* create_log(const std::string& name, bool* appended) {
  if (name.empty()) return nullptr;
  const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0644);
  bool created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), flags);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) ||
      (!created && !S_ISCHR(st.st_mode) && st.st_size > 0 && !holds_a_mivo_log(name))) {
    ::close(fd);
    if (!created) std::fprintf(stderr, "warning: %s is not a Mivo log: the log is not written\n", name.c_str());
    return nullptr;
  }
  *appended = !created && S_ISREG(st.st_mode) && st.st_size > 0;
  FILE* f = ::fdopen(fd, "a");
  if (f == nullptr) ::close(fd);
  return f;
}

// The open log (or none), and its two gates (see log.h).
FILE* log_out = nullptr;
bool log_protocol = false;
bool logging = false;

bool log_open() { return log_out != nullptr; }

// A move in coordinate notation, with the promotion letter for promotions.
void write_move(const move_entry& m) {
  write_square_name(m.from, log_out);
  write_square_name(m.to, log_out);
  if (m.kind > 6) write_promotion_letter(m.kind, log_out);
}

}  // namespace

bool log_is_open() { return log_open(); }
void set_log_protocol(bool on) { log_protocol = on; }
void set_logging(bool on) { logging = on; }

void flush_log() {
  if (log_out != nullptr) std::fflush(log_out);
}

void close_log() {
  if (log_out != nullptr) std::fclose(log_out);
  log_out = nullptr;
}

void open_log(engine_settings* settings, int day, int month, int year, int hour, int minute, int second) {
  logging = settings->logging == 1;
  if (!logging) return;
  bool appended = false;
  log_out = create_log(settings->log_file, &appended);
  if (log_out == nullptr) {
    settings->logging = 0;
    logging = false;
    return;
  }
  if (appended) std::fprintf(log_out, "\n\n");  // the earlier sessions stay; this one starts on its own line
  std::fprintf(log_out, "date: %d.%d.%d, %d:%d.%d", day, month, year, hour, minute, second);
  std::fprintf(log_out, "%s", LOG_MARK);
  std::fprintf(log_out, "version: %s", MIVO_VERSION);
  std::fprintf(log_out, "\nvalues read from file: Mivo.cfg");
  std::fprintf(log_out, "\nnullmove set to depth: %d", settings->null_move_reduction);
  std::fprintf(log_out, "\nhashsize: %d MB", settings->hash_mb);
  std::fprintf(log_out, "\nown book: %d", settings->own_book);
  std::fprintf(log_out, "\nuse book to depth: %d", settings->book_depth);
  std::fprintf(log_out, "\nbook file: %s", settings->book_file.c_str());
  std::fprintf(log_out, "\npiece values: ");
  std::fprintf(log_out, "\nwhite pawn: %d", value_piece[PAWN + 7]);
  std::fprintf(log_out, "\nwhite knight: %d", value_piece[KNIGHT + 7]);
  std::fprintf(log_out, "\nwhite bishop: %d", value_piece[BISHOP + 7]);
  std::fprintf(log_out, "\nwhite rook: %d", value_piece[ROOK + 7]);
  std::fprintf(log_out, "\nwhite queen: %d", value_piece[QUEEN + 7]);
  std::fprintf(log_out, "\nblack queen: %d", -value_piece[-QUEEN + 7]);
  std::fprintf(log_out, "\nblack rook: %d", -value_piece[-ROOK + 7]);
  std::fprintf(log_out, "\nblack bishop: %d", -value_piece[-BISHOP + 7]);
  std::fprintf(log_out, "\nblack knight: %d", -value_piece[-KNIGHT + 7]);
  std::fprintf(log_out, "\nblack pawn: %d", -value_piece[-PAWN + 7]);
  std::fflush(log_out);
}

void log_note(const std::string& text) {
  if (!logging || !log_open()) return;
  std::fprintf(log_out, "\n%s", text.c_str());
  std::fflush(log_out);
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
