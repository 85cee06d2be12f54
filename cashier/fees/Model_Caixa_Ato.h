/*
 * Declares the fee record behind ICaixaAto. TCustas keeps the inputs, the catalogue row, the
 * computed amounts and the deductions side by side; the getters just read them, so they show the
 * state of the last computation. TCaixaAto adds nothing but a factory for shared ownership.
 */
#pragma once
#include <memory>

#include "cashier/fees/FeeComputation.h"
#include "cashier/fees/Model_Caixa_Interfaces.h"
#include "core/entity/Tcaixa_atos.h"

class DbConnection;

class TCustas : public ICaixaAto {
 public:
  TCustas();
  // The catalogue is read on this connection; none: the mapping layer's.
  void SetConnection(DbConnection* connection) { FConnection = connection; }

  void BeginUpdate() override;
  void EndUpdate() override;
  ICaixaAto& SetCodigo(int Value) override;
  ICaixaAto& SetDescricao(const QString& Value) override;
  ICaixaAto& SetDOCUMENTO(Money Value) override;
  ICaixaAto& SetAux(int Value) override;
  ICaixaAto& SetEMOLUMENTO(Money Value) override;
  ICaixaAto& SetFERMOJU(Money Value) override;
  ICaixaAto& SetSELO(Money Value) override;
  ICaixaAto& SetFAADEP(Money Value) override;
  ICaixaAto& SetFRMMP(Money Value) override;
  ICaixaAto& SetISS(Money Value) override;
  int GetCodigo() const override { return FCodigo; }
  QString GetDescricao() const override { return FDescricao; }
  int GetAux() const override { return FAux; }
  Money GetEMOLUMENTO() const override { return FAmounts.emolumento; }
  Money GetFERMOJU() const override { return FAmounts.fermoju; }
  Money GetSELO() const override { return FAmounts.selo; }
  Money GetFAADEP() const override { return FAmounts.faadep; }
  Money GetFRMMP() const override { return FAmounts.frmmp; }
  Money GetISS() const override { return FAmounts.iss; }
  Money GetDOCUMENTO() const override { return FDocumento; }
  Money GetDLegalEMOLUMENTOS() const override { return FDLegal.emolumento; }
  Money GetDLegalFERMOJU() const override { return FDLegal.fermoju; }
  Money GetDLegalSELO() const override { return FDLegal.selo; }
  Money GetDLegalFAADEP() const override { return FDLegal.faadep; }
  Money GetDLegalFRMMP() const override { return FDLegal.frmmp; }
  Money GetDLegalISS() const override { return FDLegal.iss; }
  Money Getacrescimo_valor() const override;
  Money Getacrescimo_Intervalo() const override;
  Money Getacrescimo_Inicial() const override;
  Money Getacrescimo_Final() const override;
  std::shared_ptr<IModelSaseAto> GetSASE(const std::shared_ptr<IModelSaseAtendimento>& AAtendimento) const override;

  // The catalogue row last loaded, with its query values.
  const Tcaixa_atos& Catalogo() const { return *FDB; }
  // The row's values the computation reads.
  FeeRow Row() const;

  // Returns the record to the state of a new one.
  virtual void Limpar();

 protected:
  // Reads the row and updates code and description but computes nothing; callers follow it with
  // Calcular.
  void Carregar(int Code);
  void Calcular();

  QString FDescricao;
  // Not null after construction. Limpar puts a new object in its place, which ends the life of a
  // reference obtained from Catalogo(). SetDOCUMENTO may overwrite the base emolument in it.
  std::unique_ptr<Tcaixa_atos> FDB;
  int FCodigo = 0;
  int FAux = 0;
  // Results of the last Calcular; while an update is open they can lag behind the inputs.
  FeeAmounts FAmounts;
  Money FDocumento;
  // Computed amount minus charged amount, per fee. Recomputing does not touch it, Limpar sets it
  // to zero.
  FeeAmounts FDLegal;
  bool FUpdate = false;
  // Not owned, so it must outlive the loads made through it. Limpar keeps it.
  DbConnection* FConnection = nullptr;
};

class TCaixaAto : public TCustas {
 public:
  // A new empty record: code 0, every amount 0, empty description.
  static std::shared_ptr<TCaixaAto> New();
};
