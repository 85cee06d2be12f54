#pragma once
// Desks spread over the nodes of a cluster: in the cluster run
// (LEDRANO_TEST_DB_SERVERS, see TestDatabase) desk i works on node i mod N,
// so that concurrency tests meet the conflicts a cluster reports at commit.
// Otherwise every desk uses the one test server.
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <exception>
#include <functional>
#include <mutex>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"

namespace ClusterDesks {

// Whether the tests run on a cluster of several nodes.
inline bool onCluster() { return TestDatabase::nodes().size() > 1; }

inline int nodeCount() { return std::max<int>(1, int(TestDatabase::nodes().size())); }

// The parameters of desk i: those given, on the desk's node.
inline DbParams forDesk(const DbParams& p, int desk) { return TestDatabase::onNode(p, desk); }

// How many desks a concurrency test runs: eight over the cluster's nodes;
// on one server the test's own number.
inline int desks(int singleServer) { return onCluster() ? std::max(8, singleServer) : singleServer; }

// Runs work(d) for desks 0 … count-1 at once, each on a thread of its own,
// and waits for them all; the first error a desk raised, empty when none did.
inline QString runAtOnce(int count, const std::function<void(int desk)>& work) {
  QString firstError;
  std::mutex m;
  QList<QThread*> threads;
  for (int d = 0; d < count; ++d) {
    threads << QThread::create([&, d] {
      try {
        work(d);
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> g(m);
        if (firstError.isEmpty()) firstError = QString::fromUtf8(e.what());
      }
    });
    threads.last()->start();
  }
  for (QThread* t : threads) {
    t->wait();
    delete t;
  }
  return firstError;
}

}  // namespace ClusterDesks
