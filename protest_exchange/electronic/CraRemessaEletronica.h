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
#include <memory>
#include <vector>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"
#include "protest_exchange/CraSite.h"

class DbConnection;
class QIODevice;

// One title of the remittance list (the columns of ClientDS_RM that are
// filled). It keeps its detail line's Windows-1252 bytes and decodes a text
// when the text is asked for: a list of 100,000 titles stays near the size of
// its file. Dates, amounts and numbers are read (and checked) with the line.
class TituloRemessa {
 public:
  QString proc_ds_protocolo() const;  // as in the file, ten digits
  QDate proc_ds_data() const { return proc_ds_data_; }
  Money proc_ds_vrsvalor() const { return proc_ds_vrsvalor_; }
  QString proc_centralizadora() const;
  QString proc_rem_ibge() const;
  qint64 proc_rem_seg() const;
  QDate data() const;
  QString apres_cpf_cnpj() const;
  QString apres_nome() const;
  QString dev_cpf_cnpj() const;
  QString dev_nome() const;
  QString dev_cep() const;
  QString dev_endereco() const;
  QString dev_bairro() const;
  QString dev_cidade() const;
  QString dev_uf() const;
  QString dev_tipodoc() const;
  QString dev_doc() const;
  QString sac_cpf_cnpj() const;
  QString sac_nome() const;
  QString sac_cep() const;
  QString sac_endereco() const;
  QString sac_cidade() const;
  QString sac_uf() const;
  QString ced_nome() const;
  QString ced_codigo() const;
  QString lc_operacao() const;
  QString lc_contrato() const;
  QString lc_parcela() const;
  QString lc_tipo() const;
  QString tit_especie_sigla() const;
  QString tit_especie() const { return tit_especie_; }
  QString tit_endosso() const;
  QString tit_nosson() const;
  QString tit_numero() const;
  QString tit_aceite() const;
  QString tit_motivo() const;
  Money tit_vr_total() const { return tit_vr_total_; }
  Money tit_vr_saldo() const { return tit_vr_saldo_; }
  qint64 tit_moeda() const { return tit_moeda_; }
  QDate tit_dtemissao() const { return tit_dtemissao_; }
  QDate tit_dtvencimento() const { return tit_dtvencimento_; }
  bool isCda() const;
  // The detail line as the file has it (600 bytes).
  QByteArrayView linha() const { return linha_; }

  // What every title of a file takes from its header.
  struct Arquivo;
  // A formatted CPF or CNPJ, in the code page's bytes.
  struct Documento {
    quint8 size = 0;
    char bytes[18];
    QByteArrayView view() const { return QByteArrayView(bytes, size); }
  };

 private:
  friend struct TituloRemessaLeitura;
  QByteArray linha_;
  std::shared_ptr<const Arquivo> arquivo_;
  QString tit_especie_;
  QDate proc_ds_data_, tit_dtemissao_, tit_dtvencimento_;
  Money proc_ds_vrsvalor_, tit_vr_total_, tit_vr_saldo_;
  qint32 tit_moeda_ = 0;
  Documento dev_cpf_cnpj_, sac_cpf_cnpj_;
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
