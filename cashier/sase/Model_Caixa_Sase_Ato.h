#pragma once
// One act as the state court's fee system (SASE) receives it: an XML `item`
// element behind 56 typed properties. Which properties a record carries is
// fixed by its class; the properties themselves are a table of descriptors.
#include <QDate>
#include <QDomDocument>
#include <QList>
#include <QString>
#include <memory>

#include "cashier/fees/Model_Caixa_Interfaces.h"
#include "core/kernel/Money.h"

enum class TAtoField : int {
  af_chaveZadodovu, af_data, af_ato_codigo, af_ato_selo_codigo, af_talao, af_quantidadeAtos,
  af_quantidadeSelos, af_quantidadeExtra, af_valorDocumento, af_emolumentoCobrado, af_serieInicial,
  af_serieFinal, af_distribuicaoEletronica, af_tipoGeracao, af_tipoCobranca, af_tipoMovimentacao,
  af_valor_emolumento, af_valor_ferc, af_valor_fermoju, af_seloPendente, af_cpfCnpj, af_nrLivro,
  af_nrFolhaInicial, af_nrFolhaFinal, af_nrCartaoAutografo, af_nrOutorgantes, af_nrRegistroOrdemAverbPren,
  af_nrOrdemRegistroPrenotacao, af_nrMatriculaInscricao, af_nrOrdemDistribuicaoTitulo,
  af_nrOrdemLivroDistribuicao, af_nrOrdemLivroApontamento, af_intimacaoEdital, af_nrOrdemRegistroProtesto,
  af_justificativa, af_qtdBensEnvolvidosNegocio, af_qtdNegociosInstrumento, af_ataNotarial,
  af_microfilmagemOuCopiaRefProtestoDeTitulo, af_diligenciaEmIntimacaoProtestoDeTitulo, af_dutEletronico,
  af_apostilamento, af_registroAtoSemValorEconomico, af_segundaViaRegistroCRC,
  af_custasPostergadasQuitacaoPeloDevedor, af_certidaoNegativa, af_custasPostergadasEntradaTitulo, af_divorcio,
  af_inventario, af_registroQuadraLoteamento, af_qtdQuadra, af_escrituraInventarioComConteudoFinanceiro,
  af_escrituraDivorcioComConteudoFinanceiro, af_averbacaoSemValorEconomico, af_tipoIndicador,
  af_reconhecimentoFirmaPorAutenticidade
};
inline constexpr int kAtoFieldCount = 56;
// Fields 0 to 20 are carried by every record.
inline constexpr int kAtoBaseFieldCount = 21;

enum TtipoGeracao { tgNORMAL, tgCOMPLEMENTAR };
enum TtipoCobranca { tcNORMAL, tcLIVRE, tcDEDUCAO, tcGRATUITO, tcGRATUITO_POR_DETERMINACAO_JUDICIAL };
enum TtipoMovimentacao { tmDEDUCAO, tmDETALHADA, tmGRATUITA, tmRESUMIDA, tmREGISTRO_IMOVEIS };
enum TTipoIndicador { PESSOAL, REAL };

// Code text (stored) and display text of an enumeration value; both empty
// for a value outside the enumeration.
struct TtipoGeracaoString {
  QString Value, Display;
  static TtipoGeracaoString Create(int v);
};
struct TtipoCobrancaString {
  QString Value, Display;
  static TtipoCobrancaString Create(int v);
};
struct TtipoMovimentacaoString {
  QString Value, Display;
  static TtipoMovimentacaoString Create(int v);
};
struct TTipoIndicadorString {
  QString Value, Display;
  static TTipoIndicadorString Create(int v);
};

enum class TAtoType { Integer, Date, Text, Money, Boolean, TipoGeracao, TipoCobranca, TipoMovimentacao, TipoIndicador };

struct TAtoFieldInfo {
  TAtoField field;
  QString name;        // the property
  QStringList path;    // element names below `item`
  TAtoType type;
  QString message;     // the presence rule's message
  QString seloMessage; // the seal-format rule's message; empty: no such rule
  bool absentIsOne;    // counts that read 1 when absent
};
const TAtoFieldInfo& AtoFieldInfo(TAtoField f);
const QList<TAtoFieldInfo>& AtoFields();

// The texts of the element values.
QString SaseMoneyText(Money m);              // "12.5", "10", "0"
std::optional<Money> SaseReadMoney(const QString& text);  // "." or "," as separator
// Whether the text holds two capital letters followed by six digits.
bool SaseHasSeloPattern(const QString& text);

class IModelSaseAto {
 public:
  virtual ~IModelSaseAto() = default;
  virtual bool Validate(bool Silence) = 0;
  virtual QString GetXML() const = 0;
  // An empty text changes nothing; text that is not well-formed throws.
  virtual IModelSaseAto& LoadXML(const QString& AXML) = 0;
  virtual IModelSaseAto& LoadAto(const ICaixaAto& AAto) = 0;
  virtual bool hasProperty(TAtoField Field) const = 0;
  virtual const QList<TAtoField>& Properties() const = 0;

  // Readers: an inactive field gives its default without looking at the element.
  virtual int GetInteger(TAtoField f) = 0;
  virtual QDate GetDate(TAtoField f) = 0;
  virtual QString GetText(TAtoField f) = 0;
  virtual Money GetMoney(TAtoField f) = 0;
  virtual bool GetBoolean(TAtoField f) = 0;
  virtual int GetEnum(TAtoField f) = 0;  // tipoGeracao, tipoCobranca, tipoMovimentacao, tipoIndicador
  // Writers: an inactive field is left alone.
  virtual void SetInteger(TAtoField f, int v) = 0;
  virtual void SetDate(TAtoField f, const QDate& v) = 0;
  virtual void SetText(TAtoField f, const QString& v) = 0;
  virtual void SetMoney(TAtoField f, Money v) = 0;
  virtual void SetBoolean(TAtoField f, bool v) = 0;
  virtual void SetEnum(TAtoField f, int v) = 0;
};
using IModelSaseAtoPtr = std::shared_ptr<IModelSaseAto>;

class TModelSaseAto : public IModelSaseAto {
 public:
  TModelSaseAto();
  bool Validate(bool Silence) override;
  QString GetXML() const override;
  IModelSaseAto& LoadXML(const QString& AXML) override;
  IModelSaseAto& LoadAto(const ICaixaAto& AAto) override;
  bool hasProperty(TAtoField Field) const override { return FProperties.contains(Field); }
  const QList<TAtoField>& Properties() const override { return FProperties; }

  int GetInteger(TAtoField f) override;
  QDate GetDate(TAtoField f) override;
  QString GetText(TAtoField f) override;
  Money GetMoney(TAtoField f) override;
  bool GetBoolean(TAtoField f) override;
  int GetEnum(TAtoField f) override;
  void SetInteger(TAtoField f, int v) override;
  void SetDate(TAtoField f, const QDate& v) override;
  void SetText(TAtoField f, const QString& v) override;
  void SetMoney(TAtoField f, Money v) override;
  void SetBoolean(TAtoField f, bool v) override;
  void SetEnum(TAtoField f, int v) override;

  // The lines of the last validation, without the dialog's heading.
  const QStringList& ValidationLines() const { return lines_; }

 protected:
  // Adds the field to the active list; fields 0 to 20 get their element now.
  void AddProperty(TAtoField f);

 private:
  QDomElement element(TAtoField f);
  QString rawText(TAtoField f);
  void writeText(TAtoField f, const QString& text);

  QDomDocument FXMLDoc;
  QList<TAtoField> FProperties;
  QStringList lines_;
};

// The acts of fee table 7 that the real-estate registry completes.
class TControllerSaseAto7019 : public TModelSaseAto {
 public:
  TControllerSaseAto7019();
  bool Validate(bool Silence) override;
};
class TControllerSaseAto7020 : public TModelSaseAto {
 public:
  TControllerSaseAto7020();
};
class TControllerSaseAto7021 : public TControllerSaseAto7020 {};

class TModelFinanceiroSaseAtoFactory {
 public:
  // 7019, 7020 and 7021 give their act class; any other code gives nullptr.
  static IModelSaseAtoPtr New(int ACodigo);
};

// Parses XML keeping every character of the text, blanks included; throws
// Exception with the parser's message when it is not well-formed.
QDomDocument SaseParseXml(const QString& xml, bool keepBlankText);
// The element serialized without declaration and without indentation.
QString SaseElementText(const QDomElement& e);
