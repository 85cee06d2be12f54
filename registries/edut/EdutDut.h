#pragma once
// One electronic vehicle transfer as the eDUT system shows it: its number,
// the 41 fields of its page and their data text ("KEY§§§value" lines).
#include <QString>
#include <QStringList>
#include <array>

struct TDutCampo {
  const char* key;
  // The page's input element whose value fills the field; empty where the
  // page's name is not known.
  const char* input;
};

// The fields in the order of the data text.
const std::array<TDutCampo, 41>& DutCampos();

struct TDut {
  int Cecaf = 0;
  std::array<QString, 41> valores;  // in DutCampos() order
  QString DADOSFULL;
  int Registro = 0, Livro = 0, Folha = 0;
  QString Resumo, REG_BOLETO;

  // The value of a key (empty for an unknown key).
  QString value(const QString& key) const;
  void setValue(const QString& key, const QString& v);
  // Fills the fields from the page's inputs (name, value) in page order: a
  // name is compared in lower case, and a later input of the same name
  // overwrites an earlier one.
  void fillFromInputs(const QList<QPair<QString, QString>>& inputs);
  // Builds DADOSFULL from the fields.
  void buildDadosFull();
};

namespace EdutDados {
// The data text of the fields: key, "§§§", value, entries joined by CR.
QString dadosFull(const TDut& dut);
// The fields read back from a data text (unknown keys are ignored).
TDut parse(const QString& dados);
// "Placa: … Código da Cor: …", the vehicle summary of a registration.
QString resumoVeiculo(const TDut& dut);
}  // namespace EdutDados
