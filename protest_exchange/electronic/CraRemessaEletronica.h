#pragma once
// The protest office's side of a distributed remittance: reading the file of
// the distribution office into a list of titles, and entering the listed
// titles into the protest register in one transaction (all or none), with
// their entry seals when the office takes them.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <exception>
#include <vector>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"
#include "protest_exchange/CraSite.h"

class DbConnection;
class QIODevice;

// One title of the remittance list (the columns of ClientDS_RM that are filled).
struct TituloRemessa {
  QString proc_ds_protocolo;  // as in the file, ten digits
  QDate proc_ds_data;
  Money proc_ds_vrsvalor;
  QString proc_centralizadora, proc_rem_ibge;
  qint64 proc_rem_seg = 0;
  QDate data;
  QString apres_cpf_cnpj, apres_nome;
  QString dev_cpf_cnpj, dev_nome, dev_cep, dev_endereco, dev_bairro, dev_cidade, dev_uf, dev_tipodoc, dev_doc;
  QString sac_cpf_cnpj, sac_nome, sac_cep, sac_endereco, sac_cidade, sac_uf;
  QString ced_nome, ced_codigo;
  QString lc_operacao, lc_contrato, lc_parcela, lc_tipo;
  QString tit_especie_sigla, tit_especie, tit_endosso, tit_nosson, tit_numero, tit_aceite, tit_motivo;
  Money tit_vr_total, tit_vr_saldo;
  qint64 tit_moeda = 0;
  QDate tit_dtemissao, tit_dtvencimento;
  bool isCda() const { return tit_especie_sigla == QLatin1String("CDA"); }
};

// A remittance whose protocols are already in the register.
class ERemessaJaProcessada : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("ERemessaJaProcessada"); }
};

namespace CraRemessaEletronica {
// The file's lines, read whole (ReadWholeCraFile): a file cut short, without
// its trailler, with counts or sums that do not stand or a byte that is not
// text raises ECraLineError naming the line and the field. The trailler is
// the remittance's: the counts bound the titles this office received.
QStringList Linhas(const QByteArray& bytes);
// Whether the first line is a distributed remittance ("CRT"), whatever its
// layout version.
bool LayoutAceito(const QStringList& linhas);
// The protocols (448-457) of the detail lines that are not blank.
QStringList Protocolos(const QStringList& linhas);
// Appends the titles of the office; a line whose fields do not convert raises
// Exception naming the line (the rows before it stay appended).
void Titulos(const QStringList& linhas, int escritorio, const QDate& hoje, std::vector<TituloRemessa>& DataSet);
// A remittance file read in one pass, block by block (Ler).
struct Remessa {
  QString header;          // the first line
  QStringList protocolos;  // as Protocolos gives them
  // The titles of the office as Titulos appends them, up to the first line
  // whose fields do not convert; that line's fault in falha.
  std::vector<TituloRemessa> titulos;
  std::exception_ptr falha;
};
// Reads the file as Linhas, Protocolos and Titulos read it whole, with the
// same faults, raised in the same order: a fault of Linhas raises
// ECraLineError; a title's fault is kept in falha.
Remessa Ler(QIODevice& arquivo, int escritorio, const QDate& hoje, qsizetype bloco = qsizetype(1) << 20);
// "Remessa \"<file>\" já processada."
QString MensagemJaProcessada(const QString& FileName);
}  // namespace CraRemessaEletronica

// Reads one distributed remittance file into DataSet: a file of another
// layout is ignored (false), one whose protocols are already entered, or that
// repeats a protocol, raises ERemessaJaProcessada; true when the file was read.
// The office number is the setting "CADPRTNUM".
bool ReadCraRemessa(DbConnection& db, const QString& FileName, std::vector<TituloRemessa>& DataSet, int escritorio,
                    const QDate& hoje = QDate::currentDate());

// The seals handed to an entry, in picker order, for the titles that are not
// of the kind "CDA"; empty lists when the office takes no entry seals.
struct SelosEntrada {
  QStringList apontamento;    // type 5
  QStringList digitalizacao;  // type 1
};

namespace CraRemessaEletronica {
// How many seals of each type the entry needs (the titles that are not "CDA").
int SelosNecessarios(const std::vector<TituloRemessa>& titulos);
// The script of the entry: a lock, the refusal of protocols entered
// meanwhile by another desk, one insert per title, the seals used. Values are
// quoted literals.
QString ScriptEntrada(DbConnection& db, const std::vector<TituloRemessa>& titulos, const SelosEntrada& selos);
// The insert of one title (exposed for the benchmark and tests).
QString InsertTitulo(DbConnection& db, const TituloRemessa& t, const QString& selo, const QString& seloDg);
}  // namespace CraRemessaEletronica

// The hidden correction: completes the titles already entered from the
// remittance (ced_codigo, tit_nossonumero, proc_centralizadora by protocol)
// in one transaction. Returns the refusal message ("Arquivo inválido!", with
// the fault of a file that does not read whole), empty when the titles were
// corrected.
QString CorrigirCraRemessa(DbConnection& db, const QByteArray& bytes);

// Enters the titles in one transaction; throws on failure (nothing entered).
// With seals their number must match SelosNecessarios (else Exception).
void EntrarCraRemessa(DbConnection& db, const std::vector<TituloRemessa>& titulos, const SelosEntrada& selos);

// What the download brought: the files saved, and the messages of those refused.
struct DownloadRemessas {
  QStringList arquivos;
  QStringList recusas;
};
// Fetches the office's distributed remittances of the latest distribution
// date of the register (today when there is none) from the exchange, saves
// each into pasta under the first 12 characters of its name and reads it
// into DataSet. A refused file (already entered) is skipped with its message.
DownloadRemessas DownloadDistributedFiles(DbConnection& db, std::vector<TituloRemessa>& DataSet, int escritorio,
                                          const ExchangeLogin& login, const CraSiteAddresses& addresses,
                                          const QString& pasta, const QDate& hoje = QDate::currentDate());
