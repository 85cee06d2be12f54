/*
 * Holds the field table of a transfer and turns its values into the data text and back. The
 * table's order ties everything together: position i in DutCampos() is position i in a TDut's
 * valores, and lines are written in that order. Page inputs are matched by input name, stored
 * texts by key. DADOSFULL is a separate copy, so it must be built again after a field changes.
 */
#include "registries/edut/EdutDut.h"

#include <QPair>

namespace {
// Not ASCII, so it is decoded with fromUtf8 where it is used, while the plain keys go through
// QLatin1String.
constexpr auto kSep = "§§§";

int indexOf(const QString& key) {
  const auto& c = DutCampos();
  for (size_t i = 0; i < c.size(); ++i)
    if (key == QLatin1String(c[i].key)) return int(i);
  return -1;
}
}  // namespace

// An entry with an empty input is never filled from the page. Its key still gets a line in the
// data text. Adding a field means changing the size here and that of valores together.
const std::array<TDutCampo, 41>& DutCampos() {
  static const std::array<TDutCampo, 41> c{{
      {"REG_CODIGO_DO_PROTOCOLO", "num_protocolo"},
      {"REG_CART_FIRMA", "dados_zadodovu_reconhecedor_firma"},
      {"REG_CART_REGISTRO", "rtd"},
      {"REG_CHAVE_DE_VALIDACAO", "chave_validacao"},
      {"VEIC_PLACA", "placa"},
      {"VEIC_CRV", "crv"},
      {"VEIC_MARCA_MODELO", "marca_modelo"},
      {"VEIC_COR", "cor"},
      {"VEIC_DTCOMPRA", "data_compra"},
      {"REG_DATA_INFORMACAO", "data_autenticacao"},
      {"REG_SELO_DA_FIRMA", "selo"},
      {"REG_DATA_DA_FIRMA", ""},
      {"REG_DATA_DO_PROTOCOLO", "data_protocolo"},
      {"REG_SELO_DO_REGISTRO", "numero_selo_registro"},
      {"REG_NUMERO_DO_REGISTRO", "numero_registro"},
      {"REG_DATA_DO_REGISTRO", "registrado_em"},
      {"VEIC_CHASSI", "chassi"},
      {"VEIC_RENAVAM", "renavam"},
      {"VEIC_ANO_MODELO", "anomod"},
      {"VEIC_CODIGO_MARCA", ""},
      {"VEIC_ANO_FABRICACAO", "anofab"},
      {"VEIC_CODIGO_COR", ""},
      {"COMP_NOME", "nome"},
      {"COMP_CPF_CNPJ", "cpf_cnpj"},
      {"COMP_RG", "rg"},
      {"COMP_ENDERECO", "endereco"},
      {"COMP_NUMERO", "numend"},
      {"COMP_COMPLEMENTO", "compend"},
      {"COMP_BAIRRO", "bairro"},
      {"COMP_MUNICIPIO", "cidade"},
      {"COMP_UF", "uf"},
      {"COMP_CEP", "cepend"},
      {"VEND_NOME", "nome_vendedor"},
      {"VEND_CPF_CNPJ", "cpf_vendedor"},
      {"VEND_ENDERECO", "endereco_vendedor"},
      {"VEND_NUMERO", "num_endereco_vendedor"},
      {"VEND_COMPLEMENTO", "complemento_vendedor"},
      {"VEND_BAIRRO", "bairro_vendedor"},
      {"VEND_MUNICIPIO", "cidade_vendedor"},
      {"VEND_UF", "uf_vendedor"},
      {"VEND_CEP", "cep_vendedor"},
  }};
  return c;
}

QString TDut::value(const QString& key) const {
  const int i = indexOf(key);
  return i < 0 ? QString() : valores[size_t(i)];
}

// An unknown key is dropped silently. DADOSFULL is not touched.
void TDut::setValue(const QString& key, const QString& v) {
  const int i = indexOf(key);
  if (i >= 0) valores[size_t(i)] = v;
}

void TDut::fillFromInputs(const QList<QPair<QString, QString>>& inputs) {
  const auto& c = DutCampos();
  for (const auto& [name, value] : inputs) {
    const QString n = name.toLower();
    // Without this an unnamed input would match the first entry with an empty input,
    // REG_DATA_DA_FIRMA.
    if (n.isEmpty()) continue;
    for (size_t i = 0; i < c.size(); ++i) {
      if (n == QLatin1String(c[i].input)) {
        valores[i] = value;
        break;
      }
    }
  }
}

void TDut::buildDadosFull() { DADOSFULL = EdutDados::dadosFull(*this); }

namespace EdutDados {

QString dadosFull(const TDut& dut) {
  QStringList lines;
  const auto& c = DutCampos();
  for (size_t i = 0; i < c.size(); ++i) lines << QLatin1String(c[i].key) + QString::fromUtf8(kSep) + dut.valores[i];
  return lines.join(QChar(13));
}

// Finds fields by key, so the order of the lines does not matter and a missing key leaves its
// field empty. Cecaf is not in the text and stays 0.
TDut parse(const QString& dados) {
  TDut d;
  const QString sep = QString::fromUtf8(kSep);
  for (const QString& line : dados.split(QChar(13))) {
    const qsizetype at = line.indexOf(sep);
    if (at < 0) continue;
    // Only the first separator splits: in "VEIC_PLACA§§§ABC" it is at 10, so the value starts at
    // 13.
    d.setValue(line.left(at), line.mid(at + sep.size()));
  }
  // Kept word for word, so lines that were skipped above survive here.
  d.DADOSFULL = dados;
  return d;
}

// Labels stay even when their values are blank.
QString resumoVeiculo(const TDut& d) {
  return QStringLiteral("Placa: ") + d.value(QStringLiteral("VEIC_PLACA")) + QStringLiteral(" Chassi: ") +
         d.value(QStringLiteral("VEIC_CHASSI")) + QStringLiteral(" Renavam: ") + d.value(QStringLiteral("VEIC_RENAVAM")) +
         QStringLiteral(" Crv: ") + d.value(QStringLiteral("VEIC_CRV")) + QStringLiteral(" Marca/Modelo: ") +
         d.value(QStringLiteral("VEIC_MARCA_MODELO")) + QStringLiteral(" Ano do Modelo: ") +
         d.value(QStringLiteral("VEIC_ANO_MODELO")) + QStringLiteral(" Código da Marca: ") +
         d.value(QStringLiteral("VEIC_CODIGO_MARCA")) + QStringLiteral(" Ano da fabricação: ") +
         d.value(QStringLiteral("VEIC_ANO_FABRICACAO")) + QStringLiteral(" Cor: ") + d.value(QStringLiteral("VEIC_COR")) +
         QStringLiteral(" Código da Cor: ") + d.value(QStringLiteral("VEIC_CODIGO_COR"));
}

}  // namespace EdutDados
