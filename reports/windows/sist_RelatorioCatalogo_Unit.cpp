/*
 * Lets the user pick, run and maintain the stored reports of one module. ListarRelatorios reads
 * the matching definitions into cdsRelatorios and then rebuilds both the picture buttons and the
 * grid from it, so row n of the grid is row n of cdsRelatorios and the handlers go from one to the
 * other by index. The two faces share one layout cell, and AlternarConfiguracoes swaps them after
 * checking the user's right. Running, creating or editing a report hides the window first and
 * shows it again afterwards, also when the work throws. InstallReportWindows has to run before the
 * controller or the settings form can reach any of this.
 */
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

#include <QLabel>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/controller/ControllerSeams.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Compression.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/TextLayout.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/settings/sist_Configuracoes_Unit.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/definitions/ReportDefinition.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/runner/ReportFunctions.h"
#include "reports/runner/sist_Relatorio_Unit.h"
#include "reports/windows/sist_RelatorioDesign_Unit.h"

// The right that AlternarConfiguracoes looks up for the current user and, failing that, passes to
// AskPermission.
QString Tsist_Relatorio::kPermissao = QStringLiteral("RELCT10001");

namespace {
const QString kErro = QStringLiteral("Ocorreu um erro ao carregar o relatório, contate o suporte.");

// Builds the long error text used by the handlers of the grid face. An Exception, or anything
// derived from it, is reported as "Exception"; other types appear under typeid's name, which is
// spelled the compiler's way. The reference matters: typeid then gives the type really thrown and
// not std::exception.
QString detailed(const std::exception& e) {
  const char* cls = dynamic_cast<const Exception*>(&e) ? "Exception" : typeid(e).name();
  return kErro + QStringLiteral("\r\rClasse: ") + QString::fromLatin1(cls) + QStringLiteral("\rMensagem: ") +
         QString::fromUtf8(e.what());
}

// The lambda holds a reference to def, so def must live until the editor has been made and closed.
// Both callers keep it as a local of the function that hands the factory over.
ReportDefinitionEditorFactory editorFactory(ReportDefinition& def) {
  return [&def]() -> std::unique_ptr<ReportDefinitionEditor> { return std::make_unique<Tsist_RelatorioDesign>(def); };
}

// A flat report button: its picture above its caption, the caption's lines
// as wrapped (a tool button would cut a long caption short).
class TReportButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  // The base class's painting is not called, so hover, pressed state, picture and caption all have
  // to be drawn here. A pressed button gets the darker grey even while the mouse is over it.
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    if (underMouse() || isDown()) g.fillRect(rect(), isDown() ? QColor(0xD6, 0xD6, 0xD6) : QColor(0xEE, 0xF2, 0xF3));
    // With the 100 by 75 button and 35 pixel icon set in ListarRelatorios, the picture starts at x
    // = (100 - 35) / 2 = 32, y = 4. The caption starts at 35 + 6 = 41 and has the remaining 34
    // pixels of height.
    const QSize is = iconSize();
    icon().paint(&g, QRect((width() - is.width()) / 2, 4, is.width(), is.height()));
    g.setPen(QColor(0x34, 0x47, 0x4B));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    g.setFont(f);
    g.drawText(QRect(0, is.height() + 6, width(), height() - is.height() - 6), Qt::AlignHCenter | Qt::AlignTop, text());
  }
};

QPixmap defaultIcon() {
  QPixmap p = Icons::render(QStringLiteral(":/icons/colour/x-office-document.svg"), QSize(35, 35));
  return p;
}
}  // namespace

// ---------------------------------------------------------------- category panel

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CategoryPanel_") + caption);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  header_ = new QToolButton(this);
  header_->setObjectName(QStringLiteral("Cabecalho"));
  header_->setText(caption);
  header_->setFixedHeight(25);
  header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  header_->setCursor(Qt::PointingHandCursor);
  header_->setStyleSheet(QStringLiteral(
      "QToolButton { font: bold 13px 'Tahoma'; color: #34474B; border: 1px solid #C8C8C8;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FEFEFE, stop:1 #D6D6D6); }"));
  auto* chevron = new QLabel(header_);
  chevron->setObjectName(QStringLiteral("Chevron"));
  chevron->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/pan-end.svg"), QSize(12, 12), QColor(0x34, 0x47, 0x4B)));
  // Without this the chevron would take the clicks that fall on it, and that part of the heading
  // would not toggle the group.
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* hl = new QHBoxLayout(header_);
  hl->setContentsMargins(0, 0, 8, 0);
  hl->addStretch();
  hl->addWidget(chevron);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("Corpo"));
  lay->addWidget(header_);
  lay->addWidget(body_);
  // The state is changed before the signal goes out, and only opening emits it. The catalogue can
  // therefore close the other groups knowing that this one is already open.
  connect(header_, &QToolButton::clicked, this, [this] {
    setCollapsed(!collapsed_);
    if (!collapsed_) emit expanded(this);
  });
}

// The heading's text is the only copy of the group name; ListarRelatorios compares it with each
// row to decide whether a new group begins.
QString TCategoryPanel::caption() const { return header_->text(); }

// A height given while the group is closed is only remembered, and setCollapsed applies it on
// opening.
void TCategoryPanel::setBodyHeight(int h) {
  bodyHeight_ = h;
  if (!collapsed_) body_->setFixedHeight(h);
}

// Does not emit expanded, so CategoryPanelExpand can call it on the other groups without starting
// a chain of signals. The body is hidden and also fixed at height 0, and gets its remembered
// height back on opening.
void TCategoryPanel::setCollapsed(bool on) {
  collapsed_ = on;
  body_->setVisible(!on);
  body_->setFixedHeight(on ? 0 : bodyHeight_);
  if (auto* chevron = header_->findChild<QLabel*>(QStringLiteral("Chevron")))
    chevron->setPixmap(Icons::render(on ? QStringLiteral(":/icons/symbolic/pan-start.svg") : QStringLiteral(":/icons/symbolic/pan-end.svg"),
                                     QSize(12, 12), QColor(0x34, 0x47, 0x4B)));
}

// ---------------------------------------------------------------- window

Tsist_Relatorio::Tsist_Relatorio(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Relatorio"));
  setWindowTitle(QStringLiteral("Módulo de Impressão"));
  // The frameless window has no system title bar, so the title panel made below supplies the
  // heading and the close image.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(572, 402);
  SetPanelColor(this, QColor(0xFE, 0xFE, 0xFE));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  // These names must match the columns selected in ListarRelatorios, which looks each field up by
  // name and cuts texts to the field's width().
  cdsRelatorios.fields = {
      DataPacketField::make(QStringLiteral("id"), QStringLiteral("i4")),
      DataPacketField::make(QStringLiteral("grupo"), QStringLiteral("string"), 100),
      DataPacketField::make(QStringLiteral("titulo"), QStringLiteral("string"), 50),
      DataPacketField::make(QStringLiteral("descricao"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
      DataPacketField::make(QStringLiteral("origem"), QStringLiteral("string"), 10),
      DataPacketField::make(QStringLiteral("exibir"), QStringLiteral("string"), 3),
      DataPacketField::make(QStringLiteral("editavel"), QStringLiteral("string"), 3),
      DataPacketField::make(QStringLiteral("imagem"), QStringLiteral("bin.hex")),
  };

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  PnTitulo = MakeTitlePanel(this, QStringLiteral("    Modulo de Impressão"), &form_ImgClose);
  lay->addWidget(PnTitulo);
  connect(form_ImgClose, &TImage::clicked, this, &QDialog::close);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameShape(QFrame::NoFrame);
  lay->addWidget(Panel1, 1);
  auto* body = new QGridLayout(Panel1);
  body->setContentsMargins(18, 18, 24, 24);

  PanelRelatorios = new QScrollArea(Panel1);
  PanelRelatorios->setObjectName(QStringLiteral("PanelRelatorios"));
  PanelRelatorios->setWidgetResizable(true);
  PanelRelatorios->setFrameShape(QFrame::NoFrame);
  PanelRelatorios->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  buttonsHost_ = new QWidget(PanelRelatorios);
  buttonsHost_->setObjectName(QStringLiteral("CategoryPanelGroup"));
  SetPanelColor(buttonsHost_, QColor(0xFE, 0xFE, 0xFE));
  buttonsLayout_ = new QVBoxLayout(buttonsHost_);
  buttonsLayout_->setContentsMargins(0, 0, 0, 0);
  buttonsLayout_->setSpacing(0);
  // A module without reports says so rather than showing a blank box.
  lbSemRelatorios_ = new QLabel(QStringLiteral("Não há relatórios para este módulo."), buttonsHost_);
  lbSemRelatorios_->setObjectName(QStringLiteral("lbSemRelatorios"));
  lbSemRelatorios_->setAlignment(Qt::AlignCenter);
  lbSemRelatorios_->setMinimumHeight(120);
  SetTextColor(lbSemRelatorios_, QColor(0x34, 0x47, 0x4B));
  buttonsLayout_->addWidget(lbSemRelatorios_);
  // The stretch has to stay the last item: it keeps the groups at the top, and ListarRelatorios
  // inserts each new panel just before it.
  buttonsLayout_->addStretch();
  PanelRelatorios->setWidget(buttonsHost_);
  body->addWidget(PanelRelatorios, 0, 0);

  PanelConfiguracoes = new QWidget(Panel1);
  PanelConfiguracoes->setObjectName(QStringLiteral("PanelConfiguracoes"));
  SetPanelColor(PanelConfiguracoes, QColor(0xD6, 0xD6, 0xD6));
  auto* cl = new QVBoxLayout(PanelConfiguracoes);
  cl->setContentsMargins(5, 5, 5, 5);
  DBGrid1 = new QTableWidget(0, 4, PanelConfiguracoes);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Grupo"), QStringLiteral("Título"), QStringLiteral("Origem")});
  for (const auto& [col, w] : QList<QPair<int, int>>{{0, 30}, {1, 187}, {2, 199}, {3, 83}}) DBGrid1->setColumnWidth(col, w);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  // With editing off, a double click on a cell is free to run the report of that row.
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setTextElideMode(Qt::ElideNone);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->verticalHeader()->setDefaultSectionSize(20);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  cl->addWidget(DBGrid1, 1);
  auto* bl = new QHBoxLayout;
  novo = new QPushButton(QStringLiteral("Novo"), PanelConfiguracoes);
  novo->setObjectName(QStringLiteral("novo"));
  bteditar = new QPushButton(QStringLiteral("Editar"), PanelConfiguracoes);
  bteditar->setObjectName(QStringLiteral("bteditar"));
  btapagar = new QPushButton(QStringLiteral("Apagar"), PanelConfiguracoes);
  btapagar->setObjectName(QStringLiteral("btapagar"));
  for (QPushButton* b : {novo, bteditar, btapagar}) {
    b->setFixedSize(92, 23);
    // Push buttons in a dialog answer the Enter key by default; turned off, Enter does not create,
    // edit or delete a definition by accident.
    b->setAutoDefault(false);
    bl->addWidget(b);
  }
  bl->addStretch();
  cl->addLayout(bl);
  // Same grid cell as PanelRelatorios: the two faces lie on top of each other, so one must be
  // hidden whenever the other is shown.
  body->addWidget(PanelConfiguracoes, 0, 0);
  PanelConfiguracoes->hide();

  connect(novo, &QPushButton::clicked, this, &Tsist_Relatorio::novoClick);
  connect(bteditar, &QPushButton::clicked, this, &Tsist_Relatorio::bteditarClick);
  connect(btapagar, &QPushButton::clicked, this, &Tsist_Relatorio::btapagarClick);
  connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { DBGrid1DblClick(); });
  // The filters watch the empty areas where a click can land; the body of each group gets its own
  // in ListarRelatorios. A press on the background of PanelConfiguracoes is not handled there and
  // passes up to Panel1, so the same gesture also leads back.
  Panel1->installEventFilter(this);
  PanelRelatorios->viewport()->installEventFilter(this);
  buttonsHost_->installEventFilter(this);
}

// Swaps the faces when the mouse is pressed with both Ctrl and Alt held. Returning true ends the
// event there, so a parent that is also watched does not see it and swap the faces back. The cast
// is valid only after the type check.
bool Tsist_Relatorio::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    const Qt::KeyboardModifiers m = me->modifiers();
    if ((m & Qt::ControlModifier) && (m & Qt::AltModifier)) {
      AlternarConfiguracoes();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// Escape takes the same way out as the close image in the title, through close().
void Tsist_Relatorio::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(e);
}

// The direction follows from what is visible now. isVisible is false for every child of a window
// that is itself hidden, so a call made before the window is shown heads for the configuration
// face.
void Tsist_Relatorio::AlternarConfiguracoes() {
  const bool toConfig = !PanelConfiguracoes->isVisible();
  if (toConfig) {
    // The right is needed only on the way in; going back to the buttons asks nothing. Without a
    // data module the user counts as not allowed and goes to AskPermission, and a refusal there
    // leaves the current face as it is.
    const bool allowed = sist_DModule && UserAuth::ReadRights(sist_DModule->DATABASE, sist_DModule->UsuarioID, kPermissao)
                                             .has(int(UserRight::Consultar));
    if (!allowed && !AskPermission(kPermissao)) return;
  }
  PanelConfiguracoes->setVisible(toConfig);
  PanelRelatorios->setVisible(!toConfig);
}

// Reloads everything the window shows for the definitions whose local begins with the given text.
// The order by grupo is essential: the loop below starts a new panel whenever the group changes,
// so unsorted rows would give the same group several headings.
void Tsist_Relatorio::ListarRelatorios(const QString& Local) {
  TQryCONSULTA q;
  q.setSQL(QStringLiteral("select id, grupo, titulo, descricao, origem, exibir, editavel, imagem from sistema_relatorios where local like ") +
           DefaultConnection().quote(Local + QLatin1Char('%')) + QStringLiteral(" order by grupo, ordem, titulo"));
  q.open();
  // Rows and their attributes are parallel lists and are emptied together; the field definitions
  // from the constructor stay.
  cdsRelatorios.rows.clear();
  cdsRelatorios.rowAttributes.clear();
  for (q.first(); !q.eof(); q.next()) {
    const int r = cdsRelatorios.appendRow();
    cdsRelatorios.setValue(r, QStringLiteral("id"), q.fieldByName(QStringLiteral("id")).asInteger());
    for (const char* f : {"grupo", "titulo", "descricao", "origem", "exibir", "editavel"}) {
      QString v = q.fieldByName(QLatin1String(f)).asString();
      const int w = cdsRelatorios.fields[cdsRelatorios.fieldIndex(QLatin1String(f))].width();
      if (w > 0) v = v.left(w);
      cdsRelatorios.setValue(r, QLatin1String(f), v);
    }
    cdsRelatorios.setValue(r, QStringLiteral("imagem"), q.fieldByName(QStringLiteral("imagem")).asBytes());
  }
  // The delete is immediate and takes the report buttons inside each panel with it, so this method
  // must not be called from the click of one of those buttons. The calls here come from the
  // opening function, novoClick and btapagarClick.
  for (TCategoryPanel* p : panels_) delete p;
  panels_.clear();
  TCategoryPanel* current = nullptr;
  int column = 1, top = 0;
  for (int r = 0; r < cdsRelatorios.rowCount(); ++r) {
    // A definition not marked "SIM" gets no button but remains in cdsRelatorios, so the grid still
    // lists it. A group in which nothing is shown gets no heading either.
    if (cdsRelatorios.text(r, QStringLiteral("exibir")) != QLatin1String("SIM")) continue;
    const QString grupo = cdsRelatorios.text(r, QStringLiteral("grupo"));
    if (!current || grupo != current->caption()) {
      current = new TCategoryPanel(grupo, buttonsHost_);
      connect(current, &TCategoryPanel::expanded, this, &Tsist_Relatorio::CategoryPanelExpand);
      current->body()->installEventFilter(this);
      buttonsLayout_->insertWidget(buttonsLayout_->count() - 1, current);
      panels_ << current;
      column = 1;
      top = 0;
    }
    // Five buttons of 100 pixels fit in a row, and rows are 90 apart. The seventh report of a
    // group finds column at 2 and top at 90, so it is placed at x = 100, y = 90.
    if (column > 5) {
      column = 1;
      top += 90;
    }
    auto* b = new TReportButton(current->body());
    const int id = cdsRelatorios.value(r, QStringLiteral("id")).toInt();
    b->setObjectName(QStringLiteral("Relatorio_%1").arg(id));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    QPixmap glyph;
    const QByteArray img = cdsRelatorios.value(r, QStringLiteral("imagem")).toByteArray();
    // A picture of 100 bytes or less is taken as none. Data that cannot be decompressed or is not
    // an image leaves glyph null and ends at the default icon, so one bad picture does not stop
    // the list.
    if (img.size() > 100) {
      try {
        glyph.loadFromData(DecompressData(img));
      } catch (const std::exception&) {
        glyph = QPixmap();
      }
    }
    if (glyph.isNull()) glyph = defaultIcon();
    b->setIcon(QIcon(glyph));
    b->setIconSize(QSize(35, 35));
    // The wrapped caption comes back with carriage returns, while the button's drawText breaks
    // lines at newlines.
    b->setText(WrapAtBlanks(cdsRelatorios.text(r, QStringLiteral("titulo")), 18).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    b->setGeometry((column - 1) * 100, top, 100, 75);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("tag", id);
    b->setToolTip(cdsRelatorios.text(r, QStringLiteral("descricao")));
    // The id is captured by value, so the button does not depend on row numbers that a later
    // reload may change.
    connect(b, &QToolButton::clicked, this, [this, id] { ImprimirClick(id); });
    // Set again for every button, so the last one decides the height: seven reports end with top =
    // 90 and a body of 165. The panelHeight property adds the 25 pixels of the heading, giving
    // 190.
    current->setBodyHeight(top + 75 + 25 - 25);
    current->setProperty("panelHeight", top + 75 + 25);
    ++column;
  }
  fillGrid();
  // Depends on the buttons and not on the rows: a module whose definitions are all hidden shows
  // the message too.
  lbSemRelatorios_->setVisible(panels_.isEmpty());
  if (!panels_.isEmpty()) {
    // Everything is closed first and then the first group opened, so the list starts with one open
    // group.
    for (TCategoryPanel* p : panels_) p->setCollapsed(true);
    panels_.first()->setCollapsed(false);
  }
}

// Keeps the grid's rows in the order of cdsRelatorios, which the click handlers rely on when they
// index it with currentRow. The selection ends on the first row, so callers that want another one
// set it afterwards.
void Tsist_Relatorio::fillGrid() {
  DBGrid1->setRowCount(cdsRelatorios.rowCount());
  for (int r = 0; r < cdsRelatorios.rowCount(); ++r) {
    const QStringList cols = {QStringLiteral("id"), QStringLiteral("grupo"), QStringLiteral("titulo"), QStringLiteral("origem")};
    for (int c = 0; c < cols.size(); ++c) {
      auto* it = new QTableWidgetItem(cdsRelatorios.text(r, cols[c]));
      if (c == 3) it->setTextAlignment(Qt::AlignCenter);
      DBGrid1->setItem(r, c, it);
    }
  }
  if (cdsRelatorios.rowCount() > 0) DBGrid1->setCurrentCell(0, 0);
}

// Keeps one group open at a time. The view goes back to the top because closing groups above the
// opened one shifts its position.
void Tsist_Relatorio::CategoryPanelExpand(TCategoryPanel* panel) {
  for (TCategoryPanel* p : panels_)
    if (p != panel) p->setCollapsed(true);
  PanelRelatorios->verticalScrollBar()->setValue(0);
}

// The runner lives inside the try block, so it is destroyed before any message appears and before
// the window returns. Being a local with this window as owner is fine, since it leaves the owner's
// child list when it is destroyed.
void Tsist_Relatorio::ImprimirClick(int id) {
  hide();
  try {
    TRelatorio r(this);
    r.Abrir(id, true, {});
  } catch (const std::exception&) {
    ShowMessageBox(kErro);
  }
  show();
}

// Runs the selected row's report as a button would, but a failure is shown with its class and
// message. Hidden definitions can be run from here as well.
void Tsist_Relatorio::DBGrid1DblClick() {
  const int row = DBGrid1->currentRow();
  if (row < 0 || row >= cdsRelatorios.rowCount()) return;
  hide();
  try {
    TRelatorio r(this);
    r.Abrir(cdsRelatorios.value(row, QStringLiteral("id")).toInt(), true, {});
  } catch (const std::exception& e) {
    ShowMessageBox(detailed(e));
  }
  show();
}

// The list is read again only when Novo reports success; the new definition belongs to the module
// in FLocal.
void Tsist_Relatorio::novoClick() {
  hide();
  try {
    ReportDefinition def;
    if (def.Novo(FLocal, editorFactory(def))) ListarRelatorios(FLocal);
  } catch (const std::exception&) {
    ShowMessageBox(kErro);
  }
  show();
}

void Tsist_Relatorio::bteditarClick() {
  const int row = DBGrid1->currentRow();
  if (row < 0 || row >= cdsRelatorios.rowCount()) return;
  hide();
  const int id = cdsRelatorios.value(row, QStringLiteral("id")).toInt();
  // Declared outside the try block because its fields are copied into the list row after the
  // editor has closed.
  ReportDefinition def;
  try {
    def.Editar(id, editorFactory(def));
  } catch (const std::exception& e) {
    ShowMessageBox(detailed(e));
  }
  // The list row takes what the definition holds; the list is not read again.
  cdsRelatorios.setValue(row, QStringLiteral("grupo"), def.FGrupo);
  cdsRelatorios.setValue(row, QStringLiteral("titulo"), def.FTitulo);
  cdsRelatorios.setValue(row, QStringLiteral("descricao"), def.FDescricao);
  cdsRelatorios.setValue(row, QStringLiteral("exibir"), def.FExibir);
  fillGrid();
  // fillGrid has moved the selection to the first row, so the edited report is looked up by its id
  // and selected again.
  for (int r = 0; r < cdsRelatorios.rowCount(); ++r)
    if (cdsRelatorios.value(r, QStringLiteral("id")).toInt() == id) DBGrid1->setCurrentCell(r, 0);
  show();
}

void Tsist_Relatorio::btapagarClick() {
  const int row = DBGrid1->currentRow();
  if (row < 0 || row >= cdsRelatorios.rowCount()) return;
  const int id = cdsRelatorios.value(row, QStringLiteral("id")).toInt();
  // Reports of origin "Sistema" are refused before the question is asked, so the user is not made
  // to confirm something that will not happen.
  if (cdsRelatorios.text(row, QStringLiteral("origem")) == QLatin1String("Sistema")) {
    ShowMessageBox(QStringLiteral("Relatórios do sistema não podem ser apagados."));
    return;
  }
  if (!AskYesNo(QStringLiteral("Apagar o relatório \"%1\"?").arg(cdsRelatorios.text(row, QStringLiteral("titulo"))))) return;
  try {
    ExecInTransaction(QStringLiteral("/*ERRO_STM_000024*/\rdelete from sistema_relatorios where id = ") +
                      DefaultConnection().quote(QString::number(id)));
  } catch (const std::exception& e) {
    ShowMessageBox(detailed(e));
    return;
  }
  const bool config = PanelConfiguracoes->isVisible();
  ListarRelatorios(FLocal);
  PanelConfiguracoes->setVisible(config);
  PanelRelatorios->setVisible(!config);
  // Selects the row that moved into the gap, or the new last one: deleting row 4 of five gives
  // min(4, 3) = 3. With no rows left the result is -1, which selects nothing.
  DBGrid1->setCurrentCell(std::min(row, DBGrid1->rowCount() - 1), 0);
}

// FLocal is set along with the first listing because creating and deleting read the list again
// from it. The window is a local and ends with its modal loop.
void AbrirModuloImpressao(const QString& Local) {
  Tsist_Relatorio form;
  form.PanelRelatorios->show();
  form.PanelConfiguracoes->hide();
  form.FLocal = Local;
  form.ListarRelatorios(Local);
  ShowModalDimmed(&form);
}

void InstallReportWindows() {
  ControllerSeams::AbrirModuloImpressao = [](QWidget*, const QString& moduleName) { AbrirModuloImpressao(moduleName); };
  // xml is both input and result: an empty one starts a blank template, and the template is
  // written back into it after the designer closes.
  ConfiguracoesSeams::DesignLayoutModel = [](QByteArray& xml, QString&) {
    ReportTemplate t = xml.isEmpty() ? ReportTemplate() : ReportTemplate::read(xml);
    DesignerData data;
    data.dataSets << QStringLiteral("Cadastro");
    data.fields = [](const QString&) {
      // The office data set's columns are the aliases of its SQL.
      QStringList out;
      // Splitting at the backquote puts the quoted names at the odd positions. For instance, "a
      // `X`, b `Y`" gives the pieces a, X, ", b", Y and an empty one, so positions 1 and 3 are
      // taken.
      const QStringList parts = TRelatorio::CadastroSQL().split(QLatin1Char('`'));
      for (int i = 1; i < parts.size(); i += 2) out << parts[i];
      return out;
    };
    DesenharRelatorio(t, data);
    xml = t.write();
    // The title stays the stored one: reports find their layout model by it,
    // and the designer has no field for it (the template's Name is mostly empty).
    return true;
  };
}
