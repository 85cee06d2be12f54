/*
 * Reads a CRA remittance file, picks out the titles of one protest office, and builds and runs the
 * SQL that enters them in tb_protesto. Ler feeds the file in blocks to a scanner, whose lines go
 * to a Leitor; it checks numbers and dates at once but keeps the raw line, from which the title's
 * texts are decoded on demand. ReadCraRemessa then refuses files already entered, and
 * EntrarCraRemessa runs the script of ScriptEntrada. Titles of one file share a single header
 * record. The same reading serves the download of remittances, while CorrigirCraRemessa rewrites a
 * few columns of titles already entered.
 */
#include "protest_exchange/electronic/CraRemessaEletronica.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/CpfCnpj.h"
#include "protest/record/TiposDeTitulo.h"
#include "protest_exchange/cra/CraLayout.h"
#include "protest_exchange/cra/CraLine.h"

// The header's values, held once per file behind a shared pointer to const. The titles point to
// it, and its address also tells the SQL builder which titles come from the same file.
struct TituloRemessa::Arquivo {
  QString centralizadora, ibge, apresentante, nome;
  // Stays 0 until the first title of the office is read; the other header fields are set when the
  // reader is made.
  qint64 sequencia = 0;
  // The caller's date, not one from the file; it becomes the entry date in the register.
  QDate hoje;
  bool juntaNumeros = false;  // presenter 074: our number joins the title's number
};

namespace {

// Positions a..b (1-based, inclusive) of a line.
QString pos(const QString& line, int a, int b) { return line.mid(a - 1, b - a + 1); }

// Positions a..b of a line's bytes, decoded.
QString pos(QByteArrayView line, int a, int b) { return Cp1252::decode(line.data() + a - 1, b - a + 1); }

[[noreturn]] void conversao(int linha, int a, int b, const QString& texto) {
  throw Exception(QStringLiteral("Linha %1 do arquivo: \"%2\" (posições %3-%4) não é um valor válido.")
                      .arg(linha)
                      .arg(texto.trimmed())
                      .arg(a)
                      .arg(b));
}

// The CEP of 8 bytes at a, as "99.999-999".
std::array<char, 10> cepDe(const char* p) { return {p[0], p[1], '.', p[2], p[3], p[4], '-', p[5], p[6], p[7]}; }

// The kind's abbreviation (214-216) without the blanks the file pads it with.
QByteArrayView siglaDe(QByteArrayView l) {
  // fim is a 1-based position: "DM " stops at 215 and gives two bytes, while three blanks stop at
  // 213 and give an empty view.
  int fim = 216;
  while (fim >= 214 && l[fim - 1] == ' ') --fim;
  return l.sliced(213, fim - 213);
}

// Keeps the formatted document as code page bytes inside the title, so no title needs a heap
// string for it. Text longer than the array is cut, which keeps the copy within bounds.
TituloRemessa::Documento documento(const QString& formatado) {
  TituloRemessa::Documento d;
  const QByteArray b = Cp1252::encode(formatado);
  d.size = quint8(std::min<qsizetype>(b.size(), sizeof d.bytes));
  std::memcpy(d.bytes, b.constData(), d.size);
  return d;
}

// The last values of a field. A remittance repeats its drawers from title to
// title: each is made once and shared.
template <class T>
class Repetidos {
 public:
  // Returns the value made for these bytes, calling make only when the slot holds another key.
  // size must not exceed kMaior, and the reference lasts only until a later call refills the slot,
  // so callers copy it.
  template <class Make>
  const T& valor(const char* p, int size, Make make) {
    // A 14-byte document is mixed as one 8-byte word and then six single bytes. memcpy reads the
    // word without asking for an aligned address.
    quint64 h = quint64(size);
    int i = 0;
    for (; i + 8 <= size; i += 8) {
      quint64 w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    for (; i < size; ++i) h = (h ^ quint8(p[i])) * 0x100000001B3ull;
    // The top 8 bits pick one of 256 slots. Two keys that meet in a slot just replace each other;
    // the hash alone never decides a match, the byte comparison below does.
    Slot& s = slots_[(h >> 56) % slots_.size()];
    if (s.size != size || std::memcmp(s.bytes, p, size_t(size)) != 0) {
      // The value is made before the key is stored: if make throws, the slot still holds its old
      // key with its old value.
      s.value = make();
      s.size = size;
      std::memcpy(s.bytes, p, size_t(size));
    }
    return s.value;
  }

 private:
  // The longest key a slot can hold. The documents use 14 bytes; a longer field needs this raised
  // first, as valor doesn't check it.
  static constexpr int kMaior = 16;
  struct Slot {
    T value;
    // No real size is -1, so an unused slot can't match and its unset bytes are never compared.
    int size = -1;
    char bytes[kMaior];
  };
  std::array<Slot, 256> slots_;
};

// A detail line as its Windows-1252 bytes; the numbers and dates of its
// fields, read and checked.
class Linha {
 public:
  // Holds a view, not a copy: the line's bytes must outlive this object. The positions are read
  // without bounds checks, so the line must have its full length.
  Linha(QByteArrayView bytes, int numero) : l_(bytes), n_(numero) {}

  // Counts from 0, unlike the other methods here: at(344) is position 345.
  char at(int i) const { return l_[i]; }
  QString pos(int a, int b) const { return ::pos(l_, a, b); }

  // Reads the field as a whole number with the blanks at both ends ignored; a blank field is 0.
  // Callers that must tell blank from zero need a test of their own, as titulo does for the
  // protocol.
  qint64 inteiro(int a, int b) const {
    const char* p = l_.data() + a - 1;
    int from = 0, to = b - a + 1;
    while (from < to && p[from] == ' ') ++from;
    while (to > from && p[to - 1] == ' ') --to;
    if (from == to) return 0;
    // Eighteen digits stay below 10^18 and can't overflow a qint64, so this loop needs no overflow
    // check. Longer fields go through the checked conversion.
    if (to - from <= 18) {
      qint64 v = 0;
      int i = from;
      for (; i < to && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
      if (i == to) return v;
    }
    // Anything but plain digits reads as the text's own conversion reads it.
    const QString t = pos(a, b);
    const QString s = t.trimmed();
    if (s.isEmpty()) return 0;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    // Negative numbers are refused along with text that doesn't read.
    if (!ok || v < 0) conversao(n_, a, b, t);
    return v;
  }

  // The file gives amounts in cents without a separator: "0000012345" is 123.45. The factor turns
  // cents into Money's own units without passing through floating point.
  Money centavos(int a, int b) const { return Money::fromUnits(inteiro(a, b) * (Money::kScale / 100)); }

  // ddmmyyyy at a; invalid when it does not read.
  QDate dataEm(int a) const {
    // Only a field of eight digits is read here. Digits that form no date, such as 31022024, give
    // an invalid QDate rather than an exception, so the caller has to test the result.
    const char* p = l_.data() + a - 1;
    int v[8];
    for (int i = 0; i < 8; ++i) {
      if (p[i] < '0' || p[i] > '9') return CraDate(pos(a, a + 7));
      v[i] = p[i] - '0';
    }
    return QDate(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[2] * 10 + v[3], v[0] * 10 + v[1]);
  }

  // The date takes the eight positions from a; b only serves the message.
  QDate data(int a, int b) const {
    const QDate d = dataEm(a);
    if (!d.isValid()) conversao(n_, a, b, pos(a, b));
    return d;
  }

  // The due date may be written in terms of the issue date, so both fields are needed. An invalid
  // result is returned, not thrown; titulo raises the error with the due date's positions.
  QDate vencimento(int emissao, int vencimento) const {
    const char* p = l_.data() + vencimento - 1;
    for (int i = 0; i < 8; ++i)
      if (p[i] < '0' || p[i] > '9' || l_[emissao - 1 + i] < '0' || l_[emissao - 1 + i] > '9')
        return CraDueDate(pos(emissao, emissao + 7), pos(vencimento, vencimento + 7));
    const QDate emitido = dataEm(emissao);
    // All nines means the issue date itself. This has to come before the test of the leading 9,
    // which would otherwise add 9999 days.
    if (std::memcmp(p, "99999999", 8) == 0) return emitido;
    // No day of the month starts with 9, so this can't be a real date. The last four digits are
    // days after issue: 99990030 on a title issued 10/01/2024 falls due on 09/02/2024.
    if (p[0] == '9') {
      if (!emitido.isValid()) return QDate();
      return emitido.addDays((p[4] - '0') * 1000 + (p[5] - '0') * 100 + (p[6] - '0') * 10 + (p[7] - '0'));
    }
    return dataEm(vencimento);
  }

 private:
  QByteArrayView l_;
  int n_;
};

// What every title of a file takes from its header, decoded once.
TituloRemessa::Arquivo cabecalho(const QString& h, const QDate& hoje) {
  TituloRemessa::Arquivo c;
  c.centralizadora = pos(h, 84, 89);
  c.ibge = pos(h, 93, 99);
  c.apresentante = pos(h, 2, 4);
  c.nome = pos(h, 5, 44);
  c.hoje = hoje;
  // Decides for the whole file how tit_numero and tit_nosson split the line, in the accessors and
  // in the SQL alike.
  c.juntaNumeros = c.apresentante == QLatin1String("074");
  return c;
}

// The header's remittance sequence (62-67), read when the first title is.
qint64 sequenciaDe(const QString& h) {
  const QString t = pos(h, 62, 67);
  const QString s = t.trimmed();
  if (s.isEmpty()) return 0;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  if (!ok || v < 0) conversao(1, 62, 67, t);
  return v;
}

}  // namespace

// The reader's side of a title: its fields are set from the line.
struct TituloRemessaLeitura {
  // The titles of one office, line by line, in the order of their fields.
  class Leitor {
   public:
    // The header's text is kept because its sequence is read only with the first title of the
    // office. A bad sequence thus doesn't stop a file that has nothing for this office.
    Leitor(const QString& header, int escritorio, const QDate& hoje)
        : header_(header), c_(cabecalho(header, hoje)), escritorio_(escritorio) {}

    // The protocol (448-457) of a detail line, as the file has it.
    QString protocolo(QByteArrayView bytes) {
      // Ler calls this for the details of all offices, so blank protocols share one string instead
      // of decoding ten spaces each time.
      const char* p = bytes.data() + 447;
      bool branco = true;
      for (int i = 0; i < 10 && branco; ++i) branco = p[i] == ' ';
      if (branco) {
        if (branco_.isNull()) branco_ = QString(10, u' ');
        return branco_;
      }
      return Cp1252::decode(p, 10);
    }

    // Appends the title of a detail line when it is the office's; protocolo
    // is the line's. The line's bytes are kept: bytes when it is a whole
    // line of its own, else a copy of the view.
    void titulo(QByteArrayView view, const QByteArray* bytes, int n, const QString& protocolo,
                std::vector<TituloRemessa>& DataSet) {
      const Linha l(view, n);
      // Lines of other offices leave here, before their remaining fields are checked: a bad date
      // in another office's title doesn't stop this one.
      if (l.inteiro(446, 447) != escritorio_) return;
      TituloRemessa t;
      // Called only for the exception it raises. A blank field passes as 0, hence the separate
      // test on the next line.
      l.inteiro(448, 457);  // digits only: the register keeps it as a number
      if (protocolo.trimmed().isEmpty()) conversao(n, 448, 457, protocolo);
      t.proc_ds_data_ = l.data(459, 466);
      t.proc_ds_vrsvalor_ = l.centavos(508, 517);
      // Made once per reader; later titles share the pointer.
      if (!arquivo_) {
        c_.sequencia = sequenciaDe(header_);
        arquivo_ = std::make_shared<const TituloRemessa::Arquivo>(c_);
      }
      t.arquivo_ = arquivo_;
      // Position 345 tells which document the field holds: '2' takes the last 11 positions, '1'
      // all 14. With another value nothing is assigned to the document.
      const char tipoDoc = l.at(344);
      if (tipoDoc == '2')
        t.dev_cpf_cnpj_ = documento(FormatCpfCnpj(l.pos(349, 359)));
      else if (tipoDoc == '1')
        t.dev_cpf_cnpj_ = documento(FormatCpfCnpj(l.pos(346, 359)));
      // The 14 raw bytes at 110-123 are the key, so a drawer repeated from line to line is
      // formatted once while its slot lasts.
      t.sac_cpf_cnpj_ =
          sacadores_.valor(view.data() + 109, 14, [&] { return documento(FormatCpfCnpj(l.pos(110, 123))); });
      const QByteArrayView sigla = siglaDe(view);
      // The key packs the length and up to three bytes into 32 bits: "DM" gives 0x02444D. The
      // length in front keeps abbreviations of different lengths apart.
      quint32 chave = quint32(sigla.size());
      for (const char c : sigla) chave = chave << 8 | quint8(c);
      QString& especie = especies_[chave];
      // A null string marks a kind not looked up yet, so the name is normally fetched once per
      // kind and not once per title.
      if (especie.isNull()) especie = GetEspecieNome(Cp1252::decode(sigla.data(), sigla.size()));
      t.tit_especie_ = especie;
      t.tit_vr_total_ = l.centavos(247, 260);
      t.tit_vr_saldo_ = l.centavos(261, 274);
      t.tit_moeda_ = qint32(l.inteiro(244, 246));
      t.tit_dtemissao_ = l.data(228, 235);
      t.tit_dtvencimento_ = l.vencimento(228, 236);
      // Unlike data(), vencimento() doesn't raise its own error, so the check stands here.
      if (!t.tit_dtvencimento_.isValid()) conversao(n, 236, 243, l.pos(236, 243));
      // Copying a whole QByteArray only shares its buffer. A view owns nothing, so its bytes are
      // copied for the title to keep.
      t.linha_ = bytes ? *bytes : QByteArray(view.data(), view.size());
      // Appended last: a title that fails to convert leaves the list as it was, with the earlier
      // titles in place.
      DataSet.push_back(std::move(t));
    }

   private:
    QString header_;
    TituloRemessa::Arquivo c_;
    // Null until the first title of the office; from then on c_ is no longer read.
    std::shared_ptr<const TituloRemessa::Arquivo> arquivo_;
    int escritorio_;
    QString branco_;
    QHash<quint32, QString> especies_;
    Repetidos<TituloRemessa::Documento> sacadores_;
  };

  // These give the SQL builder below the title's private parts without widening TituloRemessa
  // itself. What they return points into the title, which must stay alive meanwhile.
  static const TituloRemessa::Arquivo& arquivo(const TituloRemessa& t) { return *t.arquivo_; }
  static const TituloRemessa::Documento& devedor(const TituloRemessa& t) { return t.dev_cpf_cnpj_; }
  static const TituloRemessa::Documento& sacador(const TituloRemessa& t) { return t.sac_cpf_cnpj_; }
  // An identity only, compared and never dereferenced.
  static const void* origem(const TituloRemessa& t) { return t.arquivo_.get(); }
  static QByteArrayView sigla(const TituloRemessa& t) { return siglaDe(t.linha_); }
};

using Leitor = TituloRemessaLeitura::Leitor;

// ---- the title's texts, decoded from its line

namespace {
QString campo(const QByteArray& l, int a, int b) { return pos(QByteArrayView(l), a, b); }
}  // namespace

// The text accessors decode the stored line at each call and cache nothing, so a loop that needs a
// text often should keep it. They return fields with the file's padding.
QString TituloRemessa::proc_ds_protocolo() const { return campo(linha_, 448, 457); }
QString TituloRemessa::proc_centralizadora() const { return arquivo_->centralizadora; }
QString TituloRemessa::proc_rem_ibge() const { return arquivo_->ibge; }
qint64 TituloRemessa::proc_rem_seg() const { return arquivo_->sequencia; }
QDate TituloRemessa::data() const { return arquivo_->hoje; }
QString TituloRemessa::apres_cpf_cnpj() const { return arquivo_->apresentante; }
QString TituloRemessa::apres_nome() const { return arquivo_->nome; }
QString TituloRemessa::dev_cpf_cnpj() const {
  // Size 0 means no document was stored and gives a null string.
  return dev_cpf_cnpj_.size ? Cp1252::decode(dev_cpf_cnpj_.bytes, dev_cpf_cnpj_.size) : QString();
}
QString TituloRemessa::dev_nome() const { return campo(linha_, 298, 342); }
QString TituloRemessa::dev_cep() const {
  // Offset 415 is position 416: the bytes 12345678 come out as 12.345-678.
  const auto c = cepDe(linha_.constData() + 415);
  return Cp1252::decode(c.data(), qsizetype(c.size()));
}
QString TituloRemessa::dev_endereco() const { return campo(linha_, 371, 415); }
QString TituloRemessa::dev_bairro() const { return campo(linha_, 488, 507); }
QString TituloRemessa::dev_cidade() const { return campo(linha_, 424, 443); }
QString TituloRemessa::dev_uf() const { return campo(linha_, 444, 445); }
QString TituloRemessa::dev_tipodoc() const { return campo(linha_, 343, 345); }
QString TituloRemessa::dev_doc() const { return campo(linha_, 360, 370); }
QString TituloRemessa::sac_cpf_cnpj() const {
  return sac_cpf_cnpj_.size ? Cp1252::decode(sac_cpf_cnpj_.bytes, sac_cpf_cnpj_.size) : QString();
}
QString TituloRemessa::sac_nome() const { return campo(linha_, 65, 109); }
QString TituloRemessa::sac_cep() const {
  const auto c = cepDe(linha_.constData() + 168);
  return Cp1252::decode(c.data(), qsizetype(c.size()));
}
QString TituloRemessa::sac_endereco() const { return campo(linha_, 124, 168); }
QString TituloRemessa::sac_cidade() const { return campo(linha_, 177, 196); }
QString TituloRemessa::sac_uf() const { return campo(linha_, 197, 198); }
QString TituloRemessa::ced_nome() const { return campo(linha_, 20, 64); }
QString TituloRemessa::ced_codigo() const { return campo(linha_, 5, 19); }
QString TituloRemessa::lc_operacao() const { return campo(linha_, 534, 538); }
QString TituloRemessa::lc_contrato() const { return campo(linha_, 539, 553); }
QString TituloRemessa::lc_parcela() const { return campo(linha_, 554, 556); }
QString TituloRemessa::lc_tipo() const { return campo(linha_, 557, 557); }
QString TituloRemessa::tit_especie_sigla() const {
  const QByteArrayView s = siglaDe(linha_);
  // A blank kind gives an empty string that is not null.
  return s.isEmpty() ? QString(QLatin1String("")) : Cp1252::decode(s.data(), s.size());
}
QString TituloRemessa::tit_endosso() const { return CraEndossoLabel(campo(linha_, 295, 295)); }
// Empty when our number is already part of tit_numero; otherwise it would be recorded twice.
QString TituloRemessa::tit_nosson() const { return arquivo_->juntaNumeros ? QString() : campo(linha_, 199, 213); }
QString TituloRemessa::tit_numero() const {
  // Joined, the text has 26 characters: 15 of our number and 11 of the title's. Positions 214-216
  // between them hold the kind and are left out.
  return arquivo_->juntaNumeros ? campo(linha_, 199, 213) + campo(linha_, 217, 227) : campo(linha_, 217, 227);
}
QString TituloRemessa::tit_aceite() const { return CraAceiteLabel(campo(linha_, 296, 296)); }
QString TituloRemessa::tit_motivo() const {
  // Index 565 is position 566; anything but 'F' gives the ordinary reason.
  return linha_[565] == 'F'
             ? QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA (Decreto-Lei  n.º 7.661/1945)")
             : QStringLiteral("POR FALTA DE PAGAMENTO");
}
// Titles of this kind take no seals: SelosNecessarios and ScriptEntrada both rely on this test and
// must agree.
bool TituloRemessa::isCda() const { return siglaDe(linha_) == QByteArrayView("CDA"); }

namespace {
// The date's digits, without the cost of a format text for each title.
void appendDigits(QString& out, int v, int width) {
  // Room for four digits, so width must not exceed 4. The digits fill from the right, 7 in width 2
  // giving "07", and digits beyond the width are dropped.
  char16_t d[4];
  for (int k = width - 1; k >= 0; --k, v /= 10) d[k] = char16_t(u'0' + v % 10);
  out.append(reinterpret_cast<const QChar*>(d), width);
}

// The date as an SQL literal ('yyyy-MM-dd', NULL when invalid).
void appendDateSql(QString& out, const QDate& d) {
  if (!d.isValid()) {
    out += QLatin1String("NULL");
    return;
  }
  out += QLatin1Char('\'');
  // The four-digit path can't hold such years, so Qt formats them.
  if (d.year() < 1 || d.year() > 9999) {
    out += d.toString(QStringLiteral("yyyy-MM-dd"));
  } else {
    appendDigits(out, d.year(), 4);
    out += QLatin1Char('-');
    appendDigits(out, d.month(), 2);
    out += QLatin1Char('-');
    appendDigits(out, d.day(), 2);
  }
  out += QLatin1Char('\'');
}

// dd/MM/yyyy, as the register keeps a due date, as an SQL literal.
void appendDataBr(QString& out, DbConnection& db, const QDate& d) {
  // An invalid date becomes a quoted empty text here, not NULL as in appendDateSql.
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
    out += db.quote(d.toString(QStringLiteral("dd/MM/yyyy")));
    return;
  }
  out += QLatin1Char('\'');
  appendDigits(out, d.day(), 2);
  out += QLatin1Char('/');
  appendDigits(out, d.month(), 2);
  out += QLatin1Char('/');
  appendDigits(out, d.year(), 4);
  out += QLatin1Char('\'');
}

}  // namespace

namespace CraRemessaEletronica {

QStringList Linhas(const QByteArray& bytes) { return ReadWholeCraFile(bytes, CraCounts::Subset); }

bool LayoutAceito(const QStringList& linhas) {
  // The emptiness test comes first because first() may not be called on an empty list.
  return !linhas.isEmpty() && IsCraRemessaDistribuidaHeader(linhas.first());
}

QStringList Protocolos(const QStringList& linhas) {
  QStringList out;
  // Skips the header and the last line, the trailer. The bounds also hold for lists of no lines or
  // one line.
  for (int i = 1; i + 1 < linhas.size(); ++i) {
    const QString p = pos(linhas[i], 448, 457);
    if (!p.trimmed().isEmpty()) out << p;
  }
  return out;
}

QString MensagemJaProcessada(const QString& FileName) {
  return QStringLiteral("Remessa \"") + FileName + QStringLiteral("\" já processada.");
}

// Appends to DataSet without clearing it. An exception leaves the titles before the bad line in
// the list.
void Titulos(const QStringList& linhas, int escritorio, const QDate& hoje, std::vector<TituloRemessa>& DataSet) {
  if (linhas.isEmpty()) return;
  Leitor leitor(linhas.first(), escritorio, hoje);
  for (int i = 1; i + 1 < linhas.size(); ++i) {
    // The lines were read from the code page: back to their bytes unchanged.
    const QByteArray bytes = Cp1252::encode(linhas[i]);
    // The fields are read at fixed byte offsets without bounds checks, so a line of another length
    // must be stopped here.
    if (bytes.size() != kCraLineLength)
      throw Exception(QStringLiteral("Linha %1 do arquivo: a linha tem %2 caracteres; o arquivo da CRA tem linhas de %3.")
                          .arg(i + 1)
                          .arg(bytes.size())
                          .arg(kCraLineLength));
    leitor.titulo(bytes, &bytes, i + 1, leitor.protocolo(bytes), DataSet);
  }
}

// Reads the device in blocks of bloco bytes without holding the whole file. A title that doesn't
// convert is kept in falha while the scan goes on; errors of the file itself, raised by the
// scanner, pass straight to the caller.
Remessa Ler(QIODevice& arquivo, int escritorio, const QDate& hoje, qsizetype bloco) {
  Remessa r;
  // A line of 600 characters and its CR LF; the titles never outgrow this.
  const qint64 tamanho = arquivo.isSequential() ? 0 : arquivo.size();
  // Dividing by less than a real line's length can only overestimate: 1002 lines of 602 bytes
  // reserve 1003 places. A sequential device has no known size and reserves none.
  r.titulos.reserve(size_t(tamanho / (kCraLineLength + 1)));
  std::optional<Leitor> leitor;
  CraFileScanner scan(CraCounts::Subset, [&](QByteArrayView l, int n, CraRecord record) {
    if (record == CraRecord::Header) {
      r.header = Cp1252::decode(l.data(), l.size());
      // The reader exists only from the header on; the detail branch below uses it without a test
      // and relies on the header coming first.
      leitor.emplace(r.header, escritorio, hoje);
      return;
    }
    if (record != CraRecord::Registro) return;
    const QString p = leitor->protocolo(l);
    // Collected for all offices and before the failure test, so that ReadCraRemessa can look for
    // repeated or already entered protocols in the whole file.
    if (!p.trimmed().isEmpty()) r.protocolos << p;
    if (r.falha) return;
    try {
      leitor->titulo(l, nullptr, n, p, r.titulos);
    } catch (const Exception&) {
      // Only the first failure is kept. Later lines still give their protocols but no titles.
      r.falha = std::current_exception();
    }
  });
  QByteArray buffer(bloco, Qt::Uninitialized);
  for (;;) {
    const qint64 lidos = arquivo.read(buffer.data(), bloco);
    if (lidos < 0) throw Exception(QStringLiteral("Não foi possível ler o arquivo: ") + arquivo.errorString());
    if (lidos == 0) break;
    // Only the bytes just read are passed on; the rest of the buffer is uninitialized or left from
    // an earlier block.
    scan.feed(QByteArrayView(buffer.constData(), lidos));
  }
  scan.finish();
  return r;
}

// The number each of the two seal lists must have, not their sum: a title that takes seals takes
// one from each.
int SelosNecessarios(const std::vector<TituloRemessa>& titulos) {
  int n = 0;
  for (const TituloRemessa& t : titulos)
    if (!t.isCda()) ++n;
  return n;
}

namespace {
// A text of the code page's bytes as an SQL literal. Bytes that escaping
// leaves as they are (printable ASCII but quotes and backslashes, Latin-1
// letters: DbConnection::escape returns such a text unchanged) are appended
// as they stand; anything else goes through the layer's quoting.
void appendTexto(QString& out, DbConnection& db, const char* p, qsizetype n) {
  for (qsizetype i = 0; i < n; ++i) {
    const uchar b = uchar(p[i]);
    // Bytes 0x80 to 0x9F differ between Windows-1252 and Latin-1 (0x80 is the euro sign), so they
    // can't be appended as they stand.
    if (b < 0x20 || (b > 0x7e && b < 0xa0) || b == '\\' || b == '\'' || b == '"') {
      // Nothing has been appended yet, so the whole text can still take the other path.
      out += db.quote(Cp1252::decode(p, n));
      return;
    }
  }
  out += QLatin1Char('\'');
  out += QLatin1StringView(p, n);
  out += QLatin1Char('\'');
}

// The header's texts of a file as literals, made once for all its titles.
class Cabecalhos {
 public:
  explicit Cabecalhos(DbConnection& db) : db_(db) {}
  const Cabecalhos& de(const TituloRemessa& t) {
    const void* o = TituloRemessaLeitura::origem(t);
    // Titles of one file usually follow each other, so comparing one address saves quoting the
    // same texts for each title. The titles must stay alive while this object is used, or an
    // address could come to mean another file.
    if (o != origem_) {
      const TituloRemessa::Arquivo& a = TituloRemessaLeitura::arquivo(t);
      apresentante = db_.quote(a.apresentante);
      nome = db_.quote(a.nome);
      centralizadora = db_.quote(a.centralizadora);
      ibge = db_.quote(a.ibge);
      sequencia = QString::number(a.sequencia);
      // appendDateSql appends, so the previous file's date has to go first.
      data.clear();
      appendDateSql(data, a.hoje);
      origem_ = o;
    }
    return *this;
  }
  // Ready to append: the texts already carry their quotes, and sequencia is a bare number.
  QString apresentante, nome, centralizadora, ibge, sequencia, data;

 private:
  DbConnection& db_;
  const void* origem_ = nullptr;
};

// One title's values, appended to the statement being built; `numero` is the
// expression of its protocol number (empty: the trigger numbers it).
void appendTitulo(QString& out, DbConnection& db, Cabecalhos& cabecalhos, const TituloRemessa& t,
                  const QString& selo, const QString& seloDg, const QString& numero) {
  // The values go out by position, so their order must match the column list of ScriptEntrada
  // followed by kColunas. A column added in one place has to be added at the same place in the
  // other.
  const QByteArrayView l = t.linha();
  const Cabecalhos& h = cabecalhos.de(t);
  const bool junta = TituloRemessaLeitura::arquivo(t).juntaNumeros;
  const auto q = [&](const QString& s) { out += db.quote(s); };
  // For the seals: a title without one gets NULL rather than an empty text.
  const auto qn = [&](const QString& s) {
    if (s.isEmpty())
      out += QLatin1String("NULL");
    else
      q(s);
  };
  // Positions a..b of the line.
  const auto f = [&](int a, int b) { appendTexto(out, db, l.data() + a - 1, b - a + 1); };
  const auto bytes = [&](QByteArrayView v) { appendTexto(out, db, v.data(), v.size()); };
  const auto m = [&](const Money& v) { out += v.toDecimalText(2); };
  const auto c = [&] { out += QLatin1Char(','); };
  out += QLatin1Char('(');
  // Without a number the tuple is one value shorter, and the INSERT's column list must then leave
  // out numero.
  if (!numero.isEmpty()) {
    out += numero;
    c();
  }
  out += h.data;
  out += QLatin1String(",'APONTADO',");
  qn(selo), c(), qn(seloDg), c(), q(t.tit_motivo()), c(), q(t.tit_endosso()), c(), q(t.tit_especie()), c();
  bytes(TituloRemessaLeitura::sigla(t)), c();
  appendDateSql(out, t.tit_dtemissao());
  // The two dates differ in form: issue as yyyy-MM-dd, due date as dd/MM/yyyy text.
  c(), appendDataBr(out, db, t.tit_dtvencimento()), c();
  if (junta) {
    // Our number (199-213) joined to the title's number (217-227).
    char n[26];
    // The same join as tit_numero(), done on the bytes: 15 from offset 198 and 11 from offset 216.
    std::memcpy(n, l.data() + 198, 15);
    std::memcpy(n + 15, l.data() + 216, 11);
    appendTexto(out, db, n, 26);
  } else {
    f(217, 227);
  }
  c(), m(t.tit_vr_total()), c(), m(t.tit_vr_saldo()), c();
  if (junta)
    out += QLatin1String("''");
  else
    f(199, 213);
  c(), bytes(TituloRemessaLeitura::devedor(t).view()), c(), f(298, 342), c();
  const auto dev = cepDe(l.data() + 415);
  appendTexto(out, db, dev.data(), qsizetype(dev.size()));
  c(), f(371, 415), c(), f(488, 507), c(), f(424, 443), c(), f(444, 445), c();
  out += h.apresentante;
  c();
  out += h.nome;
  // The five empty texts are the presenter's CEP, address, district, city and state, which are not
  // taken from the file.
  out += QLatin1String(",'','','','','',");
  bytes(TituloRemessaLeitura::sacador(t).view()), c(), f(65, 109);
  // The empty text is ced_cpf_cnpj; the line's drawer fields fill the cred_ columns before it.
  out += QLatin1String(",'',");
  f(20, 64), c(), f(5, 19);
  out += QLatin1String(",'SIM',");
  f(448, 457), c();
  appendDateSql(out, t.proc_ds_data());
  c(), m(t.proc_ds_vrsvalor()), c();
  out += h.centralizadora;
  c();
  out += h.ibge;
  c();
  out += h.sequencia;
  out += QLatin1String(",1)");
}

// Starts at tit_especie because the columns before it stand in ScriptEntrada's own text. The order
// is that of appendTitulo.
const char kColunas[] =
    " tit_especie, tit_especie_sigla, tit_dataemissao, tit_venc, tit_numero, tit_valor, tit_valorprotestado,"
    " tit_nossonumero, dev_cpf_cnpj, dev_nome, dev_cep, dev_endereco, dev_bairro, dev_cidade, dev_uf,"
    " apres_cpf_cnpj, apres_nome, apres_cep, apres_endereco, apres_bairro, apres_cidade, apres_uf,"
    " cred_cpf_cnpj, cred_nome, ced_cpf_cnpj, ced_nome, ced_codigo, proc_eletronico, proc_ds_protocolo,"
    " proc_ds_data, proc_ds_vrsvalor, proc_centralizadora, proc_rem_ibge, proc_rem_seg, proc_status) VALUES\r";
}  // namespace

// Gives only the parenthesised values, without the INSERT or a protocol number.
QString InsertTitulo(DbConnection& db, const TituloRemessa& t, const QString& selo, const QString& seloDg) {
  QString out;
  Cabecalhos cabecalhos(db);
  appendTitulo(out, db, cabecalhos, t, selo, seloDg, QString());
  return out;
}

// Builds the whole entry as one text: lock, check, numbers, inserts, seals. titulos must not be
// empty, since the IN list would be empty too; EntrarCraRemessa refuses that case beforehand.
QString ScriptEntrada(DbConnection& db, const std::vector<TituloRemessa>& titulos, const SelosEntrada& selos) {
  const bool comSelos = !selos.apontamento.isEmpty() || !selos.digitalizacao.isEmpty();
  const int necessarios = SelosNecessarios(titulos);
  // Two empty lists mean an entry without seals. Otherwise both must match exactly, which also
  // keeps the indexing in the loop below within bounds.
  if (comSelos && (selos.apontamento.size() != necessarios || selos.digitalizacao.size() != necessarios))
    throw Exception(QStringLiteral("Operação cancelada!"));
  QString sql;
  // A size guess that spares regrowing the text, not a limit.
  sql.reserve(qsizetype(titulos.size()) * 760 + 4096);
  sql += QLatin1String("/*ERRO_PRT_000801*/\r");
  // Entries take turns on the numbering row. The count is the transaction's
  // first plain read, so its snapshot is taken after the lock and sees every
  // title another desk entered meanwhile. The titles' numbers are reserved
  // with one bump of the counter, in the order of the file.
  sql += QLatin1String("SELECT ultimo INTO @ultimo_numero FROM tb_protesto_numeracao WHERE id = 1 FOR UPDATE;\r");
  sql += QLatin1String("SELECT COUNT(*) INTO @ja_entrados FROM tb_protesto WHERE proc_ds_protocolo IN (");
  for (size_t i = 0; i < titulos.size(); ++i) {
    if (i) sql += QLatin1Char(',');
    appendTexto(sql, db, titulos[i].linha().data() + 447, 10);
  }
  sql += QLatin1String(");\r");
  // One protocol already present stops the entry with an SQL error before the counter or any title
  // is written.
  sql += QStringLiteral(
             "BEGIN NOT ATOMIC IF @ja_entrados > 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = %1; END IF; END;\r")
             .arg(db.quote(QStringLiteral("Títulos desta remessa já foram apontados em outro terminal.")));
  // With ultimo at 500 and three titles, the counter goes to 503 and the titles take 501 to 503.
  sql += QStringLiteral("UPDATE tb_protesto_numeracao SET ultimo = @ultimo_numero + %1 WHERE id = 1;\r")
             .arg(titulos.size());
  const QLatin1String cabecalho(
      "/*ERRO_PRT_000802*/ INSERT INTO tb_protesto (numero, data, situacao, ap_selo, ap_selodg, motivo, tit_endosso,");
  const QLatin1String colunas(kColunas);
  Cabecalhos cabecalhos(db);
  // Counts the seals used, apart from i: if the second of three titles is a CDA, the first takes
  // seal 0 and the third seal 1.
  int s = 0;
  for (size_t i = 0; i < titulos.size(); ++i) {
    const TituloRemessa& t = titulos[i];
    QString selo, seloDg;
    if (comSelos && !t.isCda()) {
      selo = selos.apontamento[s];
      seloDg = selos.digitalizacao[s];
      ++s;
    }
    // A new INSERT starts every 2000 titles, which bounds the size of each statement: 4500 titles
    // make statements of 2000, 2000 and 500.
    if (i % 2000 == 0) {
      sql += cabecalho;
      sql += colunas;
    } else {
      sql += QLatin1String(",\r");
    }
    appendTitulo(sql, db, cabecalhos, t, selo, seloDg, QStringLiteral("@ultimo_numero+") + QString::number(i + 1));
    // Closes the statement after its 2000th title or after the last one; both tests are needed,
    // since the last batch is seldom full.
    if ((i + 1) % 2000 == 0 || i + 1 == titulos.size()) sql += QLatin1String(";\r");
  }
  if (comSelos && necessarios > 0) {
    const SealUse uso{0, QStringLiteral("tb_protesto"), QStringLiteral("CRA")};
    // The seals are consumed in the same script as the inserts that carry them, and after them.
    sql += Seals::consumeSql(db, 5, selos.apontamento, uso);
    sql += Seals::consumeSql(db, 1, selos.digitalizacao, uso);
  }
  return sql;
}

}  // namespace CraRemessaEletronica

// Returns false for another layout, leaving DataSet untouched. Repeated or already entered
// protocols raise ERemessaJaProcessada, also before DataSet changes.
bool ReadCraRemessa(DbConnection& db, const QString& FileName, std::vector<TituloRemessa>& DataSet, int escritorio,
                    const QDate& hoje) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível abrir o arquivo: ") + FileName);
  CraRemessaEletronica::Remessa lida = CraRemessaEletronica::Ler(f, escritorio, hoje);
  f.close();
  if (!IsCraRemessaDistribuidaHeader(lida.header)) return false;
  QSet<qint64> vistos;
  vistos.reserve(lida.protocolos.size());
  QString quoted;
  // Thirteen per protocol: ten characters, two quotes and a comma.
  quoted.reserve(lida.protocolos.size() * 13);
  for (const QString& p : lida.protocolos) {
    // Compared as numbers, so "0000000012" and "12" padded with blanks count as the same protocol.
    const qint64 n = p.trimmed().toLongLong();
    if (vistos.contains(n))
      throw ERemessaJaProcessada(QStringLiteral("Remessa \"%1\" com protocolo repetido: %2.").arg(FileName, p.trimmed()));
    vistos.insert(n);
    if (!quoted.isEmpty()) quoted += QLatin1Char(',');
    quoted += db.quote(p);
  }
  if (!quoted.isEmpty()) {
    // A single protocol found in the register refuses the whole file, even when it belongs to
    // another office.
    const DbResult r = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto WHERE proc_ds_protocolo IN (%1)").arg(quoted));
    if (r.rowCount() > 0 && r.text(0, 0).toLongLong() > 0)
      throw ERemessaJaProcessada(CraRemessaEletronica::MensagemJaProcessada(FileName));
  }
  // The titles before one that does not convert stay listed, as they were read.
  if (DataSet.empty()) {
    DataSet = std::move(lida.titulos);
  } else {
    // The list may already hold titles of other files, as when several are downloaded in turn, so
    // these go after them.
    DataSet.reserve(DataSet.size() + lida.titulos.size());
    std::move(lida.titulos.begin(), lida.titulos.end(), std::back_inserter(DataSet));
  }
  // Raised only now, so that the good titles are already in DataSet and a file already processed
  // is reported as such first.
  if (lida.falha) std::rethrow_exception(lida.falha);
  return true;
}

void EntrarCraRemessa(DbConnection& db, const std::vector<TituloRemessa>& titulos, const SelosEntrada& selos) {
  if (titulos.empty()) throw Exception(QStringLiteral("Nenhum título listado, a operação será cancelada!"));
  // The script is complete before the database runs any of it, so a wrong number of seals stops
  // the entry with nothing executed.
  const QString sql = CraRemessaEletronica::ScriptEntrada(db, titulos, selos);
  db.executeUnit(sql);
}

// Returns an empty string when done and the message to show when the file is refused. Database
// errors are not turned into a message.
QString CorrigirCraRemessa(DbConnection& db, const QByteArray& bytes) {
  QStringList linhas;
  try {
    linhas = ReadWholeCraFile(bytes, CraCounts::Subset);
  } catch (const ECraLineError& e) {
    return QStringLiteral("    ATENÇÃO\r\r    Arquivo inválido!\r\r") + e.message();
  }
  // The layout version is not checked: the CRA's layout tells readers not to.
  if (linhas.first().mid(58, 3) != QLatin1String("CRT")) return QStringLiteral("    ATENÇÃO\r\r    Arquivo inválido!");
  // mid counts from 0: offset 83 with length 6 is positions 84-89, as in cabecalho.
  const QString centralizadora = linhas.first().mid(83, 6);
  QString sql = QStringLiteral("/*ERRO_PRT_000803*/\r");
  int n = 0;
  for (int i = 1; i + 1 < linhas.size(); ++i) {
    const QString& l = linhas[i];
    // All offices' titles are included; a protocol the register doesn't hold matches no row. The
    // values go in through one arg call, so a percent sign inside one isn't taken for a place
    // marker.
    sql += QStringLiteral("UPDATE tb_protesto SET ced_codigo = %1, tit_nossonumero = %2, proc_centralizadora = %3"
                          " WHERE proc_ds_protocolo = %4;\r")
               .arg(db.quote(l.mid(4, 15)), db.quote(l.mid(198, 15)), db.quote(centralizadora), db.quote(l.mid(447, 10)));
    ++n;
  }
  // A file without details runs nothing, rather than a script holding only its comment.
  if (n > 0) db.executeUnit(sql);
  return QString();
}

DownloadRemessas DownloadDistributedFiles(DbConnection& db, std::vector<TituloRemessa>& DataSet, int escritorio,
                                          const ExchangeLogin& login, const CraSiteAddresses& addresses,
                                          const QString& pasta, const QDate& hoje) {
  DownloadRemessas out;
  // The latest distribution date in the register is where the listing starts; with an empty
  // register it is today.
  const DbResult d = db.query(QStringLiteral("SELECT MAX(proc_ds_data) FROM tb_protesto"));
  const QDate data = d.rowCount() > 0 && !d.isNull(0, 0)
                         ? QDate::fromString(d.text(0, 0).left(10), QStringLiteral("yyyy-MM-dd"))
                         : hoje;
  QStringList arquivos;
  for (const QString& pastaRemota : ListExchangeFolders(login, data, addresses))
    arquivos << ListExchangeFiles(pastaRemota, addresses);
  QDir().mkpath(pasta);
  for (const QString& a : arquivos) {
    if (a.trimmed().isEmpty()) continue;
    // Saved under the first 12 characters of its name, the remittance's own name.
    const QString nome = a.section(u'/', -1).left(12);
    // Saved before it is read, so a remittance refused below stays in the folder and in the
    // returned list.
    const QString salvo = SaveDownloadedFile(pasta, nome, DownloadExchangeFile(a, addresses));
    out.arquivos << salvo;
    try {
      ReadCraRemessa(db, salvo, DataSet, escritorio, hoje);
    } catch (const ERemessaJaProcessada& e) {
      // A remittance already processed is noted and the next one read. Other exceptions leave the
      // loop and end the download, with the files saved so far still on disk.
      out.recusas << e.message();
    }
  }
  return out;
}
