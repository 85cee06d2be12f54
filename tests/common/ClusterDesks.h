#pragma once
// Desks spread over the nodes of a cluster: with LEDRANO_TEST_DB_PORTS set
// (the client ports of the nodes, separated by blanks or commas) desk i works
// on node i mod N, so that concurrency tests meet the conflicts a cluster
// reports at commit. Without it every desk uses the one test server.
#include <QString>
#include <QStringList>
#include <QRegularExpression>

#include "core/db/DbConnection.h"

namespace ClusterDesks {

inline QStringList ports() {
  const QString list = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_DB_PORTS")).trimmed();
  return list.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
}

// Whether the tests run on a cluster of several nodes.
inline bool onCluster() { return ports().size() > 1; }

inline int nodeCount() { return std::max<int>(1, int(ports().size())); }

// The parameters of desk i: those given, on the desk's node.
inline DbParams forDesk(DbParams p, int desk) {
  const QStringList list = ports();
  if (!list.isEmpty()) p.port = list.at(desk % list.size());
  return p;
}

// The given parameters on every node but the one of desk i, in order after
// it: where the desk goes when its node is lost.
inline QStringList otherPorts(int desk) {
  const QStringList list = ports();
  QStringList out;
  for (int k = 1; k < list.size(); ++k) out << list.at((desk + k) % list.size());
  return out;
}

// How many desks a concurrency test runs: eight over the cluster's nodes;
// on one server the test's own number.
inline int desks(int singleServer) { return onCluster() ? std::max(8, singleServer) : singleServer; }

}  // namespace ClusterDesks
