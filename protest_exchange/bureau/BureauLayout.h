#pragma once
// The 600-column remittance files of the national protest centre and the two
// credit bureaus: the enumerations their lines are made of, the document and
// postal-code helpers, and the field tables of the header, detail and
// trailler lines, on the field model of the CRA files.
#include <QDate>
#include <QString>
#include <QStringList>
#include <span>

#include "core/kernel/Exceptions.h"
#include "protest_exchange/cra/CraLayout.h"

enum class TLayout { CNP, SERASA, BOA_VISTA };
enum class TSituacao { PROTESTADO, CANCELADO };
enum class TMotivo { unknow, Falta_de_Pagamento, Falta_de_Aceite, Falta_de_Devolucao, Especial_Para_Fins_Falimentares };
// One byte; kEspecieUnmatched stands for an abbreviation that matched no member.
enum class TEspecie : quint8 {
  CCE, CCB, CCC, CCI, CCR, CHP, CRH, CRP, CPH, CDA, CH, CD, CPS, CJV, CC, CM, DS, DSI,
  DM, DMI, DR, DRI, LC, NCE, NCC, NCI, NCR, NP, NPR, RA, SJ, TA, TS, TM, W, OT
};
constexpr TEspecie kEspecieUnmatched = static_cast<TEspecie>(255);
enum class TPeriodicidade { DIARIO, SEMANAL, QUIZENAL, MENSAL };

// The caption of a layout's button: "CNP", "SERASA", "BOA VISTA".
QString LayoutCaption(TLayout layout);
// The member name; "OT" for an unmatched kind of title.
QString EspecieName(TEspecie especie);
// The member whose name equals the abbreviation ignoring case; kEspecieUnmatched otherwise.
TEspecie EspecieFromSigla(const QString& sigla);
// The protest motive of tb_protesto.motivo, compared exactly; unknow otherwise.
TMotivo MotivoFromText(const QString& motivo);
// "DIÁRIO", "SEMANAL", "QUIZENAL", "MENSAL"; anything else is DIARIO.
TPeriodicidade PeriodicidadeFromText(const QString& text);
// "D", "S", "Q", "M".
QString PeriodicidadeCode(TPeriodicidade p);

// Document helpers: each keeps only the digits of its argument first; 11
// digits are a CPF, 14 a CNPJ, any other count neither.
QString DocumentoRaiz(const QString& Documento);     // 9 characters
QString DocumentoFilial(const QString& Documento);   // 4 characters
QString DocumentoDigitos(const QString& Documento);  // 2 characters
QString DocumentoPessoa(const QString& Documento);   // "F", "J" or a blank
QString DocumentoTipo(const QString& Documento);     // "2", "1" or a blank
// The digits as a whole number with at least 8 digits, zero-filled on the left.
QString FormatarCep(const QString& Cep);

// The zero date of a null date column: 30 December 1899.
QDate BureauZeroDate();
// ddMMyyyy; an invalid date is the zero date.
QString BureauDate(const QDate& date);

// A line that cannot be written: a number wider than its field, a character
// outside Windows-1252.
class EBureauLineError : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("EBureauLineError"); }
};

enum class BureauRecord { Header, Detalhe, Trailler };
// The fields of a line kind in column order. Numerico fields are zero-filled
// on the left and never cut; Alfabetico fields are blank-filled on the right
// and cut to their width.
std::span<const TParametros> BureauFields(BureauRecord record);
// The line of the field values (one per field, in table order).
QString BuildBureauLine(BureauRecord record, const QStringList& values);
