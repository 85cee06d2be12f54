#pragma once
// The entry data of a receipt book: its read, its persons and properties,
// the question of the save and the one script that rewrites the book and its
// persons and moves it to "ANÁLISE".
#include <QList>
#include <QString>

#include "core/db/DbConnection.h"

struct TalaoEntradaDados {
  int id = 0;
  int numero = 0;
  QString apresentante_cpf_cnpj;
  QString apresentante_nome;
  QString portador_nome;
  QString portador_telefone;
  QString portador_email;
  QString informacoes;
};

struct TalaoEntradaImovel {
  int id = 0;  // db_ri_00_talao_real row
  int db_ri_04_real_id = 0;
  int numero = 0;
  QString titulo;
};

struct TalaoEntradaPessoa {
  int id = 0;  // db_ri_00_talao_pessoal row; 0 for a person added now
  int db_sist_cliente_historico_id = 0;
  QString cpfCnpj;
  QString nomeCompleto;
};

namespace TalaoEntrada {
TalaoEntradaDados Ler(DbConnection& db, int talaoId);
QList<TalaoEntradaImovel> Imoveis(DbConnection& db, int talaoId);
QList<TalaoEntradaPessoa> Pessoas(DbConnection& db, int talaoId);
// The client version chosen in the client search, as a new person row.
TalaoEntradaPessoa Pessoa(DbConnection& db, int historicoId);
QString PerguntaSalvar(int imoveis, int pessoas);
QString PerguntaApagar();
// The book's update, the occurrence of state 2, the removal of the persons
// no longer listed and a replace of every listed person.
QString Script(DbConnection& db, const TalaoEntradaDados& d, const QList<TalaoEntradaPessoa>& pessoas);
void Gravar(DbConnection& db, const TalaoEntradaDados& d, const QList<TalaoEntradaPessoa>& pessoas);
}  // namespace TalaoEntrada
