// The protocol log: a write-only text record of the conversation with the interface and of search statistics.
// Writing to it never stops or slows the engine: write errors (a full disk, a vanished file) are ignored, and a
// log that cannot be created switches itself off.
#include "uci/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "core/version.h"
#include "movegen/fen.h"
#include "movegen/makemove.h"
#include "movegen/notation.h"
#include "search/search.h"
#include "uci/config.h"
#include "uci/output.h"
#include "uci/timectl.h"

namespace {

// Opens `name` as a plain file for writing, replacing an earlier one. The name is used as it stands (no shell,
// no expansion). Opening does not wait for a reader (a named pipe without one fails), and pipes and sockets are
// refused, since a reader that goes away would end the program on the next write.
FILE* create_log(const std::string& name) {
  if (name.empty()) return nullptr;
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, "w");
  if (f == nullptr) ::close(fd);
  return f;
}

bool log_open() { return fz1 != nullptr; }

// A move in coordinate notation, with the promotion letter for promotions.
void write_move(const move_entry& m) {
  translate_file(m.from, fz1);
  translate_file(m.to, fz1);
  if (m.kind > 6) promotion_file(m.kind, fz1);
}

}  // namespace

void open_log(int day, int month, int year, int hour, int minute, int second) {
  if (LOGGING != 1) return;
  fz1 = create_log(log_file);
  if (fz1 == nullptr) {
    LOGGING = 0;
    return;
  }
  std::fprintf(fz1, "date: %d.%d.%d, %d:%d.%d\n", day, month, year, hour, minute, second);
  std::fprintf(fz1, "mivo-zentrik\n");
  std::fprintf(fz1, "version: %s", MIVO_VERSION);
  std::fprintf(fz1, "\nvalues read from file: Mivo.cfg");
  std::fprintf(fz1, "\nnullmove set to depth: %d", null_move_reduction);
  std::fprintf(fz1, "\nhashsize: %d [not yet implemented]", hash_size);
  std::fprintf(fz1, "\nown book: %d [not yet implemented]", own_book);
  std::fprintf(fz1, "\nuse book to depth: %d [not yet implemented]", book_depth);
  std::fprintf(fz1, "\npiece values: ");
  std::fprintf(fz1, "\nwhite pawn: %d", value_piece[PAWN + 7]);
  std::fprintf(fz1, "\nwhite knight: %d", value_piece[KNIGHT + 7]);
  std::fprintf(fz1, "\nwhite bishop: %d", value_piece[BISHOP + 7]);
  std::fprintf(fz1, "\nwhite rook: %d", value_piece[ROOK + 7]);
  std::fprintf(fz1, "\nwhite queen: %d", value_piece[QUEEN + 7]);
  std::fprintf(fz1, "\nblack queen: %d", -value_piece[-QUEEN + 7]);
  std::fprintf(fz1, "\nblack rook: %d", -value_piece[-ROOK + 7]);
  std::fprintf(fz1, "\nblack bishop: %d", -value_piece[-BISHOP + 7]);
  std::fprintf(fz1, "\nblack knight: %d", -value_piece[-KNIGHT + 7]);
  std::fprintf(fz1, "\nblack pawn: %d", -value_piece[-PAWN + 7]);
  std::fflush(fz1);
}

void log_console_command(const std::string& word) {
  if (LOGGING != 1 || !log_open()) return;
  std::fprintf(fz1, "\nmivo: %s", word.c_str());
}

void log_received(const std::string& line) {
  if (!LOG || !log_open()) return;
  std::fprintf(fz1, ">>> RECEIVED FROM GUI >>> %s\n", line.c_str());
  std::fflush(fz1);
}

void log_received_in_search(const std::string& text) {
  if (!LOG || !log_open()) return;
  std::fprintf(fz1, ">>> RECEIVED FROM GUI >>> %s\n", text.c_str());
  std::fflush(fz1);
}

void log_ponderhit(uint64_t deadline, uint64_t granted) {
  if (!log_open()) return;
  std::fprintf(fz1, "\nPONDERHIT: search_time: %llu, bkup_time: %llu\n", static_cast<unsigned long long>(deadline),
               static_cast<unsigned long long>(granted));
}

void log_position(const board_data* p) {
  if (!LOG || !log_open()) return;
  ausgabe_file(fz1, *p);
  std::fprintf(fz1, "\nfen: %s", fenwrite(p).c_str());
  std::fprintf(fz1, "%d", p->fifty);
  if (p->halfmove_nr > 0) std::fprintf(fz1, " %d\n", p->color == WHITE ? (p->halfmove_nr + 1) / 2 : p->halfmove_nr / 2);
  std::fflush(fz1);
}

void log_stack(const board_data* p) {
  if (!LOG || !log_open()) return;
  std::fprintf(fz1, "stack");
  write_move_stack(fz1, p);
  std::fflush(fz1);
}

void log_iteration(const search_state* s, int depth) {
  if (LOGGING != 1 || !log_open()) return;
  const double ms = elapsed_ms(s);
  std::fprintf(fz1, "<<< SENT TO GUI <<< ");
  std::fprintf(fz1, "depth %d ", depth);
  std::fprintf(fz1, " hash-hits %d ", s->hash_hit);
  std::fprintf(fz1, "nps %.0f ", node_rate(s, ms));
  std::fprintf(fz1, "\ninfos");
  std::fprintf(fz1, "\nalpha: %d", s->score);
  std::fprintf(fz1, "\nnull-move-calls: %d", s->null_move_calls);
  std::fprintf(fz1, "\nnull-move-cutoffs: %d\n", s->null_move_cutoffs);
  const int magnitude = std::abs(s->score);
  if (magnitude <= MATE_BOUND)
    std::fprintf(fz1, "score cp %d", s->score);
  else
    std::fprintf(fz1, s->score > 0 ? "score mate %d " : "score mate -%d ", (MATE_VALUE - magnitude + 1) / 2);
  std::fprintf(fz1, " time %0.f", ms);
  std::fprintf(fz1, " pv ");
  for (int i = 0; i < s->plies[0].pv_length && i < MAX_PLY; ++i) {
    write_move(s->plies[0].pv[i]);
    std::fprintf(fz1, " ");
  }
  std::fprintf(fz1, "\n");
}

void log_end_of_search(const search_state* s, int depth_counter, move_entry best, const char* ponder) {
  if (!LOG || !log_open() || PONDER_STOP) return;
  std::fprintf(fz1, "\n{additional infos} ");
  std::fprintf(fz1, "search nodes %llu\n", static_cast<unsigned long long>(s->nodes));
  std::fprintf(fz1, "QS-nodes: %llu\n", static_cast<unsigned long long>(s->qnodes));
  std::fprintf(fz1, "null move calls: %d\n", s->null_move_calls);
  std::fprintf(fz1, "null move cut-off: %d\n", s->null_move_cutoffs);
  std::fprintf(fz1, "first moves beta nodes: %d\n", s->beta_one);
  std::fprintf(fz1, "other beta-cutoffs: %d\n", s->beta_not_one);
  if (depth_counter >= 2) {
    const int cutoffs = s->beta_one + s->beta_not_one;
    // No cut-off at all leaves the ratio undefined.
    const float ratio = cutoffs > 0 ? static_cast<float>(s->beta_one) / static_cast<float>(cutoffs)
                                    : std::numeric_limits<float>::quiet_NaN();
    std::fprintf(fz1, "cut-off ratio %f\n", static_cast<double>(ratio));
  }
  std::fprintf(fz1, "<<< SENT TO GUI <<< ");
  std::fprintf(fz1, "bestmove ");
  write_move(best);
  if (ponder != nullptr) std::fprintf(fz1, " ponder %s", ponder);
  std::fprintf(fz1, "\n");
}
