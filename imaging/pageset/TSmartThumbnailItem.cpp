/*
 * Builds one page's tile and turns the user's actions on it into changes to the strip and its
 * scanner. The page's own data lives in a shared PageState, which knows its tile and may already
 * hold a thumbnail when the tile is made. Clicks, wheel turns and buttons pass through strip_ to
 * the strip or to its FSmartScanner, so both must outlive the tile. Numbers, focus and thumbnails
 * come in through the Set methods, while the resize handler lays out the picture and the buttons.
 */
#include "imaging/pageset/TSmartThumbnailItem.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>
#include <utility>

#include "core/kernel/JpegImage.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/store/PageFiles.h"

namespace {
QToolButton* tileButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setFixedSize(20, 20);
  b->setFocusPolicy(Qt::NoFocus);
  b->hide();
  return b;
}
}  // namespace

TSmartThumbnailItem::TSmartThumbnailItem(TSmartThumbnail* strip, int id)
    : TSmartThumbnailItem(strip, [id] {
        // The state is built inside the delegation, so both constructors share one body and FId is
        // read back from the state in either case.
        auto s = std::make_shared<PageState>();
        s->id = id;
        return s;
      }()) {}

TSmartThumbnailItem::TSmartThumbnailItem(TSmartThumbnail* strip, std::shared_ptr<PageState> state)
    : QFrame(strip->Container()), FId(state->id), State(std::move(state)), strip_(strip) {
  // State and tile refer to each other from here on, which is why the destructor has to tell the
  // state that its tile is going.
  State->item = this;
  setObjectName(QStringLiteral("TSmartThumbnailItem"));
  setFrameShape(QFrame::NoFrame);
  setLineWidth(2);
  setContentsMargins(2, 2, 2, 2);
  setAutoFillBackground(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  Img = new QLabel(this);
  Img->setObjectName(QStringLiteral("Img"));
  Img->setAlignment(Qt::AlignCenter);
  LabelFolha1 = new QLabel(this);
  LabelFolha1->setObjectName(QStringLiteral("LabelFolha1"));
  LabelFolha2 = new QLabel(this);
  LabelFolha2->setObjectName(QStringLiteral("LabelFolha2"));
  // Colours through the palette: a style sheet of its own on each of
  // hundreds of labels costs a style object and a polish apiece.
  for (QLabel* l : {LabelFolha1, LabelFolha2}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, l == LabelFolha1 ? QColor(Qt::white) : QColor(Qt::black));
    l->setPalette(p);
  }
  // The black copy lies one pixel up and left of the white one, so the number stays readable over
  // light and dark pages.
  LabelFolha1->move(8, 5);
  LabelFolha2->move(7, 4);
  btRepetido = tileButton(this, "btRepetido", QStringLiteral("R"));
  btRepetido->setCheckable(true);
  btApagar = tileButton(this, "btApagar", QStringLiteral("X"));
  btAnterior = tileButton(this, "btAnterior", QStringLiteral("<"));
  for (QToolButton* b : {btRepetido, btApagar, btAnterior})
    connect(b, &QToolButton::clicked, this, [this, b] {
      // BtClick tells the buttons apart by sender_, so it must be set before the call.
      sender_ = b;
      BtClick();
    });
  SetFocusedLook(false);
  // Has to follow the creation of Img, which SetThumb fills. The exchange leaves a null image in
  // the state, so the waiting picture is taken over once.
  if (!State->pending.isNull()) SetThumb(std::exchange(State->pending, QImage()));
}

TSmartThumbnailItem::~TSmartThumbnailItem() {
  // The loader of a page still being read removes what it writes itself.
  State->dropTile(strip_->FSmartScanner->EmptyFile);
}

bool TSmartThumbnailItem::Repetido() const { return btRepetido->isChecked(); }
void TSmartThumbnailItem::SetRepetido(bool on) { btRepetido->setChecked(on); }

void TSmartThumbnailItem::SetNumber(const PageRules::PageNumber& n, bool first) {
  FFolha = n.folha;
  FFolhaVerso = n.verso;
  FLabel = n.label;
  QString shown = n.label;
  // FLabel keeps its carriage returns; the shown copy gets line feeds, at which QLabel breaks its
  // lines.
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  LabelFolha1->setText(shown);
  LabelFolha2->setText(LabelFolha1->text());
  LabelFolha1->adjustSize();
  LabelFolha2->adjustSize();
  btRepetido->setEnabled(!first);
  btAnterior->setEnabled(!first);
}

void TSmartThumbnailItem::SetThumb(const QImage& thumb) {
  // Kept beside the pixmap so that Thumb() returns the image as it was given, with no conversion
  // back.
  thumb_ = thumb;
  Img->setPixmap(QPixmap::fromImage(thumb));
}

void TSmartThumbnailItem::SetFocusedLook(bool focused) {
  QPalette p = palette();
  // Img fills only the contents rectangle, so this colour shows in the two-pixel margins around it
  // and works as the focus border.
  p.setColor(QPalette::Window, focused ? QColor(Qt::red) : strip_->palette().color(QPalette::Window));
  setPalette(p);
  setProperty("focado", focused);
}

void TSmartThumbnailItem::PlaceButtons(bool producao, bool showRepeat) {
  // The buttons are placed from the right edge inwards, each from the one before. In a tile 100
  // wide with buttons of 20, btRepetido lands at x = 75, btApagar at 50 and btAnterior at 25.
  const int y = height() - 5 - btRepetido->height();
  btRepetido->move(width() - 5 - btRepetido->width(), y);
  btApagar->move(btRepetido->x() - 5 - btApagar->width(), y);
  btAnterior->move(btApagar->x() - 5 - btAnterior->width(), y);
  btRepetido->setVisible(producao && showRepeat);
  btApagar->setVisible(producao);
  btAnterior->setVisible(producao);
}

QImage TSmartThumbnailItem::Bitmap() const {
  const QString base = State->base();
  if (base.isEmpty()) return QImage();
  // A ".BMP" that cannot be read is not the end: the ".JPG" is tried next. When that fails too the
  // result is a null image, so callers must test for it.
  if (QFile::exists(base + QStringLiteral(".BMP"))) {
    QImage bmp(base + QStringLiteral(".BMP"));
    if (!bmp.isNull()) return bmp;
  }
  QFile f(base + QStringLiteral(".JPG"));
  if (!f.open(QIODevice::ReadOnly)) return QImage();
  try {
    return JpegImage::decode(f.readAll());
  } catch (const std::exception&) {
    return QImage();
  }
}

void TSmartThumbnailItem::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QFrame::mousePressEvent(e);
  TSmartScanner* s = strip_->FSmartScanner;
  s->FFocused = int(strip_->Itens.indexOf(this));
  s->UpdateFocus();
}

void TSmartThumbnailItem::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  Img->setGeometry(contentsRect());
  // The order matters: LabelFolha1 is raised last so that the white text lies over its black copy.
  LabelFolha2->raise();
  LabelFolha1->raise();
  const TSmartScanner* s = strip_->FSmartScanner;
  PlaceButtons(s->FProducao, s->Arquivo.Tipo != TArquivoTipo::PT);
}

void TSmartThumbnailItem::wheelEvent(QWheelEvent* e) {
  strip_->MouseWheel(e->angleDelta().y());
  e->accept();
}

void TSmartThumbnailItem::BtClick() {
  TSmartScanner* s = strip_->FSmartScanner;
  const int index = int(strip_->Itens.indexOf(this));
  if (sender_ == btApagar) {
    strip_->Remove(this);  // this tile is gone now
    return;
  }
  if (sender_ == btAnterior && index > 0) {
    // The focus follows the moved page: a tile at index 3 swaps with index 2, and FFocused becomes
    // 2.
    strip_->Swap(index, index - 1);
    s->FFocused = index - 1;
  }
  // btRepetido needs no branch of its own: Qt has already toggled its check state when clicked
  // arrives, so the refresh meets the new value.
  strip_->UpdateItens();
  s->UpdateFocus();
}
