/*
 * Recounts the books in the background and delivers button captions, first bare, then with
 * numbers. The loop thread calls RefreshBts, which starts a worker; task_ lets one worker at a
 * time use conn_, and stop_ ends every wait.
 */
#include "real_estate/talao/TalaoRefresh.h"

#include <chrono>

std::function<TalaoContagem(DbConnection&)> TalaoRefresh::ContarSeam;
std::atomic<int> TalaoRefresh::alive_{0};

namespace {
// Counted from before the thread is made until it ends, so a thread not yet
// scheduled is counted too.
struct Alive {
  explicit Alive(std::atomic<int>& n) : n_(n) {}
  ~Alive() { --n_; }
  std::atomic<int>& n_;
};
}  // namespace

TalaoRefresh::TalaoRefresh(DbParams params, Entrega entrega, int intervaloMs)
    : params_(std::move(params)), entrega_(std::move(entrega)), intervaloMs_(intervaloMs) {}

TalaoRefresh::~TalaoRefresh() { Stop(); }

void TalaoRefresh::Start() {
  // A second Start is ignored while the loop thread has not been joined.
  if (loop_.joinable()) return;
  stop_ = false;
  ++alive_;
  loop_ = std::thread([this] {
    Alive a(alive_);
    loop();
  });
}

bool TalaoRefresh::pause(int ms) {
  std::unique_lock<std::mutex> l(m_);
  return cv_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

void TalaoRefresh::loop() {
  while (!stop_) {
    // A tick is skipped while a refresh runs, whereas a direct RefreshBts call queues behind it.
    if (!task_) RefreshBts();
    if (pause(intervaloMs_)) return;
  }
}

void TalaoRefresh::RefreshBts() {
  std::lock_guard<std::mutex> g(workersMutex_);
  if (stop_) return;
  // Threads of earlier refreshes that ended are joined here, so they do not pile up.
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  ++alive_;
  workers_.push_back({std::thread([this, done] {
                        refresh();
                        --alive_;
                        done->store(true);
                      }),
                      done});
}

void TalaoRefresh::refresh() {
  bool expected = false;
  while (!task_.compare_exchange_strong(expected, true)) {
    // A failed exchange writes true into expected; without this reset the next try would match the
    // busy flag and let two refreshes run together.
    expected = false;
    if (pause(1000)) return;
  }
  try {
    if (!stop_ && entrega_) entrega_(TalaoProcessos::LegendasSimples());
    if (!conn_) {
      conn_ = std::make_unique<DbConnection>(QStringLiteral("RI_Contagem"));
      conn_->setParams(params_);
    }
    const TalaoContagem c = ContarSeam ? ContarSeam(*conn_) : TalaoProcessos::Contar(*conn_);
    if (!stop_ && entrega_) entrega_(TalaoProcessos::Legendas(c));
  } catch (const std::exception&) {
    // A failed count leaves the bare captions; the next one tries again.
    conn_.reset();
  }
  task_ = false;
}

void TalaoRefresh::Stop() {
  {
    // Set under the mutex so that pause cannot test the flag, miss the notify and sleep out its
    // full interval.
    std::lock_guard<std::mutex> l(m_);
    stop_ = true;
  }
  cv_.notify_all();
  // The loop is joined first. RefreshBts tests stop_ under workersMutex_, so no worker is added
  // after the swap below.
  if (loop_.joinable()) loop_.join();
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> g(workersMutex_);
    workers.swap(workers_);
  }
  for (Worker& w : workers) w.thread.join();
  conn_.reset();
}
