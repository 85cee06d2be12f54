#pragma once
// The property record ("Indicador Real"): its lists, the cash-register entry
// of its numeric fields, the checks of a save, the composed title, and the
// read and write of db_ri_04_real with the indicator number ("Ficha").
#include <QString>
#include <QStringList>
#include <optional>

#include "core/db/DbConnection.h"

struct RealRegistro {
  int id = 0;        // 0: not stored yet
  int origem = 0;    // db_ri_04_real_id
  int numero = 0;    // indicator ("Ficha"); 0 = none
  QString titulo;
  QString situacao;
  QString matricula_zona;
  QString matricula_numero;
  QString cad_localizacao;
  QString cad_cartografia;
  QString cad_municipal;
  QString cad_ccir;
  QString cad_nirf;
  QString cad_tipo;
  int logradouro = 0;  // dated street name
  QString logradouro_lado;
  QString logradouro_numero;
  // The numeric fields as the window shows them ("1.234,56 m").
  QString logradouro_testada_m_;
  QString comp_tipo;
  QString comp_descricao;
  QString comp_unidade;
  QString comp_garagens;
  QString pos_distancia_m_;
  int pos_logradouro = 0;
  QString pos_sentido;
  QString loteamento_nome;
  QString loteamento_quadra;
  QString loteamento_lote;
  QString area_terreno_m2;
  QString area_construcao_m2;
  QString area_privativa_m2;
  QString area_comum_m2;
  QString area_fracao_m_;
};

namespace RealCadastro {
QStringList ListaZona();
QStringList ListaSituacao();
QStringList ListaLocalizacao();
QStringList ListaTipo();
QStringList ListaLado();
QStringList ListaCompTipo();  // empty entry first
QStringList ListaSentido();   // empty entry first

// The cash-register entry of a numeric field: the field's text after a digit
// ('0'..'9') or a backspace (QChar(8)); any other key leaves it. Empty
// text counts as zero. nullopt when the value no longer fits (left as it was).
std::optional<QString> Digitar(const QString& texto, QChar tecla, int decimais, const QString& sufixo);
// The text of a stored value: "1.234,5600 m²".
QString Formatar(const QString& decimal, int decimais, const QString& sufixo);
// The exact SQL decimal of a shown value ("1.234,56 m" -> 1234.56).
QString ParaDecimal(const QString& texto, int decimais);

// The title composed of the street's name, house number and neighbourhood.
QString ComporTitulo(const QString& nome, const QString& numero, const QString& bairro);

// The checks of a save in order; the message of the first that fails, or empty.
// (The title is composed between the street and the situation checks.)
QString ValidarAntesDoTitulo(const RealRegistro& r);
QString ValidarDepoisDoTitulo(const RealRegistro& r);
QString MensagemErro(const QString& erro);

// The entry of a drop-down list equal to the text: its index, or -1. With
// `acrescentar` a text missing from the list is added to it and chosen (an
// empty text chooses nothing).
int Escolher(QStringList& lista, const QString& texto, bool acrescentar);

// A split of the loaded source: a new record deriving from it, without an
// indicator, "ATIVO". A relation: a new record with the source's data, its
// indicator and its own source id.
RealRegistro Desmembrar(const RealRegistro& origem, int origemId);
RealRegistro Relacionar(const RealRegistro& origem);

// A fresh record as the window opens it.
RealRegistro Novo();
// The stored record; id 0 when there is none.
RealRegistro Ler(DbConnection& db, int id);
// The distinct subdivision names, in name order.
QStringList Loteamentos(DbConnection& db);

// Writes the record (insert when id < 1) in one transaction and returns its
// id. A record that has no indicator and is no relation takes the next one
// from the counters row under lock; a relation keeps its source's.
int Gravar(DbConnection& db, RealRegistro& r, bool relacao);
}  // namespace RealCadastro
