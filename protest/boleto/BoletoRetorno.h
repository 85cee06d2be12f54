#pragma once
// The bank's return file of the boletos (CNAB 400 of bank 237): one detail
// line per boleto event. The line model decodes a detail line (protocol,
// occurrence, reason, dates) and carries the title it names; the report
// collects the lines and writes the HTML page the clerk looks at. Both are
// plain classes: the title lookup is handed in, and the page is written to a
// private temporary file opened through a seam.
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// What the return step needs of the title a line names.
struct BoletoRetornoTitulo {
  qint64 id = 0;
  QString especieSigla;
  QString numero;
  QString valorProtestado;  // decimal text as the database gives it
  QString situacao;
};

class TModelBradescoRetornoReportLine {
 public:
  using Lookup = std::function<std::optional<BoletoRetornoTitulo>(qint64 numero)>;

  explicit TModelBradescoRetornoReportLine(QString line);
  static std::shared_ptr<TModelBradescoRetornoReportLine> New(const QString& line);

  // The report's table row (CR LF line ends).
  QString GetLine() const;
  qint64 GetId() const { return FId; }
  // The protocol as "000000"; the raw columns when they are not a number.
  QString GetProtocolo() const;
  // The protocol number (columns 72-81, the prefix digit before them left
  // out), or -1 when they are not digits.
  qint64 protocoloNumero() const;
  QString GetDataOcorrencia() const;
  // The occurrence date, invalid when the columns are not one.
  QDate dataOcorrencia() const;
  QString GetTitEspecieSigla() const { return FTitEspecieSigla; }
  QString GetTitNumero() const { return FTitNumero; }
  QString GetValorProtestado() const { return FValorProtestado; }
  QString GetSituacao() const { return FSituacao; }
  QString GetOcorrencia() const;
  QString GetMotivo() const;
  QString GetMotivoEntradaConfirmada() const;
  QString GetMotivoEntradaRejeitada() const;
  QString GetDataVencimento() const;
  QString GetDataCredito() const;
  // Looks the title up by the line's protocol; without one the fields stay
  // 0 and empty.
  void CarregarDados(const Lookup& lookup);

  // The bank reports the boleto settled (occurrences 06, 15, 16, 17).
  bool liquidado() const;
  // A settled boleto of a title still "APONTADO": offered for payment when
  // its occurrence date is a date.
  bool aPagar() const;
  // A settled line of an "APONTADO" title whose occurrence date is not a
  // date: shown marked in the report, never paid.
  bool dataInvalida() const;
  // "text-danger", "text-success" or empty.
  QString classe() const;
  const QString& linha() const { return FLine; }

 private:
  QString cols(int from, int to) const;

  QString FLine;
  qint64 FId = 0;
  QString FTitEspecieSigla;
  QString FTitNumero;
  QString FValorProtestado = QStringLiteral("0");
  QString FSituacao;
};

class TModelBradescoRetornoReport {
 public:
  explicit TModelBradescoRetornoReport(QString fileName) : FFileName(std::move(fileName)) {}
  static std::shared_ptr<TModelBradescoRetornoReport> New(const QString& fileName);

  // A detail line (first character "1") becomes a line model; other lines give nothing.
  std::shared_ptr<TModelBradescoRetornoReportLine> Add(const QString& line);
  const QList<std::shared_ptr<TModelBradescoRetornoReportLine>>& itens() const { return FItems; }
  // The page, styles inlined so it shows right without a network.
  QString Html() const;
  // Writes the page to a new private file in the temporary folder and opens
  // it with the desktop's program for HTML; returns the file's path. Throws
  // Exception when the file cannot be written.
  QString Show() const;

  // Opens a written page; replaced by tests. Unset: the desktop's default program.
  static std::function<void(const QString& path)> AbrirSeam;

 private:
  QString FFileName;
  QList<std::shared_ptr<TModelBradescoRetornoReportLine>> FItems;
};

namespace BoletoRetorno {
// The file's lines (Windows-1252, CR LF or LF).
QStringList linhas(const QByteArray& bytes);
// The checks before reading: the billing return header, and the office's
// account on the first detail line when the second line is one. Empty when
// the file may be read, else the message to show.
QString verificar(const QStringList& linhas, const QString& contaCadastrada);
// Whether the file reads whole: lines of 400 characters without control
// bytes, the header first, the trailer last, details between them, each
// line's sequence number (395-400) its line number. Empty when it does,
// else the message naming the line and the column.
QString conferirArquivo(const QByteArray& bytes);
// "ddMMyy" as "dd/MM/yyyy" (year 2000 + yy); anything else unchanged.
QString dataTexto(const QString& ddmmyy);
QDate data(const QString& ddmmyy);
// The code tables: a listed code gives its text, an unlisted number an empty
// text, two characters that are not a number those characters.
QString ocorrencia(const QString& codigo);
QString motivoEntradaConfirmada(const QString& codigo);
QString motivoEntradaRejeitada(const QString& codigo);
}  // namespace BoletoRetorno
