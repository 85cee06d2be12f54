/*
 * Asks for one occurrence: a description chosen or typed, a note, and a date with time. The dialog
 * is accepted only when the date text can be read; DataHora and Resultado are set just before
 * that, so a cancelled dialog leaves both untouched. An event filter on the three fields handles
 * Enter and Escape.
 */
#include "registries/rtd/RTD_B_Integral_Ocorrencia_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/rtd/RtdLogic.h"

TRTD_B_Integral_Ocorrencia::TRTD_B_Integral_Ocorrencia(const QStringList& descricoes, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RTD_B_Integral_Ocorrencia"));
  setWindowTitle(QStringLiteral("Diligência"));
  auto* l = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  dbtDescricao = new QComboBox(this);
  dbtDescricao->setObjectName(QStringLiteral("dbtDescricao"));
  dbtDescricao->setEditable(true);
  dbtDescricao->addItems(descricoes);
  // Adding items to an empty combo box selects the first one; -1 makes the description start
  // blank.
  dbtDescricao->setCurrentIndex(-1);
  form->addRow(QStringLiteral("Descrição"), dbtDescricao);
  dbtObservacao = new QPlainTextEdit(this);
  dbtObservacao->setObjectName(QStringLiteral("dbtObservacao"));
  dbtObservacao->setFixedHeight(80);
  // Tab leaves the note instead of being typed into it, as Enter is needed there for new lines.
  dbtObservacao->setTabChangesFocus(true);
  form->addRow(QStringLiteral("Observação"), dbtObservacao);
  dbtData = new TMaskEdit(this);
  dbtData->setObjectName(QStringLiteral("dbtData"));
  dbtData->setEditMask(QStringLiteral("!99/99/9999 99:99;1;_"));
  form->addRow(QStringLiteral("Data / Hora"), dbtData);
  l->addLayout(form);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  for (QPushButton* b : {btConfirmar, btCancelar}) {
    b->setAutoDefault(false);
    // Without focus the buttons stay out of the Tab order, so focusNextChild moves among the
    // fields only.
    b->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(b);
  }
  l->addLayout(buttons);
  for (QWidget* w : std::initializer_list<QWidget*>{dbtDescricao, dbtObservacao, dbtData}) w->installEventFilter(this);
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { reject(); });
}

void TRTD_B_Integral_Ocorrencia::btConfirmarClick() {
  // An unreadable date keeps the dialog open, with the cursor back in the date field.
  const std::optional<QDateTime> dt = RtdLogic::occurrenceDateTime(dbtData->text());
  if (!dt) {
    ShowMessageBox(QStringLiteral("Data/Hora inválida!"));
    dbtData->setFocus();
    return;
  }
  DataHora = *dt;
  Resultado = true;
  accept();
}

bool TRTD_B_Integral_Ocorrencia::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Escape) {
      btCancelar->click();
      return true;
    }
    // Enter moves from the description to the next field and confirms from the date, the last one.
    // In the note it falls through and starts a new line.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && o != dbtObservacao) {
      if (o == dbtData) btConfirmar->click();
      else focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}
