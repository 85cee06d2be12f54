/*
 * Lists the titles still waiting for notification and acts on them: it registers notifications for
 * the marked ones, schedules a return, records or undoes an AR entry, prints, and opens the
 * remittance dialog. The query runs once, in the constructor; after that the list is adjusted in
 * memory to match what was stored. Each change to the database is a TProtestoScript block that
 * pairs the update with an audit entry, and the list is touched only after executar returns true.
 * The search modes switch the list's marked filter, which is turned off whenever all rows have to
 * be examined.
 */
#include "protest/notify/Protesto_Notificar_Unit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Tipos.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/SetGridRowHeight.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/notify/NotifyGrid.h"
#include "protest/notify/Protesto_Notificar_Remessa_Unit.h"
#include "protest/record/Auditoria.h"
#include "protest/worklist/MarkedList.h"
#include "protest/worklist/WorkScript.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {

const QString kModoTodos = QStringLiteral("Todos");
const QString kModoProtocolo = QStringLiteral("Protocolo");
const QString kModoData = QStringLiteral("Data");
const QString kModoDevedor = QStringLiteral("Devedor");

// Pads to six digits, so 42 becomes "000042"; a longer number is not cut. Messages, search entries
// and report parameters all use this form.
QString seis(int n) { return QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')); }

// The list with the pictures of the columns "DV" and "AR".
class NotificarLista : public MarkedListModel {
 public:
  using MarkedListModel::MarkedListModel;
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DecorationRole && index.column() == TProtesto_Notificar::colDV) {
      // Electronic titles get no return picture, matching Devolver, which refuses them.
      if (value(index.row(), QStringLiteral("proc_eletronico")).toString() == QLatin1String("SIM")) return QVariant();
      return Icons::render(QStringLiteral(":/icons/symbolic/pan-start.svg"), QSize(16, 16), QColor(0xBB3B3B));
    }
    if (role == Qt::DecorationRole && index.column() == TProtesto_Notificar::colAR) {
      // The picture depends on the sending date, not on the tracking number. ControleAR makes the
      // same test, so a grey icon opens the entry form and a blue one offers to consult or undo.
      const bool enviada = value(index.row(), QStringLiteral("ap_notar_envio")).toDate().isValid();
      return Icons::render(enviada ? QStringLiteral(":/icons/symbolic/mail-send.svg")
                                   : QStringLiteral(":/icons/symbolic/mail-mailbox.svg"),
                           QSize(16, 16), enviada ? QColor(0x0080FF) : QColor(0x909090));
    }
    return MarkedListModel::data(index, role);
  }
};

QPushButton* botao(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

// Text that is incomplete or names an impossible day, such as 31/02/2024, gives an invalid QDate.
// Callers have to test isValid() before using the result.
QDate dataDigitada(const QString& texto) { return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy")); }

}  // namespace

TProtesto_Notificar::TProtesto_Notificar(DbConnection* db, QWidget* parent)
    : QDialog(parent), db_(db ? db : &sist_DModule->DATABASE) {
  setObjectName(QStringLiteral("Protesto_Notificar"));
  setWindowTitle(QStringLiteral("Notificação de devedores"));
  QVBoxLayout* l = MakeFramelessDialog(
      this, QStringLiteral("    Protesto de Títulos - Controle de Título a Ser Notificado"), &form_ImgClose);
  resize(980, 600);

  auto* busca = new QWidget(this);
  busca->setObjectName(QStringLiteral("PanelBusca"));
  auto* bl = new QHBoxLayout(busca);
  cbFiltro = new QComboBox(busca);
  cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
  cbFiltro->addItems({kModoTodos, kModoProtocolo, kModoData, kModoDevedor});
  edBusca = new QComboBox(busca);
  edBusca->setObjectName(QStringLiteral("edBusca"));
  edBusca->setEditable(true);
  // Typed text is only a search term; without NoInsert, Enter would add it to the entries that
  // cbFiltroChange built from the list.
  edBusca->setInsertPolicy(QComboBox::NoInsert);
  edBusca->setMinimumWidth(320);
  btBuscar = botao("btBuscar", QStringLiteral("..."), busca);
  bl->addWidget(cbFiltro);
  bl->addWidget(edBusca, 1);
  bl->addWidget(btBuscar);
  bl->addStretch();
  l->addWidget(busca);

  Lista = new NotificarLista({{QStringLiteral("numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
                              {QStringLiteral("data"), QStringLiteral("Data"), QStringLiteral("dd/MM/yyyy")},
                              {QStringLiteral("dev_nome"), QStringLiteral("Devedor"), QString()},
                              {QStringLiteral("dev_endereco"), QStringLiteral("Endereço"), QString()},
                              {QStringLiteral("custas_vrsacrescimo"), QStringLiteral("AC"), QStringLiteral("R$ 0.00,")},
                              {QStringLiteral("dv"), QStringLiteral("DV"), QString()},
                              {QStringLiteral("ar"), QStringLiteral("AR"), QString()}},
                             this);
  DBGrid = new QTableView(this);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setModel(Lista);
  DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The surcharge column is hidden but stays in the model, so the column numbers after it, among
  // them colDV and colAR, keep their meaning.
  DBGrid->setColumnHidden(colAC, true);
  DBGrid->horizontalHeader()->setSectionResizeMode(colDevedor, QHeaderView::Stretch);
  DBGrid->horizontalHeader()->setSectionResizeMode(colEndereco, QHeaderView::Stretch);
  DBGrid->setColumnWidth(colDV, 34);
  DBGrid->setColumnWidth(colAR, 34);
  SetGridRowHeight(DBGrid);
  NotifyGrid::handCursorOver(DBGrid, {colProtocolo, colDV, colAR});
  l->addWidget(DBGrid, 1);
  connect(DBGrid, &QTableView::clicked, this, [this](const QModelIndex& i) { GridCellClick(i.row(), i.column()); });
  connect(DBGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { Lista->titleClick(c); });
  connect(Lista, &QAbstractItemModel::modelReset, this, [this] { contar(); });

  auto* rodape = new QWidget(this);
  rodape->setObjectName(QStringLiteral("PanelBotoes"));
  auto* fl = new QHBoxLayout(rodape);
  lbTotal = new QLabel(rodape);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  // A QLabel has no double-click signal, so the dialog watches the label's events itself in
  // eventFilter.
  lbTotal->installEventFilter(this);
  fl->addWidget(lbTotal);
  fl->addStretch();
  btNotificar = botao("btNotificar", QStringLiteral("Notificar"), rodape);
  btImprimir = botao("btImprimir", QStringLiteral("Imprimir"), rodape);
  btFerramentas = botao("btFerramentas", QStringLiteral("Ferramentas"), rodape);
  btFechar = botao("btFechar", QStringLiteral("Fechar"), rodape);
  for (QPushButton* b : {btNotificar, btImprimir, btFerramentas, btFechar}) fl->addWidget(b);
  l->addWidget(rodape);

  // Connected after the modes were added, so filling the combo does not run cbFiltroChange before
  // the list exists.
  connect(cbFiltro, &QComboBox::currentIndexChanged, this, [this] { cbFiltroChange(); });
  connect(edBusca, &QComboBox::activated, this, [this] { Buscar(); });
  connect(edBusca->lineEdit(), &QLineEdit::returnPressed, this, [this] { Buscar(); });
  connect(btBuscar, &QPushButton::clicked, this, [this] { Buscar(); });
  connect(btNotificar, &QPushButton::clicked, this, [this] { btNotificarClick(); });
  connect(btImprimir, &QPushButton::clicked, this, [this] { btImprimirClick(); });
  connect(btFerramentas, &QPushButton::clicked, this, [this] { btFerramentasClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { reject(); });

  carregar();
  cbFiltro->setCurrentText(kModoProtocolo);
  edBusca->setFocus();
}

// A notification date before 1900 counts as not notified, just like null. Registering a
// notification sets ap_notdata and Devolver sets dv_data, so a title that leaves the list after
// either step would also be missing from a new query.
QString TProtesto_Notificar::ListSQL() {
  return QStringLiteral(
      "SELECT id, numero, data, dev_nome, dev_endereco, dev_bairro, dev_cidade, dev_uf, ap_notar, ap_notar_envio, "
      "custas_vrsacrescimo, proc_eletronico FROM tb_protesto "
      "WHERE situacao = 'APONTADO' AND (ap_notdata IS NULL OR ap_notdata < '1900-01-01') AND dv_data IS NULL "
      "AND custas_aguardar = 'NÃO' ORDER BY data, numero");
}

// An empty part leaves two spaces in a row, which are reduced to one: "RUA A 10", "", "RECIFE" and
// "PE" give "RUA A 10 RECIFE PE".
QString TProtesto_Notificar::Endereco(const QStringList& partes) {
  QString s = partes.join(u' ');
  return s.replace(QStringLiteral("  "), QStringLiteral(" "));
}

void TProtesto_Notificar::carregar() {
  const DbResult r = db_->query(ListSQL());
  Lista->clear();
  for (int i = 0; i < r.rowCount(); ++i) {
    auto col = [&](const char* c) { return r.text(i, r.columnIndex(QString::fromLatin1(c))); };
    auto data = [&](const char* c) {
      const int k = r.columnIndex(QString::fromLatin1(c));
      // Only the first ten characters are parsed, so "2024-03-05 00:00:00" still gives a date. A
      // null column becomes an empty QVariant, which later reads as an invalid date.
      return r.isNull(i, k) ? QVariant() : QVariant(QDate::fromString(r.text(i, k).left(10), Qt::ISODate));
    };
    QVariantHash v{{QStringLiteral("id"), col("id").toInt()},
                   {QStringLiteral("numero"), col("numero").toInt()},
                   {QStringLiteral("data"), data("data")},
                   {QStringLiteral("dev_nome"), col("dev_nome")},
                   {QStringLiteral("dev_endereco"),
                    Endereco({col("dev_endereco"), col("dev_bairro"), col("dev_cidade"), col("dev_uf")})},
                   {QStringLiteral("ap_notar"), col("ap_notar")},
                   {QStringLiteral("ap_notar_envio"), data("ap_notar_envio")},
                   {QStringLiteral("proc_eletronico"), col("proc_eletronico")}};
    // The surcharge is stored only when positive; for zero or empty the row has no such value at
    // all.
    if (col("custas_vrsacrescimo").toDouble() > 0) v.insert(QStringLiteral("custas_vrsacrescimo"), col("custas_vrsacrescimo"));
    // Rows come in unmarked, unlike in the remittance dialog, because here the user picks the
    // titles by search or click.
    Lista->append(v, false);
  }
}

void TProtesto_Notificar::contar() { lbTotal->setText(Lista->countText()); }

// Puts the selection back on the first row after the visible rows have changed. An empty list gets
// no current row, but the total is still updated.
void TProtesto_Notificar::primeiraLinha() {
  if (Lista->rowCount() > 0) DBGrid->setCurrentIndex(Lista->index(0, 0));
  contar();
}

QString TProtesto_Notificar::numeroTexto(int row) const { return seis(Lista->value(row, QStringLiteral("numero")).toInt()); }

// The data module can be absent when the caller supplied its own connection; the user name is then
// empty instead of a null pointer being read.
QString TProtesto_Notificar::usuario() const { return sist_DModule ? sist_DModule->UsuarioNick : QString(); }

// Builds the audit statement that travels in the same block as its update. The title number is
// passed already quoted, the other texts as they are, together with this connection's quoting
// function.
QString TProtesto_Notificar::auditoria(int numero, const QString& descricao, const QString& detalhe) {
  return Auditoria::insertSql([this](const QString& s) { return db_->quote(s); }, usuario(), descricao,
                              db_->quote(QString::number(numero)), detalhe);
}

// True is the callers' permission to change the list. On false the error has already been shown,
// so they simply return.
bool TProtesto_Notificar::executar(const TProtestoScript& script) {
  try {
    script.executar(*db_);
    return true;
  } catch (const std::exception& e) {
    // Nothing of the unit was stored; the list stays as it was.
    ShowExceptionBox(e);
    return false;
  }
}

// ------------------------------------------------------------------ search

void TProtesto_Notificar::cbFiltroChange() {
  const QString modo = cbFiltro->currentText();
  // The filter has to be off while the entries are collected; otherwise the loop would see only
  // the marked rows.
  Lista->setFilterMarked(false);
  edBusca->clear();
  if (modo == kModoTodos) {
    edBusca->setEnabled(false);
    edBusca->setEditText(QStringLiteral("Filtro desativado!"));
    primeiraLinha();
    return;
  }
  QStringList itens;
  QSet<QString> vistos;
  // In "Data" mode the entries are protocol numbers too, but taken from the current row down: with
  // row 3 current out of 10, rows 3 to 9 are used. With no current row, -1 is raised to 0.
  const int inicio = modo == kModoData ? std::max(0, DBGrid->currentIndex().row()) : 0;
  for (int i = inicio; i < Lista->rowCount(); ++i) {
    const QString item = modo == kModoDevedor ? Lista->value(i, QStringLiteral("dev_nome")).toString().trimmed()
                                               : numeroTexto(i);
    // Each text is offered once, so a debtor with three titles gives one entry; blank names are
    // left out.
    if (item.isEmpty() || vistos.contains(item)) continue;
    vistos.insert(item);
    itens << item;
  }
  // This is a text sort. The zero padding makes it agree with number order: "000009" comes before
  // "000010", whereas "10" would come before "9".
  itens.sort();
  edBusca->addItems(itens);
  // Adding items to the empty combo selects the first one, so the selection and the text are
  // cleared to keep an unchosen title out of the search.
  edBusca->setCurrentIndex(-1);
  edBusca->setEditText(QString());
  edBusca->setEnabled(true);
  Lista->setFilterMarked(true);
  primeiraLinha();
}

void TProtesto_Notificar::Buscar() {
  const QString valor = edBusca->currentText().trimmed();
  if (valor.isEmpty()) return;
  const QString modo = cbFiltro->currentText();
  // The search has to reach the unmarked rows, so the filter is lifted here and the previous
  // setting restored at the end, once the marks have changed.
  const bool filtro = Lista->filterMarked();
  Lista->setFilterMarked(false);
  bool marcou = false;
  if (modo == kModoProtocolo) {
    bool ok = false;
    // Leading zeros do not matter: "000042" is read as 42 and compared with the integer kept in
    // the row.
    const int numero = valor.toInt(&ok);
    if (!ok) ShowMessageBox(QStringLiteral("Número informado não é válido!"));
    else
      for (int i = 0; i < Lista->rowCount(); ++i)
        if (Lista->value(i, QStringLiteral("numero")).toInt() == numero) {
          // Only this row's mark changes, so one number after another builds up a selection. The
          // emptied field is ready for the next number.
          Lista->setMarked(i, true);
          marcou = true;
          edBusca->setEditText(QString());
          break;
        }
  } else if (modo == kModoDevedor) {
    // Every row gets a new mark here, so searching for another debtor replaces the earlier
    // selection instead of adding to it. The whole name must match, including case, with outer
    // spaces ignored.
    for (int i = 0; i < Lista->rowCount(); ++i) {
      const bool igual = Lista->value(i, QStringLiteral("dev_nome")).toString().trimmed() == valor;
      Lista->setMarked(i, igual);
      marcou = marcou || igual;
    }
  }
  if (!marcou) ShowMessageBox(QStringLiteral("Nenhum título encontrado!"));
  Lista->setFilterMarked(filtro);
  primeiraLinha();
}

// ------------------------------------------------------------------ grid

void TProtesto_Notificar::GridCellClick(int row, int column) {
  if (row < 0 || row >= Lista->rowCount()) return;
  // Only the protocol column changes the mark; the two picture columns start their own step for
  // this one row, whether it is marked or not.
  if (column == colProtocolo) Lista->cellClick(row, column);
  else if (column == colDV) Devolver(row);
  else if (column == colAR) ControleAR(row);
  contar();
}

bool TProtesto_Notificar::eventFilter(QObject* o, QEvent* e) {
  if (o == lbTotal && e->type() == QEvent::MouseButtonDblClick) {
    CopiarRastreamento();
    // Returning true ends the event here, so the label does not handle the double click as well.
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// Joins the tracking numbers of the rows currently shown with semicolons and skips rows without
// one. If none has a number, the clipboard is overwritten with empty text.
void TProtesto_Notificar::CopiarRastreamento() {
  QStringList l;
  for (int i = 0; i < Lista->rowCount(); ++i) {
    const QString n = Lista->value(i, QStringLiteral("ap_notar")).toString().trimmed();
    if (!n.isEmpty()) l << n;
  }
  QApplication::clipboard()->setText(l.join(u';'));
}

// ------------------------------------------------------------------ steps

void TProtesto_Notificar::btNotificarClick() {
  const QModelIndex atual = DBGrid->currentIndex();
  // Puts the cursor back on the row it was on when the step is given up, provided that row still
  // exists.
  auto volta = [&] {
    if (atual.isValid() && atual.row() < Lista->rowCount()) DBGrid->setCurrentIndex(Lista->index(atual.row(), 0));
  };
  // The marked rows are copied before any dialog opens, and the whole step works on this copy.
  const QList<QVariantHash> marcados = Lista->marked();
  if (marcados.isEmpty()) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Nenhum título selecionado, é nescessário marcar os títulos em que "
                                  "deseja confirmar a notificação!"));
    volta();
    return;
  }
  if (!AskPermission(QStringLiteral("PRTCT10020"))) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    O usuário logado não tem permissão para registrar notificações."));
    return;
  }
  TArrayString v;
  PerguntarValores(QStringLiteral("Registrar Notificação"), {QStringLiteral("Forma"), QStringLiteral("Data")},
                   {QString(), QStringLiteral("99/99/9999")}, {40, 10}, {TTipos::tpOpcoes, TTipos::tpData},
                   {QStringLiteral("PORTADOR DO TABELIONATO"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))},
                   {QStringLiteral("PORTADOR DO TABELIONATO,PORTADOR DO TABELIONATO RECUSADA,AR,EDITAL"), QString()}, v);
  // Fewer than two answers means the input dialog was not completed, so nothing has been written
  // yet and the step ends.
  if (v.size() < 2) {
    ShowMessageBox(QStringLiteral("Operação cancelada!"));
    volta();
    return;
  }
  const QString forma = v[0];
  const QDate data = dataDigitada(v[1]);
  if (forma.isEmpty() || !data.isValid()) {
    ShowMessageBox(QStringLiteral("Operação cancelada!"));
    volta();
    return;
  }
  // All titles go into one script, so either every accepted title is stored or, on an error, none
  // is.
  TProtestoScript script(QStringLiteral("/*ERRO_PRT_000012*/"));
  QSet<QString> notificados;
  for (const QVariantHash& r : marcados) {
    const int numero = r.value(QStringLiteral("numero")).toInt();
    // A title recorded on 10/05 cannot be notified on 09/05, but 10/05 itself is accepted. A
    // refused title is only skipped: it stays in the list while the others go on.
    if (r.value(QStringLiteral("data")).toDate() > data) {
      ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Não é possivel notificar o título nº") + seis(numero) +
                     QStringLiteral(", a data da notificação não pode ser menor que a data do apontamento"));
      continue;
    }
    // carregar made the id an integer, so its text can go into the SQL without quotes.
    const QString id = r.value(QStringLiteral("id")).toString();
    // The column gets the ISO date, while the audit text keeps the date as the user typed it.
    script.bloco(QStringLiteral("UPDATE tb_protesto SET ap_notforma = %1, ap_notdata = %2 WHERE id = %3;")
                     .arg(db_->quote(forma), db_->quote(data.toString(Qt::ISODate)), id),
                 auditoria(numero, QStringLiteral("NOTIFICAÇÃO - Registrar"),
                           QStringLiteral("Apontamento - Forma da Notificação: NULL > ") + forma +
                               QStringLiteral("\rApontamento - Notificado: NULL > ") + v[1]));
    notificados.insert(id);
  }
  // The script is empty when every marked title was refused because of its date; then there is
  // nothing to store or remove.
  if (!script.vazio()) {
    // Rows leave the list only once their unit is stored.
    if (!executar(script)) return;
    Lista->removeWhere(QStringLiteral("id"), notificados);
  }
  primeiraLinha();
}

// Schedules the return of one title by setting dv_data. Electronic titles are turned away before
// the question, since they need a request from the presenter.
void TProtesto_Notificar::Devolver(int row) {
  const int numero = Lista->value(row, QStringLiteral("numero")).toInt();
  if (Lista->value(row, QStringLiteral("proc_eletronico")).toString() == QLatin1String("SIM")) {
    ShowMessageBox(QStringLiteral("Não é possivel devolver título eletrônico sem a solicitação do apresentante por meio "
                                  "eletrônico!"));
    return;
  }
  if (!AskYesNo(QStringLiteral("    ATENÇÃO\r\r    Devolver título nº. ") + seis(numero) + QStringLiteral("?"))) return;
  const QString id = Lista->value(row, QStringLiteral("id")).toString();
  TProtestoScript script(QStringLiteral("/*ERRO_PRT_000007*/"));
  script.bloco(QStringLiteral("UPDATE tb_protesto SET dv_data = CURDATE() WHERE id = %1;").arg(id),
               auditoria(numero, QStringLiteral("PROCESSO - Agendar devolução de título"),
                         QStringLiteral("Devolução[Data]: NULL > ") +
                             QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
  if (!executar(script)) return;
  // The number must not remain as a search entry for a row that is gone. In "Devedor" mode the
  // entries are names, so findText gives -1 and nothing is removed.
  const int item = edBusca->findText(seis(numero));
  if (item >= 0) edBusca->removeItem(item);
  Lista->removeWhere(QStringLiteral("id"), {id});
}

// The sending date decides the path: without one the user enters a number and a date, with one the
// user may consult or undo the entry.
void TProtesto_Notificar::ControleAR(int row) {
  const int numero = Lista->value(row, QStringLiteral("numero")).toInt();
  const QString id = Lista->value(row, QStringLiteral("id")).toString();
  const QDate envio = Lista->value(row, QStringLiteral("ap_notar_envio")).toDate();
  TArrayString v;
  if (!envio.isValid()) {
    PerguntarValores(QStringLiteral("Controle de AR"), {QStringLiteral("Numero"), QStringLiteral("Data")},
                     {QStringLiteral("AA999999999AA"), QStringLiteral("99/99/9999")}, {13, 10},
                     {TTipos::tpTexto, TTipos::tpData},
                     {QString(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}, {}, v);
    // Cancelling leaves without a message, and an invalid date below does the same; neither has
    // changed the database or the row.
    if (v.size() < 2) return;
    const QDate data = dataDigitada(v[1]);
    if (!data.isValid()) return;
    if (!AskYesNo(QStringLiteral("    ATENÇÃO\r\r    Criar registro do título nº. ") + seis(numero) +
                  QStringLiteral(", em \"CONTROLE DE AR's\"?")))
      return;
    TProtestoScript script(QStringLiteral("/*ERRO_PRT_000008*/"));
    script.bloco(QStringLiteral("UPDATE tb_protesto SET ap_notar = %1, ap_notar_envio = %2 WHERE id = %3;")
                     .arg(db_->quote(v[0]), db_->quote(data.toString(Qt::ISODate)), id),
                 auditoria(numero, QStringLiteral("AR - Cadastrar Registro"),
                           QStringLiteral("Apontamento - AR Data:  > ") + v[1]));
    if (!executar(script)) return;
    // The row is updated in place and stays in the list, because the list query does not test
    // these two columns. With the date set, the icon changes and the next click offers to consult
    // or undo.
    Lista->setValue(row, QStringLiteral("ap_notar"), v[0]);
    Lista->setValue(row, QStringLiteral("ap_notar_envio"), data);
    return;
  }
  PerguntarValores(QStringLiteral("Controle de AR"), {QStringLiteral("Operação")}, {QString()}, {10},
                   {TTipos::tpOpcoes}, {QStringLiteral("CONSULTAR")}, {QStringLiteral("CONSULTAR,DESFAZER")}, v);
  if (v.isEmpty()) return;
  if (v[0] == QLatin1String("DESFAZER")) {
    TProtestoScript script(QStringLiteral("/*ERRO_PRT_000008*/"));
    script.bloco(QStringLiteral("UPDATE tb_protesto SET ap_notar = NULL, ap_notar_envio = NULL WHERE id = %1;").arg(id),
                 auditoria(numero, QStringLiteral("AR - Cadastrar Registro"),
                           QStringLiteral("Apontamento - AR Data: > null")));
    if (!executar(script)) return;
    // Empty values make the date invalid again, so the row returns to the entry form on the next
    // click.
    Lista->setValue(row, QStringLiteral("ap_notar"), QVariant());
    Lista->setValue(row, QStringLiteral("ap_notar_envio"), QVariant());
  } else if (v[0] == QLatin1String("CONSULTAR")) {
    // No tracking service is reached from here.
    ShowMessageBox(Lista->value(row, QStringLiteral("ap_notar")).toString().trimmed().isEmpty()
                       ? QStringLiteral("Número de rastreamento não informado.")
                       : QStringLiteral("Serviço dos CORREIOS temporariamente indisponível."));
  }
}

void TProtesto_Notificar::btImprimirClick() {
  const QModelIndex atual = DBGrid->currentIndex();
  // The marked numbers are sent as one parameter, for example "000012,000034"; with nothing marked
  // it is an empty string.
  QStringList numeros;
  for (const QVariantHash& r : Lista->marked()) numeros << seis(r.value(QStringLiteral("numero")).toInt());
  const int id = ChooseReport(QStringLiteral("Protesto de Títulos"), {1706, 1702, 1701, 1710});
  // A negative id means that no report was chosen.
  if (id < 0) ShowMessageBox(QStringLiteral("Operação cancelada!"));
  else {
    TRelatorio r;
    r.Abrir(id, true, {numeros.join(u',')});
  }
  // The row that was current before printing is selected again, if the list still reaches that
  // far.
  if (atual.isValid() && atual.row() < Lista->rowCount()) DBGrid->setCurrentIndex(Lista->index(atual.row(), 0));
}

void TProtesto_Notificar::btFerramentasClick() {
  // The remittance dialog works on this window's connection and is destroyed on return. The list
  // here is not queried again afterwards.
  TProtesto_Notificar_Remessa remessa(db_);
  ShowModalDimmed(&remessa);
}
