#include "cashier/uAtd_Caixa.h"

#include <QApplication>
#include <QDate>
#include <QWidget>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"

int ReadUserOpenCashRegister(DbConnection& db, int usuarioId) {
  TQryCONSULTA q(&db);
  // The id itself, not six padded digits of it: a seventh digit must not be cut.
  q.setSQL(QStringLiteral("select id, if(date(data_abertura) = curdate(), 'H', 'P') as quando\n"
                          "from caixa_mov\n"
                          "where data_fechamento is null and usuario_id = :usuario"));
  q.setParam(QStringLiteral("usuario"), usuarioId);
  q.open();
  if (q.isEmpty()) return 0;
  return q.field(0).asInteger();
}

void CarregarCaixaUsuario() {
  const int caixa = ReadUserOpenCashRegister(sist_DModule->DATABASE, sist_DModule->UsuarioID);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QWidget* desk = top->objectName() == QLatin1String("Atd_Principal") ? top
                                                                          : top->findChild<QWidget*>(QStringLiteral("Atd_Principal"));
    if (desk) {
      QMetaObject::invokeMethod(desk, "SetCAIXA", Qt::DirectConnection, Q_ARG(int, caixa));
      return;
    }
  }
}
