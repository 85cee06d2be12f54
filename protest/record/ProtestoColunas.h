#pragma once
// The columns of tb_protesto with the captions the register gives them.
#include <QList>
#include <QString>

namespace ProtestoColunas {
struct Coluna {
  const char* nome;
  const char* rotulo;  // empty: no caption (not shown)
};
const QList<Coluna>& todas();
// Whether the name is one of these columns (any case).
bool existe(const QString& coluna);
// The caption of a column (any case); empty when it has none.
QString rotulo(const QString& coluna);
// The 67 columns the register window saves, in its order.
const QList<QString>& salvas();
// The columns the register's list never shows.
const QList<QString>& ocultas();
// The columns the list computes per row (not read from the table).
const QList<QString>& calculadas();
// The table columns the list reads: the ones its grid shows, the row keys
// and the state; the rest of a title is read by its id when it is opened.
const QList<QString>& lista();
}  // namespace ProtestoColunas
