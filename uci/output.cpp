#include "uci/output.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "core/board.h"
#include "core/clock.h"
#include "search/search.h"
#include "uci/wdl.h"

namespace {

// A line is assembled in a fixed buffer and written with one call, so that a reply printed by the poll in the
// middle of a search ("readyok") never lands inside an info line. The longest line (a 64-move main line with
// its header) needs well under half of it; snprintf cuts anything longer instead of overrunning.
struct line_buffer {
  char text[1024];
  std::size_t length = 0;

  [[gnu::format(printf, 2, 3)]] void add(const char* format, ...) {
    if (length >= sizeof text - 1) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text + length, sizeof text - length, format, args);
    va_end(args);
    if (n > 0) length = std::min(length + static_cast<std::size_t>(n), sizeof text - 1);
  }
  void add_move(move_entry m, bool upper_white) {
    char move[8];
    move_text(m, upper_white, move, sizeof move);
    add("%s", move);
  }
};

// The time field of showtime: seconds with two decimals below 59 s, else minutes and seconds.
void format_time(line_buffer& out, double seconds) {
  if (seconds < 59.0) {
    out.add("%7.2f", seconds);
    return;
  }
  // Not below 59 s (or not a number): whole seconds, kept inside the int range.
  const int t = std::isnan(seconds)                                               ? 0
                : seconds >= static_cast<double>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                                  : static_cast<int>(seconds);
  if (t % 60 > 9)
    out.add("%4d:%2d", t / 60, t % 60);
  else
    out.add("%4d:0%1d", t / 60, t % 60);
}

// Score field of the info lines, with the win/draw/loss estimate when one is asked for.
void add_score(line_buffer& out, int v, int wdl_material) {
  const score_field f = score_of(v);
  out.add("score %s %d ", f.unit, f.value);
  if (wdl_material == NO_WDL) return;
  const wdl_estimate e = wdl_of_score(v, wdl_material);
  out.add("wdl %d %d %d ", e.win, e.draw, e.loss);
}

// The moves of a line, each followed by a blank.
void add_line(line_buffer& out, const move_entry* pv, int length) {
  const int n = std::clamp(length, 0, MAX_PLY);
  for (int i = 0; i < n; ++i) {
    out.add_move(pv[i], false);
    out.add(" ");
  }
}

}  // namespace

score_field score_of(int v) {
  if (v > MATE_BOUND) return {"mate", (MATE_VALUE - v + 1) / 2};
  if (v < -MATE_BOUND) return {"mate", -((MATE_VALUE + v + 1) / 2)};
  return {"cp", v};
}

int move_text(move_entry m, bool upper_white, char* out, std::size_t size) {
  char text[8];
  int n = 0;
  for (const int square : {static_cast<int>(m.from), static_cast<int>(m.to)}) {
    if (square < 0 || square >= BOARD_SIZE) continue;
    const int file = square % 10;
    const int rank = 10 - square / 10;
    if (file >= 1 && file <= 8) text[n++] = file_coord[file - 1];
    if (rank >= 1 && rank <= 8) text[n++] = static_cast<char>('0' + rank);
  }
  if (is_promotion(m.kind)) {
    const bool white = m.kind <= KIND_WHITE_PROMOTE_KNIGHT;
    const int piece = m.kind - (white ? KIND_WHITE_PROMOTE_QUEEN : KIND_BLACK_PROMOTE_QUEEN);
    text[n++] = (upper_white && white ? "QRBN" : "qrbn")[piece];
  }
  text[n] = '\0';
  if (size == 0) return 0;
  const std::size_t length = std::min(static_cast<std::size_t>(n), size - 1);
  std::copy(text, text + length, out);
  out[length] = '\0';
  return static_cast<int>(length);
}

double elapsed_ms(const search_state* s) {
  if (s->clock == nullptr) return 0.0;
  const uint64_t now = now_ms();
  const uint64_t start = s->clock->start_time;
  return now > start ? static_cast<double>(now - start) : 0.0;
}

double node_rate(const search_state* s, double elapsed) {
  return elapsed > 0 ? static_cast<double>(total_nodes(s)) * 1000.0 / elapsed : 0.0;
}

void uci_output(const search_state* s, int wdl_material) {
  line_buffer out;
  out.add("info depth %d ", s->search_depth);
  out.add("nodes %lld ", static_cast<long long>(total_nodes(s)));
  // Until an iteration of this search completes there is no score to show.
  if (s->iterations_completed > 0) add_score(out, s->score, wdl_material);
  out.add("nps %.0f ", node_rate(s, elapsed_ms(s)));
  out.add("currmove ");
  out.add_move(s->current_move, false);
  out.add(" currmovenumber %d\n", s->currmove_number);
  fputs(out.text, stdout);
  fflush(stdout);
}

void depth_output(const search_state* s, int depth, int wdl_material) {
  const double elapsed = elapsed_ms(s);
  line_buffer out;
  out.add("info depth %d ", depth);
  out.add("seldepth %d ", s->sel_depth);
  out.add("nodes %lld ", static_cast<long long>(total_nodes(s)));
  out.add("nps %.0f ", node_rate(s, elapsed));
  add_score(out, s->score, wdl_material);
  out.add("time %0.f ", elapsed);
  if (s->table != nullptr && s->table->bucket_count > 0) out.add("hashfull %d ", tt_hashfull(s->table));
  out.add("pv ");
  add_line(out, s->plies[0].pv, s->plies[0].pv_length);
  out.add("\n");
  fputs(out.text, stdout);
  fflush(stdout);
}

void multipv_output(const search_state* s, int depth, int wdl_material) {
  const double elapsed = elapsed_ms(s);
  // The lines asked for (a limited strength may search more).
  const int lines = std::clamp(std::min(s->pv_lines, s->request->multipv), 0, MAX_MULTIPV);
  for (int i = 0; i < lines; ++i) {
    const root_line& l = s->lines[i];
    line_buffer out;
    out.add("info depth %d ", depth);
    out.add("seldepth %d ", l.sel_depth);
    out.add("multipv %d ", i + 1);
    add_score(out, l.score, wdl_material);
    out.add("nodes %lld ", static_cast<long long>(total_nodes(s)));
    out.add("nps %.0f ", node_rate(s, elapsed));
    if (s->table != nullptr && s->table->bucket_count > 0) out.add("hashfull %d ", tt_hashfull(s->table));
    out.add("time %0.f ", elapsed);
    out.add("pv ");
    add_line(out, l.pv, l.length);
    out.add("\n");
    fputs(out.text, stdout);
  }
  fflush(stdout);
}

void console_output(const search_state* s) {
  line_buffer out;
  out.add(">%2d", s->search_depth);
  format_time(out, elapsed_ms(s) / 1000.0);
  // The root's score only: until the root of this search has one, the field stays blank.
  if (s->root_score == NO_ROOT_SCORE)
    out.add("%8s", "");
  else
    out.add("%8.2f", s->root_score / 100.0);
  out.add("   ");
  out.add_move(s->plies[0].pv[0], true);
  // Blanks then backspaces wipe what a longer earlier move text left behind on the terminal line.
  if (s->search_depth > 3) out.add("          \b\b\b\b\b\b\b\b\b\b [%d/%d]", s->currmove_number, s->legal_moves);
  out.add("\r");
  fputs(out.text, stdout);
  fflush(stdout);
}

void showtime(double seconds) {
  line_buffer out;
  format_time(out, seconds);
  fputs(out.text, stdout);
}
