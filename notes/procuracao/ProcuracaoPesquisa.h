#pragma once
// The list of the power-of-attorney register: the value searched from the
// text typed and the column chosen, and the statements of its queries.
#include <QString>
#include <optional>

class DbConnection;

// The searchable columns of tb_notas_procuracao and the two party columns.
bool ColunaPesquisavel(const QString& coluna);
bool ColunaInteira(const QString& coluna);
bool ColunaData(const QString& coluna);

// The value searched: "*" as "%", a CPF/CNPJ formatted, a date as
// yyyy-mm-dd, "%" appended to other texts. nullopt: nothing to search.
std::optional<QString> ValorPesquisa(const QString& texto, const QString& coluna);

// The list rows of the powers of attorney whose party name or CPF/CNPJ
// matches (`coluna` "outorgante_nome" or "outorgante_cpf_cnpj"), unpaged.
QString SqlPesquisaPartes(DbConnection& db, const QString& coluna, const QString& valor);
// Rows passing the filter of any other column (every row when `valor` is nullopt).
QString SqlPesquisaContagem(DbConnection& db, const QString& coluna, const std::optional<QString>& valor);
// One page of them, each joined to its parties.
QString SqlPesquisaPagina(DbConnection& db, const QString& coluna, const std::optional<QString>& valor, int inicio,
                          int limite);
// The powers of attorney never numbered.
QString SqlNaoFinalizadas();
// One power of attorney in the list's row shape.
QString SqlProcuracaoPorId(int id);
