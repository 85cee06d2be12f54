#pragma once
// One row of the act catalogue caixa_atos, and the lookup of the row valid
// for an act code, a date and a document value.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/entity/ObjectSet.h"
#include "core/kernel/Money.h"

class DbConnection;

class Tcaixa_atos {
 public:
  std::optional<int> id;
  std::optional<QString> chave;
  QDateTime data_inicial;
  QDateTime data_final;
  std::optional<QString> uf;
  std::optional<int> codigo;
  std::optional<QString> referencia;
  std::optional<QString> setor;
  std::optional<QString> descricao;
  std::optional<QString> descricao_abreviada;
  QString descricao_explicativa;
  QString descricao_notas;
  std::optional<int> selo;
  std::optional<Money> valor_ufir;
  std::optional<Money> valor_emolumento;
  std::optional<Money> valor_fermoju;
  std::optional<Money> valor_ferc;
  std::optional<Money> aliquota_faadep;
  std::optional<Money> aliquota_iss;
  std::optional<Money> aliquota_frmmp;
  std::optional<Money> acrescimo_inicial;
  std::optional<Money> acrescimo_final;
  std::optional<Money> acrescimo_intervalo;
  std::optional<Money> acrescimo_valor;
  std::optional<Money> acrescimo_maximo;

  Tcaixa_atos();
  static const Entity::Table<Tcaixa_atos>& Mapping();

  Tcaixa_atos& SetCodigo(int AValue) { FQueryCodigo = AValue; return *this; }
  Tcaixa_atos& SetData(const QDate& AValue) { FQueryData = AValue; return *this; }
  Tcaixa_atos& SetValorDocumento(Money AValue) { FQueryValorDocumento = AValue; return *this; }
  int QueryCodigo() const { return FQueryCodigo; }
  const QDate& QueryData() const { return FQueryData; }
  Money QueryValorDocumento() const { return FQueryValorDocumento; }

  // Fills the object from the catalogue row of the query values, on the
  // mapping connection; no row found leaves codigo empty and the rest as it was.
  void Load();
  void Load(DbConnection& connection);
  // The condition Load selects with.
  static QString LoadCondition(int codigo, const QDate& data, Money valorDocumento);

 private:
  int FQueryCodigo = 0;
  QDate FQueryData;
  Money FQueryValorDocumento;
};
