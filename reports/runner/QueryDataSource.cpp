/*
 * Runs a report's read query and hands its rows to the engine one at a time. Rewinding opens the
 * query when it is closed or depends on masters; opening first binds the masters' current fields
 * to the parameters. Field reads go to the query first and, for a data set tagged 1, then to the
 * boleto fields, computed once per row and cached by row number.
 */
#include "reports/runner/QueryDataSource.h"

#include <atomic>

#include "core/db/SqlParams.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/runner/BoletoFields.h"
#include "reports/runner/ReportSqlCheck.h"
#include "reports/runner/ReportSqlText.h"

namespace {
std::atomic<int> g_live{0};
}

QueryDataSource::QueryDataSource(const QString& queryName, const QString& userName, DbConnection& db)
    : queryName_(queryName), userName_(userName), query_(std::make_unique<TQryCONSULTA>(&db)) {
  ++g_live;
}

QueryDataSource::~QueryDataSource() { --g_live; }

int QueryDataSource::liveCount() { return g_live.load(); }

void QueryDataSource::setSQL(const QString& sql) {
  ReportSqlCheck::require(sql, userName_);
  query_->setSQL(sql);
}

QStringList QueryDataSource::parameterNames() const { return SqlParams::names(query_->sql()); }

void QueryDataSource::QryBeforeOpen() {
  query_->clearParams();
  const QStringList params = parameterNames();
  // Every parameter gets a value, so one that no open master can supply is still bound, as empty
  // text.
  for (const QString& p : params) query_->setParam(p, QString());
  for (const QueryDataSource* master : masters_) {
    for (const QString& p : params) {
      // A parameter without a field part, or one this master lacks, keeps its earlier value. When
      // several masters have the field, the last one added wins.
      const QString fieldName = ReportSqlText::fieldPartOf(p);
      if (fieldName.isEmpty() || !master->query_->active() || !master->query_->hasField(fieldName)) continue;
      const TField f = master->query_->fieldByName(fieldName);
      QVariant v;
      // An empty text is bound as null, just like a null field.
      if (f.isNull() || f.asString().isEmpty()) {
        v = QVariant();
      } else if (f.dataType() == DbType::Date) {
        v = f.asDate();
      } else if (f.dataType() == DbType::DateTime) {
        v = f.asDateTime();
      } else {
        v = f.asString();
      }
      query_->setParam(p, v);
    }
  }
}

void QueryDataSource::open() {
  QryBeforeOpen();
  query_->close();
  query_->open();
  ++opens_;
  // Row numbers start again after opening, so a kept number could match a different row and return
  // its old boleto.
  boletoRow_ = -1;
}

void QueryDataSource::first() {
  // A detail follows its masters' current rows; anything else is read once.
  if (!query_->active() || isDetail()) open();
  query_->first();
  boletoRow_ = -1;
}

void QueryDataSource::next() { query_->next(); }

bool QueryDataSource::eof() const { return query_->eof(); }

bool QueryDataSource::prior() {
  // From eof (one past the last row) back onto the last row, as footers need.
  if (!query_->active() || query_->recNo() <= 1) return false;
  query_->prior();
  return true;
}

bool QueryDataSource::value(const QString& field, QVariant& out) const {
  if (!query_->active()) return false;
  if (query_->hasField(field)) {
    const TField f = query_->fieldByName(field);
    // At eof a known field still returns true with an invalid value; false is left for a field the
    // data set doesn't have.
    out = query_->eof() ? QVariant() : f.value();
    return true;
  }
  if (tag == 1) return boletoValue(field, out);
  return false;
}

bool QueryDataSource::boletoValue(const QString& field, QVariant& out) const {
  const QStringList& computed = BoletoFields::computedFields();
  int k = -1;
  for (int i = 0; i < computed.size(); ++i)
    if (computed[i].compare(field, Qt::CaseInsensitive) == 0) k = i;
  if (k < 0) return false;
  out = QVariant();
  if (query_->eof()) return true;
  const int row = query_->recNo();
  if (boletoRow_ != row) {
    // Marked before computing, so a row that fails shows its message once and not again for each
    // of its other fields.
    boletoRow_ = row;
    boleto_.clear();
    const auto& calc = BoletoFields::calculator();
    if (!calc) throw Exception(QStringLiteral("Os campos de boleto não estão disponíveis nesta versão."));
    // The calculator sees the query's own columns only; a missing one reads as an invalid value.
    BoletoFields::Row rowFn = [this](const QString& name) -> QVariant {
      if (!query_->hasField(name)) return QVariant();
      return query_->fieldByName(name).value();
    };
    try {
      boleto_ = calc(rowFn);
    } catch (const Exception& e) {
      // The row keeps its computed fields empty; the other rows go on.
      ShowMessageBox(QStringLiteral("Classe: ") + e.className() + QStringLiteral("\rMensagem: ") + e.message());
    }
  }
  out = boleto_.value(computed[k]);
  return true;
}
