// The helper threads of lazy SMP: a pool made and resized between searches, started and stopped by the main
// thread's iterative deepening.
#include "search/threads.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "core/memory.h"
#include "movegen/makemove.h"
#include "search/node.h"
#include "search/tunables.h"

namespace {

// What a new helper may take beside its search state: its copy of the game's move history is touched only as far
// as the game and the search lines reach, and its stack only as deep as the search goes. A generous allowance.
constexpr std::size_t HELPER_MEMORY_ALLOWANCE = std::size_t{4} << 20;

}  // namespace

// One helper: its thread, its search state, and its copy of the root position with the game's move history.
struct search_pool::helper {
  std::unique_ptr<search_state> state = std::make_unique<search_state>();
  // MAX_HISTORY records, left uninitialised: only the game's records (copied at every start) and those the search
  // writes above them are ever read.
  std::unique_ptr<history_entry[]> history{new history_entry[MAX_HISTORY]};
  board_data position{};
  int last_depth = 1;
  uint64_t seen_search = 0;  // the last search it ran
  bool quit = false;         // end the thread (guarded by the pool's mutex)
  std::thread thread;
};

search_pool::search_pool() = default;

search_pool::~search_pool() { resize(1); }

std::string search_pool::resize(int threads) {
  const int wanted = std::clamp(threads, 1, MAX_SEARCH_THREADS) - 1;
  // Fewer: the last helpers end (each is idle, waiting for a search). All are told at once and woken once, then
  // joined: one wake-up per helper would wake every waiting helper each time (1023 helpers took seconds).
  if (static_cast<int>(helpers_.size()) > wanted) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (std::size_t i = static_cast<std::size_t>(wanted); i < helpers_.size(); ++i) helpers_[i]->quit = true;
    }
    wake_.notify_all();
    for (std::size_t i = static_cast<std::size_t>(wanted); i < helpers_.size(); ++i) helpers_[i]->thread.join();
    helpers_.resize(static_cast<std::size_t>(wanted));
  }
  // More: each new helper must fit in the memory the machine has available.
  while (static_cast<int>(helpers_.size()) < wanted) {
    const std::size_t available = available_memory();
    if (available != 0 && sizeof(search_state) + HELPER_MEMORY_ALLOWANCE > available)
      return "not enough memory for " + std::to_string(wanted + 1) + " threads";
    try {
      auto h = std::make_unique<helper>();
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        h->seen_search = search_id_;
      }
      helper* raw = h.get();
      h->thread = std::thread([this, raw] { run(raw); });
      helpers_.push_back(std::move(h));
    } catch (const std::bad_alloc&) {
      return "not enough memory for " + std::to_string(wanted + 1) + " threads";
    } catch (const std::system_error&) {
      return "the system refused thread " + std::to_string(helpers_.size() + 2);
    }
  }
  return "";
}

void search_pool::run(helper* h) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return h->quit || h->seen_search != search_id_; });
    if (h->quit) return;
    h->seen_search = search_id_;
    lock.unlock();
    helper_deepening(h->state.get(), &h->position, h->last_depth);
    lock.lock();
    if (--busy_ == 0) idle_.notify_all();
  }
}

void search_pool::start(search_state* main, const board_data* root, int last_depth) {
  const int n = static_cast<int>(helpers_.size());
  // No line of an earlier search is ever taken for this one's.
  shared_.line_depth.store(0, std::memory_order_relaxed);
  if (n == 0) return;
  const search_request& request = *main->request;
  shared_.stop.store(false, std::memory_order_relaxed);
  shared_.main_depth.store(std::clamp(request.first_depth, 1, last_depth), std::memory_order_relaxed);
  shared_.main_completed.store(0, std::memory_order_relaxed);
  shared_.main_score.store(0, std::memory_order_relaxed);
  shared_.helper_completed.store(0, std::memory_order_relaxed);
  shared_.helpers = n;
  shared_.last_depth = last_depth;
  for (int i = 0; i < n; ++i) {
    shared_.helper_nodes[i].store(0, std::memory_order_relaxed);
    helper& h = *helpers_[static_cast<std::size_t>(i)];
    // The root and the game that led to it: records 0 .. game_ply, which the draw test reads.
    h.position = *root;
    h.position.history = h.history.get();
    const int records = std::clamp(root->game_ply, 0, MAX_HISTORY - 1) + 1;
    std::copy(root->history, root->history + records, h.history.get());
    h.last_depth = last_depth;

    // The helper searches the main thread's request with the main thread's table; it has no clock and no
    // callbacks: only the stop flag ends its search.
    // A search that keeps the main thread's histories keeps each helper's own (only its history: its killers and
    // null-move flags belong to the last root, which it searched at depths of its own).
    search_state& s = *h.state;
    if (request.carry == search_carry::none)
      reset_search(&s);
    else
      reset_search_keeping_history(&s);
    s.request = &request;
    s.clock = nullptr;
    s.table = main->table;
    s.hooks = search_hooks{};
    s.root_excluded_count = 0;
    s.checknodes = POLL_INTERVAL;
    s.checknodes_qs = POLL_INTERVAL;
    s.update_output = PROGRESS_INTERVAL;
    s.shared = &shared_;
    s.thread_index = i + 1;
  }
  main->shared = &shared_;
  main->helper_nodes = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++search_id_;
    busy_ = n;
  }
  wake_.notify_all();
}

void search_pool::finish(search_state* main) {
  if (main->shared != &shared_) return;
  shared_.stop.store(true, std::memory_order_relaxed);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return busy_ == 0; });
  }
  // Every helper published its final count before it left.
  main->helper_nodes = sum_helper_nodes(shared_);
  main->shared = nullptr;
}

int search_pool::deepest_helper_line(root_line* out) { return published_helper_line(&shared_, out); }

bool publish_helper_line(shared_search* team, int depth, int score, int sel_depth, const move_entry* pv, int length) {
  if (length <= 0) return false;
  const std::lock_guard<std::mutex> lock(team->line_mutex);
  if (depth <= team->line_depth.load(std::memory_order_relaxed)) return false;
  root_line& line = team->line;
  line.score = score;
  line.sel_depth = sel_depth;
  line.length = std::min(length, MAX_PLY);
  std::copy(pv, pv + line.length, line.pv);
  team->line_depth.store(depth, std::memory_order_relaxed);
  return true;
}

int published_helper_line(shared_search* team, root_line* out) {
  const std::lock_guard<std::mutex> lock(team->line_mutex);
  const int depth = team->line_depth.load(std::memory_order_relaxed);
  if (depth > 0) *out = team->line;
  return depth;
}

void helper_deepening(search_state* s, board_data* p, int last_depth) {
  shared_search& team = *s->shared;
  const bool publishes = s->request->answer_from_deepest_thread && s->request->multipv <= 1;
  start_evaluation(s, p);
  int completed = 0;  // this helper's deepest completed iteration
  int previous = 0;   // and its score, the centre of the next aspiration window
  while (!team.stop.load(std::memory_order_relaxed)) {
    const int main_completed = team.main_completed.load(std::memory_order_relaxed);
    const int main_depth = team.main_depth.load(std::memory_order_relaxed);
    // The front's depth, but never beyond the last depth: in a fixed-depth search the helper joins the main
    // thread's last iteration instead of idling while it runs.
    if (completed >= last_depth || main_completed >= last_depth) break;
    const int d =
        std::min(std::max({completed + 1, main_depth + helper_lead(s->thread_index), main_completed + 1}), last_depth);
    // Behind the main thread: its score is the better centre (and a window at all, for a helper that has not
    // completed an iteration of its own yet).
    if (main_completed > completed) {
      previous = team.main_score.load(std::memory_order_relaxed);
      s->iterations_completed = std::max(s->iterations_completed, 1);
    }
    s->search_ply = 0;
    s->search_depth = d;
    s->sel_depth = 0;
    const int v = selective_iteration(s, p, d, previous);
    if (s->exit_search == 0) {
      completed = d;
      previous = v;
      ++s->iterations_completed;
      // A helper publishes its lines only when one may be the answer: with MultiPV the lines are the main thread's.
      if (publishes) publish_helper_line(&team, d, v, s->sel_depth, s->plies[0].pv, s->plies[0].pv_length);
      // The deepest completed iteration of any helper.
      int deepest = team.helper_completed.load(std::memory_order_relaxed);
      while (deepest < d && !team.helper_completed.compare_exchange_weak(deepest, d, std::memory_order_relaxed)) {
      }
    } else if (!team.stop.load(std::memory_order_relaxed)) {
      // The main thread completed this depth first: the helper goes on at the front.
      s->exit_search = 0;
    }
  }
  s->shared->helper_nodes[s->thread_index - 1].store(s->nodes, std::memory_order_relaxed);
}

void search_pool::clear_histories() {
  for (const std::unique_ptr<helper>& h : helpers_) {
    clear_history(&h->state->history);
    clear_correction(&h->state->correction);
  }
}

const search_state& search_pool::helper_state(int i) const { return *helpers_[static_cast<std::size_t>(i)]->state; }
