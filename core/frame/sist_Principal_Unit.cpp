/*
 * Runs the frameless main window: a top bar, a strip with one tab per open module window, the area
 * those windows fill, and a drop-down menu. ShowFormChild makes or finds a window and ends in
 * ShowFormChildOnClick, which brings it to the front; ImgCloseClick removes the front one and
 * activates the next. order_ holds the windows from back to front, while tabs_ keeps the order of
 * opening, and a tab is tied to its window by object name. eventFilter handles the mouse on tabs,
 * arrows and menu entries, whose positions are computed by hand.
 */
#include "core/frame/sist_Principal_Unit.h"

#include "core/frame/Logo.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/books/ProtocolBooks.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/frame/AppState.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_DModule_Conect_Unit.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/AppStyle.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"

Tsist_Principal* sist_Principal = nullptr;

namespace {
constexpr int kTabTag = 55555;
constexpr int kTabWidth = 200;
// Two arrows of 35 and the menu button of 100: the part of the bar the tabs cannot use.
constexpr int kFixedWidth = 170;
const QColor kStripColour(0x496369);
const QColor kHeadColour(0xFF8000);
const QColor kItemColour(0x808080);
const QColor kHighlight(0x34474B);

struct Entry {
  int tag;
  const char* name;
  const char16_t* caption;
  int group;  // the head's tag; -1 for a head
};
// tag has to equal the row's position, because isHead and entries_ are indexed by it. group names
// the head an entry belongs to: 7 to 11 open under head 6.
const Entry kEntries[] = {
    {0, "Pan_BtTopoConfigMenu_Oficios", u"Controle de Oficios", -1},
    {1, "Pan_BtTopoConfigMenu_OficiosRecebidos", u"Ofícios Recebidos", 0},
    {2, "Pan_BtTopoConfigMenu_OficiosEnviados", u"Ofícios Enviados", 0},
    {3, "Pan_BtTopoConfigMenu_Financeiro", u"Financeiro", -1},
    {4, "Pan_BtTopoFinaceiroEstoque", u"Estoque de Selos", 3},
    {5, "Pan_BtTopoFinaceiroFermoju", u"Fermoju", 3},
    {6, "Pan_BtTopoConfigMenu_Protocolos", u"Protocolos", -1},
    {7, "Pan_BtTopoProtocoloRTD", u"Reg. Tit. e Docs", 6},
    {8, "Pan_BtTopoProtocoloRPJ", u"Reg. Pessoas Jur.", 6},
    {9, "Pan_BtTopoProtocoloPRTAPT", u"Protesto [Protocolo]", 6},
    {10, "Pan_BtTopoProtocoloPRTPRT", u"Protesto [ Instrum. ]", 6},
    {11, "Pan_BtTopoProtocoloPRTDST", u"Distribuição", 6},
    {12, "Pan_BtTopoConfigMenu_Config", u"Configurações", -1},
    {13, "Pan_BtTopoConfigNoticias", u"Notícias", 12},
    {14, "Pan_BtTopoConfigFeriados", u"Feriados", 12},
    {15, "Pan_BtTopoConfigMenu_Usuarios", u"Controle de Usuários", 12},
    {16, "Pan_BtTopoConfigMenu_Zadodovu", u"Dados do Cartório", 12},
    {17, "Pan_BtTopoConfigMenu_BDados", u"Banco de Dados", 12},
};

bool isHead(int tag) { return kEntries[tag].group < 0; }

bool ctrlHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }

QPixmap buttonPicture(const char* name, int size) {
  return Icons::pixmap(QStringLiteral("button"), QString::fromLatin1(name), QSize(size, size));
}

QPixmap logoPixmap() {
  QPixmap pm(150, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  PaintLedranoLogo(p, QRect(0, 6, 28, 28), QRect(36, 0, 114, 40), Qt::white);
  return pm;
}
}  // namespace

// Without a version read from the database the text ends in the dot.
QString BuildLabelText(const QString& updVersao) {
  return QStringLiteral("Build: ") + QString::number(kBuildNumber) + QLatin1Char('.') + updVersao;
}

// Pads to two digits: 3 gives 03, 12 stays 12 and 100 keeps its three digits.
QString UpdateQuestion(int count) {
  return QStringLiteral("Há ") + QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0')) +
         QStringLiteral(" atualizações disponíveis, deseja aplicá-las agora?");
}

// left is the strip's offset, 0 or negative. Going left it moves 20 a step and stops when the
// strip's right end meets the room: width 1000 in 830 stops at -170, so -160 becomes -170, not
// -180. The outer qMin holds a strip that fits: width 400 at 0 gives max(-20, 430) = 430, then 0.
// Going right stops at 0.
int ScrollStrip(int left, int stripWidth, int room, bool toLeft) {
  if (toLeft) return qMin(left, qMax(left - 20, room - stripWidth));
  return qMin(left + 20, 0);
}

// Moves the strip just far enough. A tab at 800, 200 wide, in a room of 830 turns 0 into -170. The
// left edge is tested second, so it wins for a tab wider than the room.
int StripLeftShowing(int left, int tabLeft, int tabWidth, int room) {
  if (tabLeft + tabWidth + left > room) left = room - tabLeft - tabWidth;
  if (tabLeft + left < 0) left = -tabLeft;
  return qMin(left, 0);
}

Tsist_Principal::Tsist_Principal(QWidget* parent) : QWidget(parent) {
  sist_Principal = this;
  setObjectName(QStringLiteral("sist_Principal"));
  setWindowTitle(QStringLiteral("Ledra"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  SetPanelColor(this, Qt::white);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  buildTopBar();
  root->addWidget(PanelTopo);
  buildMenuBar();
  root->addWidget(Pan_Menu);
  ModuleArea = new QWidget(this);
  ModuleArea->setObjectName(QStringLiteral("ModuleArea"));
  ModuleArea->installEventFilter(this);
  root->addWidget(ModuleArea, 1);
  buildDropDown();

  // Stays hidden; ShowFormChild takes the picture and size of the tabs' close buttons from it.
  ImgCloseP = new TImage(QStringLiteral("ImgCloseP"), this);
  ImgCloseP->setPixmap(buttonPicture("ImgCloseP", 14));
  ImgCloseP->setFixedSize(18, 18);
  ImgCloseP->hide();
  ImgClose = new TImage(QStringLiteral("ImgClose"), this);
  ImgClose->hide();
  ImgCloseB = new TImage(QStringLiteral("ImgCloseB"), this);
  ImgCloseB->hide();
  connect(ImgClose, &TImage::clicked, this, &Tsist_Principal::ImgCloseClick);
  connect(ImgCloseB, &TImage::clicked, this, &Tsist_Principal::ImgCloseClick);

  scrollTimer_ = new QTimer(this);
  // With 20 pixels a step a held arrow moves the strip 200 pixels a second, one tab width.
  scrollTimer_->setInterval(100);
  connect(scrollTimer_, &QTimer::timeout, this, &Tsist_Principal::scrollStep);
  DimmedModal::setHost(this);
  FormCreate();
}

// Stops the checker while the window is still whole, then clears the two global references only
// where they still point here.
Tsist_Principal::~Tsist_Principal() {
  FormDestroy();
  if (DimmedModal::host() == this) DimmedModal::setHost(nullptr);
  if (sist_Principal == this) sist_Principal = nullptr;
}

void Tsist_Principal::buildTopBar() {
  PanelTopo = new QFrame(this);
  PanelTopo->setObjectName(QStringLiteral("PanelTopo"));
  PanelTopo->setFixedHeight(54);
  SetPanelColor(PanelTopo, QColor(0x34474B));
  auto* lay = new QHBoxLayout(PanelTopo);
  lay->setContentsMargins(12, 0, 8, 0);
  lay->setSpacing(6);
  auto* logo = new QLabel(PanelTopo);
  logo->setObjectName(QStringLiteral("ImgLogo"));
  logo->setPixmap(logoPixmap());
  lay->addWidget(logo);
  lbBuild = new QLabel(PanelTopo);
  lbBuild->setObjectName(QStringLiteral("lbBuild"));
  SetTextColor(lbBuild, QColor(0xC8D3D5));
  QFont bf(QStringLiteral("Tahoma"));
  bf.setPixelSize(11);
  lbBuild->setFont(bf);
  lay->addWidget(lbBuild, 0, Qt::AlignBottom);
  lay->addStretch(1);
  auto image = [&](const char* name, const QString& hint) {
    auto* img = new TImage(QString::fromLatin1(name), PanelTopo);
    img->setPixmap(buttonPicture(name, 22));
    img->setFixedSize(38, 38);
    img->setCursor(Qt::PointingHandCursor);
    img->setToolTip(hint);
    lay->addWidget(img);
    return img;
  };
  btTopUpdate = image("btTopUpdate", QStringLiteral("Atualizar sistema"));
  btTopUpdateOff = image("btTopUpdateOff", QStringLiteral("Atualizar sistema"));
  // Both start hidden; btTopLogofClick shows btTopUpdate once a check finds at least one pending
  // update.
  btTopUpdate->hide();
  btTopUpdateOff->hide();
  btTopLogof = image("btTopLogof", QString());
  btTopMinimizar = image("btTopMinimizar", QString());
  btTopFechar = image("btTopFechar", QString());
  connect(btTopUpdate, &TImage::clicked, this, [this] { btTopUpdateClick(btTopUpdate); });
  connect(btTopUpdateOff, &TImage::clicked, this, [this] { btTopUpdateClick(btTopUpdateOff); });
  connect(btTopLogof, &TImage::clicked, this,
          [this] { btTopLogofClick(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier); });
  connect(btTopMinimizar, &TImage::clicked, this, &Tsist_Principal::btTopMinimizarClick);
  connect(btTopFechar, &TImage::clicked, this, &Tsist_Principal::btTopFecharClick);
}

void Tsist_Principal::buildMenuBar() {
  Pan_Menu = new QFrame(this);
  Pan_Menu->setObjectName(QStringLiteral("Pan_Menu"));
  Pan_Menu->setFixedHeight(38);
  SetPanelColor(Pan_Menu, kStripColour);
  Pan_Menu->installEventFilter(this);
  // The clip cuts off what sticks out of the room; the strip inside it is as long as all tabs
  // together and is shifted to scroll.
  Pan_Menu_Clip = new QFrame(Pan_Menu);
  Pan_Menu_Clip->setObjectName(QStringLiteral("Pan_Menu_Clip"));
  Pan_Menu_Topo = new QFrame(Pan_Menu_Clip);
  Pan_Menu_Topo->setObjectName(QStringLiteral("Pan_Menu_Topo"));
  QFont tf(QStringLiteral("Tahoma"));
  tf.setPixelSize(12);
  Pan_Menu_Topo->setFont(tf);
  Pan_Menu_Fixo = new QFrame(Pan_Menu);
  Pan_Menu_Fixo->setObjectName(QStringLiteral("Pan_Menu_Fixo"));
  Pan_Menu_Fixo->resize(kFixedWidth, 38);
  mnLeft = new TImage(QStringLiteral("mnLeft"), Pan_Menu_Fixo);
  mnLeft->setPixmap(buttonPicture("mnLeft", 18));
  mnLeft->setGeometry(0, 0, 35, 38);
  mnRight = new TImage(QStringLiteral("mnRight"), Pan_Menu_Fixo);
  mnRight->setPixmap(buttonPicture("mnRight", 18));
  mnRight->setGeometry(35, 0, 35, 38);
  mnLeft->hide();
  mnRight->hide();
  // The arrows act while held down, so press and release are watched separately in place of a
  // click.
  mnLeft->installEventFilter(this);
  mnRight->installEventFilter(this);
  Pan_BtTopoConfig = new QLabel(QStringLiteral("Menu Principal"), Pan_Menu_Fixo);
  Pan_BtTopoConfig->setObjectName(QStringLiteral("Pan_BtTopoConfig"));
  Pan_BtTopoConfig->setAlignment(Qt::AlignCenter);
  Pan_BtTopoConfig->setGeometry(70, 0, 100, 38);
  SetPanelColor(Pan_BtTopoConfig, kHeadColour);
  SetTextColor(Pan_BtTopoConfig, Qt::white);
  QFont bf(QStringLiteral("Tahoma"));
  bf.setPixelSize(11);
  bf.setBold(true);
  Pan_BtTopoConfig->setFont(bf);
  Pan_BtTopoConfig->setCursor(Qt::PointingHandCursor);
  Pan_BtTopoConfig->installEventFilter(this);
}

void Tsist_Principal::buildDropDown() {
  // A child of the window, not of the 38 pixel bar, which would cut it off.
  Pan_BtTopoConfigMenu = new QFrame(this);
  Pan_BtTopoConfigMenu->setObjectName(QStringLiteral("Pan_BtTopoConfigMenu"));
  Pan_BtTopoConfigMenu->resize(216, 0);
  SetPanelColor(Pan_BtTopoConfigMenu, kItemColour);
  Pan_BtTopoConfigMenu->installEventFilter(this);
  Pan_BtTopoConfigMenu->hide();
}

// The entries are made the first time the menu is needed: hidden until then,
// they would only lengthen the start.
void Tsist_Principal::fillDropDown() const {
  // MenuVisible, called at the end, comes back here; the filled list stops that recursion.
  if (!entries_.isEmpty()) return;
  auto* self = const_cast<Tsist_Principal*>(this);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(12);
  for (const Entry& e : kEntries) {
    auto* panel = new QLabel(QString(14, QLatin1Char(' ')) + QString::fromUtf16(e.caption), Pan_BtTopoConfigMenu);
    panel->setObjectName(QString::fromLatin1(e.name));
    SetTag(panel, e.tag);
    panel->setFont(f);
    SetTextColor(panel, Qt::white);
    SetPanelColor(panel, e.group < 0 ? kHeadColour : kItemColour);
    panel->setGeometry(0, 30 * e.tag, 216, 30);
    panel->setCursor(Qt::PointingHandCursor);
    auto* icon = new TImage(panel->objectName() + QStringLiteral("_Img"), panel);
    icon->setPixmap(Icons::pixmap(QStringLiteral("menu"), e.tag, QSize(16, 16)));
    icon->setGeometry(8, 0, 24, 30);
    panel->installEventFilter(self);
    icon->installEventFilter(self);
    entries_ << panel;
  }
  self->MenuVisible();
}

// Back to front, as in order_; entries that have become null are left out.
QList<TModuleForm*> Tsist_Principal::moduleWindows() const {
  QList<TModuleForm*> out;
  for (const auto& w : order_)
    if (w) out << w.data();
  return out;
}

// The front window is the last entry of order_ that is not null; a null result means none is open.
TModuleForm* Tsist_Principal::activeWindow() const {
  for (qsizetype i = order_.size() - 1; i >= 0; --i)
    if (order_[i]) return order_[i];
  return nullptr;
}

QList<QWidget*> Tsist_Principal::tabs() const { return tabs_; }

// The tab carries the window's object name after Bt_Form_, so open windows need distinct object
// names.
QWidget* Tsist_Principal::tabOf(const TModuleForm* w) const {
  if (!w) return nullptr;
  const QString name = QStringLiteral("Bt_Form_") + w->objectName();
  for (QWidget* t : tabs_)
    if (t->objectName() == name) return t;
  return nullptr;
}

QWidget* Tsist_Principal::menuEntry(int tag) const {
  fillDropDown();
  return entries_.value(tag);
}

// Keeps to one window per class: an open one is only brought forward. Returns null when building
// fails, after the error was shown.
TModuleForm* Tsist_Principal::ShowFormChild(const QString& formClass) {
  TModuleForm* window = nullptr;
  for (TModuleForm* w : moduleWindows())
    if (w->className() == formClass) window = w;
  QWidget* tab = nullptr;
  if (window) {
    tab = tabOf(window);
  } else {
    // Painting is off while the window is built and placed; both ways out have to turn it on
    // again.
    setUpdatesEnabled(false);
    try {
      // The windows of the start are built inside the module area: moved in
      // after being built, every widget of theirs is polished again through
      // the style sheet, a large part of the start. Windows opened later are
      // still moved in, as their look comes from that second polish (the
      // controller column's headings lose their margins in it).
      window = ModuleForms::createWindow(formClass, isVisible() ? nullptr : ModuleArea);
    } catch (const std::exception& e) {
      setUpdatesEnabled(true);
      UiHooks::showException(e);
      return nullptr;
    }
    // A change of parent hides a widget, which is why show follows.
    if (window->parentWidget() != ModuleArea) window->setParent(ModuleArea);
    window->setWindowFlags(Qt::Widget);
    window->setGeometry(ModuleArea->rect());
    window->show();
    order_.append(window);
    setUpdatesEnabled(true);

    auto* t = new QLabel(window->caption(), Pan_Menu_Topo);
    t->hide();
    t->setObjectName(QStringLiteral("Bt_Form_") + window->objectName());
    SetTag(t, kTabTag);
    t->setAlignment(Qt::AlignCenter);
    t->setCursor(Qt::PointingHandCursor);
    t->setFont(Pan_Menu_Topo->font());
    SetPanelColor(t, window->Color);
    SetTextColor(t, Qt::black);
    t->resize(kTabWidth, 30);
    t->installEventFilter(this);
    const QString caption = window->caption();
    // Windows with these captions get no close button. ImgCloseClick has its own test by class
    // name, so another permanent window has to be entered in both.
    if (caption != QStringLiteral("Página Inicial") && caption != QLatin1String("Controle de Atendimento")) {
      auto* close = new TImage(t->objectName() + QStringLiteral("imgCloseP"), t);
      close->setPixmap(ImgCloseP->pixmap());
      close->setFixedSize(ImgCloseP->size());
      // 200 - 5 - 18 = 177, so the button ends 5 pixels before the tab's right edge.
      close->move(kTabWidth - 5 - close->width(), 5);
      close->setCursor(Qt::PointingHandCursor);
      connect(close, &TImage::clicked, this, &Tsist_Principal::ImgCloseClick);
    }
    tabs_.append(t);
    layoutTabs();
    t->show();
    tab = t;
  }
  // Found and new windows both pass here, which settles order_, colours and scrolling.
  if (tab) ShowFormChildOnClick(tab);
  return window;
}

// Only the active tab shows its child widgets, so the close button in sight belongs to the front
// window; ImgCloseClick relies on that.
void Tsist_Principal::colourTabs(QWidget* active) {
  for (QWidget* t : tabs_) {
    const bool on = t == active;
    if (on) SetPanelColor(t, Qt::white);
    else SetParentColor(t);
    SetTextColor(t, on ? Qt::black : Qt::white);
    for (QWidget* b : t->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) b->setVisible(on);
  }
}

// Moves the tab's window to the end of order_, which makes it the active one, then brings
// stacking, colours and scroll position in line.
void Tsist_Principal::ShowFormChildOnClick(QWidget* tab) {
  if (!tab) return;
  for (qsizetype i = 0; i < order_.size(); ++i) {
    TModuleForm* w = order_[i];
    if (w && QStringLiteral("Bt_Form_") + w->objectName() == tab->objectName()) {
      w->setUpdatesEnabled(false);
      order_.removeAt(i);
      order_.append(w);
      w->raise();
      w->setUpdatesEnabled(true);
      break;
    }
  }
  colourTabs(tab);
  scrollIntoView(tab);
  const TModuleForm* front = activeWindow();
  for (TModuleForm* w : order_)
    if (w) w->SetFront(w == front);
}

void Tsist_Principal::scrollIntoView(QWidget* tab) {
  const int room = Pan_Menu->width() - kFixedWidth;
  if (Pan_Menu_Topo->width() <= room) return;
  Pan_Menu_Topo->move(StripLeftShowing(Pan_Menu_Topo->x(), tab->x(), tab->width(), room), 0);
}

void Tsist_Principal::ShowFormChildOnMouseEnter(QWidget* tab) {
  if (tab == tabOf(activeWindow())) return;
  SetPanelColor(tab, QColor(0x88A6AC));
  // White on this light blue-grey does not read; the caption turns dark.
  SetTextColor(tab, ReadableTextOn(QColor(0x88A6AC)));
}

void Tsist_Principal::ShowFormChildOnMouseLeave(QWidget* tab) {
  if (tab == tabOf(activeWindow())) return;
  SetPanelColor(tab, kStripColour);
  SetTextColor(tab, Qt::white);
}

// Closes the front window, whichever button was clicked. CanClose may refuse; then tab and window
// stay.
void Tsist_Principal::ImgCloseClick() {
  TModuleForm* active = activeWindow();
  if (!active) return;
  if (active->className() == QLatin1String("Tsist_Principal_Chield") ||
      active->className() == QLatin1String("TAtd_Principal"))
    return;
  if (!active->CanClose()) return;
  if (QWidget* tab = tabOf(active)) {
    tabs_.removeOne(tab);
    tab->hide();
    // The click that got here may come from the tab's own button.
    tab->setParent(nullptr);
    tab->deleteLater();
  }
  // Taken out of the list before the delete, so activeWindow then finds the window that was in
  // front before it.
  order_.removeOne(active);
  delete active;
  layoutTabs();
  if (TModuleForm* front = activeWindow()) {
    for (QWidget* t : tabs_) {
      if (static_cast<QLabel*>(t)->text() == front->caption()) {
        ShowFormChildOnClick(t);
        break;
      }
    }
  }
}

void Tsist_Principal::BtOnMouseEnter(QObject* sender) { HoverMouseEnter(sender); }
void Tsist_Principal::BtOnMouseLeave(QObject* sender) { HoverMouseLeave(sender); }

void Tsist_Principal::layoutTabs() {
  for (int i = 0; i < tabs_.size(); ++i) tabs_[i]->setGeometry(kTabWidth * i, 0, kTabWidth, 30);
  Pan_Menu_Topo->resize(kTabWidth * int(tabs_.size()), 30);
  Pan_Menu_TopoResize();
}

// Fits clip, arrows and offset to the room. With a room of 830, six tabs at -370 that become five
// are 1000 wide and move to 830 - 1000 = -170; four tabs, 800 wide, fit, so the arrows go and the
// strip returns to 0.
void Tsist_Principal::Pan_Menu_TopoResize() {
  const int room = Pan_Menu->width() - kFixedWidth;
  Pan_Menu_Clip->setGeometry(0, 8, qMax(0, room), 30);
  const bool arrows = Pan_Menu_Topo->width() > room;
  mnLeft->setVisible(arrows);
  mnRight->setVisible(arrows);
  if (!arrows) Pan_Menu_Topo->move(0, 0);
  // A closed tab leaves no gap at the right end.
  else if (Pan_Menu_Topo->x() < room - Pan_Menu_Topo->width()) Pan_Menu_Topo->move(room - Pan_Menu_Topo->width(), 0);
}

// Serves both arrows. The first step comes at once, so a short click scrolls too; the timer
// repeats it until the release.
void Tsist_Principal::mnLeftMouseDown(QWidget* arrow) {
  heldArrow_ = arrow;
  scrollStep();
  scrollTimer_->start();
}

void Tsist_Principal::mnLeftMouseUp() {
  scrollTimer_->stop();
  heldArrow_ = nullptr;
}

// mnLeft shifts the strip to the left and so uncovers tabs further right.
void Tsist_Principal::scrollStep() {
  if (!heldArrow_) return;
  const int room = Pan_Menu->width() - kFixedWidth;
  Pan_Menu_Topo->move(ScrollStrip(Pan_Menu_Topo->x(), Pan_Menu_Topo->width(), room, heldArrow_ == mnLeft), 0);
}

void Tsist_Principal::MenuVisible() {
  fillDropDown();
  for (int tag = 0; tag < entries_.size(); ++tag)
    if (!isHead(tag)) entries_[tag]->hide();
}

void Tsist_Principal::MenuAtualiza() {
  fillDropDown();
  setUpdatesEnabled(false);
  int n = 0;
  for (QWidget* e : entries_) {
    // isHidden, not isVisible: while the menu itself is hidden no entry counts as visible, and
    // this runs before the menu is shown.
    if (e->isHidden()) continue;
    e->move(0, 30 * n++);
  }
  // Four heads give a height of 120; with the five entries of head 6 open it is 270.
  Pan_BtTopoConfigMenu->resize(216, 30 * n);
  // The menu hangs from the button's lower right corner, its right edge in line with the button's.
  const QPoint below = Pan_BtTopoConfig->mapTo(this, QPoint(Pan_BtTopoConfig->width(), Pan_BtTopoConfig->height()));
  Pan_BtTopoConfigMenu->move(below.x() - 216, below.y());
  setUpdatesEnabled(true);
}

// Opens the menu from the button and highlights an entry. An icon as sender counts as its entry;
// the button itself is no entry and gets no highlight.
void Tsist_Principal::Pan_BtTopoConfigMouseEnter(QObject* sender) {
  fillDropDown();
  QObject* s = sender;
  if (qobject_cast<TImage*>(s) && entries_.contains(static_cast<QWidget*>(s)->parentWidget()))
    s = static_cast<QWidget*>(s)->parentWidget();
  if (auto* w = qobject_cast<QWidget*>(s); w && entries_.contains(w)) SetPanelColor(w, kHighlight);
  MenuAtualiza();
  Pan_BtTopoConfigMenu->show();
  Pan_BtTopoConfigMenu->raise();
}

// Moving from the button to an entry or between entries also brings a Leave, so the pointer's
// position decides: inside the menu it stays open, outside it closes with its groups folded for
// the next opening. A caller can pass globalPos in place of the cursor.
void Tsist_Principal::Pan_BtTopoConfigMouseLeave(QObject*, std::optional<QPoint> globalPos) {
  fillDropDown();
  for (int tag = 0; tag < entries_.size(); ++tag) SetPanelColor(entries_[tag], isHead(tag) ? kHeadColour : kItemColour);
  const QPoint pos = globalPos ? *globalPos : QCursor::pos();
  const QRect menu(Pan_BtTopoConfigMenu->mapToGlobal(QPoint(0, 0)), Pan_BtTopoConfigMenu->size());
  if (Pan_BtTopoConfigMenu->isHidden() || !menu.contains(pos)) {
    Pan_BtTopoConfigMenu->hide();
    MenuVisible();
  }
  MenuAtualiza();
}

// Used for every head, whatever the name says: the tag selects the group. MenuVisible first folds
// the others, so one group is open at a time; head 12 shows entries 13 to 17.
void Tsist_Principal::Pan_BtTopoConfigMenu_OficiosClick(QWidget* head) {
  fillDropDown();
  MenuVisible();
  const int group = Tag(head);
  for (int tag = 0; tag < entries_.size(); ++tag)
    if (kEntries[tag].group == group) entries_[tag]->show();
  MenuAtualiza();
}

void Tsist_Principal::openDialog(const QString& formClass, const QString& componentName) {
  auto* dlg = qobject_cast<QDialog*>(FindAppComponent(componentName));
  // Takes over a dialog found by name as well as a new one; either is destroyed when the modal run
  // ends.
  std::unique_ptr<QDialog> owned(dlg ? dlg : ModuleForms::createDialog(formClass));
  ShowModalDimmed(owned.get());
}

void Tsist_Principal::menuItemClick(QWidget* item) {
  const int tag = Tag(item);
  if (tag != 1) Pan_BtTopoConfigMenu->hide();
  try {
    switch (tag) {
      case 1: openDialog(QStringLiteral("Tsist_Oficio_Recebido"), QStringLiteral("sist_Oficio_Recebido")); break;
      case 2:
      case 16: openDialog(QStringLiteral("Tsist_Configuracoes"), QStringLiteral("sist_Configuracoes")); break;
      case 4: openDialog(QStringLiteral("TCaixa_Selos_Cadastro"), QStringLiteral("Caixa_Selos_Cadastro")); break;
      case 5: {
        std::unique_ptr<QDialog> sase(ModuleForms::createDialog(QStringLiteral("TAtd_SASE")));
        ShowModalPlain(sase.get());
        break;
      }
      // The Ctrl state is read now, at the click, and passed as an argument, so the handlers do
      // not ask the keyboard.
      case 7: Pan_BtTopoProtocoloRTDClick(ctrlHeld()); break;
      case 8: Pan_BtTopoProtocoloRPJClick(ctrlHeld()); break;
      case 9: Pan_BtTopoProtocoloPRTAPTClick(ctrlHeld()); break;
      case 10: Pan_BtTopoProtocoloPRTPRTClick(ctrlHeld()); break;
      case 11: Pan_BtTopoProtocoloPRTDSTClick(ctrlHeld()); break;
      case 13: openDialog(QStringLiteral("Tsist_Configuracoes_Noticias"), QStringLiteral("sist_Configuracoes_Noticias")); break;
      case 14: openDialog(QStringLiteral("Tsist_Feriados"), QStringLiteral("sist_Feriados")); break;
      case 15: openDialog(QStringLiteral("Tsist_LoginUsuarios"), QStringLiteral("sist_LoginUsuarios")); break;
      case 17: {
        Tsist_DModule_Conect dlg;
        ShowModalDimmed(&dlg);
        break;
      }
      default: break;
    }
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

// Hides the menu itself, as do the four handlers below, so a direct call works the same as one
// through menuItemClick.
void Tsist_Principal::Pan_BtTopoProtocoloRTDClick(bool ctrlHeld) {
  Pan_BtTopoConfigMenu->hide();
  ProtocolBooks::ProtocoloRTD(ctrlHeld);
}

void Tsist_Principal::Pan_BtTopoProtocoloRPJClick(bool ctrlHeld) {
  Pan_BtTopoConfigMenu->hide();
  ProtocolBooks::ProtocoloRPJ(ctrlHeld);
}

void Tsist_Principal::Pan_BtTopoProtocoloPRTAPTClick(bool ctrlHeld) {
  Pan_BtTopoConfigMenu->hide();
  ProtocolBooks::ProtocoloPRTAPT(ctrlHeld);
}

void Tsist_Principal::Pan_BtTopoProtocoloPRTPRTClick(bool ctrlHeld) {
  Pan_BtTopoConfigMenu->hide();
  ProtocolBooks::ProtocoloPRTPRT(ctrlHeld);
}

void Tsist_Principal::Pan_BtTopoProtocoloPRTDSTClick(bool ctrlHeld) {
  Pan_BtTopoConfigMenu->hide();
  ProtocolBooks::ProtocoloPRTDST(ctrlHeld);
}

void Tsist_Principal::btTopFecharClick() { RequestTerminate(); }

void Tsist_Principal::btTopMinimizarClick() { showMinimized(); }

// With Ctrl it checks for updates and goes no further; without it the login is shown. An unset
// pendingCount counts as nothing pending and hides btTopUpdate.
void Tsist_Principal::btTopLogofClick(bool ctrlHeld) {
  UpdateSeams& u = UpdateSeam();
  if (ctrlHeld) {
    if (u.checkNow) u.checkNow();
    btTopUpdate->setVisible(u.pendingCount && u.pendingCount() >= 1);
    return;
  }
  if (ShowLoginSeam) ShowLoginSeam(*this);
}

// The sender decides: btTopUpdate asks and applies on a yes, btTopUpdateOff only explains that the
// check failed.
void Tsist_Principal::btTopUpdateClick(QObject* sender) {
  UpdateSeams& u = UpdateSeam();
  if (sender == btTopUpdate) {
    const int n = u.pendingCount ? u.pendingCount() : 0;
    if (AskYesNo(UpdateQuestion(n)) && u.apply) u.apply();
  } else if (sender == btTopUpdateOff) {
    ShowMessageBox(QStringLiteral(
        "Não foi possivel verificar a disponibilidade de atualizações. Verifique sua conexão."));
  }
}

// The version is optional: without a connection, or after a failed read, the label goes without it
// and the start goes on.
void Tsist_Principal::FormCreate() {
  QString version;
  try {
    // A server unreachable at start-up was reported by the data module already.
    if (sist_DModule && sist_DModule->DATABASE.isConnected()) version = GetCadastroValue(QStringLiteral("UPDVERSAO"));
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
  lbBuild->setText(BuildLabelText(version));
  if (UpdateSeam().startChecker) UpdateSeam().startChecker(*this);
}

void Tsist_Principal::FormDestroy() {
  if (UpdateSeam().stopChecker) UpdateSeam().stopChecker();
}

void Tsist_Principal::FormShow() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (s) setGeometry(s->availableGeometry());
}

// Runs at each show event, so the window takes the screen's available area again each time.
void Tsist_Principal::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

// The fixed part is moved to the right end first; strip, module windows and an open menu follow.
// MenuAtualiza reads the button's position, so it has to come after that move.
void Tsist_Principal::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Pan_Menu_Fixo->move(Pan_Menu->width() - kFixedWidth, 0);
  Pan_Menu_TopoResize();
  layoutModules();
  if (Pan_BtTopoConfigMenu->isVisible()) MenuAtualiza();
}

void Tsist_Principal::layoutModules() {
  for (TModuleForm* w : moduleWindows()) w->setGeometry(ModuleArea->rect());
}

// Returns false throughout, so the widgets still handle each event themselves. The first test that
// fits decides: area, bar, tabs, arrows, then menu.
bool Tsist_Principal::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type t = e->type();
  if (o == ModuleArea && t == QEvent::Resize) {
    layoutModules();
    return false;
  }
  if (o == Pan_Menu && t == QEvent::Resize) {
    Pan_Menu_Fixo->move(Pan_Menu->width() - kFixedWidth, 0);
    Pan_Menu_TopoResize();
    return false;
  }
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return false;
  if (Tag(w) == kTabTag && tabs_.contains(w)) {
    if (t == QEvent::Enter) ShowFormChildOnMouseEnter(w);
    else if (t == QEvent::Leave) ShowFormChildOnMouseLeave(w);
    else if (t == QEvent::MouseButtonRelease) ShowFormChildOnClick(w);
    return false;
  }
  if (w == mnLeft || w == mnRight) {
    // Qt sends the release to the widget that was pressed, even with the pointer moved away, so
    // the timer gets stopped.
    if (t == QEvent::MouseButtonPress) mnLeftMouseDown(w);
    else if (t == QEvent::MouseButtonRelease) mnLeftMouseUp();
    return false;
  }
  // An icon stands for the entry it lies on; a widget without a parent gives null, which the list
  // does not contain.
  QWidget* entry = entries_.contains(w) ? w : (entries_.contains(w->parentWidget()) ? w->parentWidget() : nullptr);
  if (entry || w == Pan_BtTopoConfig || w == Pan_BtTopoConfigMenu) {
    if (t == QEvent::Enter) {
      // Entering the menu's own frame changes nothing; only its Leave counts, as it may close the
      // menu.
      if (w != Pan_BtTopoConfigMenu) Pan_BtTopoConfigMouseEnter(w);
    } else if (t == QEvent::Leave) {
      Pan_BtTopoConfigMouseLeave(w);
    } else if (t == QEvent::MouseButtonRelease && entry) {
      if (isHead(Tag(entry))) Pan_BtTopoConfigMenu_OficiosClick(entry);
      else menuItemClick(entry);
    }
  }
  return false;
}
