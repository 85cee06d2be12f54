/*
 * Holds the fixed table of office settings and derives the rest from it: the default and clerk's
 * wording of each code, the load and save sequences, and the text forms of money and colour
 * fields. The tables are built once, on first use, and never change afterwards, so the pointers
 * handed out by the lookups stay valid for the life of the program. Settings() feeds Seeds(),
 * which adds the advanced keys and two codes without a page, and the seed lookup indexes that
 * result. The money and colour functions keep no state and work only on their arguments.
 */
#include "core/settings/SettingsCatalog.h"

#include <QHash>
#include <utility>

#include "core/kernel/Money.h"
#include "core/kernel/NumberText.h"

namespace SettingsCatalog {

namespace {
// The page names serve both as the page order in Pages() and as the page of each setting, so one
// constant per page keeps the two spellings equal. They are also shown to the clerk through
// wordsOf().
const QString pGeral = QStringLiteral("Informações Gerais");
const QString pNotas = QStringLiteral("Tabelionato");
const QString pCivil = QStringLiteral("Registro Civil");
const QString pImoveis = QStringLiteral("Registro de Imóveis");
const QString pDist = QStringLiteral("Distribuição");
const QString pProt = QStringLiteral("Protesto de Títulos");
const QString pRtd = QStringLiteral("RTD/RPJ");
const QString pFin = QStringLiteral("Financeiro");
const QString pAtd = QStringLiteral("Atendimento");
const QString pAdv = QStringLiteral("Avançado");

// Fills the fields common to every kind; the helpers below add what is special to theirs. Codes
// pass through fromLatin1, so they must stay plain ASCII.
Setting make(Kind k, const char* code, const QString& page, const QString& group, const QString& label) {
  Setting s;
  s.code = QString::fromLatin1(code);
  s.kind = k;
  s.page = page;
  s.group = group;
  s.label = label;
  return s;
}
// An empty mask means free text. The mask characters that are literals belong to the stored value,
// so changing a mask changes the format of what is saved from then on.
Setting text(const char* code, const QString& page, const QString& group, const QString& label, const QString& mask = {},
             bool upper = false) {
  Setting s = make(Kind::Text, code, page, group, label);
  s.mask = mask;
  s.upper = upper;
  return s;
}
Setting upper(const char* code, const QString& page, const QString& group, const QString& label) {
  return text(code, page, group, label, QString(), true);
}
Setting number(const char* code, const QString& page, const QString& group, const QString& label, int lo, int hi) {
  Setting s = make(Kind::Number, code, page, group, label);
  s.minimum = lo;
  s.maximum = hi;
  return s;
}
// With strict false a stored value outside the items is still offered to the clerk; with strict
// true the control shows nothing for it.
Setting choice(const char* code, const QString& page, const QString& group, const QString& label, QStringList items,
               bool strict = false) {
  Setting s = make(Kind::Choice, code, page, group, label);
  s.items = std::move(items);
  s.strictChoice = strict;
  return s;
}
Setting kind(Kind k, const char* code, const QString& page, const QString& group, const QString& label) {
  return make(k, code, page, group, label);
}
}  // namespace

QStringList Pages() { return {pGeral, pNotas, pCivil, pImoveis, pDist, pProt, pRtd, pFin, pAtd, pAdv}; }

// The order and spelling matter beyond the display: defaultOf() compares a choice's items with
// this whole list to recognise a yes/no setting.
QStringList SimNao() { return {QStringLiteral("SIM"), QStringLiteral("NÃO")}; }

QStringList Estados() {
  return QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR SC SP SE TO")
      .split(QLatin1Char(' '));
}

// Builds the table in page order on the first call and returns the same vector afterwards. A new
// entry also needs its code in LoadOrder() and SaveOrder(), which are separate lists that nothing
// here keeps in step, while its seed follows by itself from Seeds().
const std::vector<Setting>& Settings() {
  static const std::vector<Setting> all = [] {
    std::vector<Setting> v;
    const QString none;
    const QString atrib = QStringLiteral("ATRIBUIÇÕES");
    v.push_back(text("CADGRLSEV", pGeral, none, QStringLiteral("Serventia"), QStringLiteral("999999")));
    v.push_back(text("CADGRLCNP", pGeral, none, QStringLiteral("CNPJ"), QStringLiteral("99.999.999/9999-99")));
    v.push_back(upper("CADGRLRZO", pGeral, none, QStringLiteral("Razão Social")));
    v.push_back(text("CADGRLCEP", pGeral, none, QStringLiteral("Cep"), QStringLiteral("99999-999"), true));
    // The control is disabled, so the clerk cannot pick another state; a new office gets its value
    // from the "CE" default in defaultOf().
    Setting uf = choice("CADGRLUFE", pGeral, none, QStringLiteral("UF"), Estados());
    uf.disabled = true;
    v.push_back(uf);
    // Has no label and no place in LoadOrder(), only in SaveOrder(), because its value is the
    // constant EstadoNome() and not something read back into a control.
    v.push_back(kind(Kind::Hidden, "CADGRLEST", pGeral, none, QString()));
    v.push_back(choice("CADGRLCID", pGeral, none, QStringLiteral("Cidade"), MunicipiosCE()));
    v.push_back(upper("CADGRLEND", pGeral, none, QStringLiteral("Endereço")));
    v.push_back(text("DSPCRAIBG", pGeral, none, QStringLiteral("Município [IBGE]")));
    Setting email = text("CADGRLEMA", pGeral, none, QStringLiteral("Email"));
    email.lower = true;
    v.push_back(email);
    v.push_back(upper("CADGRLFON", pGeral, none, QStringLiteral("Telefone1")));
    v.push_back(upper("CADGRLFAX", pGeral, none, QStringLiteral("Telefone2")));
    v.push_back(upper("CADGRLTNO", pGeral, none, QStringLiteral("Titular")));
    v.push_back(text("CADGRLTCP", pGeral, none, QStringLiteral("CPF"), QStringLiteral("999.999.999-99"), true));
    v.push_back(text("CADGRLHRA", pGeral, none, QStringLiteral("Horário de Funcionamento")));
    v.push_back(number("CADNTANUM", pGeral, atrib, QStringLiteral("Notas"), 0, 99));
    v.push_back(number("CADRTDNUM", pGeral, atrib, QStringLiteral("RTD/PJ"), 0, 99));
    v.push_back(number("CADIMVNUM", pGeral, atrib, QStringLiteral("RI"), 0, 99));
    v.push_back(number("CADPRTNUM", pGeral, atrib, QStringLiteral("Protesto"), 0, 99));
    v.push_back(number("CADPDSNUM", pGeral, atrib, QStringLiteral("Distribuição"), 0, 99));

    const QString aut = QStringLiteral("AUTOGRAFO"), proc = QStringLiteral("PROCURAÇÃO");
    // Strict, so an unknown stored model is not added to the three offered. Its default is "N/A"
    // from the fixed values in defaultOf(), since the items are not the yes/no pair.
    v.push_back(choice("NOTAUTMOD", pNotas, aut, QStringLiteral("Cartão Modelo"),
                       {QStringLiteral("CARTÃO A5"), QStringLiteral("CARTÃO A6"), QStringLiteral("N/A")}, true));
    v.push_back(number("NOTAUTVNC", pNotas, aut, QStringLiteral("Validade(Anos)"), 0, 999));
    // Font name and size are read-only text: they are loaded and saved like the others, but cannot
    // be typed into.
    Setting fn = text("CADFNTNOM", pNotas, proc, QStringLiteral("Nome da Fonte"));
    fn.readOnly = true;
    v.push_back(fn);
    Setting fs = text("CADFNTSIZ", pNotas, proc, QStringLiteral("Tamanho"));
    fs.readOnly = true;
    v.push_back(fs);
    v.push_back(number("CADFNTSPC", pNotas, proc, QStringLiteral("Espaçamento"), 0, 999));

    v.push_back(kind(Kind::Memo, "CADPNXACV", pCivil, QStringLiteral("PARAMETROS"), QStringLiteral("Acervos")));

    const QString dist = QStringLiteral("DISTRIBUIÇÃO");
    v.push_back(text("DSPCRTNUM", pDist, dist, QStringLiteral("Cartórios [separados por \",\"]")));
    v.push_back(text("DSPCRAUSR", pDist, dist, QStringLiteral("CRA Usuário")));
    v.push_back(kind(Kind::Password, "DSPCRASNH", pDist, dist, QStringLiteral("CRA Senha")));

    const QString notif = QStringLiteral("NOTIFICAÇÃO"), ele = QStringLiteral("PROTESTO ELETRÔNICO"),
                  ser = QStringLiteral("SERASA"), bv = QStringLiteral("BOA VISTA"),
                  fin = QStringLiteral("DADOS FINANCEIROS"), bol = QStringLiteral("BOLETO");
    v.push_back(kind(Kind::Memo, "PRTNOTINT", pProt, notif, QStringLiteral("Instruções de Pagamento [Notificação]")));
    v.push_back(choice("PRTAPTUVR", pProt, notif, QStringLiteral("Liv. Apto - Verso"), SimNao(), true));
    v.push_back(text("PRTCRAUSR", pProt, ele, QStringLiteral("CRA Usuário")));
    v.push_back(kind(Kind::Password, "PRTCRASNH", pProt, ele, QStringLiteral("CRA Senha")));
    Setting praca = kind(Kind::OpenChoice, "PRTSRAPCA", pProt, ser, QStringLiteral("Praça"));
    praca.maxLength = 3;
    v.push_back(praca);
    v.push_back(choice("PRTSRAPER", pProt, ser, QStringLiteral("Periodicidade"),
                       {QStringLiteral("DIÁRIO"), QStringLiteral("SEMANAL"), QStringLiteral("QUIZENAL"), QStringLiteral("MENSAL")}));
    v.push_back(kind(Kind::Money, "PRTSRAVR1", pProt, ser, QStringLiteral("Vr. Primeiro")));
    v.push_back(kind(Kind::Money, "PRTSRAVR2", pProt, ser, QStringLiteral("Vr. Adicional")));
    v.push_back(kind(Kind::Money, "PRTEQFVR1", pProt, bv, QStringLiteral("Vr. Primeiro")));
    v.push_back(kind(Kind::Money, "PRTEQFVR2", pProt, bv, QStringLiteral("Vr. Adicional")));
    v.push_back(choice("PRTAPTSEL", pProt, fin, QStringLiteral("Selar Apontamento"), SimNao()));
    v.push_back(kind(Kind::Money, "PRTAPTNAC", pProt, fin, QStringLiteral("Acréscimo R$")));
    v.push_back(kind(Kind::Money, "PRTAPTNAR", pProt, fin, QStringLiteral("Correios R$")));
    v.push_back(choice("PRTBLTBLT", pProt, bol, QStringLiteral("Boleto"), SimNao()));
    v.push_back(choice("PRTBLTCBC", pProt, bol, QStringLiteral("Banco"), {QStringLiteral("237")}));
    v.push_back(upper("PRTBLTAGN", pProt, bol, QStringLiteral("Agência")));
    // An empty label is allowed where the field continues the one before it, here the digit after
    // the agency. Such a code needs an entry in the unlabelled table of wordsOf(), or the clerk
    // would see empty quotes as its name.
    v.push_back(upper("PRTBLTAGD", pProt, bol, QString()));
    v.push_back(upper("PRTBLTCCN", pProt, bol, QStringLiteral("Conta")));
    v.push_back(upper("PRTBLTCCD", pProt, bol, QString()));
    v.push_back(upper("PRTBLTCDC", pProt, bol, QStringLiteral("Código / Carteira")));
    v.push_back(upper("PRTBLTCRT", pProt, bol, QString()));
    v.push_back(kind(Kind::Money, "PRTBLTTRR", pProt, bol, QStringLiteral("Vr. Registro")));
    v.push_back(kind(Kind::Money, "PRTBLTTRP", pProt, bol, QStringLiteral("Vr. Recebimento")));
    v.push_back(kind(Kind::Money, "PRTPGTTED", pProt, bol, QStringLiteral("Vr. TED")));

    const QString dut = QStringLiteral("DUT ELETRÔNICO"), par = QStringLiteral("PARAMETROS");
    v.push_back(text("RTDDUTUSE", pRtd, dut, QStringLiteral("Usuário")));
    v.push_back(kind(Kind::Password, "RTDDUTPAS", pRtd, dut, QStringLiteral("Senha")));
    v.push_back(choice("RTDRPJUNI", pRtd, par, QStringLiteral("Protocolo Unificado"), SimNao()));
    v.push_back(choice("RTDPRTUVR", pRtd, par, QStringLiteral("Protocolo Frente e Verso"), SimNao(), true));

    const QString ferm = QStringLiteral("FERMOJU - ARQUIVO ELETRÔNICO");
    v.push_back(choice("CXFERMPDV", pFin, ferm, QStringLiteral("PDV"), SimNao()));
    v.push_back(choice("CXFERMPRT", pFin, ferm, QStringLiteral("Protesto"), SimNao()));
    v.push_back(choice("CXFERMRTD", pFin, ferm, QStringLiteral("RTD"), SimNao()));
    v.push_back(text("CADGRLISS", pFin, ferm, QStringLiteral("ISS")));
    v.push_back(kind(Kind::Date, "CADGRLIDT", pFin, ferm, QStringLiteral("( Alíquota - Data Inicial )")));
    return v;
  }();
  return all;
}

// Linear search over the table, matching case exactly. Returns null for an unknown code, which
// includes the advanced keys and the two codes that only Seeds() adds.
const Setting* Find(const QString& code) {
  for (const Setting& s : Settings())
    if (s.code == code) return &s;
  return nullptr;
}

// Each piece of the literal but the last ends in a space. Without it the last code of one line and
// the first of the next would join into one unknown code; a trailing space on the last piece would
// add an empty code.
const QStringList& AdvancedKeys() {
  static const QStringList k = QStringLiteral(
                                   "PRTAPTMNL PRTAPTMNF PRTAPTDIA PRTAPTSQL PRTPRTMNL PRTPRTMNF PRTPRTUVR PRTPRTSQL "
                                   "RTDLIVMFL RTDLIVUVR RTDPRTMNL RTDPRTMNF RTDPRTDIA RTDDIGLFL UPDCHECKE UPDVERSAO")
                                   .split(QLatin1Char(' '));
  return k;
}

// Holds the same codes as Settings() except CADGRLEST, in a sequence of its own that does not
// follow the pages.
const QStringList& LoadOrder() {
  static const QStringList k = QStringLiteral(
                                   "CADGRLSEV CADGRLCNP CADGRLRZO CADGRLCEP CADGRLUFE CADGRLCID CADGRLEND CADGRLEMA "
                                   "CADGRLFAX CADGRLFON CADGRLHRA CADPNXACV CADGRLTNO CADGRLTCP CADIMVNUM CADNTANUM "
                                   "CADPRTNUM CADPDSNUM CADRTDNUM DSPCRAIBG DSPCRTNUM DSPCRAUSR DSPCRASNH PRTNOTINT "
                                   "PRTAPTSEL PRTAPTNAR PRTPGTTED PRTAPTNAC PRTAPTUVR PRTBLTBLT PRTBLTCBC PRTBLTAGN "
                                   "PRTBLTAGD PRTBLTCCN PRTBLTCCD PRTBLTCDC PRTBLTCRT PRTBLTTRR PRTBLTTRP PRTSRAPCA "
                                   "PRTSRAPER PRTSRAVR1 PRTSRAVR2 PRTEQFVR1 PRTEQFVR2 PRTCRAUSR PRTCRASNH RTDDUTUSE "
                                   "RTDDUTPAS RTDRPJUNI RTDPRTUVR CXFERMPDV CXFERMPRT CXFERMRTD CADGRLISS CADGRLIDT "
                                   "CADFNTNOM CADFNTSIZ CADFNTSPC NOTAUTVNC NOTAUTMOD")
                                   .split(QLatin1Char(' '));
  return k;
}

// Differs from LoadOrder() in three places: CADGRLEST is included after CADGRLUFE, and CADPNXACV
// and PRTAPTUVR come later. A code left out here would be loaded and shown but not be part of the
// save sequence.
const QStringList& SaveOrder() {
  static const QStringList k = QStringLiteral(
                                   "CADGRLSEV CADGRLCNP CADGRLRZO CADGRLCEP CADGRLUFE CADGRLEST CADGRLCID CADGRLEND "
                                   "CADGRLEMA CADGRLFAX CADGRLFON CADGRLHRA CADGRLTNO CADGRLTCP CADIMVNUM CADNTANUM "
                                   "CADPRTNUM CADPDSNUM CADRTDNUM DSPCRAIBG CADPNXACV DSPCRTNUM DSPCRAUSR DSPCRASNH "
                                   "PRTNOTINT PRTAPTSEL PRTAPTNAR PRTPGTTED PRTAPTNAC PRTBLTBLT PRTBLTCBC PRTBLTAGN "
                                   "PRTBLTAGD PRTBLTCCN PRTBLTCCD PRTBLTCDC PRTBLTCRT PRTBLTTRR PRTBLTTRP PRTSRAPCA "
                                   "PRTSRAPER PRTSRAVR1 PRTSRAVR2 PRTEQFVR1 PRTEQFVR2 PRTCRAUSR PRTCRASNH PRTAPTUVR "
                                   "RTDDUTUSE RTDDUTPAS RTDRPJUNI RTDPRTUVR CXFERMPDV CXFERMPRT CXFERMRTD CADGRLISS "
                                   "CADGRLIDT CADFNTNOM CADFNTSIZ CADFNTSPC NOTAUTVNC NOTAUTMOD")
                                   .split(QLatin1Char(' '));
  return k;
}

namespace {
QString quoted(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

// The words of a form setting: its label, its group where the page repeats
// the label, and its page.
QString wordsOf(const Setting& s) {
  // Replaces the label where it is empty or, as for CADGRLIDT, where the caption makes sense only
  // beside its neighbour on the page.
  static const QHash<QString, QString> unlabelled{
      {QStringLiteral("CADGRLEST"), QStringLiteral("Nome do Estado")},
      {QStringLiteral("PRTBLTAGD"), QStringLiteral("Dígito da Agência")},
      {QStringLiteral("PRTBLTCCD"), QStringLiteral("Dígito da Conta")},
      {QStringLiteral("PRTBLTCRT"), QStringLiteral("Carteira")},
      {QStringLiteral("CADGRLIDT"), QStringLiteral("Data Inicial da Alíquota do ISS")},
  };
  const QString label = unlabelled.value(s.code, s.label);
  // The group is left out together with its comma when it is empty. PRTAPTSEL gives "Selar
  // Apontamento" (DADOS FINANCEIROS, página Protesto de Títulos), while CADGRLCNP gives "CNPJ"
  // (página Informações Gerais).
  QString where = s.group.isEmpty() ? QString() : s.group + QStringLiteral(", ");
  return quoted(label) + QStringLiteral(" (") + where + QStringLiteral("página ") + s.page + QLatin1Char(')');
}

// A new office starts with "NÃO" for every yes/no choice, 0 for numbers and
// money, and the fixed values of its state; everything else starts empty.
QString defaultOf(const Setting& s) {
  // Values are in stored form, not display form: the rate uses a decimal point, as the money
  // default "0.00" below does.
  static const QHash<QString, QString> fixed{
      {QStringLiteral("CADGRLUFE"), QStringLiteral("CE")},
      {QStringLiteral("CADGRLEST"), EstadoNome()},
      {QStringLiteral("NOTAUTMOD"), QStringLiteral("N/A")},
      {QStringLiteral("PRTBLTCBC"), QStringLiteral("237")},
      // The rate the fee reports assume where an office has set none.
      {QStringLiteral("CADGRLISS"), QStringLiteral("0.05")},
  };
  // Checked before the kind, because two of these codes are choices that would otherwise start
  // empty, and CADGRLISS is a text that would too.
  if (fixed.contains(s.code)) return fixed.value(s.code);
  switch (s.kind) {
    case Kind::Number: return QStringLiteral("0");
    case Kind::Money: return QStringLiteral("0.00");
    // Only a choice whose items are exactly the SimNao() pair starts as "NÃO". Others, such as
    // PRTSRAPER with its periods, have no neutral item and start empty.
    case Kind::Choice: return s.items == SimNao() ? QStringLiteral("NÃO") : QString();
    default: return QString();
  }
}
}  // namespace

// Joins three sources in a fixed order: the page settings, the advanced keys, and the codes
// without a page. Credentials are listed too, with an empty value; SettingsSeed::addMissing()
// filters out the protected codes before it inserts.
const std::vector<Seed>& Seeds() {
  static const std::vector<Seed> all = [] {
    std::vector<Seed> v;
    for (const Setting& s : Settings()) v.push_back({s.code, defaultOf(s), wordsOf(s)});
    // The advanced page's keys: (code, default, words).
    const QString nao = QStringLiteral("NÃO");
    // The advanced page's keys: default and words.
    const QHash<QString, std::pair<QString, QString>> advanced{
        {QStringLiteral("PRTAPTMNL"), {QString(), QStringLiteral("Livro de Apontamento: Folhas por Livro")}},
        {QStringLiteral("PRTAPTMNF"), {QString(), QStringLiteral("Livro de Apontamento: Lançamentos por Folha")}},
        {QStringLiteral("PRTAPTDIA"), {QString(), QStringLiteral("Livro de Apontamento: Dias")}},
        {QStringLiteral("PRTAPTSQL"), {QString(), QStringLiteral("Livro de Apontamento: Consulta")}},
        {QStringLiteral("PRTPRTMNL"), {QString(), QStringLiteral("Livro de Protesto: Folhas por Livro")}},
        {QStringLiteral("PRTPRTMNF"), {QString(), QStringLiteral("Livro de Protesto: Lançamentos por Lado da Folha")}},
        {QStringLiteral("PRTPRTUVR"), {nao, QStringLiteral("Livro de Protesto: Frente e Verso")}},
        {QStringLiteral("PRTPRTSQL"), {QString(), QStringLiteral("Livro de Protesto: Consulta")}},
        {QStringLiteral("RTDLIVMFL"), {QString(), QStringLiteral("Livro de RTD: Folhas por Livro")}},
        {QStringLiteral("RTDLIVUVR"), {nao, QStringLiteral("Livro de RTD: Frente e Verso")}},
        {QStringLiteral("RTDPRTMNL"), {QString(), QStringLiteral("Protocolo de RTD: Folhas por Livro")}},
        {QStringLiteral("RTDPRTMNF"), {QString(), QStringLiteral("Protocolo de RTD: Lançamentos por Folha")}},
        {QStringLiteral("RTDPRTDIA"), {QString(), QStringLiteral("Protocolo de RTD: Dias")}},
        {QStringLiteral("RTDDIGLFL"), {nao, QStringLiteral("RTD: Digitalização por Livro e Folha")}},
        {QStringLiteral("UPDCHECKE"), {QString(), QStringLiteral("Atualização: Verificação")}},
        {QStringLiteral("UPDVERSAO"), {QStringLiteral("000000"), QStringLiteral("Versão do Banco de Dados")}},
    };
    // Walks the key list rather than the hash, because a QHash has no dependable order and the
    // seeds should follow the grid.
    for (const QString& code : AdvancedKeys()) {
      // A key missing from the table above yields an empty pair, so it would be seeded with an
      // empty value and named by empty quotes. A key present only in the table is never reached.
      // New keys therefore go in both.
      const auto a = advanced.value(code);
      v.push_back({code, a.first, quoted(a.second) + QStringLiteral(" (página ") + pAdv + QLatin1Char(')')});
    }
    // Read by the protest register's boletos; no page edits them.
    v.push_back({QStringLiteral("PRTBLTPFX"), QString(), quoted(QStringLiteral("Prefixo do Número do Boleto"))});
    v.push_back({QStringLiteral("PRTBLTDTI"), QString(),
                 quoted(QStringLiteral("Data Inicial da Tarifa de Registro do Boleto"))});
    return v;
  }();
  return all;
}

// Looks the code up in an index built on the first call and returns null when there is none. The
// index stores pointers into the vector of Seeds(), which is valid only because that vector is not
// changed after it is built.
const Seed* FindSeed(const QString& code) {
  static const QHash<QString, const Seed*> byCode = [] {
    QHash<QString, const Seed*> h;
    for (const Seed& s : Seeds()) h.insert(s.code, &s);
    return h;
  }();
  return byCode.value(code, nullptr);
}

// Turns the stored text into Brazilian notation, parses it and formats the result. Stored
// "1234.56" becomes "1234,56" and is shown as "R$ 1.234,56".
QString MoneyDisplay(const QString& stored) {
  QString t = stored.trimmed();
  // The stored point is the decimal separator, but in Brazilian notation a point groups thousands,
  // so it has to become a comma before parsing. The input must therefore carry no grouping of its
  // own.
  t.replace(QLatin1Char('.'), QLatin1Char(','));
  const auto m = Money::parseBrazilian(t);
  // Empty or unreadable text falls back to a zero amount instead of reporting an error.
  return FormatMoney(m.value_or(Money()));
}

QString MoneyToSql(const QString& shown) { return ToSQLDecimal(shown); }

// Treats the display as a row of digits counted in cents, edits its right end and formats it
// again. "R$ 1,23" with the key 4 becomes 123, then 1234, shown as "R$ 12,34"; Backspace on that
// gives 123 and "R$ 1,23" again.
QString MoneyKey(const QString& shown, QChar digit, bool backspace) {
  // The digit is looked at only when backspace is false, so a caller handling Backspace may pass
  // any character.
  if (!backspace && !digit.isDigit()) return shown;
  // An empty field counts as zero, so the first key 5 makes "0005", that is five cents, "R$ 0,05".
  QString t = shown.isEmpty() ? QStringLiteral("R$ 0,00") : shown;
  // Removing the separators is what shifts the decimal place: the two last digits become the cents
  // again when the amount is formatted. Leading zeros do no harm, as they vanish in the conversion
  // to a number.
  t.remove(QLatin1Char(',')).remove(QLatin1Char('.')).remove(QLatin1Char('R')).remove(QLatin1Char('$'));
  t = t.trimmed();
  if (backspace)
    t.chop(1);
  else
    t += digit;
  // Reached when Backspace removes the only digit of a text such as "5"; a formatted amount has at
  // least three digits and goes down to "R$ 0,00" instead.
  if (t.isEmpty()) return shown;
  bool ok = false;
  const qlonglong cents = t.toLongLong(&ok);
  if (!ok || cents > 99999999999999LL) return shown;
  // Money counts in ten-thousandths here, hence the factor of 100 from cents: 1234 cents are
  // 123400 units. The limit above keeps the product far inside 64 bits.
  return FormatMoney(Money::fromUnits(cents * 100));
}

namespace {
const QHash<QString, unsigned>& standardColours() {
  // The standard colour names as $00BBGGRR values.
  static const QHash<QString, unsigned> c{
      {QStringLiteral("clBlack"), 0x000000}, {QStringLiteral("clMaroon"), 0x000080}, {QStringLiteral("clGreen"), 0x008000},
      {QStringLiteral("clOlive"), 0x008080}, {QStringLiteral("clNavy"), 0x800000},   {QStringLiteral("clPurple"), 0x800080},
      {QStringLiteral("clTeal"), 0x808000},  {QStringLiteral("clGray"), 0x808080},   {QStringLiteral("clSilver"), 0xC0C0C0},
      {QStringLiteral("clRed"), 0x0000FF},   {QStringLiteral("clLime"), 0x00FF00},   {QStringLiteral("clYellow"), 0x00FFFF},
      {QStringLiteral("clBlue"), 0xFF0000},  {QStringLiteral("clFuchsia"), 0xFF00FF}, {QStringLiteral("clAqua"), 0xFFFF00},
      {QStringLiteral("clWhite"), 0xFFFFFF},
  };
  return c;
}
// Exchanges the lowest and the third byte and keeps the middle one. Applying it twice gives the
// value back, so the same function converts in both directions; bits above the 24 colour bits are
// dropped.
unsigned swapRB(unsigned v) { return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF); }
}  // namespace

// Prefers a standard name and falls back to hexadecimal. 0xFF0000, red in RGB order, turns into
// 0x0000FF and gives "clRed"; 0x123456 turns into 0x563412 and gives "$00563412". An alpha byte in
// the argument is masked off first.
QString ColorText(unsigned rgb) {
  const unsigned bgr = swapRB(rgb & 0xFFFFFF);
  // The hash is searched by value in no particular order, which is unambiguous because the sixteen
  // values all differ.
  for (auto it = standardColours().begin(); it != standardColours().end(); ++it)
    if (it.value() == bgr) return it.key();
  // Padding to eight digits matters, since ParseColorText() accepts exactly that length after the
  // dollar sign.
  return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1Char('X'), QLatin1Char('x'));
}

// Reads back what ColorText() writes. Names match only in their exact case, surrounding blanks are
// ignored, and rgb is left unchanged when the result is false, so a caller can preset a fallback
// there.
bool ParseColorText(const QString& text, unsigned& rgb) {
  const QString t = text.trimmed();
  if (standardColours().contains(t)) {
    rgb = swapRB(standardColours().value(t));
    return true;
  }
  if (t.size() == 9 && t.startsWith(QLatin1Char('$'))) {
    bool ok = false;
    const unsigned v = t.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    // The top byte is accepted but discarded, so "$00563412" and "$FF563412" both give 0x123456.
    rgb = swapRB(v & 0xFFFFFF);
    return true;
  }
  return false;
}

}  // namespace SettingsCatalog
