/*
 * Collects one party of a document: figure, CPF/CNPJ, name and participation. The caller fills the
 * fields, shows the dialog modally and reads the widgets back when Resultado is true; the party
 * itself is not written here. The event filter moves focus from field to field on Enter and
 * confirms on the last one, while Escape cancels. The "+" button is the exception that writes to
 * the database at once, adding a figure to the nature given at construction.
 */
#include "registries/rtd/RTD_B_Integral_Partes_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/frame/ModuleForms.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Tipos.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "registries/rtd/RtdLogic.h"

TRTD_B_Integral_Partes::TRTD_B_Integral_Partes(DbConnection& db, const QStringList& figuras, const QString& natureza,
                                               QWidget* parent)
    : QDialog(parent), db_(db), natureza_(natureza) {
  setObjectName(QStringLiteral("RTD_B_Integral_Partes"));
  setWindowTitle(QStringLiteral("Partes do Documento"));
  auto* l = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  auto* figRow = new QHBoxLayout();
  dbtFigura = new QComboBox(this);
  dbtFigura->setObjectName(QStringLiteral("dbtFigura"));
  dbtFigura->addItems(figuras);
  // Starts with no figure selected, so a party confirmed without choosing one gives the caller an
  // empty text to refuse.
  dbtFigura->setCurrentIndex(-1);
  btFigura = new QPushButton(QStringLiteral("+"), this);
  btFigura->setObjectName(QStringLiteral("btFigura"));
  btFigura->setFocusPolicy(Qt::NoFocus);
  figRow->addWidget(dbtFigura, 1);
  figRow->addWidget(btFigura);
  form->addRow(QStringLiteral("Figura"), figRow);
  dbtCPF_CNPJ = new QLineEdit(this);
  dbtCPF_CNPJ->setObjectName(QStringLiteral("dbtCPF_CNPJ"));
  form->addRow(QStringLiteral("CPF/CNPJ"), dbtCPF_CNPJ);
  DBTNome = new QLineEdit(this);
  DBTNome->setObjectName(QStringLiteral("DBTNome"));
  form->addRow(QStringLiteral("Nome Completo"), DBTNome);
  DBTParticipacao = new QLineEdit(this);
  DBTParticipacao->setObjectName(QStringLiteral("DBTParticipacao"));
  form->addRow(QStringLiteral("Participação"), DBTParticipacao);
  l->addLayout(form);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  // With no default button and no focus on the buttons, Enter reaches the event filter and
  // focusNextChild passes through the input fields alone.
  for (QPushButton* b : {btConfirmar, btCancelar}) {
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  l->addLayout(buttons);
  for (QWidget* w : std::initializer_list<QWidget*>{dbtFigura, dbtCPF_CNPJ, DBTNome, DBTParticipacao})
    w->installEventFilter(this);
  for (QLineEdit* e : {dbtCPF_CNPJ, DBTNome})
    connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
      // setText puts the cursor at the end, so its place is kept and restored, which matters when
      // typing in the middle of a name. setText does not emit textEdited, so the handler does not
      // call itself.
      const int at = e->cursorPosition();
      e->setText(t.toUpper());
      e->setCursorPosition(at);
    });
  connect(btFigura, &QPushButton::clicked, this, [this] { btFiguraClick(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] {
    Resultado = true;
    accept();
  });
  connect(btCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

void TRTD_B_Integral_Partes::selecionarFigura(const QString& figura) {
  if (figura.trimmed().isEmpty()) {
    dbtFigura->setCurrentIndex(-1);
    return;
  }
  int at = dbtFigura->findText(figura);
  if (at < 0) {
    dbtFigura->insertItem(0, figura);
    at = 0;
  }
  dbtFigura->setCurrentIndex(at);
}

// Asks for a title of up to 40 characters, then trims and uppercases it. A figure already in the
// list is just selected; a new one joins the list only after addFigure has accepted it, so a
// refused figure cannot be chosen.
void TRTD_B_Integral_Partes::btFiguraClick() {
  if (!FindAppComponent(QStringLiteral("RTD"))) {
    ShowMessageBox(QStringLiteral("Operação não permitida!"));
    return;
  }
  TArrayString v;
  PerguntarValores(QStringLiteral("Cadastrar Figura"), {QStringLiteral("Titulo")}, {QString()}, {40}, {TTipos::tpTexto},
                   {QString()}, {QString()}, v);
  if (v.isEmpty() || v.first().trimmed().isEmpty()) return;
  const QString figura = v.first().trimmed().toUpper();
  if (dbtFigura->findText(figura) >= 0) {
    dbtFigura->setCurrentIndex(dbtFigura->findText(figura));
    return;
  }
  if (!RtdLogic::addFigure(db_, natureza_, figura)) {
    ShowMessageBox(QStringLiteral("Natureza não cadastrada nos títulos: a figura não foi gravada."));
    return;
  }
  dbtFigura->addItem(figura);
  dbtFigura->setCurrentIndex(dbtFigura->count() - 1);
}

bool TRTD_B_Integral_Partes::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
      btCancelar->click();
      return true;
    }
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (o == DBTParticipacao) btConfirmar->click();
      else focusNextChild();
      return true;
    }
  } else if (e->type() == QEvent::FocusOut && o == dbtCPF_CNPJ && isVisible()) {
    const QString t = dbtCPF_CNPJ->text().trimmed();
    if (!t.isEmpty()) {
      // An empty result means the number was not accepted. Answering no keeps the text as typed,
      // so an invalid document can still reach the caller.
      const QString f = FormatCpfCnpj(t);
      if (!f.isEmpty()) dbtCPF_CNPJ->setText(f);
      else if (AskYesNo(QStringLiteral("CPF/CNPJ inválido. Deseja corrigir?"))) dbtCPF_CNPJ->setFocus();
    }
  }
  return QDialog::eventFilter(o, e);
}
