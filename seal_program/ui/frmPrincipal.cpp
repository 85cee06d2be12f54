/*
 * Runs the main window: a login panel and a content panel fill the same rectangle, and a
 * successful login hides the first and shows the second. The content panel has a left menu of
 * TMenuEntry items and an area with a top bar and one replaceable frame, which ShowFrame() swaps.
 * The administration entry opens a submenu inside a dark overlay, of which one exists at a time,
 * tracked by a file-wide pointer. Children placed by hand rather than by a layout are kept in
 * position by the resize handlers and the event filter.
 */
#include "seal_program/ui/frmPrincipal.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/ui/ModalDimmed.h"
#include "seal_program/login/SealLogin.h"
#include "seal_program/ui/PrincipalStyles.h"
#include "seal_program/ui/SealUi.h"
#include "seal_program/ui/frmSelosControle.h"
#include "seal_program/ui/frmSolicitacao.h"

namespace SealProgram {

namespace {
constexpr int kBoxW = 305, kBoxH = 309;
// kTopH is the height of the top bar; frames and the overlay start below it, so the sizes in
// ShowFrame(), Show() and eventFilter() have to agree on it.
constexpr int kMenuW = 193, kEntryH = 50, kLogoH = 44, kTopH = 41;

QColor mix(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QFont helvetica(int size, bool bold = false) {
  QFont f(QStringLiteral("Helvetica"));
  f.setPixelSize(size);
  f.setBold(bold);
  return f;
}

// The fade of a control: from transparent to opaque after a pause.
QAbstractAnimation* fadeIn(QWidget* w, int delayMs, int durationMs, qreal from, QObject* owner) {
  // The widget takes ownership of the effect, so setting a null effect at the end also deletes it.
  auto* effect = new QGraphicsOpacityEffect(w);
  effect->setOpacity(from);
  w->setGraphicsEffect(effect);
  // The caller starts the returned group; the owner frees it unless it is started with
  // DeleteWhenStopped.
  auto* group = new QSequentialAnimationGroup(owner);
  if (delayMs > 0) group->addPause(delayMs);
  auto* a = new QPropertyAnimation(effect, "opacity", group);
  a->setDuration(durationMs);
  a->setStartValue(from);
  a->setEndValue(1.0);
  group->addAnimation(a);
  // Effects inside an effect do not draw: each one goes once it is opaque.
  QObject::connect(group, &QAbstractAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
  return group;
}

// The overlay now open, or null. Show() and Hide() are the places that change it.
TPrincipalMenuBackground* g_overlay = nullptr;

// The picture in a circle of the top bar.
QPixmap userPicture(int size) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(0x9E, 0xD1, 0xE8));
  g.setPen(Qt::NoPen);
  g.drawEllipse(0, 0, size, size);
  g.setBrush(QColor(0x36, 0x47, 0x4F));
  g.drawEllipse(QRectF(size * 0.32, size * 0.18, size * 0.36, size * 0.36));
  // Qt counts pie angles in sixteenths of a degree, counterclockwise from three o'clock, so 0 to
  // 180 * 16 draws the upper half. At size 30 the shoulders run from y = 17.4 down to 27.9, inside
  // the picture.
  g.drawPie(QRectF(size * 0.15, size * 0.58, size * 0.7, size * 0.7), 0, 180 * 16);
  return p;
}
}  // namespace

// The colours live in the palettes of the frame and its label, which is why the background must be
// filled automatically. One animation from 0 to 1 drives paint(), and the final paint(0) sets the
// resting colours before the first hover.
TMenuEntry::TMenuEntry(const QString& name, const QString& caption, QColor fill, QColor hoverFill, QColor text,
                       QColor hoverText, QWidget* parent)
    : QFrame(parent), fill_(fill), hoverFill_(hoverFill), text_(text), hoverText_(hoverText) {
  setObjectName(name);
  setAutoFillBackground(true);
  setCursor(Qt::PointingHandCursor);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(10, 0, 6, 0);
  label = new QLabel(caption, this);
  label->setObjectName(name + QStringLiteral("Label"));
  label->setFont(helvetica(14));
  l->addWidget(label);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(200);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { paint(v.toReal()); });
  paint(0);
}

void TMenuEntry::paint(qreal t) {
  QPalette p = palette();
  p.setColor(QPalette::Window, mix(fill_, hoverFill_, t));
  setPalette(p);
  QPalette lp = label->palette();
  lp.setColor(QPalette::WindowText, mix(text_, hoverText_, t));
  label->setPalette(lp);
}

// Entering and leaving share one animation and only turn its direction. If it is still running it
// reverses from where it stands: leaving after 80 of the 200 ms fades back from 0.4 instead of
// jumping to the full hover colour.
void TMenuEntry::enterEvent(QEnterEvent* e) {
  anim_->setDirection(QAbstractAnimation::Forward);
  if (anim_->state() != QAbstractAnimation::Running) anim_->start();
  QFrame::enterEvent(e);
}

void TMenuEntry::leaveEvent(QEvent* e) {
  anim_->setDirection(QAbstractAnimation::Backward);
  if (anim_->state() != QAbstractAnimation::Running) anim_->start();
  QFrame::leaveEvent(e);
}

// Accepting the press makes this entry the receiver of the matching release; an ignored press
// would pass to the parent and no click would follow.
void TMenuEntry::mousePressEvent(QMouseEvent* e) { e->accept(); }

// A click counts only when the button is released inside the entry, so dragging off it before
// release cancels the click.
void TMenuEntry::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (rect().contains(e->position().toPoint())) emit clicked();
}

// Created without a parent and handed to TPrincipalMenuBackground::Show(), which takes ownership.
// The width is fixed here, while the overlay stretches the height.
TPrincipalMenuAdministrativo::TPrincipalMenuAdministrativo(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PrincipalMenuAdministrativo"));
  setFixedWidth(250);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0x36, 0x47, 0x4F));
  setPalette(p);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 10, 0, 0);
  v->setSpacing(0);
  auto* heading = new QLabel(QStringLiteral("CONTROLE DE SELOS"), this);
  heading->setObjectName(QStringLiteral("lbControleSelos"));
  heading->setAlignment(Qt::AlignCenter);
  heading->setFont(helvetica(14, true));
  heading->setStyleSheet(QStringLiteral("color: #9ED1E8;"));
  v->addWidget(heading);
  auto* rule = new QFrame(this);
  rule->setFixedHeight(2);
  rule->setStyleSheet(QStringLiteral("background: #9ED1E8;"));
  auto* ruleRow = new QHBoxLayout;
  ruleRow->setContentsMargins(5, 5, 5, 5);
  ruleRow->addWidget(rule);
  v->addLayout(ruleRow);
  const QColor fill(0x36, 0x47, 0x4F), hover(0x22, 0x2D, 0x33), text(0x9E, 0xD1, 0xE8);
  btControleSelos = new TMenuEntry(QStringLiteral("btControleSelos"), QStringLiteral("Controle de Selos"), fill, hover,
                                   text, Qt::white, this);
  btPedidoSelos = new TMenuEntry(QStringLiteral("btPedidoSelos"), QStringLiteral("Pedido de Selos"), fill, hover, text,
                                 Qt::white, this);
  for (TMenuEntry* e : {btControleSelos, btPedidoSelos}) {
    e->setFixedSize(250, kEntryH);
    v->addWidget(e);
  }
  v->addStretch(1);
}

// The overlay becomes the frame's parent and owner. Changing the parent hides a widget, so show()
// has to follow setParent().
TPrincipalMenuBackground::TPrincipalMenuBackground(QWidget* contentArea, QWidget* frame)
    : QWidget(contentArea), frame_(frame) {
  setObjectName(QStringLiteral("PrincipalMenuBackground"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#PrincipalMenuBackground { background: rgba(0, 0, 0, 100); }"));
  frame_->setParent(this);
  frame_->show();
}

// Closes an open overlay first, so that two never stack. It covers the content area below the top
// bar: an area of 1000 x 700 gives an overlay at (0, 41) of 1000 x 659. It is raised because the
// content frame is a sibling in the same area.
void TPrincipalMenuBackground::Show(QWidget* contentArea, QWidget* AFrame) {
  Hide();
  g_overlay = new TPrincipalMenuBackground(contentArea, AFrame);
  g_overlay->setGeometry(0, kTopH, contentArea->width(), contentArea->height() - kTopH);
  g_overlay->raise();
  g_overlay->show();
}

void TPrincipalMenuBackground::Hide() {
  if (!g_overlay) return;
  TPrincipalMenuBackground* o = g_overlay;
  // The pointer is cleared before the deletes, so Current() cannot return an overlay that is being
  // destroyed. Calling Hide() with nothing open does nothing.
  g_overlay = nullptr;
  delete o->frame_;
  delete o;
}

TPrincipalMenuBackground* TPrincipalMenuBackground::Current() { return g_overlay; }

// The submenu keeps its own width and takes the full height of the overlay at the left edge.
void TPrincipalMenuBackground::resizeEvent(QResizeEvent* e) {
  frame_->setGeometry(0, 0, frame_->width(), height());
  QWidget::resizeEvent(e);
}

// The queued call is bound to this overlay. If the overlay is deleted before the call runs, Qt
// drops it, so it cannot close a newer one.
void TPrincipalMenuBackground::mousePressEvent(QMouseEvent* e) {
  // A click beside the submenu closes it.
  e->accept();
  // After the click is delivered: the overlay is still the receiver of its release.
  if (!frame_->geometry().contains(e->position().toPoint()))
    QMetaObject::invokeMethod(this, [] { Hide(); }, Qt::QueuedConnection);
}

// Builds both panels at once and leaves only the login panel visible. Sizes that depend on the
// window are not final here; showEvent(), resizeEvent() and eventFilter() set them later.
TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrincipal"));
  setWindowTitle(QStringLiteral("Ledrano2019"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#frmPrincipal { background: #EEEEF0; }"));

  // Login panel over the whole window.
  pnLogin = new QWidget(this);
  pnLogin->setObjectName(QStringLiteral("pnLogin"));
  pnLogin->setAttribute(Qt::WA_StyledBackground, true);
  pnLogin->setStyleSheet(QStringLiteral(
      "#pnLogin { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1B2A31, stop:0.6 #2E4A57, stop:1 #3B8D3D); }"));
  boxLogin = new QFrame(pnLogin);
  boxLogin->setObjectName(QStringLiteral("boxLogin"));
  boxLogin->setFixedSize(kBoxW, kBoxH);
  boxLogin->setStyleSheet(QStringLiteral(
      "#boxLogin { background: rgba(0, 0, 0, 100); border-radius: 15px; }"
      "#boxLogin QLineEdit { background: #FFFFFF; border: none; border-radius: 3px; font-size: 14px; color: #212529; }"
      "#imgLoginHeader { color: #FFFFFF; font-size: 22px; font-weight: bold; }"));
  auto* bv = new QVBoxLayout(boxLogin);
  bv->setContentsMargins(25, 24, 25, 24);
  bv->setSpacing(14);
  imgLoginHeader = new QLabel(QStringLiteral("Ledrano2019\nSelo Digital"), boxLogin);
  imgLoginHeader->setObjectName(QStringLiteral("imgLoginHeader"));
  imgLoginHeader->setAlignment(Qt::AlignCenter);
  imgLoginHeader->setMinimumHeight(90);
  bv->addWidget(imgLoginHeader);
  edtUsuario = new QLineEdit(boxLogin);
  edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
  edtUsuario->setPlaceholderText(QStringLiteral("Usuário"));
  edtSenha = new QLineEdit(boxLogin);
  edtSenha->setObjectName(QStringLiteral("edtSenha"));
  edtSenha->setPlaceholderText(QStringLiteral("Senha"));
  edtSenha->setEchoMode(QLineEdit::Password);
  for (QLineEdit* e : {edtUsuario, edtSenha}) {
    e->setFixedSize(255, 33);
    e->setAlignment(Qt::AlignCenter);
    bv->addWidget(e, 0, Qt::AlignHCenter);
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), boxLogin);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setFixedWidth(89);
  TfrmPrincipalStyles::Apply(btCancelar, QStringLiteral("stButtonSecondary"));
  btLogin = new QPushButton(QStringLiteral("Login"), boxLogin);
  btLogin->setObjectName(QStringLiteral("btLogin"));
  TfrmPrincipalStyles::Apply(btLogin, QStringLiteral("stButtonSuccess"));
  for (QPushButton* b : {btCancelar, btLogin}) {
    b->setAutoDefault(false);
    b->setFixedHeight(33);
  }
  row->addWidget(btCancelar);
  row->addWidget(btLogin, 1);
  bv->addLayout(row);
  // Enter moves from the user name to the password, and Enter there does the same as the Login
  // button.
  connect(edtUsuario, &QLineEdit::returnPressed, this, [this] { edtSenha->setFocus(); });
  connect(edtSenha, &QLineEdit::returnPressed, this, [this] { Login(); });
  connect(btLogin, &QPushButton::clicked, this, [this] { Login(); });
  connect(btCancelar, &QPushButton::clicked, this, &QWidget::close);

  // Content: the left menu and the area with the top bar and one frame.
  pnConteudo = new QWidget(this);
  pnConteudo->setObjectName(QStringLiteral("pnConteudo"));
  auto* h = new QHBoxLayout(pnConteudo);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  pnMenu = new QFrame(pnConteudo);
  pnMenu->setObjectName(QStringLiteral("pnMenu"));
  pnMenu->setFixedWidth(kMenuW);
  pnMenu->setAutoFillBackground(true);
  QPalette mp = pnMenu->palette();
  mp.setColor(QPalette::Window, QColor(0x22, 0x2D, 0x33));
  pnMenu->setPalette(mp);
  auto* logo = new QLabel(QStringLiteral("LEDRANO"), pnMenu);
  logo->setObjectName(QStringLiteral("imgLogo"));
  logo->setGeometry(0, 0, kMenuW, kLogoH);
  logo->setAlignment(Qt::AlignCenter);
  logo->setStyleSheet(QStringLiteral("color: #FFFFFF; font-weight: bold; font-size: 16px; background: #1B2429;"));
  const QColor fill(0x22, 0x2D, 0x33), hover(0x26, 0x34, 0x3F), text(0x80, 0xA9, 0xBF);
  const struct {
    const char* name;
    const char* caption;
  } entries[] = {{"btNotas", "Tabelionato de Notas"},      {"btProtesto", "Protesto de Títulos"},
                 {"btTitulos", "Títulos e Documentos"},     {"btPessoaJuridica", "Pessoa Jurídica"},
                 {"btPessoasNaturais", "Pessoas Naturais"}, {"btImoveis", "Registro de Imóveis"}};
  // The entries are stacked by hand below the logo: the first at y = 44, the second at 94, the
  // sixth at 294. They start at x = 6, which leaves the strip at the left free for the 3 pixel
  // marker.
  int y = kLogoH;
  for (const auto& e : entries) {
    // The captions contain accented letters and must be decoded as UTF-8; the object names are
    // plain ASCII.
    auto* entry = new TMenuEntry(QString::fromLatin1(e.name), QString::fromUtf8(e.caption), fill, hover, text, text, pnMenu);
    entry->setGeometry(6, y, kMenuW - 6, kEntryH);
    y += kEntryH;
    menuEntries << entry;
  }
  // Gets no position here, because its place depends on the menu's height; the event filter sets
  // it when the menu is resized.
  btAdministracao = new TMenuEntry(QStringLiteral("btAdministracao"), QStringLiteral("Administração"), fill, hover,
                                   QColor(0x82, 0xA5, 0xC4), QColor(0x82, 0xA5, 0xC4), pnMenu);
  menuEntries << btAdministracao;
  auto* versao = new QLabel(QStringLiteral("000001"), pnMenu);
  versao->setObjectName(QStringLiteral("lbVersao"));
  versao->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 9px;"));
  versao->setAlignment(Qt::AlignCenter);
  versao->setGeometry(0, 0, kMenuW, 16);
  pnIndicador = new QWidget(pnMenu);
  pnIndicador->setObjectName(QStringLiteral("pnIndicador"));
  pnIndicador->setAttribute(Qt::WA_StyledBackground, true);
  pnIndicador->setStyleSheet(QStringLiteral("background: #999800;"));
  pnIndicador->setGeometry(1, kLogoH, 3, kEntryH);
  // The entries and the marker are outside a layout, so this window watches the menu's resize
  // events to keep its foot in place.
  pnMenu->installEventFilter(this);
  // The list already includes btAdministracao, so it reaches menuClicked() through the same
  // connection as the others.
  for (TMenuEntry* e : menuEntries) connect(e, &TMenuEntry::clicked, this, [this, e] { menuClicked(e); });
  h->addWidget(pnMenu);

  pnArea = new QWidget(pnConteudo);
  pnArea->setObjectName(QStringLiteral("pnArea"));
  pnArea->installEventFilter(this);
  h->addWidget(pnArea, 1);
  pnTopo = new QFrame(pnArea);
  pnTopo->setObjectName(QStringLiteral("pnTopo"));
  pnTopo->setStyleSheet(QStringLiteral("#pnTopo { background: #4E4E4E; } #pnTopo QLabel { color: #FFFFFF; }"
                                       "#btMinimizar, #btFechar { color: #FFFFFF; background: transparent; border: none; }"));
  auto* top = new QHBoxLayout(pnTopo);
  top->setContentsMargins(5, 5, 8, 5);
  btAtendimento = new QPushButton(QStringLiteral("Atendimento"), pnTopo);
  btAtendimento->setObjectName(QStringLiteral("btAtendimento"));
  btAtendimento->setFixedSize(177, 31);
  btAtendimento->setFont(helvetica(14));
  btAtendimento->setAutoDefault(false);
  btAtendimento->setStyleSheet(QStringLiteral(
      "#btAtendimento { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3B8D3D, stop:1 #3A993F);"
      " color: #FFFFFF; border: none; border-radius: 3px; }"));
  top->addWidget(btAtendimento);
  top->addStretch(1);
  imgUsuario = new QLabel(pnTopo);
  imgUsuario->setObjectName(QStringLiteral("imgUsuario"));
  imgUsuario->setPixmap(userPicture(30));
  top->addWidget(imgUsuario);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  lbUsuarioNome = new QLabel(pnTopo);
  lbUsuarioNome->setObjectName(QStringLiteral("lbUsuarioNome"));
  lbUsuarioNome->setFont(helvetica(12));
  lbUsuarioCpf = new QLabel(pnTopo);
  lbUsuarioCpf->setObjectName(QStringLiteral("lbUsuarioCpf"));
  lbUsuarioCpf->setFont(helvetica(10));
  names->addWidget(lbUsuarioNome);
  names->addWidget(lbUsuarioCpf);
  top->addLayout(names);
  top->addSpacing(12);
  // The icon font's "minimize" and "close"; plain signs where it is missing.
  QFont icons(QStringLiteral("Material Icons"));
  icons.setPixelSize(22);
  const QChar minimize(0xE931), close(0xE5CD);
  // Qt silently substitutes another family for a missing font. Comparing the resolved family with
  // the requested one detects that, and both glyphs must also exist before the icon font is used.
  const bool iconFont = QFontInfo(icons).family() == icons.family() && QFontMetrics(icons).inFontUcs4(minimize.unicode()) &&
                        QFontMetrics(icons).inFontUcs4(close.unicode());
  btMinimizar = new QPushButton(iconFont ? QString(minimize) : QStringLiteral("—"), pnTopo);
  btMinimizar->setObjectName(QStringLiteral("btMinimizar"));
  btFechar = new QPushButton(iconFont ? QString(close) : QStringLiteral("✕"), pnTopo);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  for (QPushButton* b : {btMinimizar, btFechar}) {
    if (iconFont) b->setFont(icons);
    b->setFixedSize(30, 30);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    top->addWidget(b);
  }
  connect(btMinimizar, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(btFechar, &QPushButton::clicked, this, &QWidget::close);
  // The new frame is made inside Guarded(), so an error while making it ends in the error box and
  // the present frame stays.
  connect(btAtendimento, &QPushButton::clicked, this, [this] { Guarded([&] { ShowFrame(TfrmSolicitacao::New()); }); });

  pnLogin->show();
  pnConteudo->hide();
  // The first frame is made before Login() has run and stays hidden with pnConteudo until the
  // login succeeds. Its size here is provisional; the event filter corrects it when pnArea gets
  // its real size.
  ShowFrame(TfrmSolicitacao::New());
  // Makes this window the host for dimmed modal dialogs; the destructor withdraws it.
  DimmedModal::setHost(this);
}

// The overlay is a descendant of this window and would be deleted with it, leaving g_overlay
// dangling, so it is closed here while the pointer is still valid. The host is cleared only if it
// is still this window.
TfrmPrincipal::~TfrmPrincipal() {
  TPrincipalMenuBackground::Hide();
  if (DimmedModal::host() == this) DimmedModal::setHost(nullptr);
}

// Takes ownership of AFrame, which must not be null, and deletes the frame shown before. The
// argument is built before this body runs, so a failure to create the new frame leaves the old one
// untouched. Code running inside the old frame or the submenu must defer this call, since both are
// freed here.
void TfrmPrincipal::ShowFrame(QWidget* AFrame) {
  TPrincipalMenuBackground::Hide();
  delete content_;
  content_ = AFrame;
  content_->setParent(pnArea);
  // qMax keeps the height from going negative while the area is still smaller than the top bar.
  content_->setGeometry(0, kTopH, pnArea->width(), qMax(0, pnArea->height() - kTopH));
  // Puts the frame at the bottom of the stacking order, under the top bar, its sibling.
  content_->lower();
  content_->show();
}

// Closes an open submenu and slides the marker to the clicked entry; btAdministracao then goes on
// to open its submenu. The sender belongs to the left menu and not to the overlay, so closing the
// overlay directly does not free it.
void TfrmPrincipal::menuClicked(TMenuEntry* entry) {
  TPrincipalMenuBackground::Hide();
  // With no start value the marker moves from wherever it stands, also when a second click comes
  // during the slide. For the third entry the end is y = 44 + 2 * 50 = 144.
  auto* a = new QPropertyAnimation(pnIndicador, "pos", this);
  a->setDuration(200);
  a->setEndValue(QPoint(pnIndicador->x(), entry->y()));
  a->start(QAbstractAnimation::DeleteWhenStopped);
  if (entry != btAdministracao) return;
  auto* menu = new TPrincipalMenuAdministrativo;
  connect(menu->btControleSelos, &TMenuEntry::clicked, this, [this] {
    // Deferred: the submenu that sent the click is freed with the overlay.
    QMetaObject::invokeMethod(this, [this] { Guarded([&] { ShowFrame(TfrmSelosControle::New()); }); }, Qt::QueuedConnection);
  });
  connect(menu->btPedidoSelos, &TMenuEntry::clicked, this,
          [this] { QMetaObject::invokeMethod(this, [] { TPrincipalMenuBackground::Hide(); }, Qt::QueuedConnection); });
  // The submenu has no parent until this call hands it to the overlay; its signals are connected
  // before it is shown.
  TPrincipalMenuBackground::Show(pnArea, menu);
}

// An exception from the check is shown by Guarded() and leaves the login panel up. A null user
// means the login was refused: the message does not tell which field was wrong, and the focus
// returns to the password.
void TfrmPrincipal::Login() {
  Guarded([&] {
    std::unique_ptr<Tdb_sist_usuario> user = CheckLogin(edtUsuario->text(), edtSenha->text());
    if (!user) {
      ShowMessageBox(QStringLiteral("Usuário ou senha inválidos."));
      edtSenha->setFocus();
      return;
    }
    // The user is stored only after the check has passed, so a refused attempt leaves usuario_ and
    // the shared login as they were. Fields without a value become empty texts.
    usuario_ = std::move(user);
    SetLoggedLogin(usuario_->login.value_or(QString()));
    lbUsuarioNome->setText(usuario_->db_sist_cliente_historico.nomeCompleto.value_or(QString()));
    lbUsuarioCpf->setText(usuario_->db_sist_cliente_historico.cpfcnpj.value_or(QString()));
    // The field outlives the hidden panel, so the password is removed from it once it has been
    // used.
    edtSenha->clear();
    pnLogin->hide();
    pnConteudo->show();
  });
}

// Both panels follow the window's size, including the hidden one. Before the animations the box is
// centred both ways; afterwards only x is set and y is kept, so that a resize does not pull the
// box out of its drop.
void TfrmPrincipal::placeLogin() {
  pnLogin->setGeometry(rect());
  pnConteudo->setGeometry(rect());
  if (!animated_) boxLogin->move((width() - kBoxW) / 2, (height() - kBoxH) / 2);
  else boxLogin->move((width() - kBoxW) / 2, boxLogin->y());
}

// Needs the window's final size, since the end point is computed once. In a window 1080 high the
// box drops from y = -309, just above the edge, to (1080 - 309) / 2 = 385 in 600 ms.
void TfrmPrincipal::startLoginAnimations() {
  animated_ = true;
  const int target = (height() - kBoxH) / 2;
  boxLogin->move((width() - kBoxW) / 2, -kBoxH);
  auto* drop = new QPropertyAnimation(boxLogin, "pos", this);
  drop->setDuration(600);
  drop->setEasingCurve(QEasingCurve::Linear);
  drop->setStartValue(QPoint((width() - kBoxW) / 2, -kBoxH));
  drop->setEndValue(QPoint((width() - kBoxW) / 2, target));
  drop->start(QAbstractAnimation::DeleteWhenStopped);
  // The box is opaque at 500 ms, when the user name starts to fade in; the password follows at 700
  // ms and the Login button at 900 ms, ending at 1400 ms.
  fadeIn(boxLogin, 0, 500, 0.5, this)->start(QAbstractAnimation::DeleteWhenStopped);
  fadeIn(edtUsuario, 500, 500, 0.0, this)->start(QAbstractAnimation::DeleteWhenStopped);
  fadeIn(edtSenha, 700, 500, 0.0, this)->start(QAbstractAnimation::DeleteWhenStopped);
  fadeIn(btLogin, 900, 500, 0.0, this)->start(QAbstractAnimation::DeleteWhenStopped);
}

// The set-up runs on the first show only; animated_ keeps a later show from resizing the window
// and replaying the drop. The geometry has to come before the animations, which compute their
// positions from it.
void TfrmPrincipal::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (animated_) return;
  const QScreen* s = screen() ? screen() : QApplication::primaryScreen();
  // The available geometry leaves out the space the desktop reserves, such as a task bar.
  if (s) setGeometry(s->availableGeometry());
  placeLogin();
  startLoginAnimations();
  edtUsuario->setFocus();
}

void TfrmPrincipal::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeLogin();
}

// Watches pnArea and pnMenu for size changes and places their hand-positioned children. The result
// comes from the base class, so the watched widgets still receive their events.
bool TfrmPrincipal::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize) {
    if (o == pnArea) {
      // Top bar, content frame and overlay are set in the same pass, with the same offsets that
      // ShowFrame() and Show() use. The last two may be absent, hence the checks.
      pnTopo->setGeometry(0, 0, pnArea->width(), kTopH);
      if (content_) content_->setGeometry(0, kTopH, pnArea->width(), qMax(0, pnArea->height() - kTopH));
      if (TPrincipalMenuBackground* ov = TPrincipalMenuBackground::Current())
        ov->setGeometry(0, kTopH, pnArea->width(), pnArea->height() - kTopH);
    } else if (o == pnMenu) {
      // "Administração" and the version at the foot of the menu.
      btAdministracao->setGeometry(6, pnMenu->height() - kEntryH - 18, kMenuW - 6, kEntryH);
      // The version label has no member and is found by its object name, so renaming it would
      // leave it at the top of the menu. In a menu 1080 high it sits at y = 1062, right under the
      // entry that starts at 1012.
      if (auto* v = pnMenu->findChild<QLabel*>(QStringLiteral("lbVersao"))) v->move(0, pnMenu->height() - 18);
    }
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace SealProgram
