/*
 * Holds the column names of a title as fixed lists and answers questions about them by linear
 * search. todas() is the master table; existe() and rotulo() look names up in it, and lista()
 * filters it through ocultas() and calculadas(). salvas() stands apart as a hand-written sequence,
 * so a new column must be entered there as well if it is to be saved. Each list is built on first
 * use and then shared by reference.
 */
#include "protest/record/ProtestoColunas.h"

namespace ProtestoColunas {
// The order matters, because lista() keeps it for the columns it appends. Names stay in lower
// case, since the contains() tests in lista() are case-sensitive. A caption may be empty but not
// null: lista() reads its first character. situacao and situacao_real share one caption, so a
// caption does not identify a column.
const QList<Coluna>& todas() {
  static const QList<Coluna> c = {
      {"id", "Identificador"},
      {"chave", ""},
      {"numero", "Protocolo"},
      {"data", "Protocolado"},
      {"motivo", "Motivo do Protesto"},
      {"observacao", "Observação"},
      {"tit_endosso", "Endosso"},
      {"tit_especie", "Espécie"},
      {"tit_especie_sigla", "Espécie Sigla"},
      {"tit_dataemissao", "Emissão"},
      {"tit_venc", "Vencimento"},
      {"tit_numero", "Número do Título"},
      {"tit_nossonumero", ""},
      {"tit_valor", "Valor do Título"},
      {"tit_valorprotestado", "Valor Protestado"},
      {"tit_moeda", ""},
      {"dev_cpf_cnpj", "Devedor Documento"},
      {"dev_nome", "Devedor Nome"},
      {"dev_cep", "Devedor CEP"},
      {"dev_endereco", "Devedor Endereço"},
      {"dev_bairro", "Devedor Bairro"},
      {"dev_cidade", "Devedor Cidade"},
      {"dev_uf", "Devedor UF"},
      {"apres_cpf_cnpj", "Apresentante Documento"},
      {"apres_nome", "Apresentante Nome"},
      {"apres_cep", "Apresentante CEP"},
      {"apres_endereco", "Apresentante Endereço"},
      {"apres_bairro", "Apresentante Bairro"},
      {"apres_cidade", "Apresentante Cidade"},
      {"apres_uf", "Apresentante UF"},
      {"cred_cpf_cnpj", "Credor Documento"},
      {"cred_nome", "Sacador/Credor Nome"},
      {"ced_cpf_cnpj", "Cedente Documento"},
      {"ced_nome", "Cedente Nome"},
      {"ced_codigo", ""},
      {"situacao", "Situação"},
      {"ap_livro", "Apontamento - Livro"},
      {"ap_folha", "Apontamento - Folha"},
      {"ap_folhan", "Apontamento - Folha (contador)"},
      {"ap_flado", "Apontamento - Folha (lado)"},
      {"ap_notforma", "Apontamento - Forma da Notificação"},
      {"ap_notdata", "Notificado"},
      {"ap_notar", "Apontamento - Ar"},
      {"ap_notar_envio", "Apontamento - Ar [Envio]"},
      {"ap_recusou", ""},
      {"ap_selo", "Apontamento - Selo"},
      {"ap_selodg", "Apontamento - Digitalização"},
      {"ap_seloaux", "Apontamento - Selo Auxiliar"},
      {"ap_boleto_remessa", "Boleto - Remessa"},
      {"ap_boleto_emissao", "Boleto - Emissão"},
      {"ap_boleto_vencimento", "Boleto - Vencimento"},
      {"ap_boleto_valor", "Boleto - Valor"},
      {"pg_data", "Pago"},
      {"pg_repasse_numero", "Pago - Repasse Número"},
      {"pg_repasse_data", "Pago - Repasse Data"},
      {"dv_data", "Devolvido"},
      {"dv_processo", "Devolvido - Processo"},
      {"dv_selo", "Devolvido - Selo"},
      {"dv_selodg", "Devolvido - Digitalização"},
      {"st_data", "Sustado"},
      {"st_processo", "Sustado - Processo"},
      {"st_selo", "Sustado - Selo"},
      {"st_selodg", ""},
      {"pt_livro", "Protestado - Livro"},
      {"pt_folha", "Protestado - Folha"},
      {"pt_folhan", "Protestado - Folha (contador)"},
      {"pt_flado", "Protestado - Folha (lado)"},
      {"pt_data", "Protestado"},
      {"pt_alegou", "Declaração Oferecida"},
      {"pt_selo", "Protestado - Selo"},
      {"pt_selo_digitalizacao", "Protestado - Digitalização"},
      {"pt_seloaux", "Protestado - Selo Auxiliar"},
      {"pt_serasa_numero", "Protestado - Remessa Número"},
      {"pt_serasa_data", "Protestado - Remessa Data"},
      {"ca_data", "Cancelado"},
      {"ca_processo", "Cancelado - Cancelado Processo"},
      {"ca_selo", "Cancelado - Selo"},
      {"ca_selodg", "Cancelado - Digitalização"},
      {"ca_seloaux", "Cancelado - Selo Auxiliar"},
      {"ca_upload", ""},
      {"ca_gratuito", ""},
      {"ca_serasa_numero", "Cancelado - Remessa Número"},
      {"ca_serasa_data", "Cancelado - Remessa Data"},
      {"ir_irregularidade", "Irregularidade"},
      {"custas_aguardar", "Custas - Aguardar"},
      {"custas_pago_ap", "Custas - Pago(Apontamento)"},
      {"custas_pago_ar", "Custas - Pago(Diligência)"},
      {"custas_pago_ed", "Custas - Pago(Edital)"},
      {"custas_pago_pt", "Custas - Pago(Protesto)"},
      {"custas_pago_dv", "Custas - Pago(Devolução)"},
      {"custas_pago_st", "Custas - Pago(Sustação)"},
      {"custas_pago_ca", "Custas - Pago(Cancelamento)"},
      {"custas_pago_dl", ""},
      {"custas_vrsacrescimo", "Custas - Acréscimo"},
      {"custas_vrsdescontos", ""},
      {"proc_eletronico", ""},
      {"proc_centralizadora", ""},
      {"proc_protocolo", ""},
      {"proc_ds_protocolo", "Distribuição - Protocolo"},
      {"proc_ds_data", "Dt. Distribuição"},
      {"proc_ds_vrsvalor", ""},
      {"proc_rem_seg", ""},
      {"proc_rem_ibge", ""},
      {"proc_retorno_numero", "Eletrônico - Retorno"},
      {"proc_retorno_data", "Eletrônico - Retorno Data"},
      {"proc_ret_canc_numero", ""},
      {"proc_ret_canc_data", ""},
      {"proc_status", ""},
      {"ap_datalimite", "Apontamento - Data Limite"},
      {"situacao_real", "Situação"},
      {"prescrito_data", "Prescrito"},
      {"exclusao_data", "Excluído"},
  };
  return c;
}

// The names of calculadas() are in the table too, so "prescrito_data" gives true although it is
// not read from tb_protesto. The whole name must match: "PT_DATA" is found, "pt_data" with a
// leading space is not.
bool existe(const QString& coluna) {
  for (const Coluna& c : todas())
    if (coluna.compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// An empty result has two meanings: the column is unknown, or it is known without a caption, like
// "tit_moeda". existe() tells them apart.
QString rotulo(const QString& coluna) {
  for (const Coluna& c : todas())
    if (coluna.compare(QLatin1String(c.nome), Qt::CaseInsensitive) == 0) return QString::fromUtf8(c.rotulo);
  return QString();
}

// Nothing here checks these names against todas(), so a misspelt one passes unnoticed. The order
// is its own: observacao comes last here but sixth in todas().
const QList<QString>& salvas() {
  static const QList<QString> s = [] {
    QList<QString> out;
    for (const char* n :
         {"numero", "data", "motivo", "tit_endosso", "tit_especie", "tit_especie_sigla", "tit_dataemissao", "tit_venc",
          "tit_numero", "tit_valor", "tit_valorprotestado", "dev_cpf_cnpj", "dev_nome", "dev_cep", "dev_endereco",
          "dev_bairro", "dev_cidade", "dev_uf", "apres_cpf_cnpj", "apres_nome", "cred_cpf_cnpj", "cred_nome",
          "ced_cpf_cnpj", "ced_nome", "situacao", "ap_livro", "ap_folha", "ap_folhan", "ap_flado", "ap_notforma",
          "ap_notdata", "ap_selo", "ap_selodg", "ap_boleto_remessa", "ap_boleto_emissao", "pg_data",
          "pg_repasse_numero", "pg_repasse_data", "dv_data", "dv_processo", "dv_selo", "st_data", "st_processo",
          "st_selo", "pt_livro", "pt_folha", "pt_folhan", "pt_flado", "pt_data", "pt_alegou", "pt_selo",
          "pt_serasa_numero", "pt_serasa_data", "ca_data", "ca_processo", "ca_selo", "ca_serasa_numero",
          "ca_serasa_data", "ir_irregularidade", "custas_aguardar", "custas_pago_ap", "custas_pago_ar",
          "custas_pago_ed", "custas_pago_pt", "proc_ds_protocolo", "proc_ds_data", "observacao"})
      out << QString::fromLatin1(n);
    return out;
  }();
  return s;
}

// The names from chave to proc_status have an empty caption in todas(), and the cx_ names are not
// in it, so lista() would drop both groups anyway. Of the last three, id and situacao are still
// read because lista() starts with them; observacao is kept out by this entry alone.
const QList<QString>& ocultas() {
  static const QList<QString> s = [] {
    QList<QString> out;
    for (const char* n : {"chave", "tit_nossonumero", "tit_moeda", "ced_codigo", "ap_recusou", "st_selodg",
                          "ca_upload", "ca_gratuito", "custas_pago_dl", "custas_vrsdescontos", "proc_eletronico",
                          "proc_centralizadora", "proc_protocolo", "proc_ds_vrsvalor", "proc_rem_seg", "proc_rem_ibge",
                          "proc_ret_canc_numero", "proc_ret_canc_data", "proc_status", "cx_ap", "cx_apdg", "cx_nt",
                          "cx_ed", "cx_dv", "cx_dvca", "cx_dvdg", "cx_st", "cx_stca", "cx_stdg", "cx_pt", "cx_ptca",
                          "cx_ptdg", "cx_ca", "cx_caca", "cx_cadg", "id", "situacao", "observacao"})
      out << QString::fromLatin1(n);
    return out;
  }();
  return s;
}
// These names have captions in todas(), so this list is what keeps them out of lista(); a new
// computed column must be entered in both.
const QList<QString>& calculadas() {
  static const QList<QString> s = {QStringLiteral("ap_datalimite"), QStringLiteral("situacao_real"),
                                   QStringLiteral("prescrito_data"), QStringLiteral("exclusao_data")};
  return s;
}

const QList<QString>& lista() {
  // The lambda calls todas(), ocultas() and calculadas(), so none of these may call lista():
  // re-entering a static during its own initialisation is undefined behaviour.
  static const QList<QString> s = [] {
    // Placed first, these three are read in spite of ocultas() and keep positions 0, 1 and 2.
    QList<QString> out = {QStringLiteral("id"), QStringLiteral("chave"), QStringLiteral("situacao")};
    for (const Coluna& c : todas()) {
      const QString n = QString::fromLatin1(c.nome);
      // From the top of todas(): id is hidden and chave has no caption, numero becomes entry 3,
      // data 4, motivo 5, observacao is hidden, and tit_endosso becomes entry 6. The last test
      // also stops a name entered twice in todas() from being listed twice.
      if (*c.rotulo && !ocultas().contains(n) && !calculadas().contains(n) && !out.contains(n)) out << n;
    }
    return out;
  }();
  return s;
}
}  // namespace ProtestoColunas
