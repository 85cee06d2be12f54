/*
 * Drives a two-stage dialog: first confirm or cancel, then print or close. The owner fills corpo
 * and sets the Gravar and Imprimir callbacks, which are read at the moment of the click, so they
 * may be set after construction. Buttons and shortcuts lead to the same handlers, and which button
 * is shown is the only record the handlers consult about the stage.
 */
#include "protest/worklist/ConfirmationWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

TProtestoConfirmacao::TProtestoConfirmacao(const QString& objectName, const QString& heading,
                                           const QString& confirmCaption, QWidget* parent)
    : QDialog(parent) {
  setObjectName(objectName);
  QVBoxLayout* l = MakeFramelessDialog(this, heading, &Image4,
                                       {.closeName = QStringLiteral("Image4"), .onClose = [this] { Image4Click(); }});
  // The caption label is looked up by object name among the children, so this has to follow
  // MakeFramelessDialog, which builds the frame.
  lbTitulo = findChild<QLabel*>(QStringLiteral("PnTituloCaption"));
  resize(760, 480);
  auto* content = new QWidget(this);
  corpo = new QVBoxLayout(content);
  l->addWidget(content, 1);
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("PanelBotoes"));
  auto* bl = new QHBoxLayout(bar);
  bl->addStretch();
  btConfirmar = new QPushButton(confirmCaption, bar);
  btConfirmar->setObjectName(QStringLiteral("btConfirmar"));
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), bar);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btImprimir = new QPushButton(QStringLiteral("Imprimir"), bar);
  btImprimir->setObjectName(QStringLiteral("btImprimir"));
  btFechar = new QPushButton(QStringLiteral("Fechar"), bar);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  for (QPushButton* b : {btConfirmar, btCancelar, btImprimir, btFechar}) {
    // QDialog would otherwise let Enter in an input field press one of these buttons, and so store
    // the step by accident.
    b->setAutoDefault(false);
    bl->addWidget(b);
  }
  l->addWidget(bar);
  btImprimir->hide();
  btFechar->hide();
  // Window-wide shortcuts: they act whichever control has the focus.
  auto* acConfirmar = new QAction(this);
  acConfirmar->setObjectName(QStringLiteral("AcConfirmar"));
  acConfirmar->setShortcut(QKeySequence(Qt::Key_F7));
  addAction(acConfirmar);
  connect(acConfirmar, &QAction::triggered, this, [this] { btConfirmarClick(); });
  auto* acImprimir = new QAction(this);
  acImprimir->setObjectName(QStringLiteral("AcImprimir"));
  acImprimir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  addAction(acImprimir);
  connect(acImprimir, &QAction::triggered, this, [this] { btImprimirClick(); });
  connect(btConfirmar, &QPushButton::clicked, this, [this] { btConfirmarClick(); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { reject(); });
  connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { accept(); });
}

void TProtestoConfirmacao::btConfirmarClick() {
  // isVisibleTo ignores whether the dialog itself is on screen, so the handler also works when
  // called before the window is shown.
  if (!btConfirmar->isVisibleTo(this)) return;
  try {
    // Without a callback the step counts as stored and the window moves on to the second stage.
    if (Gravar) Gravar();
  } catch (const std::exception&) {
    // Nothing was stored: the clerk may try again.
    ShowMessageBox(MensagemFalha);
    return;
  }
  // Reached only when Gravar did not throw. Callers should read this flag rather than the dialog's
  // result code, because Esc after a stored step still ends in reject().
  Resultado = true;
  btConfirmar->hide();
  btCancelar->hide();
  btImprimir->show();
  btFechar->show();
  btFechar->setFocus();
}

void TProtestoConfirmacao::btImprimirClick() {
  if (!btImprimir->isVisibleTo(this)) return;
  if (Imprimir) Imprimir();
}

void TProtestoConfirmacao::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Esc takes the same path as the close icon, in both stages.
    Image4Click();
    return;
  }
  QDialog::keyPressEvent(e);
}
