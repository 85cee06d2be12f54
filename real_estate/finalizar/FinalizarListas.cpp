/*
 * Pairs the acts performed for a receipt book with the lines budgeted in its attendance. Load
 * fills the budget list and comes first, because Add looks there for a line with the act's code
 * and marks it. The performed list keeps each description as XML, not as an object: Descricao
 * rebuilds it for editing and Atualizar stores it again. Vinculos finally reports the pairs.
 */
#include "real_estate/finalizar/FinalizarListas.h"

#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"

namespace {
// Detaches the bound controls for the length of a scope. The destructor also runs when an
// exception leaves the scope, so they are always attached again, and it moves a list that has rows
// back to its first record.
struct ControlsOff {
  explicit ControlsOff(TClientDataSet* ds) : ds_(ds) { ds_->disableControls(); }
  ~ControlsOff() {
    if (!ds_->isEmpty()) ds_->first();
    ds_->enableControls();
  }
  TClientDataSet* ds_;
};
}  // namespace

TFinalizarListas::TFinalizarListas(QObject* parent) : QObject(parent) {
  tbOrcamento = new TClientDataSet(QStringLiteral("tbOrcamento"), this);
  tbOrcamento->addField(QStringLiteral("id"), FieldType::Integer);
  tbOrcamento->addField(QStringLiteral("codigo"), FieldType::String);
  tbOrcamento->addField(QStringLiteral("sd_lote"), FieldType::Integer);
  tbOrcamento->addField(QStringLiteral("status"), FieldType::String);
  tbOrcamento->createDataSet();
  tbPraticado = new TClientDataSet(QStringLiteral("tbPraticado"), this);
  tbPraticado->addField(QStringLiteral("chave"), FieldType::Integer);
  tbPraticado->addField(QStringLiteral("codigo"), FieldType::String);
  tbPraticado->addField(QStringLiteral("saseStatus"), FieldType::String);
  tbPraticado->addField(QStringLiteral("saseOrigem"), FieldType::String);
  tbPraticado->addField(QStringLiteral("saseXML"), FieldType::Memo);
  tbPraticado->createDataSet();
}

QString TFinalizarListas::StatusDoLote(int sd_lote) {
  // 0 and negative numbers other than -1 pass both tests and give an empty status.
  if (sd_lote == -1) return QStringLiteral("CONFIRMAR");
  if (sd_lote > 0) return QStringLiteral("INFORMADO");
  return QString();
}

QString TFinalizarListas::GetSaseStatus(IModelSaseAto& ato) {
  return ato.Validate(true) ? QStringLiteral("OK") : QStringLiteral("PENDENTE");
}

// A null attendance is looked up as 0. The performed list is not touched here.
void TFinalizarListas::Load(const IModelSaseAtendimentoPtr& atendimento, DbConnection* db) {
  Atendimento = atendimento;
  TQryCONSULTA q(db ? db : &DefaultConnection());
  q.setSQL(QStringLiteral("select id, ato_codigo, sd_lote from caixa_mov_itens where indice = :indice order by id"));
  q.setParam(QStringLiteral("indice"), atendimento ? atendimento->GetID() : 0);
  ControlsOff off(tbOrcamento);
  // The query opens before the list is emptied, so a query that throws leaves the earlier budget
  // rows in place.
  q.open();
  tbOrcamento->emptyDataSet();
  for (q.first(); !q.eof(); q.next()) {
    tbOrcamento->append();
    const int lote = q.fieldByName(QStringLiteral("sd_lote")).asInteger();
    tbOrcamento->fieldByName(QStringLiteral("id"))->setValue(q.fieldByName(QStringLiteral("id")).asInteger());
    tbOrcamento->fieldByName(QStringLiteral("codigo"))->setValue(q.fieldByName(QStringLiteral("ato_codigo")).asString());
    tbOrcamento->fieldByName(QStringLiteral("sd_lote"))->setValue(lote);
    tbOrcamento->fieldByName(QStringLiteral("status"))->setValue(StatusDoLote(lote));
    tbOrcamento->post();
  }
}

// The null check comes before any change, so a refused act leaves both lists as they were. On
// return both lists stand on their first record, so the current performed row is not necessarily
// the one just added.
void TFinalizarListas::Add(const IModelSaseAtoPtr& ato, const QString& origem) {
  if (!ato) throw Exception(QStringLiteral("O ato não tem descrição SASE."));
  const QString codigo = ato->GetText(TAtoField::af_ato_codigo);
  ControlsOff offO(tbOrcamento);
  ControlsOff offP(tbPraticado);
  int linha = 0;
  for (tbOrcamento->first(); !tbOrcamento->eof(); tbOrcamento->next()) {
    if (tbOrcamento->fieldByName(QStringLiteral("codigo"))->asString() == codigo) {
      linha = tbOrcamento->fieldByName(QStringLiteral("id"))->asInteger();
      break;
    }
  }
  tbPraticado->append();
  tbPraticado->fieldByName(QStringLiteral("codigo"))->setValue(codigo);
  tbPraticado->fieldByName(QStringLiteral("saseStatus"))->setValue(GetSaseStatus(*ato));
  tbPraticado->fieldByName(QStringLiteral("saseOrigem"))->setValue(origem);
  tbPraticado->fieldByName(QStringLiteral("saseXML"))->setValue(ato->GetXML());
  if (linha > 0) {
    // The row keeps the matched line's id, so that it names that line.
    tbPraticado->fieldByName(QStringLiteral("chave"))->setValue(linha);
    tbOrcamento->edit();
    tbOrcamento->fieldByName(QStringLiteral("sd_lote"))->setValue(-1);
    tbOrcamento->fieldByName(QStringLiteral("status"))->setValue(StatusDoLote(-1));
    tbOrcamento->post();
  }
  tbPraticado->post();
}

// Returns a separate object, so changes made to it reach the list only through Atualizar. An empty
// list gives null, as does a code for which the factory returns nothing.
IModelSaseAtoPtr TFinalizarListas::Descricao() const {
  if (tbPraticado->isEmpty()) return nullptr;
  IModelSaseAtoPtr a =
      TModelFinanceiroSaseAtoFactory::New(tbPraticado->fieldByName(QStringLiteral("codigo"))->asString().toInt());
  if (a) a->LoadXML(tbPraticado->fieldByName(QStringLiteral("saseXML"))->asString());
  return a;
}

// Writes to whichever performed row is current, so that must still be the row Descricao read from.
// The status is worked out again because an edit can complete a pending description. A null
// description or an empty list is ignored.
void TFinalizarListas::Atualizar(const IModelSaseAtoPtr& ato) {
  if (!ato || tbPraticado->isEmpty()) return;
  tbPraticado->edit();
  tbPraticado->fieldByName(QStringLiteral("saseXML"))->setValue(ato->GetXML());
  tbPraticado->fieldByName(QStringLiteral("saseStatus"))->setValue(GetSaseStatus(*ato));
  tbPraticado->post();
}

QList<QPair<int, int>> TFinalizarListas::Vinculos() const {
  QList<QPair<int, int>> out;
  const int codigo = tbPraticado->fieldByName(QStringLiteral("codigo"))->index();
  const int chave = tbPraticado->fieldByName(QStringLiteral("chave"))->index();
  // Records are addressed by number, starting at 1, so the current row does not have to move.
  for (int i = 1; i <= tbPraticado->recordCount(); ++i) {
    const int linha = tbPraticado->valueAt(i, chave).toInt();
    // An unmatched act has no chave, which reads as 0 and is left out.
    if (linha > 0) out.append({tbPraticado->valueAt(i, codigo).toString().toInt(), linha});
  }
  return out;
}
