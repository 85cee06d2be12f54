/*
 * Turns the title objects into XML elements, and converts between the register's texts, the
 * enumerations and the codes written in the file. Each GetNode builds its element in a scratch
 * document of its own and imports the elements of the objects it owns, so a presenter's node pulls
 * in its titles, and those their drawer and debtors. Titles take the office part of their
 * identifier from one lazily created instance, which keeps its settings until Release. Several
 * enumerations are converted by position, so their order is part of the file format.
 */
#include "protest_exchange/cenprot/CenprotModel.h"

#include <QDomDocument>
#include <array>

#include "core/data/CadastroCache.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {

TCenprotZadodovu* g_instance = nullptr;
DbConnection* g_connection = nullptr;

QString setting(const QString& codigo) {
  if (!g_connection) return GetCadastroValue(codigo);
  const DbResult r = g_connection->query(QStringLiteral("SELECT VALOR FROM sistema_cadastro WHERE CODIGO = %1")
                                             .arg(g_connection->quote(codigo)));
  // A code that is absent and one stored as NULL both read as an empty string.
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// Must stay in the order of TTituloEspecie, because EspecieCode indexes it with the enumerator and
// ReadEspecie casts the index back: "CDA" is at index 8, as is TTituloEspecie::CDA.
constexpr std::array<const char*, 39> kEspecies = {
    "CBI", "CC",  "CCB", "CCC", "CCE", "CCI", "CCR", "CD", "CDA", "CH",  "CHP", "CJV", "CM",
    "CPH", "CPS", "CRH", "CRP", "CT",  "DM",  "DMI", "DR", "DRI", "DS",  "DSI", "DV",  "EC",
    "LC",  "NCC", "NCE", "NCI", "NCR", "NP",  "NPR", "RA", "SJ",  "TA",  "TM",  "TS",  "W"};

// The number of enumerators in TTituloIrregularidade: 71 with consecutive codes, and a last one
// whose code jumps to 98.
constexpr int kIrregularidades = 72;

// A scratch document whose element is handed on as a deep copy.
struct Scratch {
  QDomDocument doc;
  Scratch() { doc.appendChild(doc.createElement(QStringLiteral("temp"))); }
  QDomElement element(const QString& name) {
    QDomElement e = doc.createElement(name);
    doc.documentElement().appendChild(e);
    return e;
  }
  QDomElement child(QDomElement& parent, const QString& name, const QString& value) {
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(value));
    parent.appendChild(e);
    return e;
  }
  QDomElement child(QDomElement& parent, const QString& name) {
    QDomElement e = doc.createElement(name);
    parent.appendChild(e);
    return e;
  }
  // A node belongs to the document that made it, so it is imported before being attached; true
  // brings its whole subtree along.
  void copy(QDomElement& parent, const QDomElement& node) { parent.appendChild(doc.importNode(node, true)); }
};

QString isoDate(const QDate& d) { return (d.isValid() ? d : CenprotZeroDate()).toString(QStringLiteral("yyyy-MM-dd")); }
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString digitsOf(const QString& s) {
  QString out;
  for (const QChar c : s)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

// "CPF" for eleven digits, "CNPJ" otherwise; an empty document is fourteen zeros.
void documentElement(Scratch& s, QDomElement& parent, QString& documento) {
  // The replacement is written back into the caller's field, which is why the GetNode methods that
  // use this are not const.
  if (documento.isEmpty()) documento = QStringLiteral("00.000.000/0000-00");
  const QString d = digitsOf(documento);
  s.child(parent, d.size() == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), d);
}

// Text that is no number counts as 0, so "" with width 2 gives "00" and "7" gives "07". A number
// longer than the width is not cut.
QString wholeNumber(const QString& text, int width) {
  return QString::number(text.trimmed().toLongLong()).rightJustified(width, u'0');
}

}  // namespace

// ---- office data

TCenprotZadodovu& TCenprotZadodovu::GetInstance() {
  if (!g_instance) {
    auto* z = new TCenprotZadodovu;
    z->FIBGE = setting(QStringLiteral("DSPCRAIBG"));
    z->FPraca = setting(QStringLiteral("PRTSRAPCA"));
    z->FZadodovu = ZadodovuCode(setting(QStringLiteral("CADPRTNUM")));
    // Stored only once the settings are read, so an exception on the way leaves no half-filled
    // instance for the next caller.
    g_instance = z;
  }
  return *g_instance;
}

// References obtained from GetInstance dangle after this. Resetting the pointer makes the next
// GetInstance read the settings again, and makes a repeated Release harmless.
void TCenprotZadodovu::Release() {
  delete g_instance;
  g_instance = nullptr;
}

// An instance that already exists keeps the values it read; a new connection affects the office
// data only after Release, but Setting at once.
void TCenprotZadodovu::SetConnection(DbConnection* connection) { g_connection = connection; }

QString TCenprotZadodovu::Setting(const QString& codigo) { return setting(codigo); }

QString TCenprotZadodovu::ZadodovuCode(const QString& cadprtnum) {
  const QString code = wholeNumber(cadprtnum, 2);
  return code == QStringLiteral("00") ? QStringLiteral("01") : code;
}

// ---- enumerations

QString EspecieCode(TTituloEspecie e) { return QString::fromLatin1(kEspecies[size_t(e)]); }

bool ReadEspecie(const QString& text, TTituloEspecie& e) {
  for (size_t i = 0; i < kEspecies.size(); ++i)
    if (text == QLatin1String(kEspecies[i])) {
      e = TTituloEspecie(i);
      return true;
    }
  return false;
}

QString EndossoCode(TTituloTipoEndosso e) {
  switch (e) {
    case TTituloTipoEndosso::Mandadto: return QStringLiteral("M");
    case TTituloTipoEndosso::Translativo: return QStringLiteral("T");
    case TTituloTipoEndosso::Sem_Endosso: return QStringLiteral("S");
  }
  return QStringLiteral("M");
}

bool ReadEndosso(const QString& text, TTituloTipoEndosso& e) {
  if (text == QStringLiteral("M") || text == QStringLiteral("MANDATO")) e = TTituloTipoEndosso::Mandadto;
  else if (text == QStringLiteral("T") || text == QStringLiteral("TRANSLATIVO")) e = TTituloTipoEndosso::Translativo;
  else if (text == QStringLiteral("S") || text == QStringLiteral("SEM ENDOSSO")) e = TTituloTipoEndosso::Sem_Endosso;
  else return false;
  return true;
}

QString OcorrenciaCode(TTituloOcorrencia o) {
  // Indexed by the enumerator, so the order must follow TTituloOcorrencia.
  static const char* const kCodes[] = {"1", "2", "3", "4", "5", "A", "X", "W", "Y"};
  return QString::fromLatin1(kCodes[int(o)]);
}

bool ReadOcorrencia(const QString& situacao, TTituloOcorrencia& o) {
  // The words do not line up with the enumerator names: "DEVOLVIDO" means Retirado, while
  // "IRREGULAR" means Devolvido_por_Irregularidade. The match is exact, including case.
  static const std::pair<const char*, TTituloOcorrencia> kTable[] = {
      {"PAGO", TTituloOcorrencia::Pago},
      {"PROTESTADO", TTituloOcorrencia::Protestado},
      {"DEVOLVIDO", TTituloOcorrencia::Retirado},
      {"SUSTADO", TTituloOcorrencia::Sustado},
      {"IRREGULAR", TTituloOcorrencia::Devolvido_por_Irregularidade},
      {"CANCELADO", TTituloOcorrencia::Protesto_Cancelado},
  };
  for (const auto& [text, value] : kTable)
    if (situacao == QLatin1String(text)) {
      o = value;
      return true;
    }
  return false;
}

int IrregularidadeCode(TTituloIrregularidade i) {
  // Enumerators start at 0 and codes at 1, so index 6 is code 7. The last one, index 71, gives 72
  // and is written as 98.
  const int n = int(i) + 1;
  return n == kIrregularidades ? 98 : n;
}

bool ReadIrregularidade(const QString& text, TTituloIrregularidade& i) {
  if (text.size() != 2 || !text[0].isDigit() || !text[1].isDigit()) return false;
  const int n = text.toInt();
  // The inverse of IrregularidadeCode. "00" and "72" to "97" are refused and leave the value as it
  // was.
  if (n == 98) i = TTituloIrregularidade(kIrregularidades - 1);
  else if (n >= 1 && n <= 71) i = TTituloIrregularidade(n - 1);
  else return false;
  return true;
}

QString TipoProtestoCode(TTituloTipoProtesto t) {
  return t == TTituloTipoProtesto::Falimentar ? QStringLiteral("F") : QStringLiteral("C");
}

int MotivoProtestoCode(TTituloMotivoProtesto m) { return int(m) + 1; }

QChar CenprotCheckDigit(const QString& Text) {
  static const char kWeights[] = "56738457667677419511020";
  int s = 0;
  for (int i = 0; i < 23 && i < Text.size(); ++i) {
    // digitValue gives -1 for a character that is no digit, which then counts as 0. Only the last
    // digit of each product is added: 4 with weight 8 is 32 and adds 2.
    const int d = Text[i].digitValue();
    s += (qMax(d, 0) * (kWeights[i] - '0')) % 10;
  }
  // A sum ending in 8 gives '2'. A sum ending in 0 gives 10, of which the first character, '1', is
  // kept.
  return QString::number(10 - s % 10).at(0);
}

QString CenprotMoney(const Money& m) {
  QString t = m.toDecimalText(4);
  // Zeros are stripped only behind a decimal point; without this test a plain "1500" would shrink
  // to "15".
  if (t.contains(u'.')) {
    while (t.endsWith(u'0')) t.chop(1);
    if (t.endsWith(u'.')) t.chop(1);
  }
  return t;
}

// Stands for a missing date. It is a real calendar date, so it is written out as 1899-12-30.
QDate CenprotZeroDate() { return QDate(1899, 12, 30); }

// ---- elements

QDomElement TEndereco::GetNode() const {
  Scratch s;
  QDomElement e = s.element(QStringLiteral("endereco"));
  s.child(e, QStringLiteral("endereco"), endereco);
  s.child(e, QStringLiteral("cep"), cep);
  s.child(e, QStringLiteral("cidade"), cidade);
  // FillTitulo sets no uf, so the addresses it creates are written with "CE".
  s.child(e, QStringLiteral("uf"), uf.isEmpty() ? QStringLiteral("CE") : uf);
  return e;
}

QDomElement TSacador::GetNode() {
  Scratch s;
  QDomElement e = s.element(QStringLiteral("sacador"));
  s.child(e, QStringLiteral("nome"), nome);
  documentElement(s, e, documento);
  // TSacador holds no address, so one fixed placeholder address is written for every drawer.
  QDomElement list = s.child(e, QStringLiteral("enderecos"));
  list.setAttribute(QStringLiteral("total"), QStringLiteral("1"));
  QDomElement a = s.child(list, QStringLiteral("endereco"));
  a.setAttribute(QStringLiteral("sequencia"), QStringLiteral("1"));
  s.child(a, QStringLiteral("endereco"), QStringLiteral("NAO INFORMADO"));
  s.child(a, QStringLiteral("complemento"), QStringLiteral(" "));
  s.child(a, QStringLiteral("cep"), QStringLiteral("99999"));
  s.child(a, QStringLiteral("bairro"), QStringLiteral("NAO INFORMADO"));
  s.child(a, QStringLiteral("cidade"), QStringLiteral("NAO INFORMADO"));
  s.child(a, QStringLiteral("uf"), QStringLiteral("CE"));
  return e;
}

QDomElement TDevedor::GetNode() {
  Scratch s;
  QDomElement e = s.element(QStringLiteral("devedor"));
  e.setAttribute(QStringLiteral("sequencia"), QStringLiteral("01"));
  // A name of up to four characters is padded in the output only; unlike documento, the field
  // itself stays as it was.
  s.child(e, QStringLiteral("nome"), nome.size() <= 4 ? nome + QStringLiteral(" XXXXXXXXXXXXX") : nome);
  documentElement(s, e, documento);
  s.child(e, QStringLiteral("intimado"), boolText(intimado));
  s.child(e, QStringLiteral("edital"), boolText(edital));
  s.child(e, QStringLiteral("edital_motivo"), edital_motivo);
  QDomElement list = s.child(e, QStringLiteral("enderecos"));
  list.setAttribute(QStringLiteral("total"), QString::number(enderecos.size()));
  for (const auto& a : enderecos) s.copy(list, a->GetNode());
  return e;
}

// The drawer is created here because both FillTitulo and GetNode dereference it without a test.
TTitulo::TTitulo()
    : sacador(std::make_unique<TSacador>()),
      data_emissao(CenprotZeroDate()),
      data_vencimento(CenprotZeroDate()),
      data_apresentacao(CenprotZeroDate()),
      data_protocolo(CenprotZeroDate()),
      data_ocorrencia(CenprotZeroDate()) {}

QString TTitulo::TituloId() const {
  const TCenprotZadodovu& z = TCenprotZadodovu::GetInstance();
  // The '0' at position 14, after seven digits of IBGE and seven of protocol, holds the place of
  // the check digit and adds nothing to its sum. IBGE 2304400, protocol 123, office 01 and
  // 2024-03-15 give 2304400 0000123 0 01 240315; the sum is 38, the check digit 2, and the id
  // 23044000000123201240315. The position holds only while both numbers fit in seven digits.
  QString id = wholeNumber(z.IBGE(), 7) + wholeNumber(protocolo, 7) + QLatin1Char('0') + wholeNumber(z.Zadodovu(), 2) +
               (data_protocolo.isValid() ? data_protocolo : CenprotZeroDate()).toString(QStringLiteral("yyMMdd"));
  id[14] = CenprotCheckDigit(id.left(23));
  return id;
}

QDomElement TTitulo::GetNode() {
  Scratch s;
  QDomElement e = s.element(QStringLiteral("titulo"));
  e.setAttribute(QStringLiteral("id"), TituloId());
  s.copy(e, sacador->GetNode());
  s.child(e, QStringLiteral("especie"), EspecieCode(especie));
  s.child(e, QStringLiteral("numero_titulo"), numero_titulo);
  s.child(e, QStringLiteral("data_emissao"), isoDate(data_emissao));
  s.child(e, QStringLiteral("data_vencimento"), isoDate(data_vencimento));
  s.child(e, QStringLiteral("tipo_moeda"), QStringLiteral("1"));
  s.child(e, QStringLiteral("valor"), CenprotMoney(valor));
  s.child(e, QStringLiteral("saldo"), CenprotMoney(saldo));
  s.child(e, QStringLiteral("praca_protesto"), praca_protesto);
  s.child(e, QStringLiteral("tipo_endosso"), EndossoCode(tipo_endosso));
  QDomElement list = s.child(e, QStringLiteral("devedores"));
  list.setAttribute(QStringLiteral("total"), QString::number(devedoes.size()));
  for (const auto& d : devedoes) s.copy(list, d->GetNode());
  s.child(e, QStringLiteral("data_apresentacao"), isoDate(data_apresentacao));
  s.child(e, QStringLiteral("protocolo"), protocolo);
  s.child(e, QStringLiteral("data_protocolo"), isoDate(data_protocolo));
  s.child(e, QStringLiteral("ocorrencia"), OcorrenciaCode(ocorrencia));
  s.child(e, QStringLiteral("data_ocorrencia"), isoDate(data_ocorrencia));
  QDomElement irr = s.child(e, QStringLiteral("irregularidades"));
  irr.setAttribute(QStringLiteral("total"), QStringLiteral("1"));
  // One code is written whatever the occurrence; a title without a readable irregularity carries
  // 1, the default.
  s.child(irr, QStringLiteral("codigo"), QString::number(IrregularidadeCode(codigo_irregularidade)));
  s.child(e, QStringLiteral("tipo_protesto"), TipoProtestoCode(tipo_protesto));
  s.child(e, QStringLiteral("motivo_protesto"), QString::number(MotivoProtestoCode(motivo_protesto)));
  QDomElement anuencia = s.child(e, QStringLiteral("anuencia"));
  s.child(anuencia, QStringLiteral("flag"));
  if (ocorrencia == TTituloOcorrencia::Protestado)
    s.child(e, QStringLiteral("instrumento_eletronico"), instrumento_eletronico);
  return e;
}

QDomElement TApresentante::GetNode() {
  Scratch s;
  QDomElement e = s.element(QStringLiteral("apresentante"));
  e.setAttribute(QStringLiteral("codigo"), documento);
  s.child(e, QStringLiteral("nome"), nome);
  // The enumerator's own number goes into the file, starting at 0 for Banco, so reordering
  // TTipoApresentante would change the output.
  s.child(e, QStringLiteral("tipo_apresentante"), QString::number(int(tipo_apresentante)));
  QDomElement list = s.child(e, QStringLiteral("titulos"));
  list.setAttribute(QStringLiteral("total"), QString::number(titulos_.size()));
  // An exception from one title leaves this method, and DocumentText then skips the whole
  // presenter.
  for (const auto& t : titulos_) s.copy(list, t->GetNode());
  return e;
}
