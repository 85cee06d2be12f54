#pragma once
// The rules of the administrative corrections of a title: which step an undo
// goes back to, which state panels a state empties, the columns the window
// stores and the unit that writes the corrected title with its audit row.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace Administrativo {
enum class Tipo { Texto, Data, Inteiro };
struct Coluna {
  QString nome;
  Tipo tipo;
};
// The columns the window stores, in its order (all but those of the header labels).
const QList<Coluna>& colunas();
// The state panels and the columns each holds ("APONTADO" … "IRREGULAR").
const QStringList& paineis();
QStringList colunasDoPainel(const QString& painel);
// The panel shown for a state (empty for none) and the panels emptied.
QString painelDe(const QString& situacao);
QStringList paineisLimpos(const QString& situacao);
// "Desfazer": an outcome goes back to APONTADO, a cancellation to PROTESTADO.
QString desfazer(const QString& situacao);

// The update of the title by id with a new record key, every stored column
// from the texts (dates "dd/MM/yyyy"; empty: null), and its audit row with
// the changed columns; empty when nothing changed.
QString salvarSql(const std::function<QString(const QString&)>& quote, qint64 id, const QString& numero,
                  const QString& chave, const QString& usuario, const QHash<QString, QString>& antigos,
                  const QHash<QString, QString>& novos);
}  // namespace Administrativo
