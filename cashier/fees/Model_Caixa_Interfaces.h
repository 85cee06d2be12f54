#pragma once
// The fee record of one act as the cashier charges it, shared by the act
// dialog, the attendance desk and the office's modules.
#include <QString>
#include <memory>

#include "core/kernel/Money.h"

class IModelSaseAto;
class IModelSaseAtendimento;

class ICaixaAto {
 public:
  virtual ~ICaixaAto() = default;

  // While an update is open the amounts are computed once, at EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual ICaixaAto& SetCodigo(int Value) = 0;
  virtual ICaixaAto& SetDescricao(const QString& Value) = 0;
  virtual ICaixaAto& SetDOCUMENTO(Money Value) = 0;
  virtual ICaixaAto& SetAux(int Value) = 0;
  // The amount to charge: the difference to the computed amount becomes its
  // legal deduction.
  virtual ICaixaAto& SetEMOLUMENTO(Money Value) = 0;
  virtual ICaixaAto& SetFERMOJU(Money Value) = 0;
  virtual ICaixaAto& SetSELO(Money Value) = 0;
  virtual ICaixaAto& SetFAADEP(Money Value) = 0;
  virtual ICaixaAto& SetFRMMP(Money Value) = 0;
  virtual ICaixaAto& SetISS(Money Value) = 0;
  virtual int GetCodigo() const = 0;
  virtual QString GetDescricao() const = 0;
  virtual int GetAux() const = 0;
  virtual Money GetEMOLUMENTO() const = 0;
  virtual Money GetFERMOJU() const = 0;
  virtual Money GetSELO() const = 0;
  virtual Money GetFAADEP() const = 0;
  virtual Money GetFRMMP() const = 0;
  virtual Money GetISS() const = 0;
  virtual Money GetDOCUMENTO() const = 0;
  virtual Money GetDLegalEMOLUMENTOS() const = 0;
  virtual Money GetDLegalFERMOJU() const = 0;
  virtual Money GetDLegalSELO() const = 0;
  virtual Money GetDLegalFAADEP() const = 0;
  virtual Money GetDLegalFRMMP() const = 0;
  virtual Money GetDLegalISS() const = 0;
  // Band of the catalogue row last loaded; 0 before any row was loaded.
  virtual Money Getacrescimo_valor() const = 0;
  virtual Money Getacrescimo_Intervalo() const = 0;
  virtual Money Getacrescimo_Inicial() const = 0;
  virtual Money Getacrescimo_Final() const = 0;
  // The record builds no SASE description: always empty.
  virtual std::shared_ptr<IModelSaseAto> GetSASE(const std::shared_ptr<IModelSaseAtendimento>& AAtendimento) const = 0;
};

// The record lives as long as its last holder.
using ICaixaAtoPtr = std::shared_ptr<ICaixaAto>;
