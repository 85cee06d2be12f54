/*
 * Drives the window that lists titles within their deadline and the confirmation window that
 * stores what is done with them. Titles enter the list through LocAdd, while those of a bank
 * return file go straight into the selection. Each action fills ClientDS_Selecao, opens
 * TProtesto_NoPrazo_Confirmar and waits. The confirmation works on that same selection of its
 * parent window: it may change payment dates, builds one script, runs it and then updates the
 * working list. The selection must be filled before the confirmation is created, because its
 * constructor copies the rows into its own grid.
 */
#include "protest/deadline/Protesto_NoPrazo.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/Tipos.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/SetGridRowHeight.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/boleto/BoletoRetorno.h"
#include "protest/deadline/NoPrazo.h"
#include "protest/worklist/MarkedList.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// When set, this function supplies the path in place of the file dialog in btArquivoClick.
std::function<QString(QWidget*)> TProtesto_NoPrazo::EscolherArquivoSeam;

namespace NoPrazo {
// When set, it receives the report id and the joined protocol numbers in place of TRelatorio.
std::function<void(int, const QStringList&)> AbrirRelatorioSeam;
}

namespace {
using Col = MarkedListModel::Column;

const QString kNumero = QStringLiteral("numero");

QList<Col> colunasLista() {
  return {{QStringLiteral("Numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
          {QStringLiteral("Data"), QStringLiteral("Data"), QStringLiteral("dd/MM/yyyy")},
          {QStringLiteral("Tit_Especie_Sigla"), QStringLiteral("Espécie"), QString()},
          {QStringLiteral("Tit_Numero"), QStringLiteral("N. do Título"), QString()},
          {QStringLiteral("Dev_Nome"), QStringLiteral("Devedor"), QString()},
          {QStringLiteral("AP_NotForma"), QStringLiteral("Notificação"), QString()},
          {QStringLiteral("AP_NotData"), QStringLiteral("Notificado"), QStringLiteral("dd/MM/yyyy")},
          {QStringLiteral("AP_DataLimite"), QStringLiteral("Dt. Limite"), QStringLiteral("dd/MM/yyyy")},
          {QStringLiteral("DV_Data"), QStringLiteral("Devolução"), QStringLiteral("dd/MM/yyyy")},
          {QStringLiteral("Tit_valorProtestado"), QStringLiteral("R$ Título"), QStringLiteral("R$ 0.00,")},
          {QStringLiteral("Custas"), QStringLiteral("R$ Custas"), QStringLiteral("R$ 0.00,")},
          {QStringLiteral("Total"), QStringLiteral("R$ Total"), QStringLiteral("R$ 0.00,")}};
}

// The selection takes the list's fields 0 to `ultimo` (21: Total; 17: proc_eletronico).
const QStringList kCampos = {
    QStringLiteral("id"),          QStringLiteral("numero"),          QStringLiteral("data"),
    QStringLiteral("tit_especie_sigla"), QStringLiteral("tit_numero"), QStringLiteral("tit_valorprotestado"),
    QStringLiteral("dev_cpf_cnpj"), QStringLiteral("dev_nome"),       QStringLiteral("apres_cpf_cnpj"),
    QStringLiteral("ap_notforma"), QStringLiteral("ap_notdata"),      QStringLiteral("ap_notar_envio"),
    QStringLiteral("ap_datalimite"), QStringLiteral("dv_data"),       QStringLiteral("custas_vrsacrescimo"),
    QStringLiteral("situacao"),    QStringLiteral("proc_ds_vrsvalor"), QStringLiteral("proc_eletronico"),
    QStringLiteral("ap_seloaux"),  QStringLiteral("convenio"),        QStringLiteral("custas"),
    QStringLiteral("total")};

// The bound is inclusive and counts positions in kCampos, so the order of that list matters: 17
// stops after proc_eletronico and leaves out the fees and the total, 21 takes all the fields. A
// field the row lacks is stored as an empty value.
QVariantHash copia(const QVariantHash& row, int ultimo) {
  QVariantHash h;
  for (int i = 0; i <= ultimo && i < kCampos.size(); ++i) h.insert(kCampos[i], row.value(kCampos[i]));
  return h;
}

// Shared by the working list and the confirmation. A view does not own its model, so each caller
// gives the model its dialog as parent.
QTableView* grade(QWidget* parent, MarkedListModel* model, const QString& name) {
  auto* g = new QTableView(parent);
  g->setObjectName(name);
  g->setModel(model);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}
}  // namespace

// ------------------------------------------------------------------ window

TProtesto_NoPrazo::TProtesto_NoPrazo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Protesto_NoPrazo"));
  QVBoxLayout* l = MakeFramelessDialog(this, QStringLiteral("    Controle de Título Dentro do Prazo"), &Image1,
                                       {.closeName = QStringLiteral("Image1"), .onClose = [this] { btFecharClick(); }});
  resize(1000, 600);
  // Goes into the audit entries that gravar has built. Without the data module it keeps its
  // initial value.
  if (sist_DModule) Usuario = sist_DModule->UsuarioNick;

  auto* busca = new QHBoxLayout();
  busca->setContentsMargins(8, 8, 8, 4);
  busca->addWidget(new QLabel(QStringLiteral("Localizar por:"), this));
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({QStringLiteral("Todos"), QStringLiteral("Protocolo"), QStringLiteral("Devedor")});
  busca->addWidget(ComboBox1);
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->setEditable(true);
  ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  ComboBox2->setMinimumWidth(320);
  ComboBox2->installEventFilter(this);
  // The combo box is editable, so Enter can arrive at its inner line edit as well as at the box
  // itself; the filter has to watch both.
  ComboBox2->lineEdit()->installEventFilter(this);
  busca->addWidget(ComboBox2, 1);
  l->addLayout(busca);

  ClientDS = new MarkedListModel(colunasLista(), this);
  DBGrid1 = grade(this, ClientDS, QStringLiteral("DBGrid1"));
  l->addWidget(DBGrid1, 1);
  lbTotal = new QLabel(this);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  lbTotal->setContentsMargins(8, 4, 8, 4);
  l->addWidget(lbTotal);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("PanelBotoes"));
  auto* bl = new QHBoxLayout(bar);
  auto mk = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumSize(110, 48);
    bl->addWidget(b);
    return b;
  };
  btPagar = mk("btPagar", QStringLiteral("Receber\nPagamento"));
  btDevolver = mk("btDevolver", QStringLiteral("Agendar\nDevolução"));
  btSustar = mk("btSustar", QStringLiteral("Cancelamento\nJudicial"));
  btArquivo = mk("btArquivo", QStringLiteral("Arquivo"));
  bl->addStretch();
  btFechar = mk("btFechar", QStringLiteral("Fechar"));
  l->addWidget(bar);

  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  // activated fires only when the user picks an entry, so the refilling done by ComboBox1Change
  // does not set off LocAdd.
  connect(ComboBox2, &QComboBox::activated, this, [this] { LocAdd(); });
  connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { DBGrid1CellClick(i.row(), i.column()); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { DBGrid1TitleClick(c); });
  connect(ClientDS, &QAbstractItemModel::modelReset, this, [this] { atualizarTotal(); });
  connect(btPagar, &QPushButton::clicked, this, [this] { btPagarClick(); });
  connect(btDevolver, &QPushButton::clicked, this, [this] { btDevolverClick(); });
  connect(btSustar, &QPushButton::clicked, this, [this] { btSustarClick(); });
  connect(btArquivo, &QPushButton::clicked, this, [this] { btArquivoClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { btFecharClick(); });

  // The box stands at index 0 since its items were added, so this is a change and fires
  // ComboBox1Change. It has to come after the connections, and it opens the window in Protocolo
  // mode with the marked filter on.
  ComboBox1->setCurrentIndex(1);
  atualizarTotal();
}

TProtesto_NoPrazo::~TProtesto_NoPrazo() = default;

DbConnection& TProtesto_NoPrazo::Connection() const { return db_ ? *db_ : DefaultConnection(); }

void TProtesto_NoPrazo::atualizarTotal() { lbTotal->setText(ClientDS->countText()); }

// QDialog would reject itself on Escape; this sends the key through btFecharClick, like the close
// image and the Fechar button.
void TProtesto_NoPrazo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    btFecharClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TProtesto_NoPrazo::ComboBox1Change() {
  // The filter is taken off first so that the choices below are gathered from the whole list, not
  // just from marked titles. It goes back on only after the entries are collected.
  ClientDS->setFilterMarked(false);
  ComboBox2->clear();
  ComboBox2->setEditText(QString());
  const QString modo = ComboBox1->currentText();
  if (modo == QLatin1String("Todos")) {
    ComboBox2->setEnabled(false);
    ComboBox2->setEditText(QStringLiteral("Filtro desativado!"));
  } else {
    QStringList itens;
    for (int i = 0; i < ClientDS->rowCount(); ++i) {
      const QString t = modo == QLatin1String("Protocolo")
                            ? NoPrazo::numero(ClientDS->value(i, kNumero))
                            : ClientDS->value(i, QStringLiteral("dev_nome")).toString().trimmed();
      // A debtor with several titles is offered once.
      if (!itens.contains(t)) itens << t;
    }
    // Protocols were padded to six digits, so text order matches number order: "000009" comes
    // before "000010", whereas "10" would come before "9".
    std::sort(itens.begin(), itens.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    ComboBox2->addItems(itens);
    // Adding entries to an empty combo box selects the first one. Index and text are cleared so
    // that the user starts from a blank field and an Enter does not act on an entry nobody chose.
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText(QString());
    ComboBox2->setEnabled(true);
    ClientDS->setFilterMarked(true);
  }
  if (ClientDS->rowCount() > 0) DBGrid1->setCurrentIndex(ClientDS->index(0, 0));
  SetGridRowHeight(DBGrid1);
  // While the constructor runs, the window is not visible yet and no focus is set.
  if (ComboBox2->isEnabled() && ComboBox2->isVisible()) ComboBox2->setFocus();
}

// Returning true uses up the Enter key, so it does not travel on to the dialog after LocAdd has
// handled it.
bool TProtesto_NoPrazo::eventFilter(QObject* o, QEvent* e) {
  if ((o == ComboBox2 || o == ComboBox2->lineEdit()) && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      LocAdd();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

// Acts on the typed or chosen text. In Protocolo mode a title already listed is marked, and
// another one is looked up and appended with its mark set; in Devedor mode the marks are set by
// name. Either way the view then shows the marked titles.
void TProtesto_NoPrazo::LocAdd() {
  const QString texto = ComboBox2->currentText().trimmed();
  if (texto.isEmpty()) return;
  const QString modo = ComboBox1->currentText();
  qint64 n = -1;
  if (modo == QLatin1String("Protocolo")) {
    bool ok = false;
    // The number must fit an int although it is held in 64 bits: "007" becomes 7, while "abc" and
    // 3000000000 both end in the same message. This is checked before the filter is touched, so
    // bad input leaves the view unchanged.
    n = texto.toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX) {
      UiHooks::showException(Exception(QStringLiteral("'") + texto + QStringLiteral("' is not a valid integer value")));
      return;
    }
  }
  // With the filter off the loops below also reach unmarked titles. Otherwise a title that is
  // listed but hidden would be looked up and appended a second time.
  ClientDS->setFilterMarked(false);
  if (modo == QLatin1String("Protocolo")) {
    bool listado = false;
    for (int i = 0; i < ClientDS->rowCount(); ++i)
      if (ClientDS->value(i, kNumero).toLongLong() == n) {
        ClientDS->setMarked(i, true);
        listado = true;
      }
    bool adicionar = !listado;
    if (adicionar) {
      const QList<QVariantHash> r = NoPrazo::linhas(Connection().query(NoPrazo::sqlLookup(n)));
      // The lookup returns only titles in the state APONTADO, so one that is already paid or
      // suspended is reported as not found, just like an unknown number.
      if (r.size() != 1) {
        ShowMessageBox(QStringLiteral("Título não encontrado!"));
        adicionar = false;
      } else if (NoPrazo::naoNotificado(r.first())) {
        ShowMessageBox(QStringLiteral("Título ainda não notificado!"));
        adicionar = false;
      } else {
        ClientDS->append(r.first(), true);
        ComboBox2->setEditText(QString());
      }
      // The filter was switched off above, so this early way out has to switch it on again. The
      // typed text stays in the box for correction.
      if (!adicionar && !listado) {
        // The list stays as it was.
        ClientDS->setFilterMarked(true);
        SetGridRowHeight(DBGrid1);
        return;
      }
    }
    ComboBox2->setEditText(QString());
  } else if (modo == QLatin1String("Devedor")) {
    // Each row is given a mark or loses it according to its name, so choosing a second debtor
    // replaces the marks of the first instead of adding to them.
    for (int i = 0; i < ClientDS->rowCount(); ++i)
      ClientDS->setMarked(i, ClientDS->value(i, QStringLiteral("dev_nome")).toString() == texto);
  }
  if (modo != QLatin1String("Todos")) ClientDS->setFilterMarked(true);
  // Positioning has to wait until the filter is set, because the row numbers it uses are those of
  // the current view.
  if (modo == QLatin1String("Protocolo")) posicionar(n);
  SetGridRowHeight(DBGrid1);
  atualizarTotal();
}

// Searches from the end, so if a number were listed twice the last row would become current.
// Without a match the cursor stays where it is.
void TProtesto_NoPrazo::posicionar(qint64 numero) {
  for (int i = ClientDS->rowCount() - 1; i >= 0; --i)
    if (ClientDS->value(i, kNumero).toLongLong() == numero) {
      DBGrid1->setCurrentIndex(ClientDS->index(i, 0));
      return;
    }
}

// Gives -1 when no cell is current; voltarPara ignores that value, so the pair can be used without
// a check.
int TProtesto_NoPrazo::linhaAtual() const { return DBGrid1->currentIndex().row(); }

// The range test covers a list that became shorter between reading the row and returning to it.
void TProtesto_NoPrazo::voltarPara(int row) {
  if (row >= 0 && row < ClientDS->rowCount()) DBGrid1->setCurrentIndex(ClientDS->index(row, 0));
}

void TProtesto_NoPrazo::DBGrid1CellClick(int shownRow, int column) {
  ClientDS->cellClick(shownRow, column);
  atualizarTotal();
}

// What is restored is the row position, not the title: if the click changes the order, another
// title may stand there.
void TProtesto_NoPrazo::DBGrid1TitleClick(int column) {
  const int atual = linhaAtual();
  ClientDS->titleClick(column);
  voltarPara(atual);
  atualizarTotal();
}

void TProtesto_NoPrazo::btPagarClick() {
  const QList<QVariantHash> marcados = ClientDS->marked();
  if (marcados.isEmpty()) {
    ShowMessageBox(NoPrazo::kNenhumSelecionado);
    return;
  }
  const int atual = linhaAtual();
  const QDate hoje = QDate::currentDate();
  ClientDS_Selecao.clear();
  for (const QVariantHash& r : marcados) {
    QVariantHash s = copia(r, 21);
    s.insert(QStringLiteral("total"), NoPrazo::total(r));
    // Only a proposal: today, or the deadline if that has passed. The user can still change it by
    // double click in the confirmation.
    s.insert(QStringLiteral("pg_data"), NoPrazo::dataPagamentoInicial(hoje, r.value(QStringLiteral("ap_datalimite")).toDate()));
    ClientDS_Selecao << s;
  }
  // gravar has already removed the paid titles when this returns true; the clear then drops
  // whatever else was listed. After a cancelled payment the list stays and the cursor goes back.
  if (ConfirmarPagamento()) ClientDS->clear();
  else voltarPara(atual);
}

// Titles that already have a return date are named in a message and left out, and the others go
// on. With three marked and one of them scheduled, two reach the confirmation; if none is left, or
// none was marked, the operation ends.
void TProtesto_NoPrazo::btDevolverClick() {
  QList<QVariantHash> restantes;
  for (const QVariantHash& r : ClientDS->marked()) {
    if (r.value(QStringLiteral("dv_data")).toDate().isValid()) {
      ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    O título nº. ") + NoPrazo::numero(r.value(kNumero)) +
                     QStringLiteral(", já está agendado para devolução!"));
      continue;
    }
    restantes << r;
  }
  if (restantes.isEmpty()) {
    ShowMessageBox(NoPrazo::kNenhumSelecionado);
    return;
  }
  const int atual = linhaAtual();
  ClientDS_Selecao.clear();
  for (const QVariantHash& r : restantes) ClientDS_Selecao << copia(r, 17);
  // The result is not needed: scheduled titles stay APONTADO and remain listed, and gravar writes
  // their return date into the working list itself.
  ConfirmarDevolucao();
  voltarPara(atual);
}

void TProtesto_NoPrazo::btSustarClick() {
  const QList<QVariantHash> marcados = ClientDS->marked();
  if (marcados.isEmpty()) {
    ShowMessageBox(NoPrazo::kNenhumSelecionado);
    return;
  }
  TArrayString pedido;
  // One blank entry for each marked title asks the picker for that many seals of type 5.
  for (int i = 0; i < marcados.size(); ++i) pedido << QString();
  const TArrayString selos = SelecionarSelos(pedido, 5);
  if (selos.size() != marcados.size()) {
    // The picker hands out all or none; a short answer frees what it gave.
    if (!selos.isEmpty()) Seals::release(Connection(), 5, selos);
    return;
  }
  const QDate hoje = QDate::currentDate();
  ClientDS_Selecao.clear();
  for (int k = 0; k < marcados.size(); ++k) {
    QVariantHash s = copia(marcados[k], 17);
    s.insert(QStringLiteral("st_data"), hoje);
    // Seal and title are paired by position, which is why the two counts had to be equal above.
    s.insert(QStringLiteral("st_selo"), selos[k]);
    ClientDS_Selecao << s;
  }
  if (!ConfirmarSustacao()) {
    // Seals of a suspension that was not stored go back to the stock.
    Seals::release(Connection(), 5, selos);
  }
  if (ClientDS->rowCount() > 0) DBGrid1->setCurrentIndex(ClientDS->index(0, 0));
}

// Opens the confirmation as a modal window and returns only when it closes. Resultado starts as
// false, so leaving without a stored operation counts as a refusal, and it is read while the
// window object still exists.
bool TProtesto_NoPrazo::Confirmar(const QString& operacao) {
  auto c = std::make_unique<TProtesto_NoPrazo_Confirmar>(*this, operacao);
  c->Resultado = false;
  ShowModalDimmed(c.get());
  return c->Resultado;
}

bool TProtesto_NoPrazo::ConfirmarPagamento() { return Confirmar(NoPrazo::kPagamento); }
bool TProtesto_NoPrazo::ConfirmarDevolucao() { return Confirmar(NoPrazo::kDevolucao); }
bool TProtesto_NoPrazo::ConfirmarSustacao() { return Confirmar(NoPrazo::kSustacao); }

void TProtesto_NoPrazo::btArquivoClick() {
  QString path;
  if (EscolherArquivoSeam) {
    path = EscolherArquivoSeam(this);
  } else {
    QFileDialog dialog(this, QStringLiteral("Arquivo de Retorno"));
    dialog.setNameFilter(QStringLiteral("*.ret"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) path = dialog.selectedFiles().first();
  }
  if (path.isEmpty()) return;
  LerArquivoRetorno(path);
}

// Turns the paid entries of a bank return file into a payment selection. A file that fails a check
// is refused before the selection is touched. Lines without an item are skipped, and items that
// are not to be paid get no row in the selection.
void TProtesto_NoPrazo::LerArquivoRetorno(const QString& path) {
  QByteArray bytes;
  {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
      ShowMessageBox(QStringLiteral("Não foi possível abrir o arquivo: ") + f.errorString());
      return;
    }
    bytes = f.readAll();
  }
  const QStringList linhas = BoletoRetorno::linhas(bytes);
  QString erro = BoletoRetorno::verificar(linhas, GetCadastroValue(QStringLiteral("PRTBLTCCN")));
  // Runs only if the first check passed, so the user sees one message, that of the first failed
  // check.
  if (erro.isEmpty()) erro = BoletoRetorno::conferirArquivo(bytes);
  if (!erro.isEmpty()) {
    ShowMessageBox(erro);
    return;
  }
  DbConnection& db = Connection();
  TModelBradescoRetornoReport relatorio(path);
  ClientDS_Selecao.clear();
  // Unlike sqlLookup this query has no condition on the state, so titles that are no longer
  // APONTADO are found too and their state is handed to the item. The column order must match the
  // fields of BoletoRetornoTitulo, which is filled by position.
  const auto lookup = [&db](qint64 numero) -> std::optional<BoletoRetornoTitulo> {
    if (numero > INT_MAX) return std::nullopt;
    const DbResult r = db.query(QStringLiteral("SELECT id, tit_especie_sigla, tit_numero, tit_valorprotestado, situacao "
                                               "FROM tb_protesto WHERE numero = %1")
                                    .arg(numero));
    if (r.rowCount() == 0) return std::nullopt;
    return BoletoRetornoTitulo{r.text(0, 0).toLongLong(), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.text(0, 4)};
  };
  for (const QString& l : linhas) {
    const auto item = relatorio.Add(l);
    if (!item) continue;
    item->CarregarDados(lookup);
    if (!item->aPagar()) continue;
    // The paid title with its fees, as a payment at the desk would have it.
    const QList<QVariantHash> r = NoPrazo::linhas(db.query(NoPrazo::sqlLookup(item->protocoloNumero())));
    QVariantHash s;
    // If the lookup gives no single row, the selection row is built from the item itself with fees
    // of 0, so its total is just the protested value until a boleto amount replaces it.
    if (r.size() == 1) {
      s = copia(r.first(), 21);
    } else {
      s.insert(QStringLiteral("id"), item->GetId());
      s.insert(kNumero, item->protocoloNumero());
      s.insert(QStringLiteral("tit_especie_sigla"), item->GetTitEspecieSigla());
      s.insert(QStringLiteral("tit_numero"), item->GetTitNumero());
      s.insert(QStringLiteral("tit_valorprotestado"), item->GetValorProtestado());
      s.insert(QStringLiteral("custas"), QStringLiteral("0"));
      s.insert(QStringLiteral("total"), NoPrazo::total(s));
    }
    // The bank took the boleto's amount, whatever the fee list says today.
    const DbResult b = db.query(QStringLiteral("SELECT ap_boleto_valor FROM tb_protesto WHERE id = %1 AND ap_boleto_remessa >= 1")
                                    .arg(item->GetId()));
    // Must come after the row is filled, because it overwrites its fees and total. It applies only
    // when the title has a stored boleto amount and its ap_boleto_remessa is at least 1.
    if (b.rowCount() == 1 && !b.isNull(0, 0)) NoPrazo::pagoPeloBoleto(s, b.text(0, 0));
    // The date comes from the file's entry, not from the rule for payments at the desk, which
    // proposes today or the deadline.
    s.insert(QStringLiteral("pg_data"), item->dataOcorrencia());
    ClientDS_Selecao << s;
  }
  // A failure of this kind in the report is shown but does not stop the payment: the selection is
  // already complete and the confirmation still opens.
  try {
    relatorio.Show();
  } catch (const Exception& e) {
    ShowMessageBox(e.message());
  }
  if (!ClientDS_Selecao.isEmpty()) ConfirmarPagamento();
  else ShowMessageBox(QStringLiteral("Nenhum título selecionado!"));
}

// ------------------------------------------------------------ confirmation

namespace {
// Window title and confirm button caption for one operation.
struct Modo {
  QString heading, confirmar;
};
// An operation that is neither payment nor return gets the suspension's texts; colunasModo falls
// back in the same way, so a new operation would need a case in both.
Modo modo(const QString& operacao) {
  if (operacao == NoPrazo::kPagamento) return {QStringLiteral("    Receber Pagamento de Título"), QStringLiteral("Receber [ F7 ]")};
  if (operacao == NoPrazo::kDevolucao) return {QStringLiteral("    Agendar Devolução de Título"), QStringLiteral("Agendar [ F7 ]")};
  return {QStringLiteral("    Sustação Judicial de Título"), QStringLiteral("Sustar [ F7 ]")};
}

QList<Col> colunasModo(const QString& operacao) {
  if (operacao == NoPrazo::kPagamento)
    return {{QStringLiteral("Numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
            {QStringLiteral("Tit_Especie_Sigla"), QStringLiteral("Espécie"), QString()},
            {QStringLiteral("Tit_Numero"), QStringLiteral("N. do Título"), QString()},
            {QStringLiteral("PG_Data"), QStringLiteral("Pagamento *"), QStringLiteral("dd/MM/yyyy")},
            {QStringLiteral("Tit_valorProtestado"), QStringLiteral("R$ Título"), QStringLiteral("R$ 0.00,")},
            {QStringLiteral("Total"), QStringLiteral("R$ Total"), QStringLiteral("R$ 0.00,")}};
  if (operacao == NoPrazo::kDevolucao)
    return {{QStringLiteral("Numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
            {QStringLiteral("Dev_Nome"), QStringLiteral("Devedor"), QString()},
            {QStringLiteral("Tit_Especie_Sigla"), QStringLiteral("Espécie"), QString()},
            {QStringLiteral("Tit_Numero"), QStringLiteral("N. do Título"), QString()},
            {QStringLiteral("AP_DataLimite"), QStringLiteral("Dt. Limite *"), QStringLiteral("dd/MM/yyyy")}};
  return {{QStringLiteral("Numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
          {QStringLiteral("Dev_Nome"), QStringLiteral("Devedor"), QString()},
          {QStringLiteral("ST_Data"), QStringLiteral("Sustado"), QStringLiteral("dd/MM/yyyy")},
          {QStringLiteral("ST_Selo"), QStringLiteral("Selo"), QString()}};
}
}  // namespace

// Builds the grid and the one panel that fits the operation. The total label exists only for a
// payment, which is why mostrarTotal tests it first. The parent window is held by reference and
// must outlive this one.
TProtesto_NoPrazo_Confirmar::TProtesto_NoPrazo_Confirmar(TProtesto_NoPrazo& janela, const QString& operacao)
    : TProtestoConfirmacao(QStringLiteral("Protesto_NoPrazo_Confirmar"), modo(operacao).heading,
                           modo(operacao).confirmar),
      Operacao(operacao),
      janela_(janela) {
  auto* painel = new QWidget(this);
  auto* pl = new QVBoxLayout(painel);
  pl->setContentsMargins(0, 0, 0, 0);
  Grade = new MarkedListModel(colunasModo(operacao), this);
  // The selection is shown as it is: no marker cell.
  Grade->setMarkerColumn(-1);
  // Rows are appended in the order of the selection. DBGrid1blClick relies on this when it uses
  // one index for both the grid and the selection.
  for (const QVariantHash& r : janela_.ClientDS_Selecao) Grade->append(r, false);
  DBGrid1 = grade(painel, Grade, QStringLiteral("DBGrid1"));
  pl->addWidget(DBGrid1, 1);
  if (operacao == NoPrazo::kPagamento) {
    PnPagar = painel;
    painel->setObjectName(QStringLiteral("PnPagar"));
    auto* tl = new QHBoxLayout();
    tl->addStretch();
    tl->addWidget(new QLabel(QStringLiteral("Valor Total:"), painel));
    lbCustasGeral = new QLabel(painel);
    lbCustasGeral->setObjectName(QStringLiteral("Custas_Geral"));
    QFont f = lbCustasGeral->font();
    f.setBold(true);
    lbCustasGeral->setFont(f);
    tl->addWidget(lbCustasGeral);
    pl->addLayout(tl);
    pl->addWidget(new QLabel(QStringLiteral("* Dê um click duplo sobre o título para alterar a data de pagamento"), painel));
    pl->addWidget(
        new QLabel(QStringLiteral("   Mantenha tecla Ctrl pressionada para aplicar data em todos os títulos"), painel));
    // Mouse events of a table view arrive at its viewport, so a filter on the view itself would
    // miss the double click.
    DBGrid1->viewport()->installEventFilter(this);
    mostrarTotal();
  } else if (operacao == NoPrazo::kDevolucao) {
    PnDevolver = painel;
    painel->setObjectName(QStringLiteral("PnDevolver"));
    pl->addWidget(
        new QLabel(QStringLiteral("* A confirmação da devolução será feita após a data limite para pagamento."), painel));
  } else {
    PnSustar = painel;
    painel->setObjectName(QStringLiteral("PnSustar"));
  }
  corpo->addWidget(painel, 1);
  if (Grade->rowCount() > 0) DBGrid1->setCurrentIndex(Grade->index(0, 0));
  // The window hands over its storing and printing steps as callbacks. They capture this object
  // and are valid only as long as it lives.
  Gravar = [this] { gravar(); };
  Imprimir = [this] { imprimir(); };
}

void TProtesto_NoPrazo_Confirmar::mostrarTotal() {
  if (lbCustasGeral)
    lbCustasGeral->setText(MarkedListModel::format(NoPrazo::somaTotal(janela_.ClientDS_Selecao), QStringLiteral("R$ 0.00,")));
}

bool TProtesto_NoPrazo_Confirmar::eventFilter(QObject* o, QEvent* e) {
  if (DBGrid1 && o == DBGrid1->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    auto* m = static_cast<QMouseEvent*>(e);
    const QModelIndex i = DBGrid1->indexAt(m->position().toPoint());
    if (i.isValid()) {
      DBGrid1->setCurrentIndex(i);
      DBGrid1blClick(i.row(), m->modifiers().testFlag(Qt::ControlModifier));
    }
    // The double click is used up even on empty space, so the table's own handling does not run.
    return true;
  }
  return TProtestoConfirmacao::eventFilter(o, e);
}

// Asks for one date and applies it to the clicked title, or to the whole selection when Ctrl is
// held. Once the confirm button is hidden, or for another operation, the dates stay fixed.
void TProtesto_NoPrazo_Confirmar::DBGrid1blClick(int row, bool ctrl) {
  if (Operacao != NoPrazo::kPagamento || !btConfirmar->isVisibleTo(this)) return;
  TArrayString v;
  PerguntarValores(QStringLiteral("Pagamento de Título"), {QStringLiteral("Pagamento")}, {QStringLiteral("99/99/9999")},
                   {10}, {TTipos::tpData}, {QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}, {}, v);
  if (v.isEmpty()) return;
  const QDate d = QDate::fromString(v.first(), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) {
    ShowMessageBox(QStringLiteral("Data inválida!"));
    return;
  }
  // Ctrl counts if it was down at the double click or is down now, after the date prompt has
  // closed.
  const bool todos = ctrl || QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  for (int i = 0; i < janela_.ClientDS_Selecao.size(); ++i) {
    if (!todos && i != row) continue;
    QVariantHash& r = janela_.ClientDS_Selecao[i];
    // Each title is tested against its own notification and deadline. With the 12th entered for
    // all, a title notified on the 5th with its deadline on the 10th keeps its old date and brings
    // a message, while one with its deadline on the 15th takes the 12th.
    if (NoPrazo::dataPagamentoValida(d, r.value(QStringLiteral("ap_notdata")).toDate(),
                                     r.value(QStringLiteral("ap_datalimite")).toDate())) {
      // The script is built from the selection and the user sees the grid, so the date has to be
      // written to both.
      r.insert(QStringLiteral("pg_data"), d);
      Grade->setValue(i, QStringLiteral("pg_data"), d);
    } else {
      ShowMessageBox(NoPrazo::mensagemDataPagamento(r));
    }
  }
}

// Builds and runs the script first; an exception there skips the rest, so the working list changes
// only after the database accepted the operation. Blocks for all selected titles go in one text,
// and one title changed elsewhere makes the whole script fail.
void TProtesto_NoPrazo_Confirmar::gravar() {
  DbConnection& db = janela_.Connection();
  UltimoScript = NoPrazo::script(db, Operacao, janela_.ClientDS_Selecao, janela_.Usuario);
  ExecInTransaction(UltimoScript, &db);
  // Stored: the working list follows.
  QSet<QString> ids;
  for (const QVariantHash& r : janela_.ClientDS_Selecao) ids << r.value(QStringLiteral("id")).toString();
  // A scheduled title stays in the list and gets its deadline as return date, the same value the
  // script stored. Paid and suspended titles have left the state APONTADO and are removed instead.
  if (Operacao == NoPrazo::kDevolucao) {
    const bool filtro = janela_.ClientDS->filterMarked();
    // The loop runs over the unfiltered list, and the filter the user had is put back afterwards.
    janela_.ClientDS->setFilterMarked(false);
    for (int i = 0; i < janela_.ClientDS->rowCount(); ++i)
      if (ids.contains(janela_.ClientDS->value(i, QStringLiteral("id")).toString()))
        janela_.ClientDS->setValue(i, QStringLiteral("dv_data"), janela_.ClientDS->value(i, QStringLiteral("ap_datalimite")));
    janela_.ClientDS->setFilterMarked(filtro);
  } else {
    janela_.ClientDS->removeWhere(QStringLiteral("id"), ids);
  }
}

// Only payments and suspensions have a report here; for a scheduled return nothing happens.
void TProtesto_NoPrazo_Confirmar::imprimir() {
  int id = 0;
  if (Operacao == NoPrazo::kPagamento) id = NoPrazo::kRelatorioPagamento;
  else if (Operacao == NoPrazo::kSustacao) id = NoPrazo::kRelatorioSustacao;
  else return;
  QStringList numeros;
  for (const QVariantHash& r : janela_.ClientDS_Selecao)
    numeros << QString::number(r.value(QStringLiteral("numero")).toLongLong());
  id = ChooseReport(QStringLiteral("Protesto de Títulos"), {id});
  // A negative id means that no report was chosen. It is tested before either way of opening one.
  if (id < 0) {
    ShowMessageBox(QStringLiteral("Operação cancelada!"));
    return;
  }
  // All protocol numbers go into a single default value: titles 12 and 15 become "12,15", without
  // the padding used on screen.
  const QStringList defaults{numeros.join(u',')};
  if (NoPrazo::AbrirRelatorioSeam) {
    NoPrazo::AbrirRelatorioSeam(id, defaults);
    return;
  }
  TRelatorio r;
  r.Abrir(id, true, defaults);
}

// Registers a factory, not a window: each call of it creates a new dialog without a parent.
void InstallNoPrazoWindows() {
  ModuleForms::registerDialog(QStringLiteral("TProtesto_NoPrazo"), [] { return new TProtesto_NoPrazo(); });
}
