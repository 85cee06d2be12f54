#pragma once
// The statements and decisions of the register-form controller as plain
// values: list templates, filters, search conditions, counts, the page bar,
// the button rules and the SQL values of typed texts. Literals come from the
// quote function, which the controller takes from the live connection.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

using QuoteFn = std::function<QString(const QString&)>;

enum class TState { Inserir, Editar, Visualizar, Consultar };

namespace ControlesSQL {

// Every list statement is built here from its template: each "<%WHERE%>"
// becomes where and each "<%LIMIT%>" the limit clause on a line of its own
// (nothing for an empty limit); without a "<%LIMIT%>" a non-empty limit goes
// on a last line of its own. The markers are found in the template only,
// before any value is put in, so a value is never scanned for them.
QString FillTemplate(const QString& sqlSelect, const QString& where, const QString& limit);
// The statement that opens the list empty: "where <id column>=0", no limit.
QString EmptyListStatement(const QString& sqlSelect, const QString& idColumn);
// The statement that shows one saved row again: "WHERE <key column> = 'K'".
QString SavedRowStatement(const QString& sqlSelect, const QString& keyColumn, const QString& key,
                          const QuoteFn& quote);

// " DESC" for the columns listed newest first.
QString DirectionFor(const QString& column);
// "ORDER BY col dir, NUMERO DESC" (list with a field numero) or ", ID DESC".
QString OrderBy(const QString& column, bool hasNumero);
QString LimitClause(int limitMin, int limite);

struct AuxFilter {
  QString column;  // empty: the host has no auxiliary filter
  QString item;    // the combo's selected item
  bool applies() const;
};

// The WHERE text of a listing (may be empty).
QString ListFilter(const AuxFilter& aux, const QString& permanente, const QuoteFn& quote);
// What goes in place of "<%WHERE%>" for a listing: the filter and the order.
QString ListWhere(const QString& filter, const QString& column, bool hasNumero);
QString ListStatement(const QString& sqlSelect, const QString& filter, const QString& column,
                      bool hasNumero, int limitMin, int limite);
// The count of a listing runs over the same template as the list.
QString ListCount(const QString& sqlSelect, const QString& filter);

enum class SearchKind { Text, Integer };
struct SearchInput {
  QString column;      // origin name of the selected field
  QString text;        // the search box
  SearchKind kind = SearchKind::Text;
};
struct SearchPlan {
  QString value;      // the value searched (after "*" and date rewriting)
  QString shownText;  // new text of the search box when the CPF/CNPJ was formatted
  QString condition;  // without the leading "WHERE 1 AND "
};
// Nothing when the search text is empty.
std::optional<SearchPlan> Search(const SearchInput& in, const AuxFilter& aux, const QString& permanente,
                                 const QuoteFn& quote);
// What goes in place of "<%WHERE%>" for a search: the condition and the order.
QString SearchWhere(const QString& condition, const QString& column, bool hasNumero);
QString SearchStatement(const QString& sqlSelect, const QString& condition, const QString& column,
                        bool hasNumero, int limitMin, int limite);
// fieldTag >= 1 counts on the table alone; otherwise over the template.
QString SearchCount(const QString& sqlSelect, const QString& table, const QString& condition, int fieldTag);

// The page shown: the last line of the statement (second line on) holding
// "limit " becomes the new limit; nothing when there is none.
std::optional<QString> ReplaceLimitLine(const QString& sql, int limitMin, int limite);
int LimitMinForPage(int pageNumber, int limite);

struct PageBar {
  QString counter;        // "Resultado da busca: 001 à 100 de 250"
  QStringList captions;   // btP1..btP5
  QList<bool> enabled;    // btP1..btP5
  int width = 25;
};
PageBar Pages(int limitMin, int limite, int limitTotal, bool listOpen);

struct ButtonRules {
  bool novoVisible, actNovo;
  bool salvarCancelarVisible, actSalvarCancelar;
  bool excluir;
  bool visualizar;
  bool consultar;
  bool imprimir;
  bool actAlternar;
};
ButtonRules RulesFor(TState state);

// How a typed text is written to SQL.
enum class ValueKind { ByName, Text, Date, Decimal };
ValueKind KindFromName(const QString& name);
// The SQL value of a typed text for a column of that name (empty: null).
QString ValorSQLPorNome(const QString& Nome, const QString& Texto, ValueKind declared = ValueKind::ByName);
// What an empty register control of that name shows.
QString DefaultDisplay(const QString& fieldName);
// The cleared text of a memo of that name.
QString ClearedMemoText(const QString& controlName);

// Characters typed into the list grid that go on to the search box.
bool SearchBoxTakes(QChar c);

}  // namespace ControlesSQL
