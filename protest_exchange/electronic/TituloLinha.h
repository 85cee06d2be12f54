#pragma once
// Reading a title row of tb_protesto as the electronic exchange lists it: the
// return to the presenter and the withdrawal requests select the same leading
// columns, id to tit_valor, in the same order.
#include <QDate>

#include "core/db/DbConnection.h"
#include "core/kernel/Money.h"

namespace TituloLinha {

inline QDate date(const DbResult& r, int row, int col) {
  return r.isNull(row, col) ? QDate() : QDate::fromString(r.text(row, col).left(10), QStringLiteral("yyyy-MM-dd"));
}

inline Money money(const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) return Money();
  return Money::parseDecimal(r.text(row, col)).value_or(Money());
}

// Columns 0 to 11: id, numero, data, ap_livro, ap_folha, ap_folhan, ap_flado,
// tit_especie_sigla, tit_endosso, tit_venc, tit_numero, tit_valor.
template <class Titulo>
void lerInicio(const DbResult& r, int i, Titulo& t) {
  t.id = r.text(i, 0).toLongLong();
  t.numero = r.text(i, 1).toLongLong();
  t.data = date(r, i, 2);
  t.ap_livro = r.text(i, 3);
  t.ap_folha = r.text(i, 4);
  t.ap_folhan = r.text(i, 5);
  t.ap_flado = r.text(i, 6);
  t.tit_especie_sigla = r.text(i, 7);
  t.tit_endosso = r.text(i, 8);
  t.tit_venc = r.text(i, 9);
  t.tit_numero = r.text(i, 10);
  t.tit_valor = money(r, i, 11);
}

}  // namespace TituloLinha
