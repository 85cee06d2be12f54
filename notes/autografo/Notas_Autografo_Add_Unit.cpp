/*
 * Shows a card's photo and scanned pages and lets the user pick one of three results, by button or
 * by F3, F4 and F5. SelecionarForma drives it: it loads the card with Carregar, runs the dialog
 * modally and returns Resultado, which Escolher sets before it accepts. Closing without a pick
 * leaves Resultado at 0. The page set in Scanner works inside two panels of this dialog, and the
 * dialog passes keys and wheel turns on to the page widgets itself.
 */
#include "notes/autografo/Notas_Autografo_Add_Unit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/ImageHelpers.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "imaging/pageset/TSmartScanner.h"
#include "imaging/pageset/TSmartThumbnail.h"

TNotas_Autografo_Add::TNotas_Autografo_Add(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Notas_Autografo_Add"));
  resize(1000, 680);
  QVBoxLayout* body = MakeFramelessDialog(this, QStringLiteral("    Visualizar Firma"), &form_ImgClose);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(8, 8, 8, 8);
  body->addLayout(row, 1);

  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  ImgFoto = new QLabel(this);
  ImgFoto->setObjectName(QStringLiteral("ImgFoto"));
  // 3 x 4: the photo stretched into its box.
  ImgFoto->setFixedSize(150, 200);
  ImgFoto->setScaledContents(true);
  ImgFoto->setFrameShape(QFrame::Box);
  side->addWidget(ImgFoto);
  btSemelhanca = new TPanelButton(QStringLiteral("btSemelhanca"), QStringLiteral("Semelhança [F3]"), 1, this);
  btAutenticidade = new TPanelButton(QStringLiteral("btAutenticidade"), QStringLiteral("Autenticidade [F4]"), 1, this);
  btDut = new TPanelButton(QStringLiteral("btDut"), QStringLiteral("DUT Eletrônico [F5]"), 1, this);
  for (TPanelButton* b : {btSemelhanca, btAutenticidade, btDut}) {
    b->setFixedHeight(40);
    side->addWidget(b);
  }
  side->addStretch();
  pnThumbnail = new QFrame(this);
  pnThumbnail->setObjectName(QStringLiteral("pnThumbnail"));
  pnThumbnail->setFixedWidth(170);
  side->addWidget(pnThumbnail, 1);
  row->addLayout(side);

  pnCentral = new QFrame(this);
  pnCentral->setObjectName(QStringLiteral("pnCentral"));
  auto* cl = new QVBoxLayout(pnCentral);
  cl->setContentsMargins(0, 0, 0, 0);
  pnPreview = new QWidget(pnCentral);
  pnPreview->setObjectName(QStringLiteral("pnPreview"));
  SetPanelColor(pnPreview, Qt::black);
  cl->addWidget(pnPreview);
  row->addWidget(pnCentral, 1);
  pnArquivo = new QFrame(this);
  pnArquivo->setObjectName(QStringLiteral("pnArquivo"));
  row->addWidget(pnArquivo);

  setFocusPolicy(Qt::StrongFocus);
  connect(btSemelhanca, &TPanelButton::clicked, this, [this] { Escolher(1); });
  connect(btAutenticidade, &TPanelButton::clicked, this, [this] { Escolher(2); });
  connect(btDut, &TPanelButton::clicked, this, [this] { Escolher(3); });
  // The filter sits on the application, not on this dialog, because a wheel event goes to a child
  // widget first and may be used up there without reaching the dialog.
  qApp->installEventFilter(this);
}

TNotas_Autografo_Add::~TNotas_Autografo_Add() {
  qApp->removeEventFilter(this);
  // Waits for the loaders while Scanner still exists. The member is destroyed after this body, and
  // the panels it was given go last, with the QWidget base.
  if (Scanner) Scanner->AwaitLoaders();
}

void TNotas_Autografo_Add::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  setFocus();
}

void TNotas_Autografo_Add::Escolher(int resultado) {
  Resultado = resultado;
  accept();
}

void TNotas_Autografo_Add::Carregar(int cardId) {
  pnCentral->show();
  pnArquivo->hide();
  // Emptied first, so a card with no row or no readable picture shows a blank box and not an
  // earlier card's photo.
  ImgFoto->clear();
  TQryCONSULTA q;
  q.setSQL(QStringLiteral("SELECT foto FROM tb_notas_autografo WHERE id = :id"));
  q.setParam(QStringLiteral("id"), cardId);
  q.open();
  if (!q.isEmpty()) {
    QImage foto;
    LoadBlobPicture(q.fieldByName(QStringLiteral("foto")), foto);
    if (!foto.isNull()) ImgFoto->setPixmap(QPixmap::fromImage(foto));
  }
  Scanner = std::make_unique<TSmartScanner>(pnThumbnail, pnPreview);
  // These fields tell the page set what to load, with the card id as its key, so they are set
  // before Scanner->Carregar().
  Scanner->Arquivo.Tipo = TArquivoTipo::PTID;
  Scanner->Arquivo.Matriz = HeaderTable::NotasAutografo;
  Scanner->Arquivo.Tabela = PageTable::NotasAutografoFicha;
  Scanner->Arquivo.PTN = cardId;
  Scanner->FProducao = false;
  Scanner->Carregar();
}

void TNotas_Autografo_Add::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_F3: Escolher(1); return;
    case Qt::Key_F4: Escolher(2); return;
    case Qt::Key_F5: Escolher(3); return;
    case Qt::Key_Escape: reject(); return;
    default: break;
  }
  // The other keys page through the strip (once: a key the strip leaves comes back here).
  if (Scanner && Scanner->FSmartThumbnail && !forwarding_ && !Scanner->FSmartThumbnail->isAncestorOf(focusWidget())) {
    // sendEvent() returns after the key has been handled, so the flag covers exactly this one
    // pass. A key that comes back up from the strip during it skips this branch and gets the usual
    // QDialog handling.
    forwarding_ = true;
    QApplication::sendEvent(Scanner->FSmartThumbnail, e);
    forwarding_ = false;
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TNotas_Autografo_Add::eventFilter(QObject* watched, QEvent* event) {
  // The wheel turns what is under the pointer, not what has the focus.
  if (event->type() == QEvent::Wheel && isVisible()) {
    auto* w = static_cast<QWheelEvent*>(event);
    QWidget* under = QApplication::widgetAt(w->globalPosition().toPoint());
    if (under && under != watched && isAncestorOf(under) && !under->isAncestorOf(qobject_cast<QWidget*>(watched))) {
      // The local position has to be worked out again for the new receiver; the global position,
      // deltas, buttons and phase are carried over as they were.
      QWheelEvent copy(under->mapFromGlobal(w->globalPosition()), w->globalPosition(), w->pixelDelta(), w->angleDelta(),
                       w->buttons(), w->modifiers(), w->phase(), w->inverted());
      QApplication::sendEvent(under, &copy);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

int SelecionarForma(int cardId) {
  auto* existing = qobject_cast<TNotas_Autografo_Add*>(FindAppComponent(QStringLiteral("Notas_Autografo_Add")));
  std::unique_ptr<TNotas_Autografo_Add> w(existing ? existing : new TNotas_Autografo_Add());
  // A dialog that was found may still hold an earlier pick, which would be returned if this run is
  // cancelled.
  w->Resultado = 0;
  try {
    w->Carregar(cardId);
  } catch (const std::exception&) {
    // A card whose pages cannot be read can still be chosen.
  }
  ShowModalDimmed(w.get());
  return w->Resultado;
}
