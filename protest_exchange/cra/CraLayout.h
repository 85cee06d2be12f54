#pragma once
// The 600-column line layout shared by every file exchanged with the state
// protest remittance centre (CRA): the field tables of the three records, the
// fill of each field kind, the file kinds with their names and transaction
// codes, the occurrence codes of a return and the request files.
#include <QDate>
#include <QString>
#include <QStringList>
#include <span>

// How a field is brought to its width.
enum class TTipo {
  Numerico,     // right-aligned, "0" on the left
  Alfabetico,   // left-aligned, blanks on the right
  AlfaNumerico  // right-aligned, blanks on the left
};

// What a field holds in a line object.
enum class CraValor {
  Inteiro,  // decimal digits
  Texto,    // the text itself
  Valor     // an amount held as its number of cents
};

// One field of a record. Positions are 1-based and inclusive.
struct TParametros {
  const char* Nome;       // "t01"..
  const char* Descricao;  // UTF-8
  int Inicio;
  int Fim;
  int Tamanho;
  TTipo Tipo;
  CraValor Valor;
  QString descricao() const { return QString::fromUtf8(Descricao); }
};

enum class CraRecord { Header, Registro, Trailler };

constexpr int kCraLineLength = 600;

// The fields of a record, t01 first.
std::span<const TParametros> CraFields(CraRecord record);
// The record type character of position 1: '0', '1' or '9'.
QChar CraRecordType(CraRecord record);

// The value's text brought to the width by the kind's fill; a text as long as
// the width or longer comes back unchanged (values are never cut).
QString CraFill(const QString& value, int width, TTipo tipo);

// ---- file kinds

enum class CraFileKind {
  Remessa,             // CRA -> distribution office
  Confirmacao,         // distribution office -> CRA
  RemessaDistribuida,  // distribution office -> protest office
  Retorno,             // protest office -> CRA
  Desistencia,         // withdrawal requests, CRA -> protest office
  Cancelamento         // cancellation requests, CRA -> protest office
};

// Header positions 53-61 (sender, addressee, type) of the 600-column kinds;
// empty for the request files, which have a layout of their own.
QString CraTransactionCode(CraFileKind kind);

constexpr const char* kCraLayoutVersion = "043";

// "B" + presenter code (3 digits) + ddMM.yy + one sequence character: B2371412.261.
QString CraRemessaFileName(int presenterCode, const QDate& date, QChar sequence);
// The remittance's name with its first letter replaced by "C" (only the file name
// part of a path changes).
QString CraConfirmationFileName(const QString& remessaFileName);
// "R" + presenter code (3 digits) + ddMM.yy + "1".
QString CraRetornoFileName(int presenterCode, const QDate& date);
// "DP" + presenter code + ddMM.yy + sequence, the name a downloaded withdrawal
// request file is saved under.
QString CraDesistenciaFileName(const QString& presenterCode, const QDate& date, QChar sequence);
// Any name that contains "CP".
bool IsCraCancelamentoFileName(const QString& fileName);
// The request date of a withdrawal file: the seven characters ddMM.yy before its
// last character, the year 2000 + yy; an invalid date when they do not read.
QDate CraDesistenciaRequestDate(const QString& fileName);

// Whether a distributed remittance's first line is one its reader accepts:
// "CRT" at 59-61, whatever the layout version at 90-92.
bool IsCraRemessaDistribuidaHeader(const QString& firstLine);

// ---- occurrences of a return (detail t33)

struct CraOccurrence {
  QChar code;
  const char* label;  // UTF-8
  bool written;       // the system writes this code in its returns
};
std::span<const CraOccurrence> CraOccurrences();
// The label of a code; empty for a code without one.
QString CraOccurrenceLabel(const QString& code);

// ---- meanings of detail fields the readers interpret

// t20: "MANDATO", "TRANSLATIVO" or "SEM ENDOSSO".
QString CraEndossoLabel(const QString& t20);
// t21: "SIM" or "NÃO".
QString CraAceiteLabel(const QString& t21);
// t15 against the issue date t14 (both ddmmyyyy): "99999999" is at sight (the
// issue date); another text beginning with "9" gives in its last four digits the
// days after the issue date; otherwise the date itself. Invalid when unreadable.
QDate CraDueDate(const QString& t14, const QString& t15);
// The debtor's CNPJ (14 digits of 346-359) when t24 ends in "1", CPF (the last
// 11 digits) when it ends in "2", empty otherwise.
QString CraDebtorDocument(const QString& t24, const QString& t25);
// A date field ddmmyyyy; invalid when unreadable.
QDate CraDate(const QString& ddmmyyyy);
// A date as a date field's integer: ddmmyyyy.
qint64 CraDateValue(const QDate& date);

// ---- withdrawal and cancellation request files

// The distribution protocol numbers (positions 2-11) of a withdrawal request:
// lines that begin with "2", the first and the last line of the file skipped.
QStringList CraDesistenciaProtocols(const QStringList& lines);
// The same for a cancellation request: every line that begins with "2".
QStringList CraCancelamentoProtocols(const QStringList& lines);
