#pragma once
// The return file of one presenter: what became of each electronic title it
// sent. The model numbers the return, shares the bank transfer fee among the
// paid titles, writes the file in the day's working folder, uploads it and,
// once the CRA has confirmed the upload, stamps the titles.
//
// Numbering: the number is taken in tb_protesto_cra_retornos (unique per
// presenter and day, and per presenter and number) before the file is
// written, so two desks never write the same number, and given back when the
// file cannot be written or sent.
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"
#include "protest_exchange/cra/CraLine.h"

class DbConnection;

// The second return of a presenter on one day.
class ERetornoDoDia : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("ERetornoDoDia"); }
};

struct CraRetornoAmbiente {
  int codigoDoZadodovu = 0;  // setting "CADPRTNUM"
  QString ibge;              // setting "DSPCRAIBG"
  QString pastaRaiz;         // the folder holding "CRA/"; empty: the program's folder
  QString usuario;           // who generated it
  QDate hoje = QDate::currentDate();
  // The fee question "Vr. TED" with its preset; nothing when cancelled.
  std::function<std::optional<Money>(const Money& preset)> perguntarTed;
  // The upload; true once the CRA confirmed it, false or an exception otherwise.
  std::function<bool(const QString& fileName)> enviar;
  // The settings and the dialogs of the running program.
  static CraRetornoAmbiente doPrograma();
};

class iProtestoCraRetornoRegistro;
using CraRetornoRegistroPtr = std::shared_ptr<iProtestoCraRetornoRegistro>;

class iProtestoCraRetornoRegistro {
 public:
  virtual ~iProtestoCraRetornoRegistro() = default;
  virtual iProtestoCraRetornoRegistro& SetCedCodigo(const QString& v) = 0;
  virtual iProtestoCraRetornoRegistro& SetTitValor(qint64 cents) = 0;
  virtual iProtestoCraRetornoRegistro& SetTitSaldo(qint64 cents) = 0;
  virtual iProtestoCraRetornoRegistro& SetTituloNossoNumero(const QString& v) = 0;
  virtual iProtestoCraRetornoRegistro& SetOcorrenciaNumero(const QString& v) = 0;
  virtual iProtestoCraRetornoRegistro& SetDsProtocolo(const QString& v) = 0;
  virtual iProtestoCraRetornoRegistro& SetDsData(qint64 ddmmyyyy) = 0;
  virtual iProtestoCraRetornoRegistro& SetCustas(qint64 cents) = 0;
  virtual iProtestoCraRetornoRegistro& SetOcorrenciaData(qint64 ddmmyyyy) = 0;
  virtual iProtestoCraRetornoRegistro& SetIrregularidade(const QString& v) = 0;
  virtual iProtestoCraRetornoRegistro& SetFalencia(const QString& v) = 0;
  virtual iProtestoCraRetornoRegistro& SetTED(qint64 cents) = 0;
  virtual iProtestoCraRetornoRegistro& SetID(qint64 id) = 0;
  virtual iProtestoCraRetornoRegistro& SetEspecie(const QString& sigla) = 0;  // t12
};

class TProtestoCraRetornoRegistro : public TProtestoCraBaseRegistro, public iProtestoCraRetornoRegistro {
 public:
  static std::shared_ptr<TProtestoCraRetornoRegistro> New(const std::shared_ptr<IProtestoCraBase>& parent);
  CraLinePtr Update() override;
  qint64 Id() const { return FId; }

  iProtestoCraRetornoRegistro& SetCedCodigo(const QString& v) override;
  iProtestoCraRetornoRegistro& SetTitValor(qint64 cents) override;
  iProtestoCraRetornoRegistro& SetTitSaldo(qint64 cents) override;
  iProtestoCraRetornoRegistro& SetTituloNossoNumero(const QString& v) override;
  iProtestoCraRetornoRegistro& SetOcorrenciaNumero(const QString& v) override;
  iProtestoCraRetornoRegistro& SetDsProtocolo(const QString& v) override;
  iProtestoCraRetornoRegistro& SetDsData(qint64 ddmmyyyy) override;
  iProtestoCraRetornoRegistro& SetCustas(qint64 cents) override;
  iProtestoCraRetornoRegistro& SetOcorrenciaData(qint64 ddmmyyyy) override;
  iProtestoCraRetornoRegistro& SetIrregularidade(const QString& v) override;
  iProtestoCraRetornoRegistro& SetFalencia(const QString& v) override;
  iProtestoCraRetornoRegistro& SetTED(qint64 cents) override;
  iProtestoCraRetornoRegistro& SetID(qint64 id) override;
  iProtestoCraRetornoRegistro& SetEspecie(const QString& sigla) override;

 private:
  explicit TProtestoCraRetornoRegistro(const std::shared_ptr<IProtestoCraBase>& parent);
  qint64 FId = 0;
};

class TProtestoCraRetorno : public TProtestoCraBase {
 public:
  // Reads the presenter's name, centralising agency and next number from its
  // electronic titles; a return already made today raises ERetornoDoDia.
  static std::shared_ptr<TProtestoCraRetorno> New(DbConnection& db, int Apresentante,
                                                  const CraRetornoAmbiente& ambiente);

  // A new detail record at the end.
  CraRetornoRegistroPtr AddRetorno();
  CraLinePtr Add() override;

  // Completes the records: the fee share of the paid titles (not "CDA"),
  // office and presenter codes, header and trailler. "ERRO: Nenhum titulo
  // selecionado!" without records, "Operação Cancelada." when the fee
  // question is cancelled.
  bool Prepare() override;
  // Takes the return's number for the presenter and day (see above).
  void Reservar();
  // Writes the file (to a temporary name, renamed when complete).
  void SaveToFile();
  // Uploads the file; a refusal gives the number back and raises.
  void Enviar();
  // Stamps the titles with the number and today, in one transaction.
  void SaveToBD();
  // Prepare, Reservar, SaveToFile, Enviar, SaveToBD; the number is given
  // back when a step after Reservar fails before the upload was confirmed.
  void Gerar();

  QString GetFileName() const;
  // The stamping script (exposed for tests).
  QString ScriptCarimbo() const;

  qint64 Data() const { return FData; }
  int CodigoDoZadodovu() const { return FCodigoDoZadodovu; }
  const QString& ApresNome() const { return FApresNome; }
  int ApresCod() const { return FApresCod; }
  int Sequencial() const { return FSequencial; }
  const QString& Centralizadora() const { return FCentralizadora; }
  const QString& IBGE() const { return FIBGE; }

 private:
  TProtestoCraRetorno(DbConnection& db, const CraRetornoAmbiente& ambiente);
  void Liberar();
  QString codigo() const;

  DbConnection& db_;
  CraRetornoAmbiente ambiente_;
  qint64 FData = 0;
  int FCodigoDoZadodovu = 0;
  QString FApresNome;
  int FApresCod = 0;
  int FSequencial = 0;
  QString FCentralizadora;
  QString FIBGE;
  bool reservado_ = false;
  bool enviado_ = false;
};

namespace CraRetornoNumeracao {
// The SQL of the next number of the presenter (three digits): the largest
// of the numbers taken and stamped, plus 1.
QString ProximoSql(DbConnection& db, const QString& codigo);
}  // namespace CraRetornoNumeracao
