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
// The caption of a column (any case); empty when it has none.
QString rotulo(const QString& coluna);
// The 67 columns the register window saves, in its order.
const QList<QString>& salvas();
// The columns the register's list never shows.
const QList<QString>& ocultas();
}  // namespace ProtestoColunas
