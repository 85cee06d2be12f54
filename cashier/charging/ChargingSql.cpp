/*
 * Builds the SELECT texts that list the clients and acts still to be charged in a sector. The
 * kinds of act are described as RowKind values made of SQL fragments, built once and kept by
 * RowKinds, and the two list functions turn each kind into one branch of a union. The texts read
 * session variables, so the statement from LimitDateStatement has to run first on the same
 * connection to set @data, and a list for one client also needs @apresentante.
 */
#include "cashier/charging/ChargingSql.h"

namespace Charging {

namespace {

// A null or empty seal gives '99'; otherwise the prefix is put before it, so prefix 01- and seal
// A1 give 01-A1.
QString sealOf(const QString& prefix, const QString& column) {
  return QStringLiteral("if(coalesce(%2, '') = '', '99', concat('%1', %2))").arg(prefix, column);
}

// The first valid CPF or CNPJ among the parties, else the debtor's.
QString firstValidDocument(const QString& alias, const QStringList& columns, const QString& fallback) {
  // The columns become when branches in the given order, and the first that passes either check
  // wins. The fallback column is taken without a check, so the result may still be invalid or
  // null.
  QString s = QStringLiteral("case");
  for (const QString& c : columns) {
    const QString col = alias + QLatin1Char('.') + c;
    s += QStringLiteral(" when sistema_funcoes_valida_cpf(%1) = 1 or sistema_funcoes_valida_cnpj(%1) = 1 then %1").arg(col);
  }
  return s + QStringLiteral(" else %1.%2 end").arg(alias, fallback);
}

// A missing code and a blank value both give null. The text is a scalar subquery, so a code found
// in two rows would make the whole statement fail.
QString setting(const QString& code) {
  return QStringLiteral("(select nullif(trim(valor), '') from sistema_cadastro where codigo = '%1')").arg(code);
}

QString literal(const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); }

// What the kinds over one table share.
RowKind table(const QString& from, const QString& id, const QString& client, const QString& document, const QString& date,
              const QString& vrDoc, const QString& nOrdem, FeeRule rule = FeeRule::Plain) {
  RowKind k;
  k.from = from;
  k.id = id;
  k.client = client;
  k.document = document;
  k.date = date;
  k.vrDoc = vrDoc;
  k.nOrdem = nOrdem;
  k.rule = rule;
  return k;
}

// One kind of act: what the kinds over its table share (`table`) with its
// own label, catalogue reference, seal and pending condition.
RowKind kindOf(RowKind table, const QString& servico, const QString& ref, const QString& seal, const QString& pending) {
  // The shared part arrives as a copy, so one base can serve many kinds without a change in one
  // reaching another.
  table.servico = servico;
  table.referencia = ref;
  table.seal = seal;
  table.pending = pending;
  return table;
}

// Two row sources feed these kinds: the card itself, and its records joined to their card. The
// records take client, document and number from the card but have their own id and date.
std::vector<RowKind> notas() {
  const QString card = QStringLiteral("tb_notas_autografo c");
  const QString recs = QStringLiteral("tb_notas_autografo_recs r join tb_notas_autografo c on c.id = r.firma_id");
  // Without coalesce a card with a null tipo would be lost, since null <> 'SINAL PÚBLICO' is not
  // true in SQL.
  const QString notPublic = QStringLiteral(" and coalesce(c.tipo, '') <> 'SINAL PÚBLICO'");
  const QString dut = QStringLiteral(" and r.forma in ('DUT', 'SINAL PÚBLICO (DUT)')");
  RowKind onCard = table(card, QStringLiteral("c.id"), QStringLiteral("trim(c.nome)"), QStringLiteral("c.cpf_cnpj"),
                         QStringLiteral("date(c.dtabertura)"), QStringLiteral("0"), QStringLiteral("c.numero"));
  // A bare column can use an index where date() around it may not. The bound is the start of the
  // next day, as a plain <= @data would drop later hours: with the 10th as limit, 15:30 on the
  // 10th still counts.
  onCard.until = QStringLiteral("c.dtabertura < @data + interval 1 day");
  RowKind onRecs = table(recs, QStringLiteral("r.id"), onCard.client, onCard.document, QStringLiteral("date(r.data)"),
                         onCard.vrDoc, onCard.nOrdem);
  onRecs.until = QStringLiteral("r.data < @data + interval 1 day");
  auto base = [&](QString servico, QString ref, bool card, QString seal, QString pending) {
    return kindOf(card ? onCard : onRecs, literal(servico), ref, seal, pending);
  };
  std::vector<RowKind> v;
  v.push_back(base(QStringLiteral("AUTOGRAFO - ABERTURA"), QStringLiteral("XX2006"), true, QStringLiteral("'99'"),
                   QStringLiteral("c.cx is null") + notPublic));
  v.push_back(base(QStringLiteral("AUTOGRAFO - DIGITALIZAÇÃO"), QStringLiteral("XX5023"), true,
                   sealOf(QStringLiteral("01-"), QStringLiteral("c.selo_dg")), QStringLiteral("c.cx_dg is null") + notPublic));
  v.push_back(base(QStringLiteral("AUTOGRAFO - SEMELHANÇA"), QStringLiteral("XX2001"), false,
                   sealOf(QStringLiteral("02-"), QStringLiteral("r.selo")),
                   QStringLiteral("r.cx is null and r.forma in ('SEMELHANÇA', 'SINAL PÚBLICO')")));
  v.push_back(base(QStringLiteral("AUTOGRAFO - DUT"), QStringLiteral("XX2021"), false,
                   sealOf(QStringLiteral("14-"), QStringLiteral("r.selo")), QStringLiteral("r.cx is null") + dut));
  v.push_back(base(QStringLiteral("AUTOGRAFO - DUT [BUSCA]"), QStringLiteral("XX2006"), false, QStringLiteral("'99'"),
                   QStringLiteral("r.cx_ab is null") + dut));
  // It shares reference and stamp column with SEMELHANÇA; their forma values do not overlap, so a
  // record falls under one of them at most.
  RowKind a = base(QStringLiteral("AUTOGRAFO - AUTENTICIDADE"), QStringLiteral("XX2001"), false,
                   sealOf(QStringLiteral("02-"), QStringLiteral("r.selo")),
                   QStringLiteral("r.cx is null and r.forma = 'AUTENTICIDADE'"));
  // This rule makes ActListSql join a second price, that of XX2006, beside the act's own.
  a.rule = FeeRule::Authenticity;
  v.push_back(a);
  return v;
}

std::vector<RowKind> distribuicao() {
  const QString document = firstValidDocument(
      QStringLiteral("d"), {QStringLiteral("apres_cpf_cnpj"), QStringLiteral("sac_cpf_cnpj"), QStringLiteral("ced_cpf_cnpj")},
      QStringLiteral("dev_cpf_cnpj"));
  // The distribution number is the row's key.
  const RowKind distributions = table(QStringLiteral("tb_pt_distribuicao d"), QStringLiteral("d.id"),
                                      QStringLiteral("trim(d.apres_nome)"), document, QStringLiteral("d.proc_ds_data"),
                                      QStringLiteral("d.tit_vr_saldo"), QStringLiteral("d.id"));
  const QString seal = sealOf(QStringLiteral("01-"), QStringLiteral("d.proc_ds_selo"));
  auto base = [&](QString servico, QString ref, QString stamp) {
    return kindOf(distributions, literal(servico), ref, seal,
                  stamp + QStringLiteral(" is null and coalesce(d.tit_especie_sigla, '') <> 'CDA'"));
  };
  return {base(QStringLiteral("DISTRIBUIÇÃO"), QStringLiteral("DSTPRT"), QStringLiteral("d.cx_ds")),
          base(QStringLiteral("DISTRIBUIÇÃO [DIGITALIZAÇÃO]"), QStringLiteral("XX5023"), QStringLiteral("d.cx_dg"))};
}

// Three groups are built here: titles other than CDA, CDA titles, and certificates. Their order
// matters, as a kind's index becomes tipo_linha in the act list and part of its sorting.
std::vector<RowKind> protesto() {
  const QString docA = firstValidDocument(QStringLiteral("p"), {QStringLiteral("apres_cpf_cnpj"), QStringLiteral("cred_cpf_cnpj"),
                                                                QStringLiteral("ced_cpf_cnpj")},
                                          QStringLiteral("dev_cpf_cnpj"));
  const QString apres = QStringLiteral("trim(p.apres_nome)");
  const QString dev = QStringLiteral("trim(p.dev_nome)");
  const QString devDoc = QStringLiteral("p.dev_cpf_cnpj");
  // This condition and cda exclude each other, and a null sigla counts as not CDA, so a title
  // takes its rows from one group alone and no act is listed twice.
  const QString notCda = QStringLiteral("coalesce(p.tit_especie_sigla, '') <> 'CDA'");
  const QString cda = QStringLiteral("p.tit_especie_sigla = 'CDA'");
  const QString sit = QStringLiteral("trim(p.situacao)");
  // client is what the lists filter by, and shown, when not empty, is what the act list displays
  // instead: the CDA DILIGÊNCIA is filtered by debtor but shows the presenter. until replaces the
  // plain date limit.
  auto t = [&](QString servico, QString ref, QString client, QString shown, QString doc, QString date, QString seal,
               QString pending, QString until = QString()) {
    RowKind k = kindOf(table(QStringLiteral("tb_protesto p"), QStringLiteral("p.id"), client, doc, date,
                             QStringLiteral("p.tit_valorprotestado"), QStringLiteral("p.numero")),
                       literal(servico), ref, seal, pending);
    k.shownClient = shown;
    k.until = until;
    return k;
  };
  auto s = [](const char* prefix, const char* col) { return sealOf(QLatin1String(prefix), QStringLiteral("p.") + QLatin1String(col)); };
  const QString none = QStringLiteral("''");
  const QString dev_ = sit + QStringLiteral(" = 'DEVOLVIDO'");
  const QString ptca = sit + QStringLiteral(" in ('PROTESTADO', 'CANCELADO')");
  const QString canc = sit + QStringLiteral(" = 'CANCELADO'");
  const QString andNot = QStringLiteral(" and ") + notCda;
  // These acts are listed under the presenter, except the cancellation ones, which go under the
  // debtor. The date belongs to the step charged, so an act whose step is dated after @data waits.
  std::vector<RowKind> v = {
      t("PROTESTO[APONTAMENTO]", "PRTAPT", apres, {}, docA, "p.data", s("05-", "ap_selo"), "p.cx_ap is null" + andNot),
      t("PROTESTO[APONTAMENTO DIGITALIZAÇÃO]", "XX5023", apres, {}, docA, "p.data", s("01-", "ap_selodg"),
        "p.cx_apdg is null" + andNot),
      t("PROTESTO[DILIGÊNCIA]", "XX6012", apres, {}, docA, "p.data", "'99'", "p.cx_nt is null" + andNot),
      t("PROTESTO[EDITAL]", "PRTEDT", apres, {}, docA, "p.ap_notdata", none,
        "p.cx_ed is null and p.ap_notforma = 'EDITAL'" + andNot),
      t("PROTESTO[DEVOLUÇÃO]", "PRTDVL", apres, {}, docA, "p.dv_data", s("05-", "dv_selo"),
        "p.cx_dv is null and " + dev_ + andNot),
      t("PROTESTO[DEVOLUÇÃO DIGITALIZAÇÃO]", "XX5023", apres, {}, docA, "p.dv_data", s("01-", "dv_selodg"),
        "p.cx_dvdg is null and " + dev_ + andNot),
      t("PROTESTO[DEVOLUÇÃO BUSCA]", "XX1006", apres, {}, docA, "p.dv_data", none, "p.cx_dvca is null and " + dev_ + andNot),
      t("PROTESTO[PROTESTO]", "PRTPRT", apres, {}, docA, "p.pt_data", s("05-", "pt_selo"), "p.cx_pt is null and " + ptca + andNot),
      t("PROTESTO[PROTESTO DIGITALIZAÇÃO]", "XX5023", apres, {}, docA, "p.pt_data", s("01-", "pt_selo_digitalizacao"),
        "p.cx_ptdg is null and " + ptca + andNot),
      t("PROTESTO[PROTESTO BUSCA]", "XX1006", apres, {}, docA, "p.pt_data", none, "p.cx_ptca is null and " + ptca + andNot),
      t("PROTESTO[CANCELAMENTO]", "PRTCAN", dev, {}, docA, "p.ca_data", s("05-", "ca_selo"), "p.cx_ca is null and " + canc + andNot),
      t("PROTESTO[CANCELAMENTO DIGITALIZAÇÃO]", "XX5023", dev, {}, devDoc, "p.ca_data", s("01-", "ca_selodg"),
        "p.cx_cadg is null and " + canc + andNot),
      t("PROTESTO[CANCELAMENTO BUSCA]", "XX1006", dev, {}, devDoc, "p.ca_data", none, "p.cx_caca is null and " + canc + andNot),
  };
  // Titles of the kind CDA are charged to the debtor once paid or cancelled.
  const QString ended = QStringLiteral("((%1 = 'PAGO' and p.pg_data <= @data) or (%1 = 'CANCELADO' and p.ca_data <= @data))").arg(sit);
  const QString endedOn = QStringLiteral("if(%1 = 'PAGO', p.pg_data, p.ca_data)").arg(sit);
  const QString andCda = QStringLiteral(" and ") + cda;
  const QString cancCda = canc + andCda;
  // The first four kinds wait until the title has ended, whatever the date of the step: a title
  // paid on the 5th is listed with the 7th as limit and not with the 4th. The protest and
  // cancellation kinds require CANCELADO and go by their date column.
  std::vector<RowKind> c = {
      t("PROTESTO[APONTAMENTO]", "PRTAPT", dev, {}, devDoc, endedOn, s("05-", "ap_selo"), "p.cx_ap is null" + andCda, ended),
      t("PROTESTO[APONTAMENTO DIGITALIZAÇÃO]", "XX5023", dev, {}, devDoc, endedOn, s("01-", "ap_selodg"),
        "p.cx_apdg is null" + andCda, ended),
      t("PROTESTO[DILIGÊNCIA]", "XX6012", dev, apres, docA, endedOn, "'99'", "p.cx_nt is null" + andCda, ended),
      t("PROTESTO[EDITAL]", "PRTEDT", dev, {}, devDoc, endedOn, none, "p.cx_ed is null and p.ap_notforma = 'EDITAL'" + andCda,
        ended),
      t("PROTESTO[PROTESTO]", "PRTPRT", dev, {}, devDoc, "p.ca_data", s("05-", "pt_selo"), "p.cx_pt is null and " + cancCda),
      t("PROTESTO[PROTESTO DIGITALIZAÇÃO]", "XX5023", dev, {}, devDoc, "p.ca_data", s("01-", "pt_selo_digitalizacao"),
        "p.cx_ptdg is null and " + cancCda),
      t("PROTESTO[PROTESTO BUSCA]", "XX1006", dev, {}, devDoc, "p.pt_data", none, "p.cx_ptca is null and " + cancCda),
      t("PROTESTO[CANCELAMENTO]", "PRTCAN", dev, {}, devDoc, "p.ca_data", s("05-", "ca_selo"), "p.cx_ca is null and " + cancCda),
      t("PROTESTO[CANCELAMENTO DIGITALIZAÇÃO]", "XX5023", dev, {}, devDoc, "p.ca_data", s("01-", "ca_selodg"),
        "p.cx_cadg is null and " + cancCda),
      t("PROTESTO[CANCELAMENTO BUSCA]", "XX1006", dev, {}, devDoc, "p.ca_data", none, "p.cx_caca is null and " + cancCda),
  };
  v.insert(v.end(), c.begin(), c.end());
  // Certificates.
  const RowKind certificates = table(QStringLiteral("tb_protesto_certidoes t"), QStringLiteral("t.id"),
                                     QStringLiteral("trim(t.cliente)"), QStringLiteral("t.cliente_cpf_cnpj"),
                                     QStringLiteral("t.data"), QStringLiteral("0"), QStringLiteral("t.numero"),
                                     FeeRule::Certificate);
  auto cert = [&](QString servico, QString ref, QString seal, QString extra, QString pending) {
    RowKind k = kindOf(certificates, literal(servico), ref, seal, pending);
    k.extra = extra;
    return k;
  };
  // The seal is shown even when empty; a null seal gives none.
  const QString certSeal = QStringLiteral("concat('04-', t.selo)");
  // One less than qtde, so 3 gives 2 and 1 gives 0; a qtde of 0 gives 1 instead of a negative
  // count.
  const QString extraPages = QStringLiteral("if(t.qtde - 1 < 0, 1, t.qtde - 1)");
  v.push_back(cert("PROTESTO[CERTIDÃO NEGATIVA]", "PRTNEG", certSeal, "0", "t.cx is null and trim(t.tipo) = 'Negativa'"));
  // qtde decides between this kind and the 2a VIA one: 2 or more comes here, 1 or less goes there.
  // Both stamp t.cx, so a certificate is charged under one of them.
  v.push_back(cert("PROTESTO[CERTIDÃO POSITIVA]", "PRTPOS", certSeal, extraPages,
                   "t.cx is null and t.qtde >= 2 and trim(t.tipo) in ('Positiva', 'Cancelamento')"));
  v.push_back(cert("PROTESTO[CERTIDÃO 2a VIA]", "PRT2VI", certSeal, extraPages,
                   "t.cx is null and t.qtde <= 1 and trim(t.tipo) in ('Positiva', 'Cancelamento', '2ª Via')"));
  v.push_back(cert("PROTESTO[CERTIDÃO BUSCA]", "XX1006", none, "0", "t.cx_bc is null"));
  v.push_back(cert("PROTESTO[CERTIDÃO BUSCA ADICIONAL]", "XX1006", none, "0", "t.cx_bc2 is null and trim(t.tempo) = '10'"));
  return v;
}

std::vector<RowKind> rtd() {
  // A registration without presenter is listed by its number, so that its
  // acts can be charged too; eDUT registrations go to the fixed presenter.
  const QString plainName = QStringLiteral("coalesce(trim(r.apres_nome), concat('REGISTRO N. ', lpad(r.numero, 6, '0')))");
  // For eDUT rows a setting replaces the presenter; if it is missing the name is null and
  // ClientListSql leaves it out. For other types, a null name with number 42 gives REGISTRO N.
  // 000042.
  const QString name = QStringLiteral("if(r.tipo = 'eDUT', %1, %2)").arg(setting(kEdutNome), plainName);
  const QString doc = QStringLiteral("if(r.tipo = 'eDUT', %1, r.apres_cpf_cnpj)").arg(setting(kEdutDocumento));
  const QString reg = QStringLiteral("tb_rtd_b_registro r");
  const QString part = QStringLiteral("tb_rtd_b_registro_partes pa join tb_rtd_b_registro r on r.id = pa.indice");
  const QString occ = QStringLiteral(
      "tb_rtd_b_registro_ocorrencia o join tb_rtd_b_registro_partes pa on pa.id = o.indice"
      " join tb_rtd_b_registro r on r.id = pa.indice");
  const QString notified = QStringLiteral("r.tipo = 'NOTIFICAÇÃO' and pa.figura = 'NOTIFICADO'");
  const QString sealed = QStringLiteral("coalesce(r.selo, '') <> ''");
  auto k = [&](QString suffix, QString ref, QString from, QString id, bool onRegistration, QString date, QString seal,
               QString pending, QString until = QString()) {
    // Parts and occurrences take the plain presenter, since notified limits them to type
    // NOTIFICAÇÃO and the eDUT settings could not apply. The label starts with the row's own type,
    // as in eDUT - REGISTRO, which is why the Rtd stamp rules go by reference without a label.
    RowKind x = kindOf(table(from, id, onRegistration ? name : plainName,
                             onRegistration ? doc : QStringLiteral("r.apres_cpf_cnpj"), date, QStringLiteral("r.valor"),
                             QStringLiteral("r.numero"), FeeRule::ValueBand),
                       QStringLiteral("concat(r.tipo, ' - %1')").arg(suffix), ref, seal, pending);
    x.until = until;
    return x;
  };
  // Acts arise at three levels: the registration, its notified parties and their occurrences. The
  // id must belong to the table that the stamp rule names for the reference, because the posting
  // updates that table by this id.
  return {
      k("REGISTRO", "RTDREG", reg, "r.id", true, "r.data", sealOf("11-", "r.selo"), sealed + " and r.cx_rg is null"),
      k("REGISTRO", "XX5023", reg, "r.id", true, "r.data", sealOf("01-", "r.selo_digitalizacao"), sealed + " and r.cx_dg is null"),
      k("NOTIFICAÇÃO", "XX6011", part, "pa.id", false, "r.data", sealOf("11-", "pa.nt_selo"),
        notified + " and coalesce(pa.nt_selo, '') <> '' and pa.cx_nt is null"),
      k("DILIGÊNCIA", "XX6012", occ, "o.id", false, "date(o.data_hora)", "'99'", notified + " and o.cx is null",
        "o.data_hora < @data + interval 1 day"),
      k("CERTIDÃO", "XX6015", part, "pa.id", false, "pa.nt_certidao_data", sealOf("04-", "pa.nt_certidao_selo"),
        notified + " and coalesce(pa.nt_certidao_selo, '') <> '' and pa.cx_ct is null"),
      k("PROTOCOLO", "RTDPRN", reg, "r.id", true, "r.data", "'99'", "r.cx_pt is null"),
  };
}

std::vector<RowKind> rcpj() {
  // An entity without a name is listed, and charged, by its president.
  const RowKind entities = table(QStringLiteral("tb_rpj_b_registro j"), QStringLiteral("j.id"),
                                 QStringLiteral("coalesce(trim(j.entidade), trim(j.presidente))"),
                                 QStringLiteral("j.entcpf_cnpj"), QStringLiteral("j.data"), QStringLiteral("j.valor"),
                                 QStringLiteral("j.numero"), FeeRule::ValueBand);
  auto k = [&](QString servico, QString ref, QString seal, QString pending) {
    return kindOf(entities, literal(servico), ref, seal, pending);
  };
  const QString sealed = QStringLiteral("coalesce(j.selo, '') <> '' and ");
  // Registration and AVERBAÇÃO share the stamp cx_rg, which works because their tipo values differ
  // and a row fits one of them at most. Both wait for a seal; protocol and digitisation do not.
  return {
      k("RPJ - REGISTRO", "RPJREG", sealOf("11-", "j.selo"), sealed + "j.tipo in ('ESTATUTO', 'REGISTRO') and j.cx_rg is null"),
      k("RPJ - AVERBAÇÃO", "RPJAVB", sealOf("11-", "j.selo"), sealed + "j.tipo = 'AVERBAÇÃO' and j.cx_rg is null"),
      k("RPJ - PROTOCOLO", "XX5026", "'99'", "j.cx_pt is null"),
      k("RPJ - DIGITALIZAÇÃO", "XX5023", sealOf("01-", "j.selo_digitalizacao"), "j.cx_dg is null"),
  };
}

// A kind without its own limit uses its date expression. A null date fails the comparison, so the
// act stays unlisted until the date is filled.
QString untilOf(const RowKind& k) { return k.until.isEmpty() ? k.date + QStringLiteral(" <= @data") : k.until; }

}  // namespace

// The position in the list is the Sector value, as the casts below rely on, so a new name must
// follow the order of the enum. Position 0 is the prompt.
const QStringList& SectorNames() {
  static const QStringList names{QStringLiteral("Selecione um setor..."), QStringLiteral("NOTAS"), QStringLiteral("DISTRIBUIÇÃO"),
                                 QStringLiteral("PROTESTO"), QStringLiteral("RTD"), QStringLiteral("RCPJ")};
  return names;
}

Sector SectorFromName(const QString& name) {
  // An unknown name gives -1 and the prompt gives 0; both mean no sector.
  const int i = SectorNames().indexOf(name);
  return i <= 0 ? Sector::None : Sector(i);
}

QString SectorName(Sector s) { return SectorNames().value(int(s)); }

const std::vector<RowKind>& RowKinds(Sector s) {
  static const std::vector<RowKind> empty;
  // All five lists are built on the first call and stay for the life of the program, so returned
  // references remain valid and a kind keeps its index.
  static const std::vector<RowKind> n = notas(), d = distribuicao(), p = protesto(), t = rtd(), j = rcpj();
  switch (s) {
    case Sector::Notas: return n;
    case Sector::Distribuicao: return d;
    case Sector::Protesto: return p;
    case Sector::Rtd: return t;
    case Sector::Rcpj: return j;
    case Sector::None: break;
  }
  return empty;
}

// The pending limits and the price bands both read @data, so one statement moves the limit for
// both.
QString LimitDateStatement(const QDate& limit) {
  return QStringLiteral("set @data = \"%1\";\r").arg(limit.toString(QStringLiteral("yyyy-MM-dd")));
}

QString ClientListSql(Sector s) {
  QStringList parts;
  // union without all merges equal names, so a client with ten open acts appears once.
  for (const RowKind& k : RowKinds(s))
    parts << QStringLiteral("select %1 as nome from %2 where %3 and %4").arg(k.client, k.from, k.pending, untilOf(k));
  // A sector without kinds gives an empty text, which a caller has to test before running it.
  if (parts.isEmpty()) return QString();
  return QStringLiteral("select nome from (\n") + parts.join(QStringLiteral("\nunion\n")) +
         QStringLiteral("\n) x where nome is not null and nome <> '' order by nome");
}

QString ActListSql(Sector s, bool all) {
  const std::vector<RowKind>& kinds = RowKinds(s);
  QStringList parts;
  for (size_t i = 0; i < kinds.size(); ++i) {
    const RowKind& k = kinds[i];
    QString where = k.pending + QStringLiteral(" and ") + untilOf(k);
    // The filter uses client and not shownClient, so that it matches the names from ClientListSql.
    if (!all) where += QStringLiteral(" and ") + k.client + QStringLiteral(" = @apresentante");
    // The first call fills %1 to %9 in one pass; each later call takes the lowest numbers left,
    // from %10 on, so the calls must stay in this order. tipo_linha is the kind's index in
    // RowKinds(s).
    parts << QStringLiteral(
                 "select %1 as servico, '%2' as referencia, %3 as cliente, %4 as cpf_cnpj, %5 as data, %6 as seloSerie,"
                 " coalesce(%7, 0) as vrDoc, %8 as nOrdem, %9 as id, %10 as extra, %11 as tipo_linha, %12 as regra from %13 where %14")
                 .arg(k.servico, k.referencia, k.shownClient.isEmpty() ? k.client : k.shownClient, k.document, k.date, k.seal,
                      k.vrDoc, k.nOrdem, k.id)
                 .arg(k.extra)
                 .arg(int(i))
                 .arg(int(k.rule))
                 .arg(k.from, where);
  }
  if (parts.isEmpty()) return QString();
  // A price row fits when it is in force on the limit date, not on the act's own date, and its
  // value range includes vrDoc, both ends counted.
  const QString band = QStringLiteral(
      "%1.data_inicial <= @data and %1.data_final >= @data"
      " and k.vrDoc >= %1.acrescimo_inicial and k.vrDoc <= %1.acrescimo_final");
  const QString cols = QStringLiteral(
      "%1.id as %1_id, %1.codigo as %1_codigo, %1.valor_emolumento as %1_valor_emolumento, %1.valor_fermoju as %1_valor_fermoju,"
      " %1.valor_ferc as %1_valor_ferc, %1.aliquota_faadep as %1_aliquota_faadep, %1.aliquota_iss as %1_aliquota_iss,"
      " %1.aliquota_frmmp as %1_aliquota_frmmp, %1.acrescimo_inicial as %1_acrescimo_inicial,"
      " %1.acrescimo_intervalo as %1_acrescimo_intervalo, %1.acrescimo_valor as %1_acrescimo_valor,"
      " %1.acrescimo_maximo as %1_acrescimo_maximo");
  QString order;
  switch (s) {
    // Notas groups the acts by label; the other sectors sort by order number first, which keeps
    // the acts of one number together.
    case Sector::Notas: order = QStringLiteral("k.servico, k.nOrdem, k.id, a_codigo"); break;
    default: order = QStringLiteral("k.nOrdem, a_codigo desc, k.tipo_linha, k.id"); break;
  }
  // Join b finds a price for authenticity rows alone: such an act gets the XX2001 price as a and
  // the XX2006 one as b. An act with neither price in force is left out. The bands of a reference
  // must not overlap, as two matching price rows would list the act twice.
  return QStringLiteral("select k.*, ") + cols.arg(QStringLiteral("a")) + QStringLiteral(", ") + cols.arg(QStringLiteral("b")) +
         QStringLiteral("\nfrom (\n") + parts.join(QStringLiteral("\nunion all\n")) +
         QStringLiteral("\n) k\nleft join caixa_atos a on a.referencia = k.referencia and ") + band.arg(QStringLiteral("a")) +
         QStringLiteral("\nleft join caixa_atos b on k.regra = %1 and b.referencia = 'XX2006' and ").arg(int(FeeRule::Authenticity)) +
         band.arg(QStringLiteral("b")) + QStringLiteral("\nwhere a.id is not null or b.id is not null\norder by ") + order;
}

}  // namespace Charging
