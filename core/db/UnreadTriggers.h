#pragma once
// "… trigger has an error in its body" on a trigger that is sound: a session
// killed while the server read a table's triggers (a cluster's conflict
// abort, a KILL) leaves that instance of the table in the server's cache with
// its triggers marked unreadable, and every later write on the table on that
// server fails so until the table is reopened. The write units have the
// server reopen it and repeat, a few rounds (the new instances are read
// under the same aborts); a trigger whose stored text is broken fails every
// round and is reported.
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace UnreadTriggers {
// Whether the error is a table's trigger the server could not read.
bool is(const EDatabaseError& e);
// Has the server reopen the schema's tables that have triggers (the schema
// tool's routine ledrano_reabre_gatilhos, which may flush them; run outside a
// transaction); false when it could not.
bool reopen(DbConnection& db);
constexpr int kRounds = 5;
}  // namespace UnreadTriggers
