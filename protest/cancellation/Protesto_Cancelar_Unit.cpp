/*
 * Leads the clerk through a cancellation and shows the batch for confirmation. CancelarTitulos
 * asks for the numbers, has them read and checked, reserves seals, and passes the prepared titles
 * to the window. The window's Gravar stores them and its Imprimir opens the report, both working
 * on ClientDS, which the grid's model reads through a pointer. Changes to ClientDS therefore need
 * a refresh of the model. Once seals are reserved, each way out of the entry passes through the
 * guard that gives back the unused ones.
 */
#include "protest/cancellation/Protesto_Cancelar_Unit.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Tipos.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "core/frame/ModuleForms.h"
#include "protest/worklist/MarkedList.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
QString n6(int v) { return QStringLiteral("%1").arg(v, 6, 10, QLatin1Char('0')); }
QString usuario() { return sist_DModule ? sist_DModule->UsuarioNick : QString(); }
constexpr int kRelatorioCancelamento = 1719;
}  // namespace

// Reads the window's list directly and keeps no copy. The row test guards against an index that
// outlives a shorter list.
QVariant CancelarModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_->size()) return QVariant();
  const TituloCancelar& t = rows_->at(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0: return n6(t.numero);
      case 1: return t.apresNome;
      case 2: return t.titNumero;
      case 3: return t.caSelo;
      case 4: return n6(t.caProcesso);
      default: return QVariant();
    }
  }
  if (role == Qt::BackgroundRole) return MarkedListModel::background(index.row());
  return QVariant();
}

QVariant CancelarModel::headerData(int section, Qt::Orientation o, int role) const {
  static const QStringList captions = {QStringLiteral("Protocolo"), QStringLiteral("Apresentante"),
                                       QStringLiteral("Título"), QStringLiteral("Selo"), QStringLiteral("Processo")};
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions.size())
    return captions[section];
  return QAbstractTableModel::headerData(section, o, role);
}

// The joined numbers travel as one report parameter: titles 12 and 15 give the single text
// "12,15", not two parameters.
std::function<void(int, const QString&)> TProtesto_Cancelar_Confirmar::AbrirRelatorio = [](int id,
                                                                                           const QString& numeros) {
  TRelatorio r;
  r.Abrir(id, true, {numeros});
};

TProtesto_Cancelar_Confirmar::TProtesto_Cancelar_Confirmar(DbConnection* db)
    : TProtestoConfirmacao(QStringLiteral("Protesto_Cancelar_Confirmar"),
                           QStringLiteral("    Confirmar Cancelamento de Protesto"), QStringLiteral("Confirmar [ F7 ]")),
      db_(db) {
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  // The model keeps the address of ClientDS, so the list is refilled in place and must not be
  // swapped for another object.
  model = new CancelarModel(&ClientDS, this);
  DBGrid1->setModel(model);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->verticalHeader()->hide();
  DBGrid1->horizontalHeader()->setStretchLastSection(true);
  DBGrid1->setColumnWidth(1, 260);
  DBGrid1->setColumnWidth(2, 160);
  corpo->addWidget(DBGrid1);
  Gravar = [this] {
    // The current row is read before the refresh, because resetting the model clears it. If
    // confirmar throws, the refresh is not reached and the list still shows the unsaved batch.
    const int atual = DBGrid1->currentIndex().row();
    ProtestoCancelar::confirmar(Connection(), ClientDS, usuario());
    model->refresh();
    // The list returns to the row that was current.
    if (atual >= 0) DBGrid1->selectRow(atual);
  };
  Imprimir = [this] {
    QStringList numeros;
    for (const TituloCancelar& t : ClientDS) numeros << QString::number(t.numero);
    AbrirRelatorio(kRelatorioCancelamento, numeros.join(u','));
  };
}

DbConnection& TProtesto_Cancelar_Confirmar::Connection() const { return db_ ? *db_ : DefaultConnection(); }

// The refresh comes before the selection, since the grid must know the new rows before one of them
// can be selected.
void TProtesto_Cancelar_Confirmar::Preencher(QList<TituloCancelar> titulos) {
  ClientDS = std::move(titulos);
  model->refresh();
  if (!ClientDS.isEmpty()) DBGrid1->selectRow(0);
}

void CancelarTitulos(DbConnection& db) {
  TArrayString v;
  PerguntarValores(QStringLiteral("Cancelar Título"), {QStringLiteral("Protocolo(s)")}, {QString()}, {},
                   {TTipos::tpTexto}, {QString()}, {}, v);
  if (v.isEmpty()) return;
  // One message serves both a text that is not a list of numbers and a read that fails in the
  // database.
  const QString invalido = QStringLiteral(
      "    ATENÇÃO\r\r    Número(s) de protocolo(s) inválido(s)! Tente novamente, se o problema persistir contate o "
      "suporte.");
  QList<int> numeros;
  if (!ProtestoCancelar::lerProtocolos(v.value(0), numeros)) {
    ShowMessageBox(invalido);
    return;
  }
  QList<TituloCancelar> titulos;
  try {
    titulos = ProtestoCancelar::ler(db, numeros);
  } catch (const std::exception&) {
    ShowMessageBox(invalido);
    return;
  }
  if (titulos.isEmpty()) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Nenhum título encontado com a numeração informada! Tente "
                                  "novamente, se o problema persistir contate o suporte."));
    return;
  }
  const QString recusa = ProtestoCancelar::recusa(titulos);
  if (!recusa.isEmpty()) {
    ShowMessageBox(recusa);
    return;
  }

  // The picker reserves what it hands out: whatever the confirmation does
  // not store goes back.
  const bool k2 = GetCadastroValue(QStringLiteral("PRTAPTSEL")).trimmed() == QLatin1String("SIM");
  // Worked out before the picker opens, from the same k2 that preparar gets later; different
  // values would make the number of seals asked for and the number drawn disagree.
  const int n = ProtestoCancelar::selosNecessarios(titulos, k2);
  QStringList selos5, selos1;
  // Stays empty until a confirmation is stored, so an earlier exit counts no seal as used and
  // gives back what was picked.
  QList<TituloCancelar> guardados;  // what a stored confirmation used
  // Holds references, so at exit it sees the lists as they are then, not as they were when it was
  // made. It has to be declared after those lists, because locals are destroyed in reverse order.
  // The catch is needed because an exception leaving a destructor would end the program.
  struct Devolve {
    DbConnection& db;
    const QStringList& s5;
    const QStringList& s1;
    const QList<TituloCancelar>& usados;
    ~Devolve() {
      try {
        Seals::release(db, 5, ProtestoCancelar::selosNaoUsados(usados, s5, 5));
        Seals::release(db, 1, ProtestoCancelar::selosNaoUsados(usados, s1, 1));
      } catch (const std::exception&) {
        // Left reservations are freed with the program run.
      }
    }
  } devolve{db, selos5, selos1, guardados};
  selos5 = SelecionarSelos(TArrayString(n), 5);
  if (selos5.isEmpty()) {
    ShowMessageBox(QStringLiteral("Operação cancelada."));
    return;
  }
  // If this second choice is abandoned, the type-5 seals already reserved go back through devolve.
  selos1 = SelecionarSelos(TArrayString(n), 1);
  if (selos1.isEmpty()) {
    ShowMessageBox(QStringLiteral("Operação cancelada."));
    return;
  }

  // A window already registered under this name is used as it is, with its own connection;
  // otherwise one is made on db and lives until this function returns.
  auto* found = qobject_cast<TProtesto_Cancelar_Confirmar*>(FindAppComponent(QStringLiteral("Protesto_Cancelar_Confirmar")));
  std::unique_ptr<TProtesto_Cancelar_Confirmar> made;
  if (!found) {
    made = std::make_unique<TProtesto_Cancelar_Confirmar>(&db);
    found = made.get();
  }
  // These process numbers are only a preview for the grid; confirmar assigns the final ones.
  ProtestoCancelar::preparar(titulos, ProtestoCancelar::baseProcesso(db), selos5, selos1, k2);
  found->Preencher(titulos);
  ShowModalDimmed(found);
  // Copied before devolve runs, so that the seals now stored with the titles are not released.
  if (found->Resultado) guardados = found->ClientDS;
}
