#pragma once
// The objects of the CENPROT file: the office data every file shares, the
// enumerations with the codes they are written as, the presenters with their
// titles, drawers, debtors and addresses, the 23-digit title identifier with
// its check digit, and the XML element of each object.
#include <QDate>
#include <QDomElement>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/kernel/Money.h"

class DbConnection;

// The office data of the file; one instance, read from the settings on first use.
class TCenprotZadodovu {
 public:
  static TCenprotZadodovu& GetInstance();
  static void Release();
  // Tests and tools: the connection the settings are read on (the data module's by default).
  static void SetConnection(DbConnection* connection);

  const QString& IBGE() const { return FIBGE; }
  const QString& Praca() const { return FPraca; }
  const QString& Zadodovu() const { return FZadodovu; }

  // "CADPRTNUM" as two digits, "01" when that gives "00".
  static QString ZadodovuCode(const QString& cadprtnum);
  // A setting read on that connection.
  static QString Setting(const QString& codigo);

 private:
  TCenprotZadodovu() = default;
  QString FIBGE;
  QString FPraca;
  QString FZadodovu;
};

enum class TTituloEspecie {
  CBI, CC, CCB, CCC, CCE, CCI, CCR, CD, CDA, CH, CHP, CJV, CM, CPH, CPS, CRH, CRP, CT, DM, DMI,
  DR, DRI, DS, DSI, DV, EC, LC, NCC, NCE, NCI, NCR, NP, NPR, RA, SJ, TA, TM, TS, W
};
enum class TTituloTipoEndosso { Mandadto, Translativo, Sem_Endosso };
enum class TTituloOcorrencia {
  Pago, Protestado, Retirado, Sustado, Devolvido_por_Irregularidade, Protesto_Cancelado, Anuencia_Recebida,
  Avebacao_Correcao_de_titulo_ja_protestado, Outras_ocorrencias
};
enum class TTituloIrregularidade {
  _01_Data_da_apresentacaoo_inferior_a_data_de_vencimento,
  _02_Falta_de_comprovante_da_prestacao_de_servico,
  _03_Nome_do_sacado_incompleto_incorreto,
  _04_Nome_do_cedente_incompleto_incorreto,
  _05_Nome_do_sacador_incompleto_incorreto,
  _06_Endereço_do_sacado_insuficiente,
  _07_CNPJ_CPF_do_sacado_invalido_incorreto,
  _08_CNPJ_CPF_incompativel_com_o_nome_do_sacado_sacador_avalista,
  _09_CNPJ_CPF_do_sacado_incompativel_com_o_tipo_de_documento,
  _10_CNPJ_CPF_do_sacador_incompativel_com_a_especie,
  _11_Titulo_aceito_sem_a_assinatura_do_sacado,
  _12_Titulo_aceito_rasurado_ou_rasgado,
  _13_Titulo_aceito_falta_titulo,
  _14_CEP_incorreto,
  _15_Praca_de_pagamento_incompativel_com_endereco,
  _16_Falta_numero_do_titulo,
  _17_Titulo_sem_endosso_do_cedente_ou_irregular,
  _18_Falta_data_de_emissao_do_titulo,
  _19_Titulo_aceito_valor_por_extenso_diferente_do_valor_por_numerico,
  _20_Data_de_emissao_posterior_ao_vencimento,
  _21_Especie_invalida_para_protesto,
  _22_CEP_do_sacado_incompativel_com_a_praça_de_protesto,
  _23_Falta_especie_do_titulo,
  _24_Saldo_maior_que_o_valor_do_titulo,
  _25_Tipo_de_endosso_invalido,
  _26_Devolvido_por_ordem_judicial,
  _27_Dados_do_titulo_nao_conferem_com_disquete,
  _28_Sacado_e_Sacador_Avalista_sao_a_mesma_pessoa,
  _29_Corrigir_a_especie_do_titulo,
  _30_Aguardar_um_dia_util_apos_o_vencimento_para_protestar,
  _31_Data_do_vencimento_rasurada,
  _32_Vencimento_extenso_nao_confere_com_numero,
  _33_Falta_data_de_vencimento_no_titulo,
  _34_DM_DMI_sem_comprovante_autenticado_ou_declaracao,
  _35_Comprovante_ilegivel_para_conferencia_e_microfilmagem,
  _36_Nome_solicitado_nao_confere_com_emitente_ou_sacado,
  _37_Confirmar_se_sao_dois_emitentes_se_sim_indicar_os_dados_dos_dois,
  _38_Endereco_do_sacado_igual_ao_do_sacador_ou_do_portador,
  _39_Endereco_do_apresentante_incompleto_ou_nao_informado,
  _40_Rua_Número_inexistente_no_endereco,
  _41_Informar_a_qualidade_do_endosso_M_ou_T,
  _42_Falta_endosso_do_favorecido_para_o_apresentante,
  _43_Data_da_emissão_rasurada,
  _44_Protesto_de_cheque_proibido_motivo_20_25_28_30_35,
  _45_Falta_assinatura_do_emitente_no_cheque,
  _46_Endereco_do_emitente_no_cheque_igual_ao_do_banco_sacado,
  _47_Falta_o_motivo_da_devolução_no_cheque_ou_motivo_ilegivel,
  _48_Falta_assinatura_do_sacador_no_título,
  _49_Nome_do_apresentante_nao_informado_incompleto_incorreto,
  _50_Erro_de_preenchimento_do_titulo,
  _51_Titulo_com_direito_de_regresso_vencido,
  _52_Titulo_apresentado_em_duplicidade,
  _53_Titulo_ja_protestado,
  _54_Letra_de_Cambio_vencida_falta_aceite_do_sacado,
  _55_Titulo_falta_traducao_por_tradutor_publico,
  _56_Falta_declaracao_de_saldo_assinada_no_titulo,
  _57_Contrato_de_Cambio_falta_conta_grafica,
  _58_Ausencia_do_Documento_Fisico,
  _59_Sacado_Falecido,
  _60_Sacado_Apresentou_Quitacao_do_Titulo,
  _61_Titulo_de_outra_jurisdicao_territorial,
  _62_Titulo_com_emissao_anterior_a_concordata_do_sacado,
  _63_Sacado_consta_na_lista_de_falencia,
  _64_Apresentante_nao_aceita_publicacao_de_edital,
  _65_Dados_do_sacador_em_branco_ou_invalido,
  _66_Titulo_sem_autorizacao_para_protesto_por_edital,
  _67_Valor_divergente_entre_titulo_e_comprovante,
  _68_Condominio_nao_pode_ser_protestado_para_fins_falimentares,
  _69_Vedada_a_intimacao_por_edital_para_protesto_falimentar,
  _70_Dados_do_Cedente_em_branco_ou_invalido,
  _71_CNPJ_CPF_do_beneficiario_incompativel_com_a_especie,
  _98_Retirado_por_falta_de_prazo_para_o_repasse_da_guia_de_recolhimento_PGFN
};
enum class TTituloTipoProtesto { Comum, Falimentar };
enum class TTituloMotivoProtesto { Falta_de_pagamento, Falta_de_Aceite, Falta_de_Devolucao };
enum class TTipoApresentante { Banco, Empresas, Condomínio, Governo, Particular };

// Written forms; the readers leave the value unchanged when nothing matches.
QString EspecieCode(TTituloEspecie e);
bool ReadEspecie(const QString& text, TTituloEspecie& e);
QString EndossoCode(TTituloTipoEndosso e);
// "M", "T", "S", and the texts the register stores: "MANDATO", "TRANSLATIVO", "SEM ENDOSSO".
bool ReadEndosso(const QString& text, TTituloTipoEndosso& e);
QString OcorrenciaCode(TTituloOcorrencia o);
// From the title's situation: "PAGO", "PROTESTADO", "DEVOLVIDO", "SUSTADO", "IRREGULAR", "CANCELADO".
bool ReadOcorrencia(const QString& situacao, TTituloOcorrencia& o);
int IrregularidadeCode(TTituloIrregularidade i);
// "01" to "71" and "98".
bool ReadIrregularidade(const QString& text, TTituloIrregularidade& i);
QString TipoProtestoCode(TTituloTipoProtesto t);
int MotivoProtestoCode(TTituloMotivoProtesto m);

// The check digit of 23 digits: each digit times its weight of
// "56738457667677419511020", the last digit of each product summed into S,
// then the first character of 10 - (S mod 10).
QChar CenprotCheckDigit(const QString& Text);

// Money in its shortest form: 1500, 98.7, 0.05.
QString CenprotMoney(const Money& m);
QDate CenprotZeroDate();

class TEndereco {
 public:
  QString endereco;
  QString cep;
  QString cidade;
  QString uf;
  QDomElement GetNode() const;
};

class TSacador {
 public:
  QString nome;
  QString documento;
  // Sets an empty document to "00.000.000/0000-00", as the file writes it.
  QDomElement GetNode();
};

class TDevedor {
 public:
  QString nome;
  QString documento;
  QString edital_motivo;
  bool intimado = false;
  bool edital = false;
  std::vector<std::unique_ptr<TEndereco>> enderecos;
  QDomElement GetNode();
};

class TTitulo {
 public:
  TTitulo();
  std::unique_ptr<TSacador> sacador;
  TTituloEspecie especie = TTituloEspecie::CBI;
  QString numero_titulo;
  QDate data_emissao;
  QDate data_vencimento;
  Money valor;
  Money saldo;
  QString praca_protesto;
  TTituloTipoEndosso tipo_endosso = TTituloTipoEndosso::Mandadto;
  std::vector<std::unique_ptr<TDevedor>> devedoes;
  QDate data_apresentacao;
  QString protocolo;
  QDate data_protocolo;
  TTituloOcorrencia ocorrencia = TTituloOcorrencia::Pago;
  QDate data_ocorrencia;
  TTituloIrregularidade codigo_irregularidade = TTituloIrregularidade::_01_Data_da_apresentacaoo_inferior_a_data_de_vencimento;
  TTituloTipoProtesto tipo_protesto = TTituloTipoProtesto::Comum;
  TTituloMotivoProtesto motivo_protesto = TTituloMotivoProtesto::Falta_de_pagamento;
  QString instrumento_eletronico;

  QDomElement GetNode();
  // IBGE (7 digits) + protocol (7) + check digit + office (2) + yyMMdd of the protocol date.
  QString TituloId() const;
};

class TApresentante {
 public:
  QString nome;
  QString documento;
  TTipoApresentante tipo_apresentante = TTipoApresentante::Banco;
  const std::vector<std::unique_ptr<TTitulo>>& titulos() const { return titulos_; }
  std::vector<std::unique_ptr<TTitulo>>& titulosMut() { return titulos_; }
  QDomElement GetNode();

 private:
  std::vector<std::unique_ptr<TTitulo>> titulos_;
};
