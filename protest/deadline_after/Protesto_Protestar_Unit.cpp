/*
 * Shows the titles that are due, lets the user mark each for protest ("PT") or return ("DV"), and
 * carries the marks to the stored step. ProtestarModel holds the rows and a filtered view of them;
 * clicks in the window write solucao straight into those rows. btFinalizarClick first handles
 * irregular electronic returns one by one, then copies the marked rows, collects seals, dates and
 * numbers for them, and hands the copy to the confirmation dialog. That dialog stores the copy
 * through ProtestoProtestar::confirmar and then takes the stored ids out of the window's list.
 * Until the dialog ends with a true Resultado, the reserved seals are due back.
 */
#include "protest/deadline_after/Protesto_Protestar_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Dates.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/Tipos.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_KernelMSGiTEM_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "protest/cancellation/Protesto_Cancelar_Unit.h"
#include "protest/register/Protesto_Unit.h"
#include "protest/worklist/MarkedList.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
// A null date gives an empty text, so an unset date shows as a blank cell.
QString br(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
// Pads to six digits, 42 giving "000042", so sorting the texts also sorts the numbers; unpadded,
// "10" would come before "9". A longer number is not cut.
QString n6(int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); }
QString usuario() { return sist_DModule ? sist_DModule->UsuarioNick : QString(); }

}  // namespace

// ------------------------------------------------------------------ list model

void ProtestarModel::setRows(QList<TituloProtestar> rows) {
  rows_ = std::move(rows);
  rebuild();
}

// An empty field switches the filter off and value is then ignored. With a field set, an empty
// value is a real filter: it shows the rows whose text is blank.
void ProtestarModel::setFilter(const QString& field, const QString& value) {
  field_ = field;
  value_ = value;
  rebuild();
}

void ProtestarModel::removeIds(const QSet<qint64>& ids) {
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [&](const TituloProtestar& t) { return ids.contains(t.id); }),
              rows_.end());
  // Erasing shifts the rows behind the gap, so the indexes in shown_ no longer fit and must be
  // built again. The current filter stays in force.
  rebuild();
}

// For changes made in place through shown(). shown_ is left alone, which holds because solucao is
// not a field that filterText knows; a change to a filtered field would need rebuild() instead.
// The reset also clears the view's selection.
void ProtestarModel::refresh() {
  beginResetModel();
  endResetModel();
}

// The one source of filter texts: ComboBox1Change offers them and rebuild() compares against them
// for exact equality. Both must keep using this method, or a value picked from the box would match
// no row.
QString ProtestarModel::filterText(const TituloProtestar& t, const QString& field) {
  if (field == QLatin1String("Numero")) return n6(t.numero);
  if (field == QLatin1String("AP_DataLimite")) return br(t.dataLimite);
  if (field == QLatin1String("Dev_Nome")) return t.devNome.trimmed();
  return QString();
}

// shown_ holds indexes into rows_, in row order. With the numbers 10, 11 and 12 and the filter
// "000011" it becomes {1}, so view row 0 reads rows_[1]. Run this after each change to rows_ or
// the filter; the reset makes views drop their old indexes.
void ProtestarModel::rebuild() {
  beginResetModel();
  shown_.clear();
  for (int i = 0; i < rows_.size(); ++i)
    if (field_.isEmpty() || filterText(rows_[i], field_) == value_) shown_ << i;
  endResetModel();
}

QVariant ProtestarModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_.size()) return QVariant();
  // index.row() counts shown rows, so it goes through shown_ before it reaches rows_.
  const TituloProtestar& t = rows_[shown_[index.row()]];
  const int c = index.column();
  if (role == Qt::DisplayRole) {
    switch (c) {
      case cNumero: return n6(t.numero);
      case cPedDev: return br(t.dvData);
      case cProtocolado: return br(t.data);
      case cDtLimite: return br(t.dataLimite);
      case cDevedor: return t.devNome;
      case cEsp: return t.especieSigla;
      case cNTitulo: return t.titNumero;
      case cValor: return MarkedListModel::format(t.valorProtestado, QStringLiteral("R$ 0.00,"));
      default: return QVariant();
    }
  }
  if (role == Qt::DecorationRole) {
    if (c == cNumero)
      return Icons::render(t.isEletronico() ? QStringLiteral(":/icons/symbolic/network-server.svg")
                                            : QStringLiteral(":/icons/symbolic/x-office-document.svg"),
                           QSize(16, 16), t.isEletronico() ? QColor(0x00, 0x60, 0xC0) : QColor(0x60, 0x60, 0x60));
    return QVariant();
  }
  // The choice boxes: a checked box for the row's choice, an empty one where
  // the choice is offered, none elsewhere.
  if (role == Qt::CheckStateRole) {
    // An electronic title without a return request shows no empty box here. DBGrid1CellClick still
    // accepts "DV" on it, and the box then appears checked; btFinalizarClick sends such a title
    // through the irregularity dialog.
    if (c == cDV) {
      if (t.solucao == QLatin1String("DV")) return Qt::Checked;
      if (!t.isEletronico() || t.temPedidoDevolucao()) return Qt::Unchecked;
    }
    // Any return request hides the empty box, while the click handler refuses "PT" only when the
    // request is not older than the title's date. A title with an older request can therefore be
    // marked although no box was drawn.
    if (c == cPT) {
      if (t.solucao == QLatin1String("PT")) return Qt::Checked;
      if (!t.temPedidoDevolucao()) return Qt::Unchecked;
    }
    return QVariant();
  }
  if (role == Qt::BackgroundRole) return MarkedListModel::background(index.row());
  if (role == Qt::TextAlignmentRole && c == cValor) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::UserRole) return t.solucao;
  return QVariant();
}

QVariant ProtestarModel::headerData(int section, Qt::Orientation o, int role) const {
  static const QStringList captions = {QStringLiteral("Numero"),      QStringLiteral("DV"),
                                       QStringLiteral("PT"),          QStringLiteral("Ped. Dev."),
                                       QStringLiteral("Protocolado"), QStringLiteral("Dt. Limite"),
                                       QStringLiteral("Devedor"),     QStringLiteral("Esp."),
                                       QStringLiteral("N. Título"),   QStringLiteral("Valor")};
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions.size())
    return captions[section];
  return QAbstractTableModel::headerData(section, o, role);
}

// ------------------------------------------------------------------ selection model

QVariant ProtestarSelecaoModel::data(const QModelIndex& index, int role) const {
  // rows_ points to the dialog's own list, not to a copy, so numbers rewritten while storing show
  // up here as soon as the model is refreshed.
  if (!index.isValid() || index.row() >= rows_->size()) return QVariant();
  const TituloProtestar& t = rows_->at(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return n6(t.numero);
      case 1: return t.devNome;
      case 2: return t.rsStatus();
      case 3: return br(t.rsData);
      case 4: return t.rsEscrituracao();
      case 5: return t.rsAlegou;
      default: return QVariant();
    }
  }
  // Returned titles in green, protested ones in red.
  if (role == Qt::ForegroundRole)
    return t.solucao == QLatin1String("DV") ? QColor(0x34, 0x9C, 0x6B) : QColor(Qt::red);
  return QVariant();
}

QVariant ProtestarSelecaoModel::headerData(int section, Qt::Orientation o, int role) const {
  static const QStringList captions = {QStringLiteral("Protocolo"), QStringLiteral("Devedor"),
                                       QStringLiteral("Solução"),   QStringLiteral("Data"),
                                       QStringLiteral("Escrituração"), QStringLiteral("Recusa")};
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions.size())
    return captions[section];
  return QAbstractTableModel::headerData(section, o, role);
}

// ------------------------------------------------------------------ confirmation

std::function<void(int, const QString&)> TProtesto_Protestar_Confirmar::AbrirRelatorio = [](int id,
                                                                                            const QString& numeros) {
  // All title numbers travel as a single report parameter, one comma-separated text.
  TRelatorio r;
  r.Abrir(id, true, {numeros});
};

TProtesto_Protestar_Confirmar::TProtesto_Protestar_Confirmar(TProtesto_Protestar* owner, DbConnection& db,
                                                             QList<TituloProtestar> selecao, const TPaginacao& limites)
    : TProtestoConfirmacao(QStringLiteral("Protesto_Protestar_Confirmar"),
                           QStringLiteral("    Protesto de Títulos - Controle de Título a Ser Notificado"),
                           QStringLiteral("Confirmar [ F7 ]")),
      ClientDS_Selecao(std::move(selecao)) {
  resize(900, 480);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // The model keeps the address of ClientDS_Selecao, so the list has to stay a member that lives
  // as long as the dialog.
  model = new ProtestarSelecaoModel(&ClientDS_Selecao, this);
  DBGrid1->setModel(model);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setColumnWidth(1, 300);
  corpo->addWidget(DBGrid1);
  // db is captured by reference and owner as a pointer, so both must outlive the dialog.
  // btFinalizarClick ensures this by running it modally from the owner itself.
  Gravar = [this, owner, &db, limites] {
    // Throws when nothing was stored, which skips the lines below: the working list then keeps its
    // titles. On success the rows may carry other numbers than those first displayed, hence the
    // refresh that follows.
    ProtestoProtestar::confirmar(db, ClientDS_Selecao, limites, usuario());
    model->refresh();
    QSet<qint64> ids;
    for (const TituloProtestar& t : ClientDS_Selecao) ids << t.id;
    // The titles leave the working list only once they are stored.
    if (owner) owner->ClientDS->removeIds(ids);
  };
  Imprimir = [this] {
    QStringList numeros;
    for (const TituloProtestar& t : ClientDS_Selecao) numeros << QString::number(t.numero);
    const int id = ChooseReport(QStringLiteral("Protesto de Títulos"), {1714, 1713});
    // A negative id means no report was chosen.
    if (id < 0) {
      ShowMessageBox(QStringLiteral("Operação cancelada!"));
      return;
    }
    AbrirRelatorio(id, numeros.join(u','));
  };
}

// ------------------------------------------------------------------ irregularity

TProtesto_Protestar_Devolver::TProtesto_Protestar_Devolver(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Protesto_Protestar_Devolver"));
  QVBoxLayout* l =
      MakeFramelessDialog(this, QStringLiteral("    Devolução por Irregularidade"), nullptr, {.spacing = -1});
  resize(620, 240);
  auto* form = new QFormLayout();
  form->setContentsMargins(12, 12, 12, 12);
  lbApontamento = new QLabel(this);
  lbApontamento->setObjectName(QStringLiteral("lbApontamento"));
  lbDistribuicao = new QLabel(this);
  lbDistribuicao->setObjectName(QStringLiteral("lbDistribuicao"));
  lbDevedor = new QLabel(this);
  lbDevedor->setObjectName(QStringLiteral("lbDevedor"));
  cbIrregularidade = new QComboBox(this);
  cbIrregularidade->setObjectName(QStringLiteral("cbIrregularidade"));
  cbIrregularidade->addItems(ProtestoProtestar::irregularidades());
  cbIrregularidade->setCurrentIndex(0);
  form->addRow(QStringLiteral("Apontamento"), lbApontamento);
  form->addRow(QStringLiteral("Distribuição"), lbDistribuicao);
  form->addRow(QStringLiteral("Devedor"), lbDevedor);
  form->addRow(QStringLiteral("Descrição da Irregularidade"), cbIrregularidade);
  l->addLayout(form);
  l->addStretch();
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(12, 0, 12, 12);
  bar->addStretch();
  btFinalizar = new QPushButton(QStringLiteral("Finalizar"), this);
  btFinalizar->setObjectName(QStringLiteral("btFinalizar"));
  btFechar = new QPushButton(QStringLiteral("Fechar"), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  // In a dialog, an auto-default button is pressed by Enter. Turning that off keeps a stray Enter
  // from finishing the return.
  for (QPushButton* b : {btFinalizar, btFechar}) {
    b->setAutoDefault(false);
    bar->addWidget(b);
  }
  l->addLayout(bar);
  connect(btFinalizar, &QPushButton::clicked, this, &QDialog::accept);
  connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true only when the user accepted the dialog. On each false return Codigo is left as the
// caller passed it.
bool DevolverPorIrregularidade(DbConnection& db, qint64 Id, QString& Codigo) {
  // concat gives null as soon as one part is null; the ifnull calls keep a debtor's name visible
  // when the document number is missing, and the other way round.
  const DbResult r = db.query(QStringLiteral("select numero, proc_ds_protocolo, concat(ifnull(dev_cpf_cnpj, ''), ' - ', "
                                             "ifnull(dev_nome, '')), situacao from tb_protesto where id = %1")
                                  .arg(Id));
  if (r.rowCount() == 0) {
    ShowMessageBox(QStringLiteral("Título não encontrado."));
    return false;
  }
  // The state is read from the database now, because the list was loaded earlier and another desk
  // may have moved the title on since.
  if (r.text(0, 3) != QLatin1String("APONTADO")) {
    ShowMessageBox(QStringLiteral("Situação do título não permite devolução."));
    return false;
  }
  TProtesto_Protestar_Devolver d;
  d.lbApontamento->setText(r.text(0, 0));
  d.lbDistribuicao->setText(r.text(0, 1));
  d.lbDevedor->setText(r.text(0, 2));
  if (ShowModalDimmed(&d) != QDialog::Accepted) return false;
  Codigo = d.cbIrregularidade->currentText().left(2);
  return true;
}

// ------------------------------------------------------------------ window

TProtesto_Protestar::TProtesto_Protestar(DbConnection* db) : db_(db) {
  setObjectName(QStringLiteral("Protesto_Protestar"));
  QVBoxLayout* l = MakeFramelessDialog(
      this, QStringLiteral("    Protesto / Devolução"), nullptr,
      {.closeName = QStringLiteral("Image4"), .onClose = [this] { btFecharClick(); }, .spacing = -1});
  resize(1000, 560);
  auto* busca = new QHBoxLayout();
  busca->setContentsMargins(8, 8, 8, 0);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems({QStringLiteral("Todos"), QStringLiteral("Protocolo"), QStringLiteral("Data Limite"),
                       QStringLiteral("Devedor")});
  ComboBox2 = new QComboBox(this);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  ComboBox2->setMinimumWidth(300);
  busca->addWidget(new QLabel(QStringLiteral("Filtrar por:"), this));
  busca->addWidget(ComboBox1);
  busca->addWidget(ComboBox2);
  busca->addStretch();
  l->addLayout(busca);
  ClientDS = new ProtestarModel(this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setModel(ClientDS);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view emits entered() without a pressed button only while mouse tracking is on; the hand
  // cursor below depends on it.
  DBGrid1->setMouseTracking(true);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setSectionsClickable(true);
  DBGrid1->setColumnWidth(ProtestarModel::cDV, 34);
  DBGrid1->setColumnWidth(ProtestarModel::cPT, 34);
  DBGrid1->setColumnWidth(ProtestarModel::cDevedor, 230);
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  auto* grid = new QWidget(this);
  auto* gl = new QVBoxLayout(grid);
  gl->setContentsMargins(8, 8, 8, 0);
  gl->addWidget(DBGrid1);
  l->addWidget(grid, 1);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 8, 8);
  lbTotal = new QLabel(this);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  bar->addWidget(lbTotal);
  bar->addStretch();
  btFinalizar = new QPushButton(QStringLiteral("Finalizar"), this);
  btFinalizar->setObjectName(QStringLiteral("btFinalizar"));
  btFechar = new QPushButton(QStringLiteral("Fechar"), this);
  btFechar->setObjectName(QStringLiteral("btFechar"));
  for (QPushButton* b : {btFinalizar, btFechar}) {
    b->setAutoDefault(false);
    b->setMinimumSize(110, 32);
    bar->addWidget(b);
  }
  l->addLayout(bar);

  // Connected after ComboBox1 has its entries, since adding the first one changes the index and
  // would call the handler before ClientDS exists.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
  connect(DBGrid1, &QTableView::clicked, this,
          [this](const QModelIndex& i) { DBGrid1CellClick(i.row(), i.column()); });
  connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { DBGrid1TitleClick(c); });
  // A hand over the two choice columns.
  connect(DBGrid1, &QTableView::entered, this, [this](const QModelIndex& i) {
    const bool choice = i.column() == ProtestarModel::cDV || i.column() == ProtestarModel::cPT;
    DBGrid1->viewport()->setCursor(choice ? Qt::PointingHandCursor : Qt::ArrowCursor);
  });
  connect(btFinalizar, &QPushButton::clicked, this, [this] { btFinalizarClick(); });
  connect(btFechar, &QPushButton::clicked, this, [this] { btFecharClick(); });
  // Has to stay last: it uses the model, the grid, both boxes and the total label.
  FormCreate();
}

TProtesto_Protestar::~TProtesto_Protestar() = default;

// A window built without a connection, as the registered one is, works on the default connection.
DbConnection& TProtesto_Protestar::Connection() const { return db_ ? *db_ : DefaultConnection(); }

void TProtesto_Protestar::FormCreate() {
  ClientDS->setRows(ProtestoProtestar::carregar(Connection()));
  ComboBox1->setCurrentIndex(0);
  // Called directly because ComboBox1 already stands at 0 after it was filled, so setting 0 again
  // emits no signal. This call fills ComboBox2 and the total.
  ComboBox1Change();
  if (ClientDS->shownCount() > 0) DBGrid1->selectRow(0);
}

void TProtesto_Protestar::atualizarTotal() {
  // Counts the rows the filter lets through, not the whole list; seven rows read "07".
  lbTotal->setText(QStringLiteral("Total de títulos listados: %1").arg(ClientDS->shownCount(), 2, 10, QLatin1Char('0')));
}

void TProtesto_Protestar::ComboBox1Change() {
  // Clearing and filling ComboBox2 emits index changes. The flag makes ComboBox2Change ignore
  // them, so half-filled contents never become a filter.
  filling_ = true;
  ComboBox2->clear();
  // Runs parallel to the entries of ComboBox1: index 2, "Data Limite", gives "AP_DataLimite". The
  // same list stands in ComboBox2Change, and all three must change together. An index outside the
  // list gives an empty field, meaning no filter.
  static const QStringList fields = {QString(), QStringLiteral("Numero"), QStringLiteral("AP_DataLimite"),
                                     QStringLiteral("Dev_Nome")};
  const QString field = fields.value(ComboBox1->currentIndex());
  if (field.isEmpty()) {
    ComboBox2->addItem(QStringLiteral("Filtro desativado!"));
    ComboBox2->setEnabled(false);
    ClientDS->setFilter(QString(), QString());
  } else {
    QSet<QString> seen;
    // Takes the values from all rows, not just the shown ones, so changing the filter field does
    // not narrow the choice to what the last filter left.
    QList<TituloProtestar> all = ClientDS->rows();
    // As text, 15/01/2025 sorts after 02/03/2025; the ISO keys 2025-01-15 and 2025-03-02 put them
    // in the right order. The other fields use their own text as key.
    QList<QPair<QString, QString>> values;  // sort key, text
    for (const TituloProtestar& t : all) {
      const QString v = ProtestarModel::filterText(t, field);
      if (seen.contains(v)) continue;
      seen << v;
      // Dates sort by the calendar, not by their text.
      values << qMakePair(field == QLatin1String("AP_DataLimite") ? t.dataLimite.toString(Qt::ISODate) : v, v);
    }
    std::sort(values.begin(), values.end());
    ComboBox2->addItem(QStringLiteral("TODOS"));
    for (const auto& v : values) ComboBox2->addItem(v.second);
    ComboBox2->setEnabled(true);
    ComboBox2->setCurrentIndex(0);
    ClientDS->setFilter(QString(), QString());
  }
  filling_ = false;
  atualizarTotal();
}

void TProtesto_Protestar::ComboBox2Change() {
  if (filling_ || !ComboBox2->isEnabled()) return;
  static const QStringList fields = {QString(), QStringLiteral("Numero"), QStringLiteral("AP_DataLimite"),
                                     QStringLiteral("Dev_Nome")};
  const QString field = fields.value(ComboBox1->currentIndex());
  if (ComboBox2->currentIndex() <= 0 || field.isEmpty()) ClientDS->setFilter(QString(), QString());
  else ClientDS->setFilter(field, ComboBox2->currentText());
  atualizarTotal();
}

void TProtesto_Protestar::DBGrid1CellClick(int shownRow, int column) {
  if (shownRow < 0 || shownRow >= ClientDS->shownCount()) return;
  // A reference into the model's rows: the assignments below change the list itself, and the
  // refresh at the end makes them visible.
  TituloProtestar& t = ClientDS->shown(shownRow);
  if (column == ProtestarModel::cDV) {
    // A second click clears the mark. Since solucao holds one value, choosing "DV" replaces "PT"
    // and the reverse.
    t.solucao = t.solucao == QLatin1String("DV") ? QString() : QStringLiteral("DV");
  } else if (column == ProtestarModel::cPT) {
    // For a title dated the 10th, a request of the 10th or 12th blocks the protest, one of the 8th
    // does not.
    if (t.temPedidoDevolucao() && t.dvData >= t.data) {
      ShowMessageBox(QStringLiteral("Não é possivel protestar título com pedido de devolução!"));
      return;
    }
    t.solucao = t.solucao == QLatin1String("PT") ? QString() : QStringLiteral("PT");
  } else {
    return;
  }
  ClientDS->refresh();
}

void TProtesto_Protestar::DBGrid1TitleClick(int column) {
  if (column != ProtestarModel::cNumero) return;
  // Works on the shown rows only and flips each by itself: an unmarked row gets "DV" if it has a
  // return request and "PT" if not, while a marked row is cleared. A mixed list therefore stays
  // mixed. An electronic title without a request gets "PT" here, so its irregular return can only
  // be chosen by a click on its own cell.
  for (int i = 0; i < ClientDS->shownCount(); ++i) {
    TituloProtestar& t = ClientDS->shown(i);
    const QString proprio = t.temPedidoDevolucao() ? QStringLiteral("DV") : QStringLiteral("PT");
    t.solucao = t.solucao.isEmpty() ? proprio : QString();
  }
  ClientDS->refresh();
}

void TProtesto_Protestar::btFinalizarClick() {
  DbConnection& db = Connection();
  // 1. Electronic titles returned without a request: irregular, at once.
  QSet<qint64> irregulares;
  for (const TituloProtestar& t : ClientDS->rows()) {
    if (t.solucao != QLatin1String("DV") || !t.isEletronico() || t.temPedidoDevolucao()) continue;
    QString codigo;
    if (!DevolverPorIrregularidade(db, t.id, codigo)) continue;
    try {
      ProtestoProtestar::marcarIrregular(db, t.id, codigo);
      // Reached only when marcarIrregular did not throw. Each title is its own unit, so a failure
      // leaves the earlier ones returned and the loop goes on.
      irregulares << t.id;
    } catch (const std::exception& e) {
      ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!"));
    }
  }
  // Removed after the loop, so the rows are not changed while they are being walked.
  if (!irregulares.isEmpty()) {
    ClientDS->removeIds(irregulares);
    atualizarTotal();
  }

  // 2. What was chosen, in list order.
  QList<TituloProtestar> escolhidos;
  int dv = 0, pt = 0, semSelo = 0;
  // Goes through all rows, including those the filter hides: a title marked before the filter was
  // changed is still part of the step.
  for (const TituloProtestar& t : ClientDS->rows()) {
    if (t.solucao != QLatin1String("DV") && t.solucao != QLatin1String("PT")) continue;
    escolhidos << t;
    (t.solucao == QLatin1String("DV") ? dv : pt)++;
    // Counts the titles that need seals, one of each kind per title.
    if (!t.cda()) ++semSelo;
  }
  if (dv == 0 && pt == 0) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Nenhum título selecionado, a operação será cancelada!"));
    return;
  }

  // 3. Seals for the titles that are not "CDA"; the picker reserves them
  // for this desk, so every way out below gives them back.
  QStringList selos5, selos1;
  // Holds references to the lists, so seals picked after this point are released too. It is
  // declared after both lists and is therefore destroyed before them.
  struct Devolve {
    DbConnection& db;
    QStringList& s5;
    QStringList& s1;
    bool manter = false;
    ~Devolve() {
      if (manter) return;
      // An exception leaving a destructor would end the program, so it is stopped here.
      try {
        Seals::release(db, 5, s5);
        Seals::release(db, 1, s1);
      } catch (const std::exception&) {
        // Left reservations are freed with the program run.
      }
    }
  } devolve{db, selos5, selos1};
  if (semSelo > 0) {
    selos5 = SelecionarSelos(TArrayString(semSelo), 5);
    // Kind 5 is required: an empty pick ends the step. Kind 1 may be left out after a question;
    // "no" also returns, and the guard then releases the seals of kind 5 already picked.
    if (selos5.isEmpty()) return;
    selos1 = SelecionarSelos(TArrayString(semSelo), 1);
    if (selos1.isEmpty() && !AskYesNo(QStringLiteral("Continuar operação sem informar selo 01?"))) return;
  }

  // 4. and 5. Process numbers and the protest answer and book position.
  int processo = 0;
  // This base and the book position below serve the numbers shown for confirmation; confirmar
  // takes them again when it stores.
  if (dv > 0) processo = ProtestoProtestar::baseProcessoDevolucao(db);
  QString recusa;
  TPaginacao limites, posicao;
  if (pt > 0) {
    TArrayString v;
    PerguntarValores(QStringLiteral("Protesto de Títulos"), {QStringLiteral("Recusa")}, {QString()}, {40},
                     {TTipos::tpTexto}, {QStringLiteral("Nada apresentado")}, {}, v);
    // An empty answer list ends the step with nothing stored.
    if (v.isEmpty()) return;
    recusa = v.value(0);
    limites = ProtestoProtestar::limitesDoLivro();
    posicao = ProtestoProtestar::ultimaPosicao(db, limites);
  }

  // 6. to 8. The selection with its seals, dates and positions.
  int s5 = 0, s1 = 0;
  // The counters move only on titles that are not "CDA", matching the count in semSelo. For the
  // kinds CDA, other, other, the second row takes seal 0 and the third seal 1.
  for (TituloProtestar& t : escolhidos) {
    if (!t.cda()) {
      t.rsSelo = selos5.value(s5++).trimmed();
      if (!selos1.isEmpty()) t.rsSeloDg = selos1.value(s1++).trimmed();
    }
    if (t.solucao == QLatin1String("PT")) {
      t.rsAlegou = recusa;
      // A Friday deadline gives Monday, or Tuesday if that Monday is a holiday.
      t.rsData = ProtestoProtestar::dataProtesto(t.dataLimite, [&](const QDate& d) { return IsHoliday(d, &db); });
    } else {
      // A return is dated with the deadline itself, with no shift for weekends or holidays.
      t.rsData = t.dataLimite;
    }
  }
  // Without "PT" rows, limites and posicao keep their initial values, as only protests take a book
  // position. With them, limits that are not positive throw, and the return below gives the seals
  // back.
  try {
    ProtestoProtestar::numerar(escolhidos, posicao, processo);
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    ") + QString::fromUtf8(e.what()));
    return;
  }
  // Sorting comes after numbering and moves whole rows, so each keeps its number. The list PT 10,
  // DV 11, PT 12 is shown as DV 11, PT 10, PT 12.
  ProtestoProtestar::ordenarSelecao(escolhidos);

  // 9. The confirmation stores the step.
  TProtesto_Protestar_Confirmar c(this, db, escolhidos, limites);
  ShowModalDimmed(&c);
  // Only a true result keeps the seals. After anything else the guard releases them when this
  // method returns.
  devolve.manter = c.Resultado;
  // Storing has taken titles out of ClientDS, so the total is counted again.
  atualizarTotal();
}

// ------------------------------------------------------------------ install

void InstallProtestoAposPrazo() {
  // Makes the window available under its class name and hooks CancelarTitulos into TProtesto,
  // where it runs on the connection of the window that calls it.
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Protestar"), [] { return new TProtesto_Protestar(); });
  TProtesto::CancelarTitulosSeam = [](TProtesto* w) { CancelarTitulos(w->Connection()); };
}
