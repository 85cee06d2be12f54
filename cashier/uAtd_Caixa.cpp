/*
 * Opens, closes and checks the logged-in user's cash register through one dialog, and passes the
 * register's number to the desk window. VerificarCaixa ties the steps together: it accepts the
 * number the desk already holds, adopts a register opened today, or goes through FecharCaixa and
 * AbrirCaixa. Both of these build a TAtd_Caixa, show it modally and then read its Resultado, while
 * CashRegister does the storing. A number of 0 stands for no register.
 */
#include "cashier/uAtd_Caixa.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "cashier/attendance/CashRegister.h"
#include "cashier/desk/uAtd_Principal.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/NumberText.h"
#include "core/controls/CadastroKeyHandler.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// A missing closing date alone makes a register count as open, whatever day it was opened. With no
// such row the result is 0, so callers can test for a positive number.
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

namespace {
// Hands the number to the desk, whichever window stands for it.
void setDeskCaixa(int caixa) {
  // The typed instance is tried first; without one, the top-level windows and their children are
  // searched by object name. With no such window the number is dropped silently.
  if (TAtd_Principal* desk = TAtd_Principal::Instance()) {
    desk->SetCAIXA(caixa);
    return;
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    QWidget* desk = top->objectName() == QLatin1String("Atd_Principal") ? top
                                                                          : top->findChild<QWidget*>(QStringLiteral("Atd_Principal"));
    if (desk) {
      // Called by name, SetCAIXA has to be a slot or Q_INVOKABLE taking an int. The direct
      // connection runs it before this function returns.
      QMetaObject::invokeMethod(desk, "SetCAIXA", Qt::DirectConnection, Q_ARG(int, caixa));
      return;
    }
  }
}
int deskCaixa() {
  TAtd_Principal* desk = TAtd_Principal::Instance();
  return desk ? desk->Caixa() : 0;
}
DbConnection& db() { return sist_DModule->DATABASE; }

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 34);
}

// Text that does not parse as a Brazilian amount yields a default Money instead of an error.
Money amountOf(const QLineEdit* e) {
  const std::optional<Money> m = Money::parseBrazilian(e->text());
  return m ? *m : Money();
}
}  // namespace

// The result is passed on even when it is 0, so the desk is also told that the user has no open
// register.
void CarregarCaixaUsuario() { setDeskCaixa(ReadUserOpenCashRegister(sist_DModule->DATABASE, sist_DModule->UsuarioID)); }

// Builds the dialog with every field locked; AbrirCaixa then unlocks vrsInicial, while FecharCaixa
// only fills in values.
TAtd_Caixa::TAtd_Caixa(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Atd_Caixa"));
  setWindowTitle(QStringLiteral("Abertura de Caixa"));
  setProperty("scriptTitle", QStringLiteral("    Caixa [ Abertura / Encerramento ]"));
  SetPanelColor(this, QColor(0xFEFEFE));
  resize(420, 340);
  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Caixa [ Abertura / Encerramento ]"), &ImgClose,
                                          {.closeName = QStringLiteral("ImgClose"), .spacing = -1});
  root->setContentsMargins(0, 0, 0, 12);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(24, 12, 24, 12);
  auto field = [&](const QString& name, const QString& label, int row) {
    auto* e = new QLineEdit(QStringLiteral("R$ 0,00"), this);
    e->setObjectName(name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = e->font();
    f.setPixelSize(15);
    f.setBold(true);
    e->setFont(f);
    auto* l = new QLabel(label, this);
    l->setFont(f);
    // Right-aligned, the colons line up without dots to pad the captions.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    return e;
  };
  edCaixa = field(QStringLiteral("edCaixa"), QStringLiteral("Identificador:"), 0);
  vrsInicial = field(QStringLiteral("vrsInicial"), QStringLiteral("Vr. Inicial:"), 1);
  vrsServicos = field(QStringLiteral("vrsServicos"), QStringLiteral("Vr. Serviços:"), 2);
  vrsEntrada = field(QStringLiteral("vrsEntrada"), QStringLiteral("Vr. Entrada:"), 3);
  vrsSaida = field(QStringLiteral("vrsSaida"), QStringLiteral("Vr. Saída:"), 4);
  vrsFinal = field(QStringLiteral("vrsFinal"), QStringLiteral("Vr. Final:"), 5);
  edCaixa->clear();
  root->addLayout(grid);
  // The room the fields leave goes between them and the buttons, not above the title.
  root->addStretch(1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(24, 0, 24, 0);
  btImprimir = button(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"), this);
  btCancelar = button(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), this);
  btConfirmar = button(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), this);
  bar->addWidget(btImprimir);
  bar->addStretch(1);
  bar->addWidget(btCancelar);
  bar->addWidget(btConfirmar);
  root->addLayout(bar);
  for (QLineEdit* e : {edCaixa, vrsInicial, vrsServicos, vrsEntrada, vrsSaida, vrsFinal}) SetReadOnlyLook(e);
  // As high as its fields and buttons need, with no empty band.
  resize(420, sizeHint().height());
  vrsInicial->installEventFilter(this);
  // AbrirCaixa and FecharCaixa look at Resultado rather than at the dialog's result code, so it
  // must be set before accept ends the modal display.
  connect(btConfirmar, &QPushButton::clicked, this, [this] {
    Resultado = true;
    accept();
  });
  connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
  connect(btImprimir, &QPushButton::clicked, this, &TAtd_Caixa::Imprimir);
}

void TAtd_Caixa::SetReadOnlyLook(QLineEdit* e) {
  e->setEnabled(false);
  QPalette p = e->palette();
  p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
  // The light 3D grey, whatever colour the look gives buttons.
  p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xE3, 0xE3, 0xE3));
  e->setPalette(p);
  // The look's style sheet paints the boxes' background itself.
  e->setStyleSheet(QStringLiteral("QLineEdit:disabled { background: #E3E3E3; color: #000000; }"));
}

// setEnabled comes first because a disabled widget cannot take the focus requested at the end.
void TAtd_Caixa::SetEditableLook(QLineEdit* e) {
  e->setEnabled(true);
  QPalette p = e->palette();
  p.setColor(QPalette::Active, QPalette::Text, Qt::red);
  p.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
  p.setColor(QPalette::Active, QPalette::Base, Qt::white);
  p.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
  e->setPalette(p);
  e->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFFFF; color: #FF0000; }"));
  e->setFocus();
}

// Watches vrsInicial alone. Enter clicks btConfirmar, so keyboard and mouse take the same path,
// and the key is consumed before QDialog can act on it too. Keys that TypeMoneyKey does not take
// reach the line edit as usual.
bool TAtd_Caixa::eventFilter(QObject* o, QEvent* e) {
  if (o == vrsInicial && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      btConfirmar->click();
      return true;
    }
    if (TypeMoneyKey(vrsInicial, *k)) return true;
  }
  return QDialog::eventFilter(o, e);
}

void TAtd_Caixa::Imprimir() {
  // An aggregate without group by gives one row even when nothing matches, with a null in it; the
  // null test below turns that case into 0. The register is looked up by user, since edCaixa is
  // empty while opening.
  const DbResult r = db().query(QStringLiteral("select min(id)\rfrom caixa_mov\rwhere usuario_id = %1\r"
                                               "  and data_fechamento is null")
                                    .arg(sist_DModule->UsuarioID));
  const int id = r.rowCount() && !r.isNull(0, 0) ? r.text(0, 0).toInt() : 0;
  TRelatorio rel(this);
  rel.Abrir(1106, false, {QString::number(id)}, QString());
}

// The dialog object outlives its modal display, so the amount can still be read from vrsInicial
// afterwards. The desk gets the new id only once CashRegister::open has returned it; cancelling
// leaves both database and desk untouched.
bool AbrirCaixa() {
  auto dlg = std::make_unique<TAtd_Caixa>();
  dlg->Resultado = false;
  TAtd_Caixa::SetEditableLook(dlg->vrsInicial);
  ShowModalDimmed(dlg.get());
  if (!dlg->Resultado) return false;
  int id = 0;
  try {
    id = CashRegister::open(db(), sist_DModule->UsuarioID, amountOf(dlg->vrsInicial));
  } catch (const EDatabaseError& e) {
    // The database keeps one open register per user: another desk opened it meanwhile.
    if (e.code() != 1062) throw;
    // 1062 is MySQL's duplicate key error; any other error has been rethrown by now. The open
    // register is read again so that the message can name it.
    const QString code = CashRegister::openCode(db(), sist_DModule->UsuarioID);
    ShowMessageBox(QStringLiteral("Já existe um caixa aberto para este usuário: N. ") + code.mid(1, 6) +
                   QStringLiteral("."));
    // A register opened today is handed to the desk, yet the result stays false because this call
    // opened none.
    if (CashRegister::kindOf(code) == QLatin1Char('H')) setDeskCaixa(CashRegister::numberOf(code));
    return false;
  }
  setDeskCaixa(id);
  return true;
}

bool FecharCaixa(int Id) {
  auto owned = std::make_unique<TAtd_Caixa>();
  TAtd_Caixa* d = owned.get();
  d->Resultado = false;
  // The width is a minimum, padded with zeros: 123 shows as 000123, while 1234567 keeps its seven
  // digits.
  d->edCaixa->setText(QStringLiteral("%1").arg(Id, 6, 10, QLatin1Char('0')));
  const CashRegister::Totals t = CashRegister::totals(db(), Id);
  d->vrsInicial->setText(FormatMoney(t.inicial));
  d->vrsServicos->setText(FormatMoney(t.servicos));
  d->vrsEntrada->setText(FormatMoney(t.entrada));
  d->vrsSaida->setText(FormatMoney(t.saida));
  d->vrsFinal->setText(FormatMoney(t.saldo()));
  ShowModalDimmed(d);
  if (!d->Resultado) return false;
  // The totals as they are at the confirmation, not as the dialog opened.
  return CashRegister::close(db(), Id, CashRegister::totals(db(), Id));
}

// The database is asked only when the desk reports no register.
bool VerificarCaixa() {
  if (deskCaixa() >= 1) return true;
  const QString code = CashRegister::openCode(db(), sist_DModule->UsuarioID);
  const QChar kind = CashRegister::kindOf(code);
  if (kind == QLatin1Char('H')) {
    setDeskCaixa(CashRegister::numberOf(code));
    return true;
  }
  // The && keeps the order: if the closing is cancelled or not stored, no opening dialog appears
  // and the result is false.
  if (kind == QLatin1Char('P')) return FecharCaixa(CashRegister::numberOf(code)) && AbrirCaixa();
  return AbrirCaixa();
}
