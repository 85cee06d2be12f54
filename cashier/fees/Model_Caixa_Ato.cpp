/*
 * Keeps the fee record of one act and recomputes its amounts whenever an input changes. Carregar
 * fills FDB for a code, today's date and the document value, and Calcular feeds that row to
 * ComputeFees. The setters for the amounts store a deduction in FDLegal and leave the computed
 * amounts as they are.
 */
#include "cashier/fees/Model_Caixa_Ato.h"

#include <QDate>

TCustas::TCustas() : FDB(std::make_unique<Tcaixa_atos>()) {}

std::shared_ptr<TCaixaAto> TCaixaAto::New() { return std::make_shared<TCaixaAto>(); }

void TCustas::BeginUpdate() { FUpdate = true; }

void TCustas::EndUpdate() {
  // The flag has to drop first, because Calcular returns at once while it is set. It does not
  // count, so one EndUpdate closes several BeginUpdate calls.
  FUpdate = false;
  Calcular();
}

ICaixaAto& TCustas::SetCodigo(int Value) {
  if (Value == FCodigo) return *this;
  if (Value != 0) Carregar(Value);
  else Limpar();
  Calcular();
  return *this;
}

ICaixaAto& TCustas::SetDescricao(const QString& Value) {
  FDescricao = Value;
  return *this;
}

ICaixaAto& TCustas::SetDOCUMENTO(Money Value) {
  if (Value == FDocumento) return *this;
  // Taken before the reload, since the choice below depends on what the act charged until now. If
  // that was zero, typing 80,00 makes 80,00 the base emolument and puts the document value back to
  // 0.
  const Money emolumentoAnterior = FAmounts.emolumento;
  FDocumento = Value;
  Carregar(FCodigo);  // the value may fall into another band
  if (emolumentoAnterior.isZero()) {
    // An act without an emolument of its own charges the typed value.
    FDB->valor_emolumento = Value;
    FDocumento = Money();
  }
  Calcular();
  return *this;
}

ICaixaAto& TCustas::SetAux(int Value) {
  FAux = Value;
  Calcular();
  return *this;
}

ICaixaAto& TCustas::SetEMOLUMENTO(Money Value) {
  // With 50,00 computed and 40,00 to charge, the deduction is 10,00 and GetEMOLUMENTO still
  // returns 50,00. A higher charge gives a negative deduction.
  FDLegal.emolumento = FAmounts.emolumento - Value;
  Calcular();
  return *this;
}
ICaixaAto& TCustas::SetFERMOJU(Money Value) {
  FDLegal.fermoju = FAmounts.fermoju - Value;
  Calcular();
  return *this;
}
ICaixaAto& TCustas::SetSELO(Money Value) {
  FDLegal.selo = FAmounts.selo - Value;
  Calcular();
  return *this;
}
ICaixaAto& TCustas::SetFAADEP(Money Value) {
  FDLegal.faadep = FAmounts.faadep - Value;
  Calcular();
  return *this;
}
ICaixaAto& TCustas::SetFRMMP(Money Value) {
  FDLegal.frmmp = FAmounts.frmmp - Value;
  Calcular();
  return *this;
}
ICaixaAto& TCustas::SetISS(Money Value) {
  FDLegal.iss = FAmounts.iss - Value;
  Calcular();
  return *this;
}

Money TCustas::Getacrescimo_valor() const { return FDB->acrescimo_valor.value_or(Money()); }
Money TCustas::Getacrescimo_Intervalo() const { return FDB->acrescimo_intervalo.value_or(Money()); }
Money TCustas::Getacrescimo_Inicial() const { return FDB->acrescimo_inicial.value_or(Money()); }
Money TCustas::Getacrescimo_Final() const { return FDB->acrescimo_final.value_or(Money()); }

std::shared_ptr<IModelSaseAto> TCustas::GetSASE(const std::shared_ptr<IModelSaseAtendimento>&) const { return {}; }

FeeRow TCustas::Row() const {
  const Tcaixa_atos& r = *FDB;
  auto m = [](const std::optional<Money>& v) { return v.value_or(Money()); };
  return FeeRow{m(r.valor_emolumento), m(r.valor_fermoju), m(r.valor_ferc),
                m(r.aliquota_faadep), m(r.aliquota_iss), m(r.aliquota_frmmp),
                m(r.acrescimo_inicial), m(r.acrescimo_intervalo), m(r.acrescimo_valor), m(r.acrescimo_maximo)};
}

void TCustas::Limpar() {
  FDescricao.clear();
  FCodigo = 0;
  FAux = 0;
  FAmounts = FeeAmounts();
  FDocumento = Money();
  FDLegal = FeeAmounts();
  FDB = std::make_unique<Tcaixa_atos>();
}

void TCustas::Carregar(int Code) {
  FDB->SetCodigo(Code).SetData(QDate::currentDate()).SetValorDocumento(FDocumento);
  // No act has the code 0: nothing to look for.
  if (Code == 0) FDB->codigo.reset();
  else if (FConnection) FDB->Load(*FConnection);
  else FDB->Load();
  // A description already present wins over the catalogue's, also when another code is loaded.
  if (FDescricao.isEmpty()) FDescricao = FDB->descricao_abreviada.value_or(QString());
  FCodigo = FDB->codigo.value_or(0);
}

void TCustas::Calcular() {
  if (FUpdate) return;
  FAmounts = ComputeFees(Row(), FDocumento, FAux);
}
