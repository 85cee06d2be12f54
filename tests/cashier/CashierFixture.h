#pragma once
// What the cashier's window tests share: the desk (ModuleDesk), the keys
// that answer the kernel's dialogs, where screenshots go, and a stored
// function made to fail as a server fault would.
#include <QDir>

#include "ModuleDesk.h"
#include "core/db/DbConnection.h"
#include "core/ui/DialogScript.h"

namespace CashierFixture {

inline QString shotDir() {
  const QString dir = QDir::temp().filePath(QStringLiteral("ledrano-shots"));
  QDir().mkpath(dir);
  return dir;
}
inline void answerOk() { DialogScript::pushKey(Qt::Key_Return, QStringLiteral("\r")); }
inline void answerYes() { DialogScript::pushKey(Qt::Key_S, QStringLiteral("s")); }
inline void answerNo() { DialogScript::pushKey(Qt::Key_N, QStringLiteral("n")); }

// Replaces a stored function with one that fails, as a server fault in the
// unit's last statement would; restores the real one when it goes.
class FailingFunction {
 public:
  FailingFunction(DbConnection& db, const QString& name, const QString& returns, const QString& value)
      : db_(db), name_(name) {
    body_ = db_.query(QStringLiteral("show create function ") + name_).text(0, 2);
    db_.exec(QStringLiteral("drop function ") + name_);
    db_.exec(QStringLiteral("create function %1(p_id INT) returns %2 modifies sql data begin "
                            "signal sqlstate '45000' set message_text = 'falha de teste'; return %3; end")
                 .arg(name_, returns, value));
  }
  ~FailingFunction() {
    db_.exec(QStringLiteral("drop function ") + name_);
    db_.exec(body_);
  }
  FailingFunction(const FailingFunction&) = delete;
  FailingFunction& operator=(const FailingFunction&) = delete;

 private:
  DbConnection& db_;
  QString name_;
  QString body_;
};

// The payment state function, the last statement of every unit that takes
// or reverses a payment.
struct FailingStateFunction : FailingFunction {
  explicit FailingStateFunction(DbConnection& db)
      : FailingFunction(db, QStringLiteral("caixa_mov_itens_pgto_update"), QStringLiteral("int"), QStringLiteral("0")) {}
};

using Desk = ModuleDesk;

}  // namespace CashierFixture
