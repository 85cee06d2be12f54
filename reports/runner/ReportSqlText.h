#pragma once
// How a definition's data-set SQL is built from its stored text and the
// answers to its questions, and how data-set titles become names. Plain
// functions: the runner and the tests call them directly.
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

// One answered question as the SQL building sees it.
struct ReportAnswer {
  int id = 0;
  QString tipo;
  QString valor;
  QString opcoes;
};

namespace ReportSqlText {
// "PRM" and the id in three digits (all its digits from 1000 on).
QString placeholderOf(int id);
// The answer as it stands in the SQL, by the question's kind, trimmed.
// Texts (and dates and options) are escaped on the connection; an
// "opções" answer that is none of the question's options throws Exception.
QString formatAnswer(const ReportAnswer& answer, DbConnection& db);
// The stored SQL with every "§" turned into "xxx" and each placeholder
// replaced by its formatted answer, questions in id order.
QString substitute(const QString& storedSql, const QList<ReportAnswer>& answers, DbConnection& db);

// The query name of a data-set title: accents removed, blanks as "_". Throws
// Exception when the result is no valid identifier.
QString queryNameOf(const QString& title);
// The master query a parameter name points to: the part before "xxx", lower
// case; empty when there is none.
QString masterPartOf(const QString& parameterName);
// The master's field a detail parameter reads: the part after "xxx".
QString fieldPartOf(const QString& parameterName);

// The select that stands for a JSON array of objects whose members are all
// strings: one "select 1,'v' as `k`..." per object joined by "\runion ".
// Throws Exception for anything else.
QString jsonExpansion(const QByteArray& utf8Json, DbConnection& db);
}  // namespace ReportSqlText
