/*
 * Builds the settings window from the settings catalogue, fills it from the database and writes it
 * back on confirmation. buildPage makes one control per catalogue entry and names it with the
 * setting's code; valueOf and setValueOf find it by that name and convert between the control and
 * the stored text. FormCreate loads everything once all pages exist, and Salvar writes settings,
 * sectors and advanced keys before clearing the cache. Protected codes take their own path in both
 * directions. The logo and the report model are written at once by their own handlers, apart from
 * Salvar.
 */
#include "core/settings/sist_Configuracoes_Unit.h"

#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Compression.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/OfficeKey.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/settings/SettingsCatalog.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

using SettingsCatalog::Kind;
using SettingsCatalog::Setting;

namespace ConfiguracoesSeams {
// Empty until assigned; btConfirmarClick tests it before calling.
std::function<void()> Logoff;
// Takes the model's XML and its title by reference, so the changes come back through the same
// variables. While it is empty, btRelatorioClick only shows a message.
std::function<bool(QByteArray&, QString&)> DesignLayoutModel;
std::function<QString(const QString&)> PickFile = [](const QString& filter) {
  QString f = filter;
  f.replace(QLatin1Char('|'), QStringLiteral(";;"));
  // Turns a "label|pattern" filter into Qt's "label (pattern)" form: "Imagens|*.bmp *.png" becomes
  // "Imagens (*.bmp *.png)". The result is empty when the user cancels.
  return QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter.section(QLatin1Char('|'), 0, 0) +
                                                                        QStringLiteral(" (") +
                                                                        filter.section(QLatin1Char('|'), 1, 1) +
                                                                        QLatin1Char(')'));
};
std::function<bool(unsigned&)> PickColor = [](unsigned& rgb) {
  const QColor c = QColorDialog::getColor(QColor::fromRgb(rgb));
  if (!c.isValid()) return false;
  // QColor::rgb puts the alpha in the top byte, so pure red arrives as 0xFFFF0000 and the mask
  // leaves 0xFF0000. On cancel the caller's colour stays as it was.
  rgb = c.rgb() & 0xFFFFFF;
  return true;
};
std::function<bool(QString&, int&)> PickFont = [](QString& family, int& points) {
  bool ok = false;
  QFont initial(family);
  // QFont accepts only sizes above zero, so 0 means that no size is known and the dialog starts
  // with the default one.
  if (points > 0) initial.setPointSize(points);
  const QFont f = QFontDialog::getFont(&ok, initial);
  if (!ok) return false;
  family = f.family();
  points = f.pointSize();
  return true;
};
}  // namespace ConfiguracoesSeams

namespace {
// These tags are SQL comments put in front of a script; they do not change what the statements do.
const QString kTagSettings = QStringLiteral("/*ERRO_STM_000001*/");
const QString kTagSectors = QStringLiteral("/*ERRO_STM_000002*/");
const QString kTagLogo = QStringLiteral("/*ERRO_STM_000004*/");
const QString kTagModel = QStringLiteral("/*ERRO_STM_000005*/");
// The sector's picture travels as raw bytes under this role on the cell in column 0, so removing
// the row drops the picture too.
const int kPictureRole = Qt::UserRole + 1;

// Needs sist_DModule to exist; there is no check here.
DbConnection& db() { return sist_DModule->DATABASE; }

void writeSetting(const QString& code, const QString& value) {
  // A protected code must not go through the plain REPLACE below; storeStatement builds its SQL.
  // The value passed in is already in its stored form, as prepared by Salvar.
  if (ProtectedSettings::isProtectedCode(code)) {
    ExecInTransaction(kTagSettings + ProtectedSettings::storeStatement(db(), code, value));
    return;
  }
  ExecInTransaction(kTagSettings + QStringLiteral("REPLACE INTO sistema_cadastro (CODIGO, VALOR) VALUES (") +
                    db().quote(code) + QStringLiteral(", ") + db().quote(value) + QStringLiteral(")"));
}

class MoneyEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // Digits and Backspace never reach QLineEdit: MoneyKey works out the whole new text from the
  // current one, and the cursor returns to the end, so typing always acts on the last position.
  // Tab is named in the last test because its text is not empty, unlike that of the arrow keys.
  void keyPressEvent(QKeyEvent* e) override {
    const bool back = e->key() == Qt::Key_Backspace;
    const QString t = e->text();
    if (back || (t.size() == 1 && t.at(0).isDigit())) {
      setText(SettingsCatalog::MoneyKey(text(), back ? QChar() : t.at(0), back));
      end(false);
      return;
    }
    // Navigation keys move focus as anywhere else; other text is not typed.
    if (t.isEmpty() || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) QLineEdit::keyPressEvent(e);
  }
};
}  // namespace

Tsist_Configuracoes::Tsist_Configuracoes(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Configuracoes"));
  setWindowTitle(QStringLiteral("Configurações"));
  setFixedSize(902, 601);
  SetPanelColor(this, QColor(0xFEFEFE));

  QVBoxLayout* root =
      MakeFramelessDialog(this, QStringLiteral("    Configurações"), &form_ImgClose, {.titlePanel = &PnTitulo});

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  // buildPage also sets the member pointers btRelatorio, btFonte, btSetorIMG, btSetorCOR,
  // CADGRLLOG, DBGridSetores and ValueListEditor1. All pages must therefore be built before the
  // connections and event filters below use them.
  for (const QString& page : SettingsCatalog::Pages()) PageControl1->addTab(buildPage(page), page);
  root->addWidget(PageControl1, 1);

  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("Panel2"));
  bar->setFixedHeight(55);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(0, 8, 16, 8);
  bl->addStretch(1);
  btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, bar);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, bar);
  for (TPanelButton* b : {btConfirmar, btCancelar}) {
    b->setFixedSize(110, 39);
    bl->addWidget(b);
  }
  root->addWidget(bar);

  connect(btConfirmar, &TPanelButton::clicked, this, &Tsist_Configuracoes::btConfirmarClick);
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  connect(btRelatorio, &QPushButton::clicked, this, &Tsist_Configuracoes::btRelatorioClick);
  connect(btFonte, &QPushButton::clicked, this, &Tsist_Configuracoes::btFonteClick);
  connect(btSetorIMG, &QPushButton::clicked, this, &Tsist_Configuracoes::btSetorIMGClick);
  connect(btSetorCOR, &QPushButton::clicked, this, &Tsist_Configuracoes::btSetorCORClick);
  CADGRLLOG->installEventFilter(this);
  ValueListEditor1->installEventFilter(this);
  // Comes last because loading fills controls and grids that must already exist.
  FormCreate();
}

QWidget* Tsist_Configuracoes::buildPage(const QString& page) {
  // Each page scrolls rather than squeezing its rows; groups fill two columns.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* w = new QWidget;
  scroll->setWidget(w);
  auto* lay = new QVBoxLayout(w);
  auto* columns = new QHBoxLayout;
  QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
  columns->addLayout(column[0], 1);
  columns->addLayout(column[1], 1);
  lay->addLayout(columns);
  QHash<QString, QFormLayout*> groups;
  // Returns the form of a group, creating it on first use, so groups appear in the order in which
  // the catalogue first names them. The empty name stands for fields without a box, which go to
  // the left column.
  auto formFor = [&](const QString& group) {
    if (groups.contains(group)) return groups.value(group);
    QFormLayout* f;
    if (group.isEmpty()) {
      f = new QFormLayout;
      column[0]->addLayout(f);
    } else {
      auto* box = new QGroupBox(group, w);
      f = new QFormLayout(box);
      // The first group goes beside the ungrouped fields, then they alternate.
      const int n = groups.size() - (groups.contains(QString()) ? 1 : 0);
      column[groups.contains(QString()) ? 1 : n % 2]->addWidget(box);
    }
    groups.insert(group, f);
    return f;
  };
  for (const Setting& s : SettingsCatalog::Settings()) {
    if (s.page != page) continue;
    QWidget* c = nullptr;
    switch (s.kind) {
      case Kind::Text:
      case Kind::Password: {
        auto* e = new QLineEdit(w);
        if (!s.mask.isEmpty()) {
          QString m = s.mask;
          // In a Qt mask 9 demands a digit while 0 lets it be missing, so the swap lets a field be
          // left partly filled. The suffix makes the underscore the blank sign: "99/99" becomes
          // "00/00;_".
          e->setInputMask(m.replace(QLatin1Char('9'), QLatin1Char('0')) + QStringLiteral(";_"));
        }
        if (s.kind == Kind::Password) e->setEchoMode(QLineEdit::Password);
        e->setReadOnly(s.readOnly);
        if (s.upper || s.lower) {
          const bool up = s.upper;
          // textEdited fires for typing but not for setText, so the handler does not call itself.
          // setText moves the cursor to the end, hence the saved position; without it, typing in
          // mid-word would jump. When both flags are set, upper case wins.
          connect(e, &QLineEdit::textEdited, e, [e, up](const QString& t) {
            const int pos = e->cursorPosition();
            e->setText(up ? t.toUpper() : t.toLower());
            e->setCursorPosition(pos);
          });
        }
        c = e;
        break;
      }
      case Kind::Number: {
        auto* sp = new QSpinBox(w);
        // The range also limits loaded values: setValue moves a stored number outside it to the
        // nearest bound.
        sp->setRange(s.minimum, s.maximum);
        c = sp;
        break;
      }
      case Kind::Choice:
      case Kind::OpenChoice: {
        auto* cb = new QComboBox(w);
        cb->addItems(s.items);
        cb->setEditable(s.kind == Kind::OpenChoice);
        // Only an editable combo box has a line edit, so setEditable must come first and a fixed
        // choice ignores the length.
        if (s.maxLength > 0 && cb->lineEdit()) cb->lineEdit()->setMaxLength(s.maxLength);
        cb->setEnabled(!s.disabled);
        c = cb;
        break;
      }
      case Kind::Money: {
        auto* e = new MoneyEdit(w);
        e->setText(QStringLiteral("R$ 0,00"));
        e->setAlignment(Qt::AlignRight);
        c = e;
        break;
      }
      case Kind::Memo: {
        auto* m = new QPlainTextEdit(w);
        // Lets Tab leave the memo instead of being typed into it.
        m->setTabChangesFocus(true);
        c = m;
        break;
      }
      case Kind::Date: {
        auto* d = new QDateEdit(QDate::currentDate(), w);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        c = d;
        break;
      }
      case Kind::Hidden: {
        // This label keeps no input and gets no row on the page; valueOf takes its value from
        // EstadoNome, not from the label.
        CADGRLEST = new QLabel(w);
        CADGRLEST->hide();
        c = CADGRLEST;
        break;
      }
    }
    // The object name is the link between catalogue and control. If it were missing, control would
    // return null, loading would skip the setting and valueOf would give an empty text.
    c->setObjectName(s.code);
    if (s.kind == Kind::Hidden) continue;
    formFor(s.group)->addRow(s.label, c);
    if (s.code == QLatin1String("CADFNTNOM")) {
      btFonte = new QPushButton(QStringLiteral("..."), w);
      btFonte->setObjectName(QStringLiteral("btFonte"));
      btFonte->setFixedWidth(30);
      formFor(s.group)->addRow(QString(), btFonte);
    }
  }
  // The logo and the report button belong to the first catalogue page, whatever its name; the two
  // grids below are tied to page names instead.
  if (page == SettingsCatalog::Pages().at(0)) {
    CADGRLLOG = new QLabel(w);
    CADGRLLOG->setObjectName(QStringLiteral("CADGRLLOG"));
    CADGRLLOG->setFixedSize(160, 90);
    CADGRLLOG->setFrameShape(QFrame::Box);
    CADGRLLOG->setScaledContents(true);
    CADGRLLOG->setToolTip(QStringLiteral("Logo Marca"));
    btRelatorio = new QPushButton(QStringLiteral("Relatório"), w);
    btRelatorio->setObjectName(QStringLiteral("btRelatorio"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Logo Marca"), w));
    row->addWidget(CADGRLLOG);
    row->addStretch(1);
    row->addWidget(btRelatorio);
    lay->addLayout(row);
  }
  if (page == QStringLiteral("Atendimento")) {
    auto* box = new QGroupBox(QStringLiteral("SETORES"), w);
    auto* bl = new QVBoxLayout(box);
    DBGridSetores = new QTableWidget(0, 5, box);
    DBGridSetores->setObjectName(QStringLiteral("DBGridSetores"));
    DBGridSetores->setHorizontalHeaderLabels({QStringLiteral("Setor"), QStringLiteral("Descrição"), QStringLiteral("Letra"),
                                              QStringLiteral("Pref."), QStringLiteral("Cor")});
    // One width for each of the five columns, in the order of the headers; the loops over the
    // sectors rely on the same count of five.
    const int widths[] = {149, 360, 47, 48, 167};
    for (int i = 0; i < 5; ++i) DBGridSetores->setColumnWidth(i, widths[i]);
    bl->addWidget(DBGridSetores);
    auto* nav = new QHBoxLayout;
    auto addButton = [&](const char* name, const QString& caption) {
      auto* b = new QPushButton(caption, box);
      b->setObjectName(QString::fromLatin1(name));
      nav->addWidget(b);
      return b;
    };
    QPushButton* ins = addButton("btSetorInserir", QStringLiteral("+"));
    QPushButton* del = addButton("btSetorExcluir", QStringLiteral("-"));
    connect(ins, &QPushButton::clicked, this, [this] {
      const int r = DBGridSetores->rowCount();
      DBGridSetores->insertRow(r);
      // Gives the new row an item in each of its cells, as loaded rows have.
      for (int c = 0; c < 5; ++c) DBGridSetores->setItem(r, c, new QTableWidgetItem);
      DBGridSetores->setCurrentCell(r, 0);
    });
    connect(del, &QPushButton::clicked, this, [this] {
      // currentRow is -1 when nothing is selected. The row leaves only the grid here; the stored
      // sector goes when Salvar rewrites the list.
      if (DBGridSetores->currentRow() >= 0) DBGridSetores->removeRow(DBGridSetores->currentRow());
    });
    btSetorIMG = addButton("btSetorIMG", QStringLiteral("IMG"));
    btSetorCOR = addButton("btSetorCOR", QStringLiteral("COR"));
    nav->addStretch(1);
    bl->addLayout(nav);
    lay->addWidget(box, 1);
  }
  if (page == QStringLiteral("Avançado")) {
    ValueListEditor1 = new QTableWidget(0, 2, w);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Chave"), QStringLiteral("Valor")});
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    ValueListEditor1->setColumnWidth(0, 200);
    ValueListEditor1->setFont(QFont(QStringLiteral("Courier New")));
    lay->addWidget(ValueListEditor1, 1);
  }
  column[0]->addStretch(1);
  column[1]->addStretch(1);
  // The two named pages end with a grid that takes the spare height; the others need the stretch
  // to keep their rows at the top.
  if (page != QStringLiteral("Avançado") && page != QStringLiteral("Atendimento")) lay->addStretch(1);
  return scroll;
}

// findChild searches all levels and returns the first match, so a code must not be reused as
// another widget's object name.
QWidget* Tsist_Configuracoes::control(const QString& code) const { return findChild<QWidget*>(code); }

// Gives the text to be stored for a code, or an empty one when the catalogue or the window lacks
// it. The casts are unchecked and rely on buildPage having made the control from the same kind.
QString Tsist_Configuracoes::valueOf(const QString& code) const {
  const Setting* s = SettingsCatalog::Find(code);
  QWidget* c = control(code);
  if (!s || !c) return QString();
  switch (s->kind) {
    case Kind::Text:
    case Kind::Password: {
      auto* e = static_cast<QLineEdit*>(c);
      // A masked field left blank stores nothing rather than its literals.
      if (!e->inputMask().isEmpty() && !e->hasAcceptableInput()) {
        QString digits = e->text();
        digits.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
        if (digits.isEmpty()) return QString();
      }
      return e->text();
    }
    case Kind::Number: return QString::number(static_cast<QSpinBox*>(c)->value());
    case Kind::Choice:
    case Kind::OpenChoice: return static_cast<QComboBox*>(c)->currentText();
    case Kind::Money: return SettingsCatalog::MoneyToSql(static_cast<QLineEdit*>(c)->text());
    case Kind::Memo: {
      QString t = static_cast<QPlainTextEdit*>(c)->toPlainText();
      // Qt hands out lines ended by \n while the stored text uses \r\n; setValueOf does the
      // reverse, so a memo survives loading and saving.
      t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
      return t;
    }
    case Kind::Date: return static_cast<QDateEdit*>(c)->date().toString(QStringLiteral("yyyy-MM-dd"));
    case Kind::Hidden: return SettingsCatalog::EstadoNome();
  }
  return QString();
}

// The reverse of valueOf: puts a stored text into its control and ignores a code without an entry
// or a control.
void Tsist_Configuracoes::setValueOf(const QString& code, const QString& stored) {
  const Setting* s = SettingsCatalog::Find(code);
  QWidget* c = control(code);
  if (!s || !c) return;
  switch (s->kind) {
    case Kind::Text:
    case Kind::Password: static_cast<QLineEdit*>(c)->setText(stored); break;
    // A text that is no number gives 0, which the spin box then fits into its range: with a
    // minimum of 1 it shows 1.
    case Kind::Number: static_cast<QSpinBox*>(c)->setValue(stored.trimmed().toInt()); break;
    case Kind::Choice:
    case Kind::OpenChoice: {
      auto* cb = static_cast<QComboBox*>(c);
      int i = cb->findText(stored, Qt::MatchExactly);
      // A stored value missing from the list is added, so that saving does not replace it with
      // another choice. With strictChoice the index stays -1 and nothing is selected.
      if (i < 0 && !s->strictChoice) {
        cb->addItem(stored);
        i = cb->count() - 1;
      }
      cb->setCurrentIndex(i);
      break;
    }
    case Kind::Money: static_cast<QLineEdit*>(c)->setText(SettingsCatalog::MoneyDisplay(stored)); break;
    case Kind::Memo: {
      QString t = stored;
      t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      static_cast<QPlainTextEdit*>(c)->setPlainText(t);
      break;
    }
    case Kind::Date: {
      const QDate d = QDate::fromString(stored.trimmed(), QStringLiteral("yyyy-MM-dd"));
      // An empty or malformed date leaves the control as buildPage set it, on the current day.
      if (d.isValid()) static_cast<QDateEdit*>(c)->setDate(d);
      break;
    }
    case Kind::Hidden: break;
  }
}

// Loads the settings in LoadOrder and hangs the other loads on certain codes in that order: the
// logo after CADPNXACV and two blocks of advanced keys after PRTCRASNH and RTDPRTUVR. Taking one
// of these codes out of the order would drop its block as well.
void Tsist_Configuracoes::FormCreate() {
  PageControl1->setCurrentIndex(0);
  const QStringList& order = SettingsCatalog::LoadOrder();
  const QStringList& adv = SettingsCatalog::AdvancedKeys();
  // Appends count keys beginning at index from. The three calls cover indexes 0 to 7, 8 to 13 and
  // 14 to 15, so AdvancedKeys must hold at least 16 entries.
  auto advRows = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      const int r = ValueListEditor1->rowCount();
      ValueListEditor1->insertRow(r);
      auto* k = new QTableWidgetItem(adv.at(i));
      // The key cell is locked because Salvar uses its text as the code to write and
      // ValueListEditorFind searches it.
      k->setFlags(k->flags() & ~Qt::ItemIsEditable);
      ValueListEditor1->setItem(r, 0, k);
      ValueListEditor1->setItem(r, 1, new QTableWidgetItem(GetCadastroValue(adv.at(i))));
    }
  };
  for (const QString& code : order) {
    if (ProtectedSettings::isProtectedCode(code)) {
      // The plain value goes into the masked field only; the cache never holds it.
      QString stored;
      try {
        stored = ProtectedSettings::stored(code, db());
        setValueOf(code, ProtectedSettings::unprotect(code, stored));
      } catch (const EProtectedSetting& e) {
        // unprotect threw before setValueOf could run, so the field is left blank. The stored form
        // is kept so that Salvar can write it back if the user types nothing.
        unreadable_.insert(code, stored);
        ShowMessageBox(e.message());
      }
    } else {
      setValueOf(code, GetCadastroValue(code));
    }
    if (code == QLatin1String("CADPNXACV")) {
      TQryCONSULTA q(&db());
      // The picture sits in the STREAM column, so it is queried directly rather than through
      // GetCadastroValue. A null or undecodable stream leaves the label without a picture.
      q.setSQL(QStringLiteral("SELECT STREAM FROM sistema_cadastro WHERE CODIGO = 'CADGRLLOG' LIMIT 1"));
      q.open();
      if (!q.isEmpty() && !q.fieldByName(QStringLiteral("STREAM")).isNull()) {
        QImage img;
        if (img.loadFromData(q.fieldByName(QStringLiteral("STREAM")).asBytes())) CADGRLLOG->setPixmap(QPixmap::fromImage(img));
      }
    }
    if (code == QLatin1String("PRTCRASNH")) advRows(0, 8);
    if (code == QLatin1String("RTDPRTUVR")) advRows(8, 6);
  }
  CADGRLEST->setText(SettingsCatalog::EstadoNome());
  TQryCONSULTA q(&db());
  // The column order matters: fields 0 to 4 fill the grid columns of the same number and field 5
  // is the picture.
  q.setSQL(QStringLiteral("SELECT v1, v2, v3, v4, v5, stream1 FROM sistema_cadastro_itens WHERE indice = 'ATESETORS' ORDER BY id"));
  q.open();
  for (q.first(); !q.eof(); q.next()) {
    const int r = DBGridSetores->rowCount();
    DBGridSetores->insertRow(r);
    for (int c = 0; c < 5; ++c) {
      auto* it = new QTableWidgetItem(q.field(c).asString());
      if (c >= 2) it->setTextAlignment(Qt::AlignCenter);
      // A row without a picture gets no data under this role, which Salvar reads back as an empty
      // byte array.
      if (c == 0 && !q.field(5).isNull()) it->setData(kPictureRole, q.field(5).asBytes());
      DBGridSetores->setItem(r, c, it);
    }
  }
  // Selects the first sector so that the IMG and COR buttons have a row to work on.
  if (DBGridSetores->rowCount() > 0) DBGridSetores->setCurrentCell(0, 0);
  advRows(14, 2);
}

void Tsist_Configuracoes::Salvar() {
  // Protect every credential first: a missing key stops the save before any write.
  QHash<QString, QString> protectedValues;
  for (const QString& code : ProtectedSettings::codes()) {
    const QString plain = valueOf(code);
    // A blank field has two meanings. If the stored value could not be read on loading, it is
    // written back unchanged; otherwise blank means that the user wants it empty. A newly typed
    // value replaces it in both cases.
    if (plain.isEmpty() && unreadable_.contains(code)) {
      protectedValues.insert(code, unreadable_.value(code));
      continue;
    }
    protectedValues.insert(code, plain.isEmpty() ? QString() : ProtectedSettings::protect(code, plain));
  }
  for (const QString& code : SettingsCatalog::SaveOrder())
    writeSetting(code, protectedValues.contains(code) ? protectedValues.value(code) : valueOf(code));

  // The sectors are replaced as a whole: one script deletes the list and inserts each grid row,
  // top to bottom. It is run in a single call, so the delete and the inserts belong together.
  QString script = kTagSectors + QStringLiteral("DELETE FROM sistema_cadastro_itens WHERE indice = 'ATESETORS';\n");
  for (int r = 0; r < DBGridSetores->rowCount(); ++r) {
    QStringList vals;
    for (int c = 0; c < 5; ++c) {
      const QTableWidgetItem* it = DBGridSetores->item(r, c);
      // An absent cell counts as an empty text, so each INSERT always has its five values.
      vals << db().quote(it ? it->text() : QString());
    }
    const QTableWidgetItem* first = DBGridSetores->item(r, 0);
    const QByteArray pic = first ? first->data(kPictureRole).toByteArray() : QByteArray();
    script += QStringLiteral("INSERT INTO sistema_cadastro_itens (indice, v1, v2, v3, v4, v5, stream1) VALUES ('ATESETORS', ") +
              vals.join(QStringLiteral(", ")) + QStringLiteral(", ") + StreamToSQLBinary(pic) + QStringLiteral(");\n");
  }
  ExecInTransaction(script);

  // The advanced keys are written after the catalogue's settings, so a code present in both ends
  // with the grid's value.
  for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
    writeSetting(ValueListEditor1->item(r, 0)->text(), ValueListEditor1->item(r, 1) ? ValueListEditor1->item(r, 1)->text() : QString());
  // Comes after the last write, so that values cached before the save are not used afterwards.
  ClearCadastroCache();
}

void Tsist_Configuracoes::btConfirmarClick() {
  try {
    Salvar();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    // After a failed save the window stays open with the user's entries, and neither the logoff
    // nor the success message follows.
    return;
  }
  ShowMessageBox(QStringLiteral("Alterações salvas com sucesso!"));
  if (ConfiguracoesSeams::Logoff) ConfiguracoesSeams::Logoff();
  accept();
}

// Stores the chosen logo straight away, so Cancelar does not bring the old one back.
void Tsist_Configuracoes::CADGRLLOGDblClick() {
  const QString file = ConfiguracoesSeams::PickFile(QStringLiteral("JPEG Image File (*.jpg)|*.jpg"));
  if (file.isEmpty()) return;
  const QImage img = LoadPictureAsBitmap(file);
  QByteArray bytes;
  if (!img.isNull()) {
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // The picture is stored as BMP although the user picks a JPEG; FormCreate leaves it to Qt to
    // recognise the format from the bytes.
    img.save(&buf, "BMP");
    CADGRLLOG->setPixmap(QPixmap::fromImage(img));
  }
  try {
    ExecInTransaction(kTagLogo + QStringLiteral("REPLACE INTO sistema_cadastro (CODIGO, VALOR, STREAM) VALUES ('CADGRLLOG', '', ") +
                      StreamToSQLBinary(bytes) + QStringLiteral(")"));
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void Tsist_Configuracoes::btFonteClick() {
  // Both codes must be catalogue entries shown as line edits, since the results are neither tested
  // for null nor checked for type.
  auto* nome = static_cast<QLineEdit*>(control(QStringLiteral("CADFNTNOM")));
  auto* tam = static_cast<QLineEdit*>(control(QStringLiteral("CADFNTSIZ")));
  QString family = nome->text();
  bool ok = false;
  int points = tam->text().trimmed().toInt(&ok);
  // A blank or non-numeric size becomes 0, which PickFont takes as no size given.
  if (!ok) points = 0;
  if (!ConfiguracoesSeams::PickFont(family, points)) return;
  nome->setText(family);
  tam->setText(QString::number(points));
}

void Tsist_Configuracoes::btSetorIMGClick() {
  const int r = DBGridSetores->currentRow();
  if (DBGridSetores->rowCount() == 0 || r < 0) return;
  const QString file = ConfiguracoesSeams::PickFile(QStringLiteral("Imagens (*.bmp *.jpg *.png)|*.bmp *.jpg *.png"));
  if (file.isEmpty()) return;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return;
  if (!DBGridSetores->item(r, 0)) DBGridSetores->setItem(r, 0, new QTableWidgetItem);
  // Keeps the file's bytes as they are, without conversion; they reach the database only when
  // Salvar runs.
  DBGridSetores->item(r, 0)->setData(kPictureRole, f.readAll());
}

// The cell holds two colour texts of nine characters joined by #: the first at positions 0 to 8,
// the sign at 9, the second from 10 to 18. Both dialogs must be accepted before the cell changes,
// so cancelling the second also discards the first.
void Tsist_Configuracoes::btSetorCORClick() {
  const int r = DBGridSetores->currentRow();
  if (DBGridSetores->rowCount() == 0 || r < 0) return;
  if (!DBGridSetores->item(r, 4)) DBGridSetores->setItem(r, 4, new QTableWidgetItem);
  const QString cor = DBGridSetores->item(r, 4)->text();
  unsigned first = 0, second = 0;
  SettingsCatalog::ParseColorText(cor.mid(0, 9), first);
  if (!ConfiguracoesSeams::PickColor(first)) return;
  SettingsCatalog::ParseColorText(cor.mid(10, 9), second);
  if (!ConfiguracoesSeams::PickColor(second)) return;
  DBGridSetores->item(r, 4)->setText(SettingsCatalog::ColorText(first) + QLatin1Char('#') + SettingsCatalog::ColorText(second));
}

void Tsist_Configuracoes::btRelatorioClick() {
  try {
    TQryCONSULTA q(&db());
    // Only the first row is used, so the model edited is the one with the lowest id.
    q.setSQL(QStringLiteral("SELECT id, titulo, xmlreport FROM sistema_relatorios_modelo ORDER BY id"));
    q.open();
    QByteArray xml;
    QString titulo;
    if (!q.isEmpty()) {
      const QByteArray z = q.fieldByName(QStringLiteral("xmlreport")).asBytes();
      // An empty column skips decompression and hands the designer an empty XML.
      if (!z.isEmpty()) xml = DecompressData(z);
      titulo = q.fieldByName(QStringLiteral("titulo")).asString();
    }
    if (!ConfiguracoesSeams::DesignLayoutModel) {
      ShowMessageBox(QStringLiteral("O editor de modelos de relatório não está disponível nesta versão."));
      return;
    }
    if (!ConfiguracoesSeams::DesignLayoutModel(xml, titulo)) return;
    if (!AskYesNo(QStringLiteral("Salvar alteração de modelo?"))) return;
    const QString blob = StreamToSQLBinary(CompressData(xml));
    // The query opened above still tells whether a model existed: without one a row is inserted,
    // otherwise REPLACE reuses the id that was read, so the same model is overwritten.
    if (q.isEmpty())
      ExecInTransaction(kTagModel + QStringLiteral("INSERT INTO sistema_relatorios_modelo (titulo, xmlreport) VALUES ('Modelo Padrão', ") +
                        blob + QStringLiteral(")"));
    else
      ExecInTransaction(kTagModel + QStringLiteral("REPLACE INTO sistema_relatorios_modelo (id, titulo, xmlreport) VALUES (") +
                        q.fieldByName(QStringLiteral("id")).asString() + QStringLiteral(", ") + db().quote(titulo) +
                        QStringLiteral(", ") + blob + QStringLiteral(")"));
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void Tsist_Configuracoes::ValueListEditorFind() {
  TPerguntas p;
  TPergunta k;
  k.descricao = QStringLiteral("Chave");
  k.tipo = AskValues::KindWord(TTipos::tpTexto);
  k.tamanho = 20;
  p << k;
  if (!PerguntarValoresDataSet(QStringLiteral("Busca"), p)) return;
  // Spaces around the typed key are dropped, but the comparison below is exact, including upper
  // and lower case. A match moves to the value column; without one the current cell stays.
  const QString key = p.first().valor.trimmed();
  for (int r = 0; r < ValueListEditor1->rowCount(); ++r)
    if (ValueListEditor1->item(r, 0)->text() == key) ValueListEditor1->setCurrentCell(r, 1);
}

// Handles the two widgets registered in the constructor. Returning true stops the event there, so
// F2 opens the search instead of the table's cell editor.
bool Tsist_Configuracoes::eventFilter(QObject* o, QEvent* e) {
  if (o == CADGRLLOG && e->type() == QEvent::MouseButtonDblClick) {
    CADGRLLOGDblClick();
    return true;
  }
  if (o == ValueListEditor1 && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F2) {
    ValueListEditorFind();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// Gets the keys that the focused control did not take, so Enter inside a memo still starts a new
// line.
void Tsist_Configuracoes::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  // Enter moves on instead of closing the form.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool MayOpenConfiguracoes() {
  // The user's own Consultar right is tested first; AskPermission is called only when it is
  // missing or there is no data module.
  const bool allowed = sist_DModule && UserAuth::ReadRights(sist_DModule->DATABASE, sist_DModule->UsuarioID,
                                                            kConfiguracoesPermission)
                                           .has(int(UserRight::Consultar));
  return allowed || AskPermission(kConfiguracoesPermission);
}

Tsist_Configuracoes* CreateConfiguracoes() {
  // The check precedes construction because the constructor already loads the settings. The window
  // returned has no parent, so the caller must delete it.
  if (!MayOpenConfiguracoes()) throw Exception(QStringLiteral("Acesso não permitido!"));
  return new Tsist_Configuracoes;
}
