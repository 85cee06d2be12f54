/*
 * Holds table rows as plain structs that TContainerObjectSet can fill. mapRows default-constructs
 * an object and then overwrites each mapped member, so the initialisers here survive only in
 * objects that were not read from the database. A NULL column empties an optional member, while a
 * plain int becomes 0 and a plain string or date becomes null or invalid. Where a class also has a
 * LoadAssociations, FindWhere calls it once for the whole page after the rows are mapped.
 */
#pragma once
// The further entities of the mapping layer: each declares its table so that
// containers can read its rows; the program writes these tables through SQL.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/entity/ObjectSet.h"
#include "core/kernel/Money.h"

// A new client has an id of 0, which is also what a NULL id would read as.
class Tdb_sist_cliente {
 public:
  int id = 0;
  // Evaluated when the object is constructed, so it is the day of creation on this machine's clock
  // and not the database's.
  QDate data = QDate::currentDate();
  std::optional<QString> cpfcnpj;
  std::optional<QString> nomeCompleto;
  // Applies to new objects only: a row with a NULL genero resets this to empty.
  std::optional<QString> genero = QStringLiteral("MASCULINO");
  std::optional<QString> telefone;
  std::optional<QString> email;
  std::optional<QString> observacao;

  static std::unique_ptr<Tdb_sist_cliente> New() { return std::make_unique<Tdb_sist_cliente>(); }
  // Returns the object itself, so the reference is valid only as long as its owner keeps it.
  Tdb_sist_cliente& GetObj() { return *this; }
  static const Entity::Table<Tdb_sist_cliente>& Mapping();
};

// Can be moved but not copied, because it owns its client through a unique_ptr.
class Tdb_sist_usuario {
 public:
  std::optional<int> id;
  std::optional<QString> login;
  std::optional<QString> senha;
  std::optional<QString> cpfcnpj;
  std::optional<QString> nomeCompleto;
  // Owned with the user; not mapped to a column.
  std::unique_ptr<Tdb_sist_cliente> cliente = std::make_unique<Tdb_sist_cliente>();

  static std::unique_ptr<Tdb_sist_usuario> New() { return std::make_unique<Tdb_sist_usuario>(); }
  Tdb_sist_usuario& GetObj() { return *this; }
  static const Entity::Table<Tdb_sist_usuario>& Mapping();
};

// Of the members, only id, db_atendimento_id and codigo cannot show a NULL as empty; they fall
// back to 0 or a null string.
class Tdb_atendimento_atos {
 public:
  int id = 0;
  // Tdb_atendimento::LoadAssociations uses this value to find the attendance that takes ownership
  // of the act.
  int db_atendimento_id = 0;
  QString codigo;
  std::optional<QString> titulo;
  // Empty means NULL in the row. A text that cannot be parsed as a decimal becomes a default Money
  // instead, so the two cases stay apart.
  std::optional<Money> vrDocumento;
  std::optional<int> qtdeExtra;
  std::optional<QString> financeiro;
  std::optional<QDateTime> ato_data;
  std::optional<QString> ato_selo_validador;
  std::optional<QString> ato_selo_serie;
  std::optional<int> sd_lote;
  std::optional<QString> sd_dados;
  std::optional<int> sase_lote;
  std::optional<QString> sase_dados;

  static std::unique_ptr<Tdb_atendimento_atos> New() { return std::make_unique<Tdb_atendimento_atos>(); }
  static const Entity::Table<Tdb_atendimento_atos>& Mapping();
};

// The second declaration of the attendance acts, without title, document
// value and extra quantity.
namespace db_atendimento_ato {
// To the compiler this is a type unrelated to the global class of the same name, and pointers to
// one do not convert to the other. Tdb_atendimento holds the global one.
class Tdb_atendimento_atos {
 public:
  int id = 0;
  int db_atendimento_id = 0;
  QString codigo;
  std::optional<QString> financeiro;
  std::optional<QDateTime> ato_data;
  std::optional<QString> ato_selo_validador;
  std::optional<QString> ato_selo_serie;
  std::optional<int> sd_lote;
  std::optional<QString> sd_dados;
  std::optional<int> sase_lote;
  std::optional<QString> sase_dados;

  static std::unique_ptr<Tdb_atendimento_atos> New() { return std::make_unique<Tdb_atendimento_atos>(); }
  static const Entity::Table<Tdb_atendimento_atos>& Mapping();
};
}  // namespace db_atendimento_ato

// Owns its acts, so it can be moved but not copied. The acts are filled in only by
// LoadAssociations; an object from New() starts with none.
class Tdb_atendimento {
 public:
  int id = 0;
  // Fourteen zeros, the full declared length of the column; the mapping's dictionary repeats the
  // same text.
  std::optional<QString> atendimento = QStringLiteral("00000000000000");
  // Today at midnight, so a new attendance carries no time of day until one is set.
  QDateTime data = QDateTime(QDate::currentDate(), QTime(0, 0));
  int db_sist_usuario_id = 0;
  int db_sist_cliente_id = 0;
  std::optional<QString> status = QStringLiteral("ABERTO");
  std::optional<QString> observacao;
  // This and the next three members come from the joined client and user rows. They stay empty on
  // a new object, and changing db_sist_cliente_id or db_sist_usuario_id does not refresh them;
  // that takes another read.
  std::optional<QString> ClienteCpfCnpj;
  std::optional<QString> ClienteNomeCompleto;
  std::optional<QString> UsuarioCpfCnpj;
  std::optional<QString> UsuarioNomeCompleto;
  // Loaded with the attendance, linked by db_atendimento_id.
  std::vector<std::unique_ptr<Tdb_atendimento_atos>> db_atendimento_atos;

  static std::unique_ptr<Tdb_atendimento> New() { return std::make_unique<Tdb_atendimento>(); }
  Tdb_atendimento& GetObj() { return *this; }
  static const Entity::Table<Tdb_atendimento>& Mapping();
  // FindWhere finds this function through the HasAssociations concept, by its name and parameters.
  // If either changes so that the call no longer compiles, the concept turns false and the acts
  // are left out without a compile error.
  static void LoadAssociations(DbConnection& db, std::vector<std::unique_ptr<Tdb_atendimento>>& list);
};

// No member has an initial value, so a new object is empty throughout. Nothing here owns another
// entity, and the object can be copied, though a copy takes the image and biometric members with
// it.
class Ttb_notas_autografo {
 public:
  std::optional<int> id;
  std::optional<QString> chave;
  std::optional<int> numero;
  std::optional<QString> tipo;
  std::optional<QDateTime> dtabertura;
  std::optional<int> funcionario_id;
  std::optional<QString> funcionario_nome;
  std::optional<QString> cpf_cnpj;
  std::optional<QString> documento;
  std::optional<QString> documento_emissor;
  std::optional<QDateTime> documento_emissao;
  std::optional<QString> mf;
  std::optional<QString> nome;
  std::optional<QString> telefone1;
  std::optional<QString> telefone2;
  std::optional<QDateTime> dtnascimento;
  std::optional<QString> nacionalidade;
  std::optional<QString> estado_civil;
  std::optional<QString> filiacao_pai;
  std::optional<QString> filiacao_mae;
  std::optional<QString> profissao;
  std::optional<QString> atividade;
  std::optional<QString> end_cep;
  std::optional<QString> end_uf;
  std::optional<QString> end_cidade;
  std::optional<QString> end_bairro;
  std::optional<QString> end_logradouro;
  std::optional<QString> email;
  std::optional<QString> rel_incapaz;
  std::optional<QString> def_visual;
  std::optional<QByteArray> foto;
  std::optional<QByteArray> biometria1;
  std::optional<QByteArray> biometria2;
  std::optional<QString> observacao;
  std::optional<QString> selo_dg;
  std::optional<int> cx;
  std::optional<int> cx_dg;

  static const Entity::Table<Ttb_notas_autografo>& Mapping();
};

// Has to stay copy-assignable, because Tcaixa_mov_itensfaturado::LoadAssociations copies a row
// into each item that refers to it.
class Tcaixa_mov_atendimento {
 public:
  int id = 0;
  std::optional<QString> chave;
  std::optional<QString> atendimento;
  std::optional<int> usuario_id;
  std::optional<QDateTime> data;
  std::optional<QString> cliente;
  std::optional<QString> cliente_cpf_cnpj;
  std::optional<int> status;
  std::optional<int> status_pgto;
  std::optional<QByteArray> observacao;

  static const Entity::Table<Tcaixa_mov_atendimento>& Mapping();
};

class Tcaixa_mov_itensfaturado {
 public:
  std::optional<int> id;
  std::optional<QString> chave;
  // The id of a row in caixa_mov_atendimento. When it is empty, the attendance object below keeps
  // its defaults.
  std::optional<int> indice;
  std::optional<int> remessa;
  std::optional<QByteArray> ato;
  // The attendance of indice, created and freed with this object.
  std::unique_ptr<Tcaixa_mov_atendimento> caixa_mov_atendimento = std::make_unique<Tcaixa_mov_atendimento>();

  static const Entity::Table<Tcaixa_mov_itensfaturado>& Mapping();
  // Expects each item's caixa_mov_atendimento to exist, as it writes through that pointer without
  // creating an object.
  static void LoadAssociations(DbConnection& db, std::vector<std::unique_ptr<Tcaixa_mov_itensfaturado>>& list);
};

class Tcaixa_mov {
 public:
  std::optional<int> id;
  std::optional<QString> chave;
  std::optional<QDateTime> data_abertura;
  std::optional<QDateTime> data_fechamento;
  std::optional<int> usuario_id;
  // The four amounts are independent columns; nothing in this class works out the balance from the
  // others.
  std::optional<Money> vrs_inicial;
  std::optional<Money> vrs_entrada;
  std::optional<Money> vrs_saida;
  std::optional<Money> vrs_saldo;

  static const Entity::Table<Tcaixa_mov>& Mapping();
};

class Ttb_ri_00_talao {
 public:
  std::optional<int> id;
  std::optional<QString> chave;
  std::optional<int> atendimento_id;
  // The id of the parent receipt in this same table, or empty for a receipt without one.
  std::optional<int> tb_ri_00_talao_id;
  std::optional<int> numero;
  std::optional<QDateTime> data;
  std::optional<QByteArray> informacoes;
  std::optional<QString> apresentante_cpf_cnpj;
  std::optional<QString> apresentante_nome;
  std::optional<QString> portador_nome;
  std::optional<QString> portador_telefone;
  std::optional<QString> portador_email;
  // The parent receipt, read one level deep: its own parent is not read, so
  // a chain of receipts never loads without end.
  std::unique_ptr<Ttb_ri_00_talao> tb_ri_00_talao;

  static const Entity::Table<Ttb_ri_00_talao>& Mapping();
  // Replaces the tb_ri_00_talao of each receipt whose parent is found, so a pointer taken from an
  // earlier load must not be kept across a second call.
  static void LoadAssociations(DbConnection& db, std::vector<std::unique_ptr<Ttb_ri_00_talao>>& list);
};

class Tdb_sist_atos {
 public:
  std::optional<int> id;
  std::optional<QString> chave;
  // Both dates start at today's midnight, so a new object covers no span of time until data_final
  // is moved on.
  QDateTime data_inicial = QDateTime(QDate::currentDate(), QTime(0, 0));
  QDateTime data_final = QDateTime(QDate::currentDate(), QTime(0, 0));
  std::optional<QString> uf;
  std::optional<int> codigo;
  std::optional<QString> referencia;
  std::optional<QString> setor;
  std::optional<QString> descricao;
  std::optional<QString> descricao_abreviada;
  std::optional<QByteArray> descricao_explicativa;
  std::optional<QByteArray> descricao_notas;
  std::optional<int> selo;
  std::optional<Money> valor_ufir;
  std::optional<Money> valor_emolumento;
  std::optional<Money> valor_fermoju;
  std::optional<Money> valor_ferc;
  // The rates are held as Money like the amounts, so they have whatever decimal precision that
  // type keeps.
  std::optional<Money> aliquota_faadep;
  std::optional<Money> aliquota_iss;
  std::optional<Money> aliquota_frmmp;
  std::optional<Money> acrescimo_intervalo;
  std::optional<Money> acrescimo_valor;
  std::optional<Money> acrescimo_maximo;

  static std::unique_ptr<Tdb_sist_atos> New() { return std::make_unique<Tdb_sist_atos>(); }
  Tdb_sist_atos& GetObj() { return *this; }
  static const Entity::Table<Tdb_sist_atos>& Mapping();
};

class Tdb_sist_atos_group {
 public:
  std::optional<int> id;
  std::optional<int> numero;
  std::optional<QString> setor;
  std::optional<QString> titulo;
  std::optional<Money> valorMinimo;
  std::optional<Money> valorMaximo;
  // Plain rather than optional, so code that has to tell a NULL from an empty text must ask
  // isNull().
  QString atos;

  static std::unique_ptr<Tdb_sist_atos_group> New() { return std::make_unique<Tdb_sist_atos_group>(); }
  static const Entity::Table<Tdb_sist_atos_group>& Mapping();
};
