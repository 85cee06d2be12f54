/*
 * Holds the refusal codes for a remittance's titles, with their Portuguese wording, in one
 * constant table and turns it into the lines a clerk picks from. DistributionIrregularityCodes
 * walks the table from top to bottom and joins each code and its text into one string, so the
 * order of the rows is the order of the list. The list is built anew at each call and the table is
 * never written, so callers share no changing state and need no order of calls.
 */
#include "protest_exchange/distribution/IrregularityCodes.h"

namespace {
// Plain pointers to literals: the table needs no construction at start-up and owns nothing that
// has to be freed.
struct Code {
  // Two ASCII digits kept as text, so that the leading zero of "01" survives. The codes jump from
  // "70" to "98", so a row's index can't stand in for its code: "98" sits at index 70.
  const char* code;
  // The u8 literals are UTF-8 whatever character set the compiler uses for plain ones. The
  // accented letters depend on this, so a new row needs the u8 prefix too.
  const char8_t* text;
};
// The CRA's refusal codes in the distribution's own wording.
const Code kCodes[] = {
    {"01", u8"Data da apresentação inferior à data de vencimento."},
    {"02", u8"Falta de comprovante da prestação de serviço."},
    {"03", u8"Nome do sacado incompleto/incorreto."},
    {"04", u8"Nome do cedente incompleto/incorreto."},
    {"05", u8"Nome do sacador incompleto/incorreto."},
    {"06", u8"Endereço do sacado insuficiente."},
    {"07", u8"CNPJ/CPF do sacado inválido/incorreto."},
    {"08", u8"CNPJ/CPF incompatível c/ o nome do sacado/sacador/avalista"},
    {"09", u8"CNPJ/CPF do sacado incompatível com o tipo de documento."},
    {"10", u8"CNPJ/CPF do sacador incompatível com a espécie."},
    {"11", u8"Título aceito sem a assinatura do sacado."},
    {"12", u8"Título aceito rasurado ou rasgado."},
    {"13", u8"Título aceito - falta título (ag ced: enviar)."},
    {"14", u8"CEP incorreto."},
    {"15", u8"Praça de pagamento incompatível com endereço."},
    {"16", u8"Falta número do título."},
    {"17", u8"Título sem endosso do cedente ou irregular."},
    {"18", u8"Falta data de emissão do título."},
    {"19", u8"Título aceito: valor por extenso diferente do valor por numérico."},
    {"20", u8"Data de emissão posterior ao vencimento."},
    {"21", u8"Espécie inválida para protesto."},
    {"22", u8"CEP do sacado incompatível com a praça de protesto."},
    {"23", u8"Falta espécie do título."},
    {"24", u8"Saldo maior que o valor do título."},
    {"25", u8"Tipo de endosso inválido."},
    {"26", u8"Devolvido por ordem judicial"},
    {"27", u8"Dados do título não conferem com disquete"},
    {"28", u8"Sacado e Sacador/Avalista são a mesma pessoa"},
    {"29", u8"Corrigir a espécie do título"},
    {"30", u8"Aguardar um dia útil após o vencimento para protestar"},
    {"31", u8"Data do vencimento rasurada"},
    {"32", u8"Vencimento - extenso não confere com número"},
    {"33", u8"Falta data de vencimento no título"},
    {"34", u8"DM/DMI sem comprovante autenticado ou declaração"},
    {"35", u8"Comprovante ilegível para conferência e microfilmagem"},
    {"36", u8"Nome solicitado não confere com emitente ou sacado"},
    {"37", u8"Confirmar se são 2 emitentes. Se sim, indicar os dados dos 2"},
    {"38", u8"Endereço do sacado igual ao do sacador ou do portador"},
    {"39", u8"Endereço do apresentante incompleto ou não informado"},
    {"40", u8"Rua / Número inexistente no endereço"},
    {"41", u8"Informar a qualidade do endosso (M ou T)"},
    {"42", u8"Falta endosso do favorecido para o apresentante"},
    {"43", u8"Data da emissão rasurada"},
    {"44", u8"Protesto de cheque proibido - motivo 20/25/28/30 ou 35"},
    {"45", u8"Falta assinatura do emitente no cheque"},
    {"46", u8"Endereço do emitente no cheque igual ao do banco sacado"},
    {"47", u8"Falta o motivo da devolução no cheque ou motivo ilegível"},
    {"48", u8"Falta assinatura do sacador no título"},
    {"49", u8"Nome do apresentante não informado/incompleto/incorreto"},
    {"50", u8"Erro de preenchimento do título"},
    {"51", u8"Título com direito de regresso vencido"},
    {"52", u8"Título apresentado em duplicidade"},
    {"53", u8"Título já protestado"},
    {"54", u8"Letra de Câmbio vencida - falta aceite do sacado"},
    {"55", u8"Título - falta tradução por tradutor público"},
    {"56", u8"Falta declaração de saldo assinada no título"},
    {"57", u8"Contrato de Câmbio - falta conta gráfica"},
    {"58", u8"Ausência do Documento Físico"},
    {"59", u8"Sacado Falecido."},
    {"60", u8"Sacado Apresentou Quitação do Título"},
    {"61", u8"Título de outra jurisdição territorial"},
    {"62", u8"Título com emissão anterior à concordata do sacado"},
    {"63", u8"Sacado consta na lista de falência"},
    {"64", u8"Apresentante não aceita publicação de edital"},
    {"65", u8"Dados do sacador em branco ou inválido"},
    {"66", u8"Titulo sem autorização para protesto por edital"},
    {"67", u8"Valor divergente entre título e comprovante"},
    {"68", u8"Condomínio não pode ser protestado -para fins falimentares"},
    {"69", u8"Vedada a intimação por edital para protesto falimentar"},
    {"70", u8"Dados do Cedente em branco ou inválido"},
    {"98", u8"Retirado por falta de prazo para o repasse da guia de recolhimento (PGFN)."},
};
}  // namespace

// The caller gets whole lines, not pairs; the code is the part before " - ", its first two
// characters.
QStringList DistributionIrregularityCodes() {
  QStringList out;
  // The row {"16", ...} becomes "16 - Falta número do título.". The cast changes only the
  // pointer's type, as the bytes are already UTF-8; reading them as Latin-1 would break each
  // accented letter in two.
  for (const Code& c : kCodes)
    out << QString::fromLatin1(c.code) + QStringLiteral(" - ") + QString::fromUtf8(reinterpret_cast<const char*>(c.text));
  return out;
}
