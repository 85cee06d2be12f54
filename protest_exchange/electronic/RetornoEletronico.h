#pragma once
// The return tab's logic: the presenters of the electronic titles, the list
// of titles not yet reported to a presenter with their occurrence, date and
// costs, the return model filled from the ticked rows, the reversal of a
// day's return, the CSV export, and the redo of a past return file.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/kernel/Money.h"

class DbConnection;
class TProtestoCraRetorno;

// One row of the return list (ClientDS_RT).
struct TituloRetorno {
  qint64 id = 0;
  qint64 numero = 0;
  QDate data;
  QString ap_livro, ap_folha, ap_folhan, ap_flado;
  QString tit_especie_sigla, tit_endosso, tit_venc, tit_numero;
  Money tit_valor, tit_saldo;
  QString apres_nome, dev_nome, ced_codigo, tit_nossonumero;
  QString proc_ds_protocolo;
  QDate proc_ds_data;
  QString proc_ds_zadodovu;
  QString proc_oc_tipo;
  QDate proc_oc_data;
  QString proc_oc_irregularidade;
  Money proc_zadodovu_custas;
  QString proc_centralizadora;
  bool SN = false;
  // The label of the occurrence code; empty for a code without one.
  QString proc_ocorrencia() const;
};

struct ColunaRetorno {
  const char* campo;
  const char* titulo;  // UTF-8
};

namespace RetornoEletronico {
// "[000] name" per distinct presenter code of the electronic titles, in code
// order; blank codes left out.
QStringList Apresentantes(DbConnection& db);
// Characters 2 to 4 of a presenter item.
QString CodigoDoItem(const QString& item);

// The six queries of the titles not yet reported to the presenter; with a
// date, those the return of that day reported (the redo).
QStringList Consultas(DbConnection& db, const QString& codigo, const std::optional<QDate>& refazer = std::nullopt);
std::vector<TituloRetorno> Listar(DbConnection& db, const QString& codigo,
                                  const std::optional<QDate>& refazer = std::nullopt);

// The transfer label's amount: the balance of the paid rows, or of the ticked rows.
Money SaldoPagos(const std::vector<TituloRetorno>& rows);
Money SaldoMarcados(const std::vector<TituloRetorno>& rows);
QString TextoRepasse(const Money& valor);  // "VALOR DO REPASSE: R$ 1.234,56"

// Adds a detail record per ticked row, in list order.
void PreencherModelo(TProtestoCraRetorno& modelo, const std::vector<TituloRetorno>& rows);

// The reversal of a presenter's return of a day: how many titles it stamped,
// and the clearing of its stamps (with the day's number given back), one
// transaction.
int ContarRetorno(DbConnection& db, const QString& codigo, const QDate& data);
void Estornar(DbConnection& db, const QString& codigo, const QDate& data);

// The grid's columns, in order.
const std::vector<ColunaRetorno>& Colunas();
// A cell as the grid shows it.
QString Celula(const TituloRetorno& r, const char* campo);
// The CSV export: the titles first, then one line per row, every cell
// "text"; in Windows-1252, lines ended with CR LF.
QByteArray ExportarCsv(const std::vector<TituloRetorno>& rows);

// The redo of a past return (no database change, nothing sent): the lines
// for the presenter code and day, today's date in header and trailler.
struct Refazer {
  QString codigo;
  QDate data;
  QDate hoje = QDate::currentDate();
  Money ted;  // setting "PRTPGTTED" rounded to cents
};
// The file's bytes; an empty list raises "ERRO: Nenhum titulo selecionado!".
QByteArray RefazerArquivo(DbConnection& db, const Refazer& pedido);
// FitCraField: the value brought to the width, numbers zero-filled in front,
// texts blank-filled behind, then cut to the width.
QString FitCraField(int First, int Last, bool Numeric, const QString& Value);
}  // namespace RetornoEletronico
