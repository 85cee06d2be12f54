#pragma once
// The seal program's own view of the attendance desk's tables: one plain
// struct per table with one field per column it reads, each nullable except
// the integer keys of the client versions, the stock and the act catalogue.
// Every struct declares its table for the containers (TContainerFactory);
// a user carries its client version and an act line the stock row bound to
// it, filled by the same lookup.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/entity/ObjectSet.h"
#include "core/kernel/Money.h"

namespace SealProgram {

class TDModule;

// A client version: one row per save of a client's data.
struct Tdb_sist_cliente_historico {
  int id = 0;
  std::optional<QString> cpfcnpj;
  std::optional<QString> nomeCompleto;
  std::optional<QString> genero;
  std::optional<QDate> dtNacimento;
  std::optional<int> nacionalidade;
  std::optional<QString> nacionalidadeHelper;
  std::optional<int> estadoCivil;
  std::optional<QString> estadoCivilHelper;
  std::optional<int> profissao;
  std::optional<QString> profissaoHelper;
  std::optional<QString> endereco;
  std::optional<QString> filiacao;
  std::optional<QString> telefone;
  std::optional<QString> email;
  std::optional<QDateTime> data;

  static const Entity::Table<Tdb_sist_cliente_historico>& Mapping();
};

// A user of the seal program; its name and CPF/CNPJ are those of its client version.
struct Tdb_sist_usuario {
  std::optional<int> id;
  std::optional<QString> login;
  std::optional<QString> senha;
  std::optional<int> db_sist_cliente_historico_id;
  // The version whose id is db_sist_cliente_historico_id; empty when there is none.
  Tdb_sist_cliente_historico db_sist_cliente_historico;

  static const Entity::Table<Tdb_sist_usuario>& Mapping();
  static void Fill(TDModule& dm, std::vector<std::unique_ptr<Tdb_sist_usuario>>& list);
};

// An attendance; situacao 0 is pending, 1 finished.
struct Tcaixa_mov_atendimento {
  std::optional<int> id;
  std::optional<QString> chave;
  std::optional<QString> atendimento;
  std::optional<int> usuario_id;
  std::optional<QDateTime> data;
  std::optional<QString> cliente;
  std::optional<QString> cliente_cpf_cnpj;
  std::optional<int> status;
  std::optional<int> status_pgto;
  std::optional<int> situacao;

  static const Entity::Table<Tcaixa_mov_atendimento>& Mapping();
};

// A seal of the stock; caixa_mov_itens_id is the act line it is bound to.
struct Tcaixa_selos_estoque {
  int id = 0;
  std::optional<int> tipo;
  std::optional<QString> selo;
  std::optional<int> caixa_mov_itens_id;

  int Tipo() const { return tipo.value_or(0); }
  static const Entity::Table<Tcaixa_selos_estoque>& Mapping();
};

// An act line of an attendance (its attendance, `indice`, is only looked up by).
struct Tcaixa_mov_itens {
  std::optional<int> id;
  std::optional<int> ato_codigo;
  std::optional<int> ato_qtde_auxiliar;
  std::optional<Money> ato_valor_doc;
  std::optional<QString> ato_descricao;
  std::optional<int> tipoDeducao;
  std::optional<Money> ato_valor_desc;
  std::optional<Money> valor_emolumento;
  std::optional<Money> dlegal_emolumento;
  std::optional<Money> valor_fermoju;
  std::optional<Money> dlegal_fermoju;
  std::optional<Money> valor_ferc;
  std::optional<Money> dlegal_ferc;
  std::optional<Money> valor_faadep;
  std::optional<Money> dlegal_faadep;
  std::optional<Money> valor_frmmp;
  std::optional<Money> dlegal_frmmp;
  std::optional<Money> valor_iss;
  std::optional<Money> dlegal_iss;
  std::optional<QDateTime> execucao_data;
  std::optional<QString> sd_selo_serie;
  std::optional<QString> sd_dados;
  // The stock row bound to this line; empty when there is none.
  Tcaixa_selos_estoque caixa_selos_estoque;

  static const Entity::Table<Tcaixa_mov_itens>& Mapping();
  static void Fill(TDModule& dm, std::vector<std::unique_ptr<Tcaixa_mov_itens>>& list);
};

// An act of the fee catalogue in one validity period (data_inicial to
// data_final, named only in lookup conditions); selo is its seal type.
struct Tcaixa_atos {
  int id = 0;
  std::optional<int> codigo;
  std::optional<QString> descricao;
  std::optional<QString> descricao_abreviada;
  std::optional<int> selo;
  std::optional<Money> valor_emolumento;
  std::optional<Money> valor_fermoju;
  std::optional<Money> valor_ferc;
  std::optional<Money> aliquota_faadep;
  std::optional<Money> aliquota_iss;
  std::optional<Money> aliquota_frmmp;
  std::optional<Money> acrescimo_intervalo;
  std::optional<Money> acrescimo_valor;
  std::optional<Money> acrescimo_maximo;

  static const Entity::Table<Tcaixa_atos>& Mapping();
};

}  // namespace SealProgram
