#pragma once
// The background recount of the module window's status buttons: a loop that
// starts a refresh every interval when none is running, and the refreshes,
// each on a thread of its own, one at a time, reading the counts on a
// connection of their own (the user-interface thread keeps the shared one).
// The captions are handed over through `entrega`, on the refresh's thread;
// the window passes them on to its own thread. Stop ends the loop and awaits
// every refresh; nothing is handed over afterwards.
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/db/DbConnection.h"
#include "real_estate/talao/TalaoProcessos.h"

class TalaoRefresh {
 public:
  using Entrega = std::function<void(const QStringList& legendas)>;
  TalaoRefresh(DbParams params, Entrega entrega, int intervaloMs = 10000);
  ~TalaoRefresh();
  TalaoRefresh(const TalaoRefresh&) = delete;
  TalaoRefresh& operator=(const TalaoRefresh&) = delete;

  // Starts the loop (ThreadAtualizaCaptionBotoes).
  void Start();
  // One count refresh in the background; returns at once.
  void RefreshBts();
  void Stop();
  bool TaskProcess() const { return task_.load(); }

  // The count itself; tests put a slow or failing one in its place.
  static std::function<TalaoContagem(DbConnection&)> ContarSeam;
  // Threads of every refresher of the process still running.
  static int ThreadsAlive() { return alive_.load(); }

 private:
  void loop();
  void refresh();
  // Waits up to ms or until Stop; true when stopping.
  bool pause(int ms);

  DbParams params_;
  Entrega entrega_;
  int intervaloMs_;
  std::atomic<bool> task_{false};
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::thread loop_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
  std::mutex workersMutex_;
  // Used only by the refresh that holds TaskProcess.
  std::unique_ptr<DbConnection> conn_;
  static std::atomic<int> alive_;
};
