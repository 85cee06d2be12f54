#pragma once
// What the protest window tests share: the data module on the test schema
// with a few readers over it, the clerk ANA and her rights, the answers to
// the right's password form, and the reports a window opens, noted.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <initializer_list>
#include <memory>

#include "ModuleDesk.h"
#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"
#include "protest/printing/ProtestoRelatorio.h"

namespace ProtestFixture {

// Grants the right asked for with ANA's password.
inline void concede() {
  DialogScript::push([](QDialog& d) {
    auto& f = static_cast<Tsist_LoginPermissao&>(d);
    f.EdSenha->setFocus();
    QTest::keyClicks(f.EdSenha, QStringLiteral("ana"));
    f.btOk->click();
  });
}
// Cancels the password form: the right is not granted.
inline void recusa() {
  DialogScript::push([](QDialog& d) { static_cast<Tsist_LoginPermissao&>(d).btCancelar->click(); });
}

// The desk's module with a few readers over it.
struct Desk : ModuleDesk {
  // The first column of every row.
  QStringList column(const QString& sql) {
    const DbResult r = db().query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
    return out;
  }
  // A second desk's connection to the same schema.
  std::unique_ptr<DbConnection> desk() {
    auto c = std::make_unique<DbConnection>(QStringLiteral("desk"));
    c->setParams(db().params());
    c->open();
    return c;
  }
  void setting(const char* code, const QString& value) {
    db().exec(QStringLiteral("replace into sistema_cadastro (codigo, valor) values ('%1', %2)")
                  .arg(QString::fromLatin1(code), db().quote(value)));
    ClearCadastroCache();
  }
  // The module opened with ANA (password "ana") logged in, holding the
  // consult right of each form named.
  void loginAna(std::initializer_list<const char*> forms) {
    dm_ = LoginFixture::makeDModule(dir_);
    const int ana = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("ana"));
    UserAuth::Rights r;
    r.consultar = true;
    for (const char* c : forms) UserAuth::GrantRights(db(), ana, QString::fromLatin1(c), r);
    dm_->UsuarioNick = QStringLiteral("ANA");
  }
};

// The reports the windows open, each as its id, "exibir" or "direto", and
// its arguments, in the order opened.
struct OpenedReports {
  QList<QStringList> relatorios_;
  void noteReports() {
    ProtestoRelatorio::AbrirSeam = [this](int id, bool exibir, const QStringList& a) {
      relatorios_ << (QStringList{QString::number(id), exibir ? QStringLiteral("exibir") : QStringLiteral("direto")} + a);
    };
  }
  static void stopNotingReports() { ProtestoRelatorio::AbrirSeam = nullptr; }
};

}  // namespace ProtestFixture
