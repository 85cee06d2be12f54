/*
 * Shows received seals as a flowing panel of small drawn tiles and lets the user make a seal image
 * from one of them. Listar frees the present tiles, asks ListReceivedSeals for the rows that match
 * the filter fields, and builds a tile per row through New and the chained setters. Tiles get the
 * state heading, read once when the panel was built, and the portal host, read again for each
 * listing. A tile's double click and its context menu both end in PegarSelo, which emits SeloPego
 * with the tile's id.
 */
#include "seal_program/ui/frmSelosControle.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/FlowLayout.h"
#include "seal_program/data/DModule.h"
#include "seal_program/images/EstadoHeading.h"
#include "seal_program/images/ImageText.h"
#include "seal_program/images/SelosImageBMP.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/model/Selos.h"
#include "seal_program/requests/ReceivedSeals.h"
#include "seal_program/ui/PrincipalStyles.h"
#include "seal_program/ui/SealUi.h"

namespace SealProgram {

using ImageText::Family;

TfrmSelosControleGrid::TfrmSelosControleGrid(QWidget* parent, const QString& estado, const QString& portal)
    : QFrame(parent), estado_(estado), portal_(portal) {
  setObjectName(QStringLiteral("frmSelosControleGrid"));
  setFixedSize(kWidth, kHeight);
  // setGraphicsEffect hands the effect to the tile. It starts disabled, and enterEvent and
  // leaveEvent merely switch it on and off, so nothing is built or freed as the pointer crosses
  // the panel. The zero offset spreads the blur evenly to all sides.
  glow = new QGraphicsDropShadowEffect(this);
  glow->setColor(QColor(0, 0, 0, int(0.9 * 255)));
  glow->setBlurRadius(0.4 * 30);
  glow->setOffset(0);
  glow->setEnabled(false);
  setGraphicsEffect(glow);
  menu = new QMenu(this);
  acPegarSelo = menu->addAction(QStringLiteral("Pegar selo"));
  acPegarSelo->setObjectName(QStringLiteral("acPegarSelo"));
  connect(acPegarSelo, &QAction::triggered, this, [this] { PegarSelo(); });
}

namespace {
// The type line fills rows 49 to 59. CaptionBox and paintEvent both work from these constants and
// kSealFrame, so the measured box and the drawn one move together.
constexpr int kTypeTop = 49, kTypeHeight = 11;
const QRect kSealFrame(6, 90, 119, 15);
}  // namespace

QRect TfrmSelosControleGrid::CaptionBox() {
  // The box starts right under the type line, at 49 + 11 = 60, and is 90 - 1 - 60 = 29 high. It
  // thus ends at row 88 and leaves row 89 clear above the seal's frame.
  return QRect(6, kTypeTop + kTypeHeight, 120, kSealFrame.top() - 1 - (kTypeTop + kTypeHeight));
}

QFont TfrmSelosControleGrid::CaptionFont(const QString& caption) {
  const QRect box = CaptionBox();
  // Tries sizes 8, 7 and 6 and takes the first whose wrapped text is at most 29 high. A caption
  // that needs 33 at size 8 and 28 at size 7 gets size 7. Size 5 is the floor and is returned
  // without being measured.
  for (int size = 8; size > 5; --size) {
    const QFont f = ImageText::Font(Family::Default, size, false);
    if (ImageText::WrappedHeight(f, box.width(), caption, false) <= box.height()) return f;
  }
  return ImageText::Font(Family::Default, 5, false);
}

// The signal goes out after SetTipo has returned, so an exception from making the image means that
// no SeloPego is emitted.
void TfrmSelosControleGrid::PegarSelo() {
  auto form = TSelosImageBMP::New();
  form->SetTipo(FSeloTipo);
  emit SeloPego(FId);
}

// The constructor is private, so outside code gets its tiles here. The parent owns the tile; a
// parent without a layout is accepted, and the caller must then place the tile.
TfrmSelosControleGrid* TfrmSelosControleGrid::New(QWidget* AParent, const QString& estado, const QString& portal) {
  auto* t = new TfrmSelosControleGrid(AParent, estado, portal);
  if (AParent && AParent->layout()) AParent->layout()->addWidget(t);
  // A child added to a parent that is already visible stays hidden until it is shown.
  t->show();
  return t;
}

// No update() here, unlike the other two setters, because the id is not drawn. It only travels
// with SeloPego.
TfrmSelosControleGrid& TfrmSelosControleGrid::SetId(int Id) {
  FId = Id;
  return *this;
}
TfrmSelosControleGrid& TfrmSelosControleGrid::SetTipo(int Tipo) {
  // update() merely schedules a repaint, so a chain of setters costs one painting, not one per
  // call.
  FSeloTipo = Tipo;
  update();
  return *this;
}
TfrmSelosControleGrid& TfrmSelosControleGrid::SetSerie(const QString& Serie) {
  FSeloSerie = Serie;
  update();
  return *this;
}

QString TfrmSelosControleGrid::TipoLine() const { return SeloTipoTexto(FSeloTipo); }
QString TfrmSelosControleGrid::CaptionLine() const { return SeloTipoCaption(FSeloTipo); }

void TfrmSelosControleGrid::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0xF2, 0xF2, 0xF2));
  // Static, so the drawing is parsed at the first paint and then shared by all tiles.
  static QSvgRenderer brasao(QStringLiteral(":/seal_program/brasao.svg"));
  brasao.render(&p, QRectF(8, 16, 22, 26));
  p.setPen(Qt::black);
  p.setFont(ImageText::Font(Family::Default, 8, true));
  p.drawText(QPoint(32, 24), QStringLiteral("PODER JUDICIÁRIO"));
  p.setFont(ImageText::Font(Family::Default, 6, false));
  p.drawText(QPoint(32, 36), estado_);
  // The body box with the type, its caption and the seal text.
  const QRect body(0, 47, 131, 62);
  p.fillRect(body, Qt::white);
  p.setFont(ImageText::Font(Family::Default, 8, false));
  p.drawText(QRect(6, kTypeTop, 120, kTypeHeight), Qt::AlignLeft | Qt::AlignVCenter, TipoLine());
  ImageText::Draw(p, CaptionBox(), CaptionFont(CaptionLine()), Qt::AlignLeft | Qt::AlignTop, CaptionLine());
  const QRect seloRect = kSealFrame;
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(seloRect);
  p.setPen(Qt::black);
  p.setFont(ImageText::Font(Family::Arial, 9, true));
  p.drawText(seloRect, Qt::AlignCenter, FSeloSerie);
  // The sample QR picture: not a code of this seal.
  const QRect qr(119, 17, 93, 94);
  p.fillRect(qr, Qt::white);
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(qr);
  // Built at the first paint of any tile and reused by the rest, so a long listing does not make a
  // QR code per tile.
  static const QImage sample = [] {
    auto form = TSelosImageBMP::New();
    form->SetPortal(QStringLiteral("portal.exemplo"));
    form->AddSelo(QStringLiteral("AAA000000-A1A1"));
    return form->QrBitmap();
  }();
  // Smoothing is turned off so that the QR modules keep hard edges when the picture is scaled to
  // the frame, less 8 pixels on each side.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(qr.adjusted(8, 8, -8, -8), sample);
  // Bottom band.
  const int band = height() - 36;
  p.setPen(Qt::black);
  p.setFont(ImageText::Font(Family::Arial, 8, true));
  p.drawText(QRect(8, band, 89, 33), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("SELO DIGITAL DE AUTENTICIDADE"));
  p.setFont(ImageText::Font(Family::Arial, 6, false));
  p.drawText(QRect(100, band + 7, 118, 10), Qt::AlignCenter, QStringLiteral("Consulte a validade do Selo Digital em:"));
  const QString portal = portal_ + QStringLiteral("/portal");
  // Looks for a font that holds the address within 118 pixels on one line; if none comes back,
  // size 4 is used.
  p.setFont(ImageText::FitOnOneLine(Family::Arial, 6, 4, false, 118, portal).value_or(ImageText::Font(Family::Arial, 4, false)));
  p.drawText(QRect(100, band + 17, 118, 10), Qt::AlignCenter, portal);
}

void TfrmSelosControleGrid::enterEvent(QEnterEvent* e) {
  glow->setEnabled(true);
  QFrame::enterEvent(e);
}

void TfrmSelosControleGrid::leaveEvent(QEvent* e) {
  glow->setEnabled(false);
  QFrame::leaveEvent(e);
}

void TfrmSelosControleGrid::mouseDoubleClickEvent(QMouseEvent* e) {
  // Turns the glow blue as a sign that the double click was taken. The alpha is 0.9 * 255 = 229.5,
  // cut to 229.
  glow->setColor(QColor(0x00, 0x2E, 0x95, int(0.9 * 255)));
  // The reset belongs to the tile: a tile freed before it comes is never touched.
  QTimer::singleShot(200, this, [this] { glow->setColor(QColor(0, 0, 0, int(0.9 * 255))); });
  QFrame::mouseDoubleClickEvent(e);
  // Comes last because the receivers of SeloPego run inside this call, and nothing after it needs
  // the tile.
  PegarSelo();
}

// popup returns at once; the choice arrives later through acPegarSelo.
void TfrmSelosControleGrid::contextMenuEvent(QContextMenuEvent* e) { menu->popup(e->globalPos()); }

TfrmSelosControle::TfrmSelosControle(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSelosControle"));
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#frmSelosControle { background: #F6F6F6; }"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(16, 12, 16, 12);
  lbTitulo = new QLabel(QStringLiteral("Controle de Selos"), this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  QFont tf(QStringLiteral("Roboto"));
  tf.setPointSize(18);
  lbTitulo->setFont(tf);
  lbTitulo->setStyleSheet(QStringLiteral("color: #6C6C6C;"));
  v->addWidget(lbTitulo);
  auto* rule = new QFrame(this);
  rule->setFixedHeight(2);
  rule->setStyleSheet(QStringLiteral("background: #EFEFEF;"));
  v->addWidget(rule);

  edtSolicitacao = new QLineEdit(this);
  edtSolicitacao->setObjectName(QStringLiteral("edtSolicitacao"));
  edtTipo = new QSpinBox(this);
  edtTipo->setObjectName(QStringLiteral("edtTipo"));
  // The field always holds a type from 1 to 15, so a listing is always for one type; there is no
  // value for all of them.
  edtTipo->setRange(1, 15);
  edtTipo->setValue(1);
  edtSerieInicial = new QLineEdit(this);
  edtSerieInicial->setObjectName(QStringLiteral("edtSerieInicial"));
  edtSerieFinal = new QLineEdit(this);
  edtSerieFinal->setObjectName(QStringLiteral("edtSerieFinal"));
  for (QLineEdit* e : {edtSolicitacao, edtSerieInicial, edtSerieFinal}) TfrmPrincipalStyles::Apply(e, QStringLiteral("stEdit"));
  btListar = new QPushButton(QStringLiteral("Listar"), this);
  btListar->setObjectName(QStringLiteral("btListar"));
  TfrmPrincipalStyles::Apply(btListar, QStringLiteral("stButtonPrimary"));
  btFazerPedido = new QPushButton(QStringLiteral("Fazer pedido de selos"), this);
  btFazerPedido->setObjectName(QStringLiteral("btFazerPedido"));
  TfrmPrincipalStyles::Apply(btFazerPedido, QStringLiteral("stButtonLinkPrimary"));
  // Requests to the court are not made from here yet.
  btFazerPedido->setEnabled(false);
  auto* filters = new QHBoxLayout;
  filters->addWidget(Captioned(QStringLiteral("Solicitação"), edtSolicitacao, this));
  filters->addWidget(Captioned(QStringLiteral("Tipo"), edtTipo, this));
  filters->addWidget(Captioned(QStringLiteral("Série Inicial"), edtSerieInicial, this));
  filters->addWidget(Captioned(QStringLiteral("Série Final"), edtSerieFinal, this));
  filters->addWidget(btListar, 0, Qt::AlignBottom);
  filters->addWidget(btFazerPedido, 0, Qt::AlignBottom);
  filters->addStretch(1);
  v->addLayout(filters);

  sbSelos = new QScrollArea(this);
  sbSelos->setObjectName(QStringLiteral("sbSelos"));
  sbSelos->setWidgetResizable(true);
  sbSelos->setStyleSheet(QStringLiteral("QScrollArea { background: #FFFFFF; border: none; }"));
  // Created without a parent, since setWidget below takes ownership. The layout goes in first, so
  // the scroll area already finds it when it sizes the panel.
  pnSelos = new QWidget;
  pnSelos->setObjectName(QStringLiteral("pnSelos"));
  pnSelos->setAutoFillBackground(true);
  QPalette pp = pnSelos->palette();
  pp.setColor(QPalette::Window, Qt::white);
  pnSelos->setPalette(pp);
  auto* flow = new TFlowLayout(pnSelos, 10);
  flow->setContentsMargins(10, 10, 10, 10);
  sbSelos->setWidget(pnSelos);
  v->addWidget(sbSelos, 1);
  connect(btListar, &QPushButton::clicked, this, [this] { Listar(); });
  // Read once here; the tiles of every later listing get this same heading.
  Guarded([&] { estado_ = EstadoHeading(TDModule::GetInstance().OfficeState()); });
}

TfrmSelosControle* TfrmSelosControle::New(QWidget* parent) { return new TfrmSelosControle(parent); }

QList<TfrmSelosControleGrid*> TfrmSelosControle::Tiles() const {
  // The panel's children are the only record of the tiles, so a freed tile leaves no stale pointer
  // behind.
  return pnSelos->findChildren<TfrmSelosControleGrid*>(QString(), Qt::FindDirectChildrenOnly);
}

void TfrmSelosControle::Listar() {
  // The old tiles go before the query runs, so a failed listing leaves an empty panel and not
  // seals that no longer match the filters. Tiles() returns its own list, which the deletions do
  // not disturb.
  qDeleteAll(Tiles());
  Guarded([&] {
    const std::vector<ReceivedSeal> seals = ListReceivedSeals(
        TDModule::GetInstance(),
        {edtSolicitacao->text(), edtTipo->value(), edtSerieInicial->text(), edtSerieFinal->text()});
    const QString portal = TModelConfig::GetInstance().PortalHost();
    // The panel is arranged once, after every tile is in.
    pnSelos->setUpdatesEnabled(false);
    // With the layout enabled, each added tile could set off a new arrangement of all the earlier
    // ones.
    pnSelos->layout()->setEnabled(false);
    for (const ReceivedSeal& s : seals)
      TfrmSelosControleGrid::New(pnSelos, estado_, portal)->SetId(s.id).SetTipo(s.codigo).SetSerie(s.selo);
    // Must precede activate(), which does nothing on a disabled layout.
    pnSelos->layout()->setEnabled(true);
    pnSelos->layout()->activate();
    pnSelos->setUpdatesEnabled(true);
  });
}

}  // namespace SealProgram
