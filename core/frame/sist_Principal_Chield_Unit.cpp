/*
 * Builds a scrollable page of three cards with tiles and turns mouse events on them into hover
 * colours and opened windows. The constructor fills the cards through makeTile, which records each
 * tile in tiles and makes this object the event filter of the tile, its picture and its caption.
 * eventFilter thus hears three widgets per tile, and tileOf leads them back to the tile. A click
 * goes by the tile's object name through windowClassOf to the main window's ShowFormChild, so
 * these names are part of the logic. Bt_Active_Color and Bt_Active_Border remember the look of the
 * one hovered tile.
 */
#include "core/frame/sist_Principal_Chield_Unit.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "core/frame/FrameSeams.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/ui/AppStyle.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

namespace {
// Marks a frame as a tile; tileOf asks for this tag and for membership in tiles.
constexpr int kTileTag = 1010;
const QColor kTileColour(0xF5F5F5);
const QColor kHoverColour(0x0080C0);

const QColor kCaptionColour(0x34474B);

// A group's heading with a short orange rule under it.
QWidget* heading(QWidget* parent, const QString& text) {
  auto* box = new QWidget(parent);
  auto* lay = new QVBoxLayout(box);
  lay->setContentsMargins(0, 0, 0, 4);
  lay->setSpacing(4);
  auto* l = new QLabel(text, box);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(16);
  f.setBold(true);
  l->setFont(f);
  SetTextColor(l, kCaptionColour);
  lay->addWidget(l);
  auto* rule = new QFrame(box);
  rule->setFixedSize(48, 3);
  SetPanelColor(rule, QColor(0xFF8000));
  lay->addWidget(rule);
  return box;
}
}  // namespace

Tsist_Principal_Chield::Tsist_Principal_Chield()
    : TModuleForm(QStringLiteral("Tsist_Principal_Chield"), QStringLiteral("sist_Principal_Chield"),
                  QStringLiteral("Página Inicial"), Qt::white) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setWidgetResizable(true);
  root->addWidget(ScrollBox1);
  auto* area = new QWidget;
  area->setObjectName(QStringLiteral("PanelTiles"));
  SetPanelColor(area, QColor(0xF0F3F4));
  // Three columns share the width; each is a white card as tall as the page,
  // its groups spread down it, so the tiles fill the screen at any size.
  auto* cols = new QHBoxLayout(area);
  cols->setContentsMargins(16, 16, 16, 16);
  cols->setSpacing(12);

  int columnNo = 0;
  // Used only while the constructor runs, as it captures its locals by reference. The stretch sets
  // the widths: 2, 2 and 1 give two fifths, two fifths and one fifth, as far as the fixed tiles
  // allow.
  auto column = [&](int stretch, std::initializer_list<std::pair<QString, std::function<void(QWidget*, QVBoxLayout*)>>> groups) {
    auto* card = new QFrame(area);
    card->setObjectName(QStringLiteral("PanelColuna%1").arg(++columnNo));
    SetPanelColor(card, Qt::white);
    auto* c = new QVBoxLayout(card);
    c->setContentsMargins(16, 16, 16, 16);
    c->setSpacing(8);
    bool first = true;
    for (const auto& g : groups) {
      // The stretches between the groups and the one after the last share the spare height
      // equally.
      if (!first) c->addStretch(1);
      first = false;
      c->addWidget(heading(card, g.first));
      auto* block = new QVBoxLayout;
      block->setSpacing(8);
      g.second(card, block);
      c->addLayout(block);
    }
    c->addStretch(1);
    cols->addWidget(card, stretch);
  };
  // b may be null for a single tile; the stretch at the end keeps the tiles at the left.
  auto pair = [&](QWidget*, QVBoxLayout* into, QFrame* a, QFrame* b) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(a);
    if (b) row->addWidget(b);
    row->addStretch(1);
    into->addLayout(row);
  };

  column(2, {{QStringLiteral("Tabelionato"), [&](QWidget* p, QVBoxLayout* c) {
             QFrame* aut = makeTile(p, QStringLiteral("bt_NtAutenticacao"), QStringLiteral("Autenticação"), false);
             QFrame* firma = makeTile(p, QStringLiteral("bt_NtFirma"), QStringLiteral("Reconhecer Firma"), true);
             QFrame* proc = makeTile(p, QStringLiteral("bt_NtProcuracao"), QStringLiteral("Procuração"), false);
             QFrame* escr = makeTile(p, QStringLiteral("Panel2"), QStringLiteral("Escritura"), false);
             QFrame* test = makeTile(p, QStringLiteral("Panel4"), QStringLiteral("Testamento"), false);
             test->setEnabled(false);
             QFrame* ato = makeTile(p, QStringLiteral("bt_NtAtoNotarial"), QStringLiteral("Ato Notarial"), false);
             ato->hide();
             auto* row = new QHBoxLayout;
             row->setSpacing(8);
             auto* left = new QVBoxLayout;
             // Two flat tiles and this gap make 86 + 5 + 86 = 177, the height of the tall tile
             // beside them.
             left->setSpacing(5);
             left->addWidget(aut);
             left->addWidget(proc);
             row->addLayout(left);
             row->addWidget(firma);
             row->addStretch(1);
             c->addLayout(row);
             pair(p, c, escr, test);
             c->addWidget(ato);
           }}});
  column(2, {{QStringLiteral("Registro Cívil"),
           [&](QWidget* p, QVBoxLayout* c) {
             QFrame* nasc = makeTile(p, QStringLiteral("btNt_CivilNascimento"), QStringLiteral("Nascimento"), false);
             QFrame* cas = makeTile(p, QStringLiteral("btNt_CivilCasamento"), QStringLiteral("Casamento"), false);
             cas->setEnabled(false);
             QFrame* obito = makeTile(p, QStringLiteral("btNt_CivilObito"), QStringLiteral("Óbito"), false);
             pair(p, c, nasc, cas);
             pair(p, c, obito, nullptr);
           }},
          {QStringLiteral("Protesto de Títulos"), [&](QWidget* p, QVBoxLayout* c) {
             QFrame* dist = makeTile(p, QStringLiteral("btNt_PtDistribuicao"), QStringLiteral("Distribuição"), false);
             QFrame* prot = makeTile(p, QStringLiteral("btNt_PtProtesto"), QStringLiteral("Protesto"), false);
             pair(p, c, dist, prot);
           }}});
  column(1, {{QStringLiteral("Registro de Imóveis"),
           [&](QWidget* p, QVBoxLayout* c) {
             QFrame* ri = makeTile(p, QStringLiteral("btNt_RITalao"), QStringLiteral("Processos"), true);
             // makeTile forms this name from the tile's name plus _Caption. findChild returns null
             // for a name that does not match, so both places have to change together.
             ri->findChild<QLabel*>(QStringLiteral("btNt_RITalao_Caption"))->hide();
             pair(p, c, ri, nullptr);
           }},
          {QStringLiteral("Registro de Titulos e Docs."),
           [&](QWidget* p, QVBoxLayout* c) {
             pair(p, c, makeTile(p, QStringLiteral("btRTD_Integral"), QStringLiteral("Integral"), false), nullptr);
           }},
          {QStringLiteral("Registro de Pessoa Jurídica"), [&](QWidget* p, QVBoxLayout* c) {
             pair(p, c, makeTile(p, QStringLiteral("btRPJ"), QStringLiteral("Integral"), false), nullptr);
           }}});
  // area has its layout by now, as QScrollArea expects, and passes into the scroll area's
  // ownership.
  ScrollBox1->setWidget(area);
  FormCreate();
}

// The object name also selects the picture and, later, the target of a click. Tall tiles put the
// picture above the caption, flat ones put them side by side.
QFrame* Tsist_Principal_Chield::makeTile(QWidget* parent, const QString& name, const QString& caption, bool tall) {
  auto* tile = new QFrame(parent);
  tile->setObjectName(name);
  SetTag(tile, kTileTag);
  tile->setFixedSize(230, tall ? 177 : 86);
  SetPanelColor(tile, kTileColour);
  // The border is a margin in the tile's own colour, not a drawn line.
  tile->setFrameShape(QFrame::NoFrame);
  // Without a frame shape this width draws nothing; it is the value BtMouseEnter remembers and
  // BtMouseLeave puts back.
  tile->setLineWidth(3);
  tile->setCursor(Qt::PointingHandCursor);
  auto* img = new TImage(name + QStringLiteral("_Img"), tile);
  img->setPixmap(Icons::pixmap(QStringLiteral("tile"), name, tall ? QSize(88, 88) : QSize(48, 48)));
  auto* label = new QLabel(caption, tile);
  label->setObjectName(name + QStringLiteral("_Caption"));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(15);
  label->setFont(f);
  SetTextColor(label, kCaptionColour);
  if (tall) {
    img->setGeometry(0, 20, 230, 100);
    label->setGeometry(0, 124, 230, 30);
    label->setAlignment(Qt::AlignCenter);
  } else {
    img->setGeometry(12, 12, 62, 62);
    label->setGeometry(84, 12, 140, 62);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
  }
  for (QWidget* w : {static_cast<QWidget*>(tile), static_cast<QWidget*>(img), static_cast<QWidget*>(label)})
    w->installEventFilter(this);
  tiles << tile;
  return tile;
}

// White stands for no remembered tile; BtMouseEnter saves a look only in this state.
void Tsist_Principal_Chield::FormCreate() {
  Bt_Active_Color = Qt::white;
  Bt_Active_Border = 0;
}

// Climbs from the sender through its parents until a listed tile is found: bt_NtFirma_Img leads to
// bt_NtFirma. A sender outside the tiles ends at null, which the callers test.
QFrame* Tsist_Principal_Chield::tileOf(QObject* sender) const {
  auto* w = qobject_cast<QWidget*>(sender);
  while (w && !(Tag(w) == kTileTag && tiles.contains(static_cast<QFrame*>(w)))) w = w->parentWidget();
  return static_cast<QFrame*>(w);
}

// A name without a row gives an empty string; Panel2, for one, has none, so imgFirmaClick answers
// with the message.
QString Tsist_Principal_Chield::windowClassOf(const QString& tileName) {
  static const QHash<QString, QString> classes{
      {QStringLiteral("bt_NtFirma"), QStringLiteral("TNotas_Autografo")},
      {QStringLiteral("bt_NtProcuracao"), QStringLiteral("TNotas_Procuracao")},
      {QStringLiteral("btNt_CivilNascimento"), QStringLiteral("TPN_Nascimento")},
      {QStringLiteral("btNt_CivilObito"), QStringLiteral("TPN_Obito")},
      {QStringLiteral("btNt_PtDistribuicao"), QStringLiteral("TDistribuicao")},
      {QStringLiteral("btNt_PtProtesto"), QStringLiteral("TProtesto")},
      {QStringLiteral("btNt_RITalao"), QStringLiteral("TRI_00_Talao_00_Principal")},
      {QStringLiteral("btRTD_Integral"), QStringLiteral("TRTD")},
      {QStringLiteral("btRPJ"), QStringLiteral("TRPJ")},
  };
  return classes.value(tileName);
}

// The silent names are sorted out before the lookup, since they have no window class either and
// would otherwise bring up the message.
void Tsist_Principal_Chield::imgFirmaClick(QObject* sender) {
  QFrame* tile = tileOf(sender);
  if (!tile) return;
  const QString name = tile->objectName();
  // These tiles react to no click.
  if (name == QLatin1String("bt_NtAutenticacao") || name == QLatin1String("Panel4") ||
      name == QLatin1String("btNt_CivilCasamento"))
    return;
  const QString cls = windowClassOf(name);
  if (cls.isEmpty()) {
    ShowMessageBox(QStringLiteral("Módulo indisponível."));
    return;
  }
  // sist_Principal is null while no main window exists. ShowFormChild brings an open window of the
  // class to the front instead of making a second one.
  if (sist_Principal) sist_Principal->ShowFormChild(cls);
}

void Tsist_Principal_Chield::Image2Click() {
  TArrayString v;
  PerguntarValores(QStringLiteral("Diditalização"), {QStringLiteral("Livro")}, {QString()}, {20},
                   {TTipos::tpOpcoes}, {QStringLiteral("LIVRO")}, {QStringLiteral("LIVRO,DOCUMENTOS")}, v);
  if (v.isEmpty()) return;
  auto* existing = qobject_cast<TDigitalizacaoWindow*>(FindAppComponent(QStringLiteral("sist_Digitalizacao")));
  // The unique_ptr takes over a window found by name just like a new one, so either is destroyed
  // on return.
  std::unique_ptr<TDigitalizacaoWindow> w(existing ? existing : DigitalizacaoFactory());
  w->Arquivo.Matriz = QStringLiteral("tb_notas_escritura");
  w->Arquivo.Gracycale = false;
  w->Arquivo.Quality = 40;
  if (v.first() == QLatin1String("LIVRO")) {
    w->Arquivo.Tabela = QStringLiteral("tb_notas_escritura_livro");
    w->Arquivo.Tipo = TArquivo::LF;
    w->FProducao = false;
  } else {
    w->Arquivo.Tabela = QStringLiteral("tb_notas_escritura_docs");
    w->Arquivo.Tipo = TArquivo::PT;
  }
  // Follows the settings above, so that Atualizar runs with the chosen table and type already in
  // Arquivo.
  w->Atualizar();
  ShowModalDimmed(w.get());
}

// Passing from the tile to its picture brings another Enter while the tile already has the hover
// colour. Only the first one saves the look: F5F5F5 is stored, and the second call finds a colour
// other than white and leaves it alone. This needs tiles that are not white themselves.
void Tsist_Principal_Chield::BtMouseEnter(QObject* sender) {
  QFrame* tile = tileOf(sender);
  if (!tile) return;
  if (Bt_Active_Color == QColor(Qt::white)) {
    Bt_Active_Color = PanelColor(tile);
    Bt_Active_Border = tile->lineWidth();
  }
  SetPanelColor(tile, kHoverColour);
  // The caption keeps its contrast on the hover colour.
  for (QLabel* l : tile->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!qobject_cast<TImage*>(l)) SetTextColor(l, ReadableTextOn(kHoverColour));
}

// Puts back the saved look and returns the fields to the white state, so the next Enter can save
// again. Without a saved look only the caption colours are set.
void Tsist_Principal_Chield::BtMouseLeave(QObject* sender) {
  QFrame* tile = tileOf(sender);
  if (!tile) return;
  if (Bt_Active_Color != QColor(Qt::white)) {
    SetPanelColor(tile, Bt_Active_Color);
    tile->setLineWidth(Bt_Active_Border);
  }
  Bt_Active_Color = Qt::white;
  Bt_Active_Border = 0;
  for (QLabel* l : tile->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (!qobject_cast<TImage*>(l)) SetTextColor(l, kCaptionColour);
}

bool Tsist_Principal_Chield::eventFilter(QObject* o, QEvent* e) {
  const QEvent::Type t = e->type();
  // Every event of every tile part passes here; only these three need the tile.
  if (t != QEvent::Enter && t != QEvent::Leave && t != QEvent::MouseButtonRelease) return false;
  QFrame* tile = tileOf(o);
  if (!tile) return false;
  switch (t) {
    case QEvent::Enter:
      BtMouseEnter(o);
      break;
    case QEvent::Leave:
      BtMouseLeave(o);
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) break;
      // Only the picture of Panel2 opens the scans; its caption and bare surface go the common
      // way.
      if (tile->objectName() == QLatin1String("Panel2") && o->objectName() == QLatin1String("Panel2_Img")) Image2Click();
      else imgFirmaClick(o);
      // Stops the event here: a QLabel lets a release pass on to its parent, and the tile's own
      // filter would handle the same click again.
      return true;
    default:
      break;
  }
  return false;
}
