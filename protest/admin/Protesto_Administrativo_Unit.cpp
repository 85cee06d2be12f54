/*
 * Corrects one protest title at a time, with the text of lbSituacao as the current state.
 * btFindClick reads the row and keeps two copies of its columns: carregados_ as stored, exibidos_
 * as shown. Atualizar must follow a change of state, since it picks the visible panel and empties
 * those the rules name. btSalvar1Click compares the fields with exibidos_ and hands old and new
 * values to Administrativo::salvarSql. Seals chosen in BTClick wait in reservados_ until saving
 * uses them; what is left there is released on cancel, on close or before another title loads.
 */
#include "protest/admin/Protesto_Administrativo_Unit.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/RecordKey.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/admin/AdministrativoRegras.h"
#include "protest/register/ProtestoRegistro.h"

namespace {
// The blank is an underscore. texto and btSalvar1Click strip underscores and slashes to tell an
// empty date, so another blank or separator here must be matched there.
const QString kDateMask = QStringLiteral("!99/99/9999;1;_");
// The columns where F2 opens the seal picker. A field built with selo() in the constructor but
// absent here answers only to its button.
const QStringList kSelos = {QStringLiteral("dv_selo"), QStringLiteral("st_selo"), QStringLiteral("pt_selo"),
                            QStringLiteral("pt_seloaux"), QStringLiteral("pt_selo_digitalizacao"),
                            QStringLiteral("ca_selo"), QStringLiteral("ca_seloaux")};

// A stored value the list does not offer is shown as an item of its own, so
// that confirming leaves it as it is; the item goes when the next title is read.
void escolher(QComboBox* cb, int at, const QString& v) {
  // Runs backwards so that a removal does not shift items still to be visited. Only an added
  // stored value carries true as data; the fixed entries carry none.
  for (int i = cb->count() - 1; i >= 0; --i)
    if (cb->itemData(i).toBool()) cb->removeItem(i);
  if (at < 0 && !v.isEmpty()) {
    cb->addItem(v, true);
    at = cb->count() - 1;
  }
  cb->setCurrentIndex(at);
}

// Keeps the first ten characters, so "2024-03-05 10:20:00" becomes "05/03/2024". Text that is no
// ISO date gives an empty string.
QString dataTexto(const QString& iso) {
  const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
}  // namespace

// The small builders below share one layout cursor, so the order of the calls is the order on
// screen. Moving a field to another panel means moving its call under another group().
TProtesto_Administrativo::TProtesto_Administrativo(DbConnection* db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("Protesto_Administrativo"));
  QVBoxLayout* l = MakeFramelessDialog(this, QStringLiteral("    Protesto de Títulos - Administrativo"), &Image4,
                                       {.closeName = QStringLiteral("Image4")});
  resize(900, 640);
  auto* body = new QWidget(this);
  auto* v = new QVBoxLayout(body);
  l->addWidget(body, 1);

  // Set by group(), which has to run before a field is placed: until then g is null.
  QGridLayout* g = nullptr;
  QWidget* box = nullptr;
  int col = 0, row = 0;
  // Makes a control reachable through campo(), texto() and setTexto(). The key must be lower case,
  // because campo() lowers the name it is asked for.
  auto reg = [&](const QString& c, QWidget* w) {
    w->setObjectName(QStringLiteral("DBT") + c);
    campos_.insert(c, w);
    return w;
  };
  // A field takes two grid rows, caption above control, so logical row 1 uses grid rows 2 and 3.
  // The line holds six columns: at column 5 a span of 2 would reach 7, so the field starts the
  // next line.
  auto place = [&](const QString& caption, QWidget* w, int span = 1) {
    if (col + span > 6) {
      ++row;
      col = 0;
    }
    g->addWidget(new QLabel(caption, box), row * 2, col, 1, span);
    g->addWidget(w, row * 2 + 1, col, 1, span);
    col += span;
  };
  // Resets the cursor for a new box. The box is returned so that state panels can be put in
  // Paineis; boxes left out of that map, such as the header, stay visible in every state.
  auto group = [&](const QString& title, const QString& name) {
    auto* gb = new QGroupBox(title, body);
    gb->setObjectName(name);
    g = new QGridLayout(gb);
    for (int i = 0; i < 6; ++i) g->setColumnStretch(i, 1);
    box = gb;
    row = col = 0;
    v->addWidget(gb);
    return gb;
  };
  auto label = [&](const char* c, const QString& caption, int span = 1) {
    auto* x = new QLabel(box);
    x->setFrameShape(QFrame::StyledPanel);
    reg(QString::fromLatin1(c), x);
    place(caption, x, span);
    return x;
  };
  auto edit = [&](const char* c, const QString& caption, int span = 1) {
    auto* x = new QLineEdit(box);
    reg(QString::fromLatin1(c), x);
    place(caption, x, span);
    return x;
  };
  auto data = [&](const char* c, const QString& caption) {
    auto* x = new TMaskEdit(box);
    x->setEditMask(kDateMask);
    reg(QString::fromLatin1(c), x);
    place(caption, x);
    return x;
  };
  // Qt selects the first entry when items are added to an empty combo, so the index is set back to
  // -1; otherwise a title without an answer would seem to have one.
  auto combo = [&](const char* c, const QString& caption, const QStringList& items, int span = 1) {
    auto* x = new QComboBox(box);
    x->addItems(items);
    x->setCurrentIndex(-1);
    reg(QString::fromLatin1(c), x);
    place(caption, x, span);
    return x;
  };
  // The line edit is registered, not the widget around it, so texto() and the F2 test in
  // eventFilter meet the edit itself.
  auto selo = [&](const char* c, const QString& caption) {
    auto* w = new QWidget(box);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* e = new QLineEdit(w);
    reg(QString::fromLatin1(c), e);
    auto* b = new QPushButton(QStringLiteral("..."), w);
    b->setObjectName(QStringLiteral("BT") + QString::fromLatin1(c));
    b->setToolTip(QStringLiteral("Buscar (F2)"));
    b->setFixedWidth(28);
    // Buttons in a QDialog are auto-default in Qt, and Enter typed in a field could press one of
    // them.
    b->setAutoDefault(false);
    h->addWidget(e, 1);
    h->addWidget(b);
    place(caption, w);
    const QString coluna = QString::fromLatin1(c);
    connect(b, &QPushButton::clicked, this, [this, coluna] { BTClick(coluna); });
    e->installEventFilter(this);
    return e;
  };

  // Header.
  group(QString(), QStringLiteral("PnCabecalho"));
  {
    auto* w = new QWidget(box);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    edProtocolo = new QLineEdit(w);
    reg(QStringLiteral("numero"), edProtocolo);
    btFind = new QPushButton(QStringLiteral("..."), w);
    btFind->setObjectName(QStringLiteral("btFind"));
    btFind->setFixedWidth(28);
    btFind->setAutoDefault(false);
    h->addWidget(edProtocolo, 1);
    h->addWidget(btFind);
    place(QStringLiteral("Protocolo"), w);
  }
  label("data", QStringLiteral("Data"));
  lbSituacao = label("situacao", QStringLiteral("Situação do Título"), 2);
  QFont bold = lbSituacao->font();
  bold.setBold(true);
  lbSituacao->setFont(bold);
  // The parties on a line of their own, each document beside its name.
  ++row;
  col = 0;
  label("apres_cpf_cnpj", QStringLiteral("Apresentante"));
  label("apres_nome", QStringLiteral("Nome"), 2);
  label("dev_cpf_cnpj", QStringLiteral("Devedor"));
  label("dev_nome", QStringLiteral("Nome"), 2);
  group(QStringLiteral("TÍTULO ELETRÔNICO [ RETORNO ]  /  SERASA"), QStringLiteral("PnRetorno"));
  edit("proc_retorno_numero", QStringLiteral("Número"));
  data("proc_retorno_data", QStringLiteral("Data"));
  edit("pt_serasa_numero", QStringLiteral("Protesto"));
  edit("ca_serasa_numero", QStringLiteral("Cancelamento"));

  // State panels.
  Paineis.insert(QStringLiteral("APONTADO"), group(QStringLiteral("APONTADO"), QStringLiteral("PnApontado")));
  // The empty first entry lets the clerk take a choice back: texto() gives the same empty text for
  // it as for no selection.
  combo("ap_notforma", QStringLiteral("Notificado Por"),
        {QString(), QStringLiteral("PORTADOR DO TABELIONATO"), QStringLiteral("PORTADOR DO TABELIONATO RECUSADA"),
         QStringLiteral("AR"), QStringLiteral("EDITAL")},
        2);
  data("ap_notdata", QStringLiteral("Data"));
  // Stands in for dv_data while the title is APONTADO, when the DEVOLVIDO panel with the real
  // field is hidden. It stays out of campos_; btFindClick fills it and btSalvar1Click copies it
  // into dv_data.
  edPedidoDV = new TMaskEdit(box);
  static_cast<TMaskEdit*>(edPedidoDV)->setEditMask(kDateMask);
  edPedidoDV->setObjectName(QStringLiteral("edPedidoDV"));
  place(QStringLiteral("Pedido [DV]"), edPedidoDV);
  PngSpeedButton2 = new QPushButton(QStringLiteral("Devolver por Irregularidade"), box);
  PngSpeedButton2->setObjectName(QStringLiteral("PngSpeedButton2"));
  PngSpeedButton2->setAutoDefault(false);
  place(QString(), PngSpeedButton2, 2);

  Paineis.insert(QStringLiteral("PAGO"), group(QStringLiteral("PAGO"), QStringLiteral("PnPago")));
  data("pg_data", QStringLiteral("Pago"));
  edit("pg_repasse_numero", QStringLiteral("Repasse"));
  data("pg_repasse_data", QStringLiteral("Dt. Repasse"));

  Paineis.insert(QStringLiteral("DEVOLVIDO"), group(QStringLiteral("DEVOLVIDO"), QStringLiteral("PnDevolvido")));
  data("dv_data", QStringLiteral("Devolvido"));
  edit("dv_processo", QStringLiteral("Processo Nº "));
  selo("dv_selo", QStringLiteral("Selo"));

  Paineis.insert(QStringLiteral("SUSTADO"), group(QStringLiteral("SUSTADO"), QStringLiteral("PnSustado")));
  data("st_data", QStringLiteral("Sustado"));
  edit("st_processo", QStringLiteral("Processo Nº "));
  selo("st_selo", QStringLiteral("Selo"));

  Paineis.insert(QStringLiteral("PROTESTADO"), group(QStringLiteral("PROTESTADO"), QStringLiteral("PnProtestado")));
  edit("pt_livro", QStringLiteral("Livro"));
  edit("pt_folha", QStringLiteral("Folha"));
  edit("pt_flado", QString());
  data("pt_data", QStringLiteral("Data"));
  combo("pt_alegou", QStringLiteral("Resposta oferecida"),
        {QStringLiteral("Nada alegou"), QStringLiteral("Não recebeu Mercadoria/Serviço"),
         QStringLiteral("Já efetuou o pagamento")},
        2);
  selo("pt_selo", QStringLiteral("Selo PROTESTO"));
  selo("pt_selo_digitalizacao", QStringLiteral("Selo MICROFILME"));
  selo("pt_seloaux", QStringLiteral("Selo AUXILIAR"));

  Paineis.insert(QStringLiteral("CANCELADO"), group(QStringLiteral("CANCELADO"), QStringLiteral("PnCancelado")));
  data("ca_data", QStringLiteral("Cancelado"));
  edit("ca_processo", QStringLiteral("Processo Nº "));
  selo("ca_selo", QStringLiteral("Selo CANC."));
  selo("ca_seloaux", QStringLiteral("Selo AUXILIAR"));
  // These labels are not registered in campos_, so they are display only: Atualizar fills them
  // from the pt_ fields, and saving does not read them.
  auto ro = [&](const char* name, const QString& caption) {
    auto* x = new QLabel(box);
    x->setObjectName(QString::fromLatin1(name));
    x->setFrameShape(QFrame::StyledPanel);
    place(caption, x);
    return x;
  };
  lbCaPtLivro = ro("lbCaPtLivro", QStringLiteral("Livro"));
  lbCaPtFolha = ro("lbCaPtFolha", QStringLiteral("Folha"));
  lbCaPtLado = ro("lbCaPtLado", QString());
  lbCaPtData = ro("lbCaPtData", QStringLiteral("Protestado"));
  lbCaPtSelo = ro("lbCaPtSelo", QStringLiteral("Selo [PT]"));

  Paineis.insert(QStringLiteral("IRREGULAR"), group(QStringLiteral("IRREGULAR"), QStringLiteral("PnIrregular")));
  cbIrregularidade = combo("ir_irregularidade", QStringLiteral("Descrição da Irregularidade"),
                           ProtestoRegistro::irregularidades(), 6);
  v->addStretch();

  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 4, 8, 8);
  auto mk = [&](const char* name, const QString& caption) {
    auto* x = new QPushButton(caption, this);
    x->setObjectName(QString::fromLatin1(name));
    x->setAutoDefault(false);
    x->setMinimumSize(96, 36);
    bar->addWidget(x);
    return x;
  };
  form_btDesfazer = mk("form_btDesfazer", QStringLiteral("Desfazer"));
  bar->addStretch();
  btSalvar1 = mk("btSalvar1", QStringLiteral("Confirmar"));
  form_btCancelar = mk("form_btCancelar", QStringLiteral("Cancelar"));
  btFechar1 = mk("btFechar1", QStringLiteral("Fechar"));
  l->addLayout(bar);

  edProtocolo->installEventFilter(this);
  connect(btFind, &QPushButton::clicked, this, [this] { btFindClick(); });
  connect(btSalvar1, &QPushButton::clicked, this, [this] { btSalvar1Click(); });
  connect(form_btDesfazer, &QPushButton::clicked, this, [this] { form_btDesfazerClick(); });
  connect(form_btCancelar, &QPushButton::clicked, this, [this] { form_btCancelarClick(); });
  connect(btFechar1, &QPushButton::clicked, this, [this] { reject(); });
  connect(PngSpeedButton2, &QPushButton::clicked, this, [this] { PngSpeedButton2Click(); });
  // Comes last because it touches fields and buttons created above; it puts the window in its
  // lookup state.
  form_btCancelarClick();
}

// Covers a window destroyed without passing through done(). After done() the map is already empty
// and this call does nothing.
TProtesto_Administrativo::~TProtesto_Administrativo() { liberarSelos(); }

DbConnection& TProtesto_Administrativo::Connection() const { return db_ ? *db_ : DefaultConnection(); }

bool TProtesto_Administrativo::PodeAbrir() { return AskPermission(QStringLiteral("PRTCT20034")); }

// An unknown column gives null, which the casts in texto() and setTexto() let through: the first
// then returns empty text and the second does nothing.
QWidget* TProtesto_Administrativo::campo(const QString& c) const { return campos_.value(c.toLower()); }

QString TProtesto_Administrativo::texto(const QString& c) const {
  QWidget* w = campo(c);
  // TMaskEdit is itself a QLineEdit, so it has to be tested first; the plain branch would return
  // an empty date as blanks and slashes.
  if (auto* m = qobject_cast<TMaskEdit*>(w)) {
    const QString t = m->text();
    // "__/__/____" counts as empty, while a half-typed "05/__/____" is returned as it stands,
    // blanks included.
    return QString(t).remove(u'_').remove(u'/').trimmed().isEmpty() ? QString() : t.trimmed();
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().trimmed();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text().trimmed();
  if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentIndex() < 0 ? QString() : cb->currentText().trimmed();
  return QString();
}

void TProtesto_Administrativo::setTexto(const QString& c, const QString& v) {
  QWidget* w = campo(c);
  // Same order of tests as in texto(), so that a date goes in through setMaskedText and not as
  // plain text.
  if (auto* m = qobject_cast<TMaskEdit*>(w)) m->setMaskedText(v);
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(v);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(v);
  else if (auto* cb = qobject_cast<QComboBox*>(w)) escolher(cb, v.isEmpty() ? -1 : cb->findText(v), v);
}

bool TProtesto_Administrativo::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    // Enter in the protocol field searches, and returning true stops the key there, before the
    // dialog can act on it.
    if (o == edProtocolo && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
      btFindClick();
      return true;
    }
    if (k == Qt::Key_F2)
      for (const QString& s : kSelos)
        if (o == campo(s)) {
          BTClick(s);
          return true;
        }
  }
  return QDialog::eventFilter(o, e);
}

// accept() and reject() both end here, so reserved seals are given back whichever way the dialog
// closes.
void TProtesto_Administrativo::done(int r) {
  liberarSelos();
  QDialog::done(r);
}

void TProtesto_Administrativo::liberarSelos() {
  if (reservados_.isEmpty()) return;
  try {
    // The 5 must be the same number that SelecionarSelos and Seals::consumeSql are given in this
    // window, or the release would concern other seals than those reserved.
    Seals::release(Connection(), 5, reservados_.values());
  } catch (const std::exception&) {
    // Left reserved: the stale rule frees them when this program ends.
  }
  // Emptied even when the release failed, so a later cancel or the destructor does not try the
  // same seals again.
  reservados_.clear();
}

void TProtesto_Administrativo::limparPainel(const QString& painel) {
  // Empties the controls only. The stored values stay in carregados_, which lets saving see the
  // difference when the clearing happens after the title was read.
  for (const QString& c : Administrativo::colunasDoPainel(painel)) setTexto(c, QString());
}

void TProtesto_Administrativo::Atualizar() {
  const QString s = lbSituacao->text().trimmed();
  const QString shown = Administrativo::painelDe(s);
  // At most one state panel is visible; a state whose panel name is not a key of Paineis hides
  // them all.
  for (auto it = Paineis.begin(); it != Paineis.end(); ++it) it.value()->setVisible(it.key() == shown);
  for (const QString& p : Administrativo::paineisLimpos(s)) limparPainel(p);
  if (s == QLatin1String("CANCELADO")) {
    // Copied after the clearing above, so the labels show what the pt_ fields hold now, not what
    // they held before the change of state.
    lbCaPtLivro->setText(texto(QStringLiteral("pt_livro")));
    lbCaPtFolha->setText(texto(QStringLiteral("pt_folha")));
    lbCaPtLado->setText(texto(QStringLiteral("pt_flado")));
    lbCaPtData->setText(texto(QStringLiteral("pt_data")));
    lbCaPtSelo->setText(texto(QStringLiteral("pt_selo")));
  }
  // Green serves the states not named below, the empty one included.
  QColor c(0, 0x80, 0);
  if (s == QLatin1String("APONTADO")) c = QColor(0, 0, 0x80);
  else if (s == QLatin1String("PROTESTADO")) c = QColor(0xFF, 0, 0);
  else if (s == QLatin1String("IRREGULAR")) c = QColor(0x80, 0x80, 0x80);
  SetTextColor(lbSituacao, c);
}

void TProtesto_Administrativo::form_btCancelarClick() {
  // Comes before the rest of the reset, while the map still names the seals picked for the title
  // being left. After a successful save only unused seals remain in it.
  liberarSelos();
  for (const char* c : {"data", "situacao", "apres_cpf_cnpj", "apres_nome", "dev_cpf_cnpj", "dev_nome"})
    setTexto(QString::fromLatin1(c), QString());
  // Zero means that no title is loaded, and btSalvar1Click returns at once on it.
  id_ = 0;
  carregados_.clear();
  exibidos_.clear();
  Atualizar();
  // Enabled before the focus call, since a disabled widget does not take the focus. The number
  // stays in the field, ready to be changed.
  edProtocolo->setEnabled(true);
  edProtocolo->setFocus();
  btSalvar1->hide();
  form_btDesfazer->hide();
  form_btCancelar->hide();
  btFechar1->show();
  btFind->setEnabled(true);
}

void TProtesto_Administrativo::btFindClick() {
  DbConnection& db = Connection();
  // The typed protocol reaches the statement only as a quoted literal, and
  // only as a whole number (the server would read "11x" as 11).
  bool inteiro = false;
  edProtocolo->text().trimmed().toLongLong(&inteiro);
  const DbResult r = inteiro ? db.query(QStringLiteral("SELECT *, sistema_funcoes_IncDiaUtil(ap_notdata, 3) AS "
                                                       "ap_datalimite FROM tb_protesto\n\tWHERE NUMERO = ") +
                                        db.quote(edProtocolo->text().trimmed()))
                             : DbResult();
  if (r.rowCount() == 0) {
    // Without a row the window stays in its lookup state, so the clerk can correct the number and
    // search again.
    edProtocolo->setEnabled(true);
    btSalvar1->hide();
    form_btDesfazer->hide();
    form_btCancelar->hide();
    btFechar1->show();
    return;
  }
  // Done only once a row is found, and before id_ changes, so seals held for an earlier title do
  // not pass to this one.
  liberarSelos();
  id_ = r.text(0, r.columnIndex(u"id")).toLongLong();
  carregados_.clear();
  // Gives a column as the window writes it. Null and absent columns both become empty text, and
  // dates lose their time and turn to dd/MM/yyyy, so carregados_ compares directly with what a
  // date field returns.
  auto valor = [&](const QString& c) {
    const int i = r.columnIndex(c);
    if (i < 0 || r.isNull(0, i)) return QString();
    const QString t = r.text(0, i);
    const DbType tp = r.column(i).type;
    return tp == DbType::Date || tp == DbType::DateTime ? dataTexto(t) : t;
  };
  for (const char* c : {"data", "apres_cpf_cnpj", "apres_nome", "dev_cpf_cnpj", "dev_nome"})
    setTexto(QString::fromLatin1(c), valor(QString::fromLatin1(c)));
  // Padded to six digits, so 123 shows as 000123; a longer number is not cut. Saving turns the
  // text back into a plain number.
  edProtocolo->setText(QStringLiteral("%1").arg(valor(QStringLiteral("numero")).toLongLong(), 6, 10, QChar(u'0')));
  for (const Administrativo::Coluna& c : Administrativo::colunas()) {
    const QString v = valor(c.nome);
    // Kept apart from the control on purpose: the irregularity combo may show a whole entry where
    // only its code is stored, and Atualizar may empty fields of other states.
    carregados_.insert(c.nome, v);
    if (c.nome == QLatin1String("ir_irregularidade")) {
      // The protest window stores the code, this window the whole entry: both by their first two characters.
      int at = -1;
      // An empty value skips the loop and leaves at on -1, so no entry is chosen. There is no
      // early exit: if two entries began alike, the last would win.
      for (int i = 0; i < cbIrregularidade->count() && !v.isEmpty(); ++i)
        if (cbIrregularidade->itemText(i).left(2) == v.left(2)) at = i;
      escolher(cbIrregularidade, at, v);
    } else {
      setTexto(c.nome, v);
    }
  }
  Atualizar();
  // What the window shows once read, the panels of other states emptied:
  // confirming writes only what the clerk changes after this.
  exibidos_.clear();
  for (const Administrativo::Coluna& c : Administrativo::colunas()) exibidos_.insert(c.nome, texto(c.nome));
  edPedidoDV->clear();
  // Taken from carregados_ and not from the dv_data control, which Atualizar may have emptied a
  // few steps earlier.
  if (lbSituacao->text() == QLatin1String("APONTADO"))
    static_cast<TMaskEdit*>(edPedidoDV)->setMaskedText(carregados_.value(QStringLiteral("dv_data")));
  // Locked while the title is open, so that the number on screen, which saving sends along, stays
  // that of the row in id_.
  edProtocolo->setEnabled(false);
  btFind->setEnabled(false);
  btSalvar1->show();
  form_btDesfazer->show();
  form_btCancelar->show();
  btFechar1->hide();
}

void TProtesto_Administrativo::form_btDesfazerClick() {
  // Changes only the window: the database keeps the old state until "Confirmar". Each press starts
  // from the state now shown, so several steps can be undone in a row.
  lbSituacao->setText(Administrativo::desfazer(lbSituacao->text().trimmed()));
  Atualizar();
}

void TProtesto_Administrativo::PngSpeedButton2Click() {
  QStringList opcoes;
  QString padrao;
  for (const QString& e : ProtestoRegistro::irregularidades()) {
    // Entries are joined by commas into one string, so each is quoted to keep a comma inside a
    // description from splitting it.
    opcoes << QStringLiteral("\"") + e + QStringLiteral("\"");
    if (e.startsWith(QLatin1String("01"))) padrao = e;
  }
  TArrayString v;
  PerguntarValores(QStringLiteral("Título Irregular"), {QStringLiteral("Descrição da irregularidade")}, {QString()}, {100},
                   {TTipos::tpOpcoes}, {padrao}, {opcoes.join(u',')}, v);
  // No answer means no change: this return comes before the state is touched, so the title stays
  // as it was.
  if (v.isEmpty() || v.first().isEmpty()) return;
  lbSituacao->setText(QStringLiteral("IRREGULAR"));
  // Has to run before the entry is selected below, because the clearing it does could otherwise
  // wipe the choice just made.
  Atualizar();
  const QString code = v.first().left(2);
  for (int i = 0; i < cbIrregularidade->count(); ++i)
    if (cbIrregularidade->itemText(i).left(2) == code) cbIrregularidade->setCurrentIndex(i);
}

void TProtesto_Administrativo::BTClick(const QString& coluna) {
  // Filling an empty field needs no further right; replacing a seal already there does.
  if (!texto(coluna).isEmpty() && !AskPermission(QStringLiteral("PRTCT20032"))) {
    ShowMessageBox(QStringLiteral("Alteração não permitida!"));
    return;
  }
  // One empty slot asks for one seal. Any other number of results leaves the field and its
  // reservation untouched.
  const TArrayString s = SelecionarSelos(TArrayString{QString()}, 5);
  if (s.size() != 1) return;
  // A seal picked before for this field and now replaced goes back to the stock.
  if (reservados_.contains(coluna)) Seals::release(Connection(), 5, {reservados_.take(coluna)});
  // Remembered by column, because saving uses a seal only if its own field still shows it. If the
  // clerk types over it, the seal is released instead.
  reservados_.insert(coluna, s.first());
  setTexto(coluna, s.first());
}

void TProtesto_Administrativo::btSalvar1Click() {
  if (id_ <= 0) return;
  if (lbSituacao->text() == QLatin1String("APONTADO")) {
    const QString pedido = edPedidoDV->text();
    // Has to precede the collecting loop, which reads dv_data from its control and knows nothing
    // of edPedidoDV.
    setTexto(QStringLiteral("dv_data"), QString(pedido).remove(u'_').remove(u'/').trimmed().isEmpty() ? QString() : pedido);
  }
  QHash<QString, QString> novos;
  // A field the clerk left as it was read keeps its stored value.
  for (const Administrativo::Coluna& c : Administrativo::colunas()) {
    const QString t = texto(c.nome);
    // For example, an irregularity stored as "05" is shown as its full entry. Left alone, the text
    // equals exibidos_ and "05" is kept; comparing with carregados_ would report a change nobody
    // made.
    novos.insert(c.nome, t == exibidos_.value(c.nome) ? carregados_.value(c.nome) : t);
  }
  DbConnection& db = Connection();
  auto quote = [&db](const QString& t) { return db.quote(t); };
  // Drops the padding: "000123" is sent as "123".
  const QString numero = QString::number(edProtocolo->text().toLongLong());
  const QString usuario = sist_DModule ? sist_DModule->UsuarioNick : QString();
  // Run once below to see whether there is anything to store, then handed to ExecInTransaction as
  // a function. It must therefore be repeatable: it reads the window's values and changes none,
  // though each run takes a new record key.
  auto script = [&]() -> QString {
    QString sql = Administrativo::salvarSql(quote, id_, numero, NewRecordKey(), usuario, carregados_, novos);
    // Returns before the seal statements, so seals are used only together with a stored
    // correction.
    if (sql.isEmpty()) return sql;
    // Seals picked here are used in the correction's own unit.
    for (auto it = reservados_.cbegin(); it != reservados_.cend(); ++it)
      if (novos.value(it.key()) == it.value()) {
        SealUse use;
        use.local = QStringLiteral("tb_protesto");
        use.numero = numero;
        sql += QStringLiteral("\n") + Seals::consumeSql(db, 5, {it.value()}, use);
      }
    return sql;
  };
  // Nothing changed: nothing to store.
  if (!script().isEmpty()) {
    try {
      ExecInTransaction(script, &db);
    } catch (const std::exception& e) {
      // On failure the fields and reservations stay as they are, so the clerk can correct the
      // cause and confirm again.
      ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
      return;
    }
  }
  // Seals now used must leave the map before form_btCancelarClick runs, because that call releases
  // what remains and would put them back in stock. Those whose field was overwritten stay in the
  // map for that release.
  for (auto it = reservados_.begin(); it != reservados_.end();)
    if (novos.value(it.key()) == it.value()) it = reservados_.erase(it);
    else ++it;
  ShowMessageBox(QStringLiteral("Operação realizada com sucesso!"));
  form_btCancelarClick();
}
