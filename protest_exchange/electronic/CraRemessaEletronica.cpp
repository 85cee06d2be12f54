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

namespace {

// Positions a..b (1-based, inclusive) of a line.
QString pos(const QString& line, int a, int b) { return line.mid(a - 1, b - a + 1); }

[[noreturn]] void conversao(int linha, int a, int b, const QString& texto) {
  throw Exception(QStringLiteral("Linha %1 do arquivo: \"%2\" (posições %3-%4) não é um valor válido.")
                      .arg(linha)
                      .arg(texto.trimmed())
                      .arg(a)
                      .arg(b));
}

// The last texts of a field. A remittance repeats its assignors, drawers
// and cities from title to title: each is decoded once and shared.
class Repetidos {
 public:
  template <class Make>
  QString texto(const char* p, int size, Make make) {
    if (size > kMaior) return make();
    quint64 h = quint64(size);
    int i = 0;
    for (; i + 8 <= size; i += 8) {
      quint64 w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    for (; i < size; ++i) h = (h ^ quint8(p[i])) * 0x100000001B3ull;
    Slot& s = slots_[(h >> 56) % slots_.size()];
    if (s.size != size || std::memcmp(s.bytes, p, size_t(size)) != 0) {
      s.text = make();
      s.size = size;
      std::memcpy(s.bytes, p, size_t(size));
    }
    return s.text;
  }

 private:
  static constexpr int kMaior = 48;
  struct Slot {
    QString text;
    int size = -1;
    char bytes[kMaior];
  };
  std::array<Slot, 256> slots_;
};

// A detail line as its Windows-1252 bytes. Fields are decoded one by one;
// blank and short ones, which repeat from title to title, are shared.
class Linha {
 public:
  Linha(QByteArrayView bytes, int numero, std::array<QString, kCraLineLength + 1>& brancos,
        QHash<quint32, QString>& curtos)
      : l_(bytes), n_(numero), brancos_(brancos), curtos_(curtos) {}

  int numero() const { return n_; }
  char at(int i) const { return l_[i]; }

  QString pos(int a, int b) const {
    const char* p = l_.data() + a - 1;
    const int size = b - a + 1;
    bool branco = true;
    for (int i = 0; i < size && branco; ++i) branco = p[i] == ' ';
    if (branco) {
      QString& s = brancos_[size_t(size)];
      if (s.isNull()) s = QString(size, u' ');
      return s;
    }
    if (size <= 3) {
      quint32 chave = quint32(size);
      for (int i = 0; i < size; ++i) chave = chave << 8 | quint8(p[i]);
      QString& s = curtos_[chave];
      if (s.isNull()) s = Cp1252::decode(p, size);
      return s;
    }
    return Cp1252::decode(p, size);
  }

  qint64 inteiro(int a, int b) const {
    const char* p = l_.data() + a - 1;
    int from = 0, to = b - a + 1;
    while (from < to && p[from] == ' ') ++from;
    while (to > from && p[to - 1] == ' ') --to;
    if (from == to) return 0;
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
    if (!ok || v < 0) conversao(n_, a, b, t);
    return v;
  }

  Money centavos(int a, int b) const { return Money::fromUnits(inteiro(a, b) * (Money::kScale / 100)); }

  // ddmmyyyy at a; invalid when it does not read.
  QDate dataEm(int a) const {
    const char* p = l_.data() + a - 1;
    int v[8];
    for (int i = 0; i < 8; ++i) {
      if (p[i] < '0' || p[i] > '9') return CraDate(pos(a, a + 7));
      v[i] = p[i] - '0';
    }
    return QDate(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[2] * 10 + v[3], v[0] * 10 + v[1]);
  }

  QDate data(int a, int b) const {
    const QDate d = dataEm(a);
    if (!d.isValid()) conversao(n_, a, b, pos(a, b));
    return d;
  }

  QDate vencimento(int emissao, int vencimento) const {
    const char* p = l_.data() + vencimento - 1;
    for (int i = 0; i < 8; ++i)
      if (p[i] < '0' || p[i] > '9' || l_[emissao - 1 + i] < '0' || l_[emissao - 1 + i] > '9')
        return CraDueDate(pos(emissao, emissao + 7), pos(vencimento, vencimento + 7));
    const QDate emitido = dataEm(emissao);
    if (std::memcmp(p, "99999999", 8) == 0) return emitido;
    if (p[0] == '9') {
      if (!emitido.isValid()) return QDate();
      return emitido.addDays((p[4] - '0') * 1000 + (p[5] - '0') * 100 + (p[6] - '0') * 10 + (p[7] - '0'));
    }
    return dataEm(vencimento);
  }

  QString cep(int a) const {
    const char* p = l_.data() + a - 1;
    const char t[10] = {p[0], p[1], '.', p[2], p[3], p[4], '-', p[5], p[6], p[7]};
    return Cp1252::decode(t, 10);
  }

  // A field that repeats from title to title, made once for its bytes.
  template <class Make>
  QString repetido(Repetidos& cache, int a, int b, Make make) const {
    return cache.texto(l_.data() + a - 1, b - a + 1, make);
  }
  QString repetido(Repetidos& cache, int a, int b) const {
    return repetido(cache, a, b, [&] { return pos(a, b); });
  }

 private:
  QByteArrayView l_;
  int n_;
  std::array<QString, kCraLineLength + 1>& brancos_;
  QHash<quint32, QString>& curtos_;
};

// What every title of a file takes from its header, decoded once.
struct Cabecalho {
  QString centralizadora, ibge, apresentante, nome;
  qint64 sequencia = 0;
};

Cabecalho cabecalho(const QString& h) {
  Cabecalho c;
  c.centralizadora = pos(h, 84, 89);
  c.ibge = pos(h, 93, 99);
  c.apresentante = pos(h, 2, 4);
  c.nome = pos(h, 5, 44);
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

// The titles of one office, line by line, in the order of their fields.
class Leitor {
 public:
  Leitor(const QString& header, int escritorio, const QDate& hoje)
      : header_(header), c_(cabecalho(header)), escritorio_(escritorio), hoje_(hoje) {}

  // The protocol (448-457) of a detail line, as the file has it.
  QString protocolo(QByteArrayView bytes, int n) { return Linha(bytes, n, brancos_, curtos_).pos(448, 457); }

  // Appends the title of a detail line when it is the office's; protocolo
  // is the line's.
  void titulo(QByteArrayView bytes, int n, const QString& protocolo, std::vector<TituloRemessa>& DataSet) {
    const Linha l(bytes, n, brancos_, curtos_);
    if (l.inteiro(446, 447) != escritorio_) return;
    TituloRemessa t;
    l.inteiro(448, 457);  // digits only: the register keeps it as a number
    if (protocolo.trimmed().isEmpty()) conversao(n, 448, 457, protocolo);
    t.proc_ds_protocolo = protocolo;
    t.proc_ds_data = l.data(459, 466);
    t.proc_ds_vrsvalor = l.centavos(508, 517);
    t.proc_centralizadora = c_.centralizadora;
    t.proc_rem_ibge = c_.ibge;
    if (!sequenciaLida_) {
      c_.sequencia = sequenciaDe(header_);
      sequenciaLida_ = true;
    }
    t.proc_rem_seg = c_.sequencia;
    t.data = hoje_;
    t.apres_cpf_cnpj = c_.apresentante;
    t.apres_nome = c_.nome;
    const char tipoDoc = l.at(344);
    if (tipoDoc == '2')
      t.dev_cpf_cnpj = FormatCpfCnpj(l.pos(349, 359));
    else if (tipoDoc == '1')
      t.dev_cpf_cnpj = FormatCpfCnpj(l.pos(346, 359));
    t.dev_nome = l.pos(298, 342);
    t.dev_cep = l.cep(416);
    t.dev_endereco = l.pos(371, 415);
    t.dev_bairro = l.repetido((*cache_)[0], 488, 507);
    t.dev_cidade = l.repetido((*cache_)[1], 424, 443);
    t.dev_uf = l.pos(444, 445);
    t.dev_tipodoc = l.pos(343, 345);
    t.dev_doc = l.pos(360, 370);
    t.sac_cpf_cnpj = l.repetido((*cache_)[2], 110, 123, [&] { return FormatCpfCnpj(l.pos(110, 123)); });
    t.sac_nome = l.repetido((*cache_)[3], 65, 109);
    t.sac_cep = l.repetido((*cache_)[4], 169, 176, [&] { return l.cep(169); });
    t.sac_endereco = l.repetido((*cache_)[5], 124, 168);
    t.sac_cidade = l.repetido((*cache_)[6], 177, 196);
    t.sac_uf = l.pos(197, 198);
    t.ced_nome = l.repetido((*cache_)[7], 20, 64);
    t.ced_codigo = l.repetido((*cache_)[8], 5, 19);
    t.lc_operacao = l.pos(534, 538);
    t.lc_contrato = l.pos(539, 553);
    t.lc_parcela = l.pos(554, 556);
    t.lc_tipo = l.pos(557, 557);
    // The file pads the abbreviation with blanks ("DM "); the table of title kinds
    // knows it without them.
    int fim = 216;
    while (fim >= 214 && l.at(fim - 1) == ' ') --fim;
    const QString sigla = fim >= 214 ? l.pos(214, fim) : QString(QLatin1String(""));
    t.tit_especie_sigla = sigla;
    QString& especie = especies_[sigla];
    if (especie.isNull()) especie = GetEspecieNome(sigla);
    t.tit_especie = especie;
    t.tit_endosso = CraEndossoLabel(l.pos(295, 295));
    t.tit_nosson = l.pos(199, 213);
    t.tit_numero = l.pos(217, 227);
    t.tit_vr_total = l.centavos(247, 260);
    t.tit_vr_saldo = l.centavos(261, 274);
    t.tit_moeda = l.inteiro(244, 246);
    t.tit_aceite = CraAceiteLabel(l.pos(296, 296));
    t.tit_motivo = l.at(565) == 'F'
                       ? QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA (Decreto-Lei  n.º 7.661/1945)")
                       : QStringLiteral("POR FALTA DE PAGAMENTO");
    t.tit_dtemissao = l.data(228, 235);
    t.tit_dtvencimento = l.vencimento(228, 236);
    if (!t.tit_dtvencimento.isValid()) conversao(n, 236, 243, l.pos(236, 243));
    if (t.apres_cpf_cnpj == QLatin1String("074")) {
      t.tit_numero = t.tit_nosson + t.tit_numero;
      t.tit_nosson.clear();
    }
    DataSet.push_back(std::move(t));
  }

 private:
  QString header_;
  Cabecalho c_;
  bool sequenciaLida_ = false;
  int escritorio_;
  QDate hoje_;
  std::array<QString, kCraLineLength + 1> brancos_;
  QHash<quint32, QString> curtos_;
  QHash<QString, QString> especies_;
  std::unique_ptr<std::array<Repetidos, 9>> cache_ = std::make_unique<std::array<Repetidos, 9>>();
};

// The date's digits, without the cost of a format text for each title.
void appendDigits(QString& out, int v, int width) {
  char16_t d[4];
  for (int k = width - 1; k >= 0; --k, v /= 10) d[k] = char16_t(u'0' + v % 10);
  out.append(reinterpret_cast<const QChar*>(d), width);
}

QString dateSql(const QDate& d) {
  if (!d.isValid()) return QStringLiteral("NULL");
  if (d.year() < 1 || d.year() > 9999)
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
  QString out;
  out.reserve(12);
  out += QLatin1Char('\'');
  appendDigits(out, d.year(), 4);
  out += QLatin1Char('-');
  appendDigits(out, d.month(), 2);
  out += QLatin1Char('-');
  appendDigits(out, d.day(), 2);
  out += QLatin1Char('\'');
  return out;
}

// dd/MM/yyyy, as the register keeps a due date.
QString dataBr(const QDate& d) {
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) return d.toString(QStringLiteral("dd/MM/yyyy"));
  QString out;
  out.reserve(10);
  appendDigits(out, d.day(), 2);
  out += QLatin1Char('/');
  appendDigits(out, d.month(), 2);
  out += QLatin1Char('/');
  appendDigits(out, d.year(), 4);
  return out;
}

}  // namespace

namespace CraRemessaEletronica {

QStringList Linhas(const QByteArray& bytes) { return ReadWholeCraFile(bytes, CraCounts::Subset); }

bool LayoutAceito(const QStringList& linhas) {
  return !linhas.isEmpty() && IsCraRemessaDistribuidaHeader(linhas.first());
}

QStringList Protocolos(const QStringList& linhas) {
  QStringList out;
  for (int i = 1; i + 1 < linhas.size(); ++i) {
    const QString p = pos(linhas[i], 448, 457);
    if (!p.trimmed().isEmpty()) out << p;
  }
  return out;
}

QString MensagemJaProcessada(const QString& FileName) {
  return QStringLiteral("Remessa \"") + FileName + QStringLiteral("\" já processada.");
}

void Titulos(const QStringList& linhas, int escritorio, const QDate& hoje, std::vector<TituloRemessa>& DataSet) {
  if (linhas.isEmpty()) return;
  Leitor leitor(linhas.first(), escritorio, hoje);
  for (int i = 1; i + 1 < linhas.size(); ++i) {
    // The lines were read from the code page: back to their bytes unchanged.
    const QByteArray bytes = Cp1252::encode(linhas[i]);
    if (bytes.size() != kCraLineLength)
      throw Exception(QStringLiteral("Linha %1 do arquivo: a linha tem %2 caracteres; o arquivo da CRA tem linhas de %3.")
                          .arg(i + 1)
                          .arg(bytes.size())
                          .arg(kCraLineLength));
    leitor.titulo(bytes, i + 1, leitor.protocolo(bytes, i + 1), DataSet);
  }
}

Remessa Ler(QIODevice& arquivo, int escritorio, const QDate& hoje, qsizetype bloco) {
  Remessa r;
  // A line of 600 characters and its CR LF; the titles never outgrow this.
  const qint64 tamanho = arquivo.isSequential() ? 0 : arquivo.size();
  r.titulos.reserve(size_t(tamanho / (kCraLineLength + 1)));
  std::optional<Leitor> leitor;
  CraFileScanner scan(CraCounts::Subset, [&](QByteArrayView l, int n, CraRecord record) {
    if (record == CraRecord::Header) {
      r.header = Cp1252::decode(l.data(), l.size());
      leitor.emplace(r.header, escritorio, hoje);
      return;
    }
    if (record != CraRecord::Registro) return;
    const QString p = leitor->protocolo(l, n);
    if (!p.trimmed().isEmpty()) r.protocolos << p;
    if (r.falha) return;
    try {
      leitor->titulo(l, n, p, r.titulos);
    } catch (const Exception&) {
      r.falha = std::current_exception();
    }
  });
  QByteArray buffer(bloco, Qt::Uninitialized);
  for (;;) {
    const qint64 lidos = arquivo.read(buffer.data(), bloco);
    if (lidos < 0) throw Exception(QStringLiteral("Não foi possível ler o arquivo: ") + arquivo.errorString());
    if (lidos == 0) break;
    scan.feed(QByteArrayView(buffer.constData(), lidos));
  }
  scan.finish();
  return r;
}

int SelosNecessarios(const std::vector<TituloRemessa>& titulos) {
  int n = 0;
  for (const TituloRemessa& t : titulos)
    if (!t.isCda()) ++n;
  return n;
}

namespace {
// One title's values, appended to the statement being built; `numero` is the
// expression of its protocol number (empty: the trigger numbers it).
void appendTitulo(QString& out, DbConnection& db, const TituloRemessa& t, const QString& selo, const QString& seloDg,
                  const QString& numero) {
  const auto q = [&](const QString& s) { out += db.quote(s); };
  const auto qn = [&](const QString& s) {
    if (s.isEmpty())
      out += QLatin1String("NULL");
    else
      q(s);
  };
  const auto m = [&](const Money& v) { out += v.toDecimalText(2); };
  const auto c = [&] { out += QLatin1Char(','); };
  out += QLatin1Char('(');
  if (!numero.isEmpty()) {
    out += numero;
    c();
  }
  out += dateSql(t.data);
  out += QLatin1String(",'APONTADO',");
  qn(selo), c(), qn(seloDg), c(), q(t.tit_motivo), c(), q(t.tit_endosso), c(), q(t.tit_especie), c();
  q(t.tit_especie_sigla), c();
  out += dateSql(t.tit_dtemissao);
  c(), q(dataBr(t.tit_dtvencimento)), c(), q(t.tit_numero), c(), m(t.tit_vr_total);
  c(), m(t.tit_vr_saldo), c(), q(t.tit_nosson), c(), q(t.dev_cpf_cnpj), c(), q(t.dev_nome), c(), q(t.dev_cep);
  c(), q(t.dev_endereco), c(), q(t.dev_bairro), c(), q(t.dev_cidade), c(), q(t.dev_uf), c(), q(t.apres_cpf_cnpj);
  c(), q(t.apres_nome);
  out += QLatin1String(",'','','','','',");
  q(t.sac_cpf_cnpj), c(), q(t.sac_nome);
  out += QLatin1String(",'',");
  q(t.ced_nome), c(), q(t.ced_codigo);
  out += QLatin1String(",'SIM',");
  q(t.proc_ds_protocolo), c();
  out += dateSql(t.proc_ds_data);
  c(), m(t.proc_ds_vrsvalor), c(), q(t.proc_centralizadora), c(), q(t.proc_rem_ibge), c();
  out += QString::number(t.proc_rem_seg);
  out += QLatin1String(",1)");
}

const char kColunas[] =
    " tit_especie, tit_especie_sigla, tit_dataemissao, tit_venc, tit_numero, tit_valor, tit_valorprotestado,"
    " tit_nossonumero, dev_cpf_cnpj, dev_nome, dev_cep, dev_endereco, dev_bairro, dev_cidade, dev_uf,"
    " apres_cpf_cnpj, apres_nome, apres_cep, apres_endereco, apres_bairro, apres_cidade, apres_uf,"
    " cred_cpf_cnpj, cred_nome, ced_cpf_cnpj, ced_nome, ced_codigo, proc_eletronico, proc_ds_protocolo,"
    " proc_ds_data, proc_ds_vrsvalor, proc_centralizadora, proc_rem_ibge, proc_rem_seg, proc_status) VALUES\r";
}  // namespace

QString InsertTitulo(DbConnection& db, const TituloRemessa& t, const QString& selo, const QString& seloDg) {
  QString out;
  appendTitulo(out, db, t, selo, seloDg, QString());
  return out;
}

QString ScriptEntrada(DbConnection& db, const std::vector<TituloRemessa>& titulos, const SelosEntrada& selos) {
  const bool comSelos = !selos.apontamento.isEmpty() || !selos.digitalizacao.isEmpty();
  const int necessarios = SelosNecessarios(titulos);
  if (comSelos && (selos.apontamento.size() != necessarios || selos.digitalizacao.size() != necessarios))
    throw Exception(QStringLiteral("Operação cancelada!"));
  QString sql;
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
    sql += db.quote(titulos[i].proc_ds_protocolo);
  }
  sql += QLatin1String(");\r");
  sql += QStringLiteral(
             "BEGIN NOT ATOMIC IF @ja_entrados > 0 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = %1; END IF; END;\r")
             .arg(db.quote(QStringLiteral("Títulos desta remessa já foram apontados em outro terminal.")));
  sql += QStringLiteral("UPDATE tb_protesto_numeracao SET ultimo = @ultimo_numero + %1 WHERE id = 1;\r")
             .arg(titulos.size());
  const QLatin1String cabecalho(
      "/*ERRO_PRT_000802*/ INSERT INTO tb_protesto (numero, data, situacao, ap_selo, ap_selodg, motivo, tit_endosso,");
  const QLatin1String colunas(kColunas);
  int s = 0;
  for (size_t i = 0; i < titulos.size(); ++i) {
    const TituloRemessa& t = titulos[i];
    QString selo, seloDg;
    if (comSelos && !t.isCda()) {
      selo = selos.apontamento[s];
      seloDg = selos.digitalizacao[s];
      ++s;
    }
    if (i % 2000 == 0) {
      sql += cabecalho;
      sql += colunas;
    } else {
      sql += QLatin1String(",\r");
    }
    appendTitulo(sql, db, t, selo, seloDg, QStringLiteral("@ultimo_numero+") + QString::number(i + 1));
    if ((i + 1) % 2000 == 0 || i + 1 == titulos.size()) sql += QLatin1String(";\r");
  }
  if (comSelos && necessarios > 0) {
    const SealUse uso{0, QStringLiteral("tb_protesto"), QStringLiteral("CRA")};
    sql += Seals::consumeSql(db, 5, selos.apontamento, uso);
    sql += Seals::consumeSql(db, 1, selos.digitalizacao, uso);
  }
  return sql;
}

}  // namespace CraRemessaEletronica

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
  quoted.reserve(lida.protocolos.size() * 13);
  for (const QString& p : lida.protocolos) {
    const qint64 n = p.trimmed().toLongLong();
    if (vistos.contains(n))
      throw ERemessaJaProcessada(QStringLiteral("Remessa \"%1\" com protocolo repetido: %2.").arg(FileName, p.trimmed()));
    vistos.insert(n);
    if (!quoted.isEmpty()) quoted += QLatin1Char(',');
    quoted += db.quote(p);
  }
  if (!quoted.isEmpty()) {
    const DbResult r = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto WHERE proc_ds_protocolo IN (%1)").arg(quoted));
    if (r.rowCount() > 0 && r.text(0, 0).toLongLong() > 0)
      throw ERemessaJaProcessada(CraRemessaEletronica::MensagemJaProcessada(FileName));
  }
  // The titles before one that does not convert stay listed, as they were read.
  if (DataSet.empty()) {
    DataSet = std::move(lida.titulos);
  } else {
    DataSet.reserve(DataSet.size() + lida.titulos.size());
    std::move(lida.titulos.begin(), lida.titulos.end(), std::back_inserter(DataSet));
  }
  if (lida.falha) std::rethrow_exception(lida.falha);
  return true;
}

void EntrarCraRemessa(DbConnection& db, const std::vector<TituloRemessa>& titulos, const SelosEntrada& selos) {
  if (titulos.empty()) throw Exception(QStringLiteral("Nenhum título listado, a operação será cancelada!"));
  const QString sql = CraRemessaEletronica::ScriptEntrada(db, titulos, selos);
  db.executeUnit(sql);
}

QString CorrigirCraRemessa(DbConnection& db, const QByteArray& bytes) {
  QStringList linhas;
  try {
    linhas = ReadWholeCraFile(bytes, CraCounts::Subset);
  } catch (const ECraLineError& e) {
    return QStringLiteral("    ATENÇÃO\r\r    Arquivo inválido!\r\r") + e.message();
  }
  // The layout version is not checked: the CRA's layout tells readers not to.
  if (linhas.first().mid(58, 3) != QLatin1String("CRT")) return QStringLiteral("    ATENÇÃO\r\r    Arquivo inválido!");
  const QString centralizadora = linhas.first().mid(83, 6);
  QString sql = QStringLiteral("/*ERRO_PRT_000803*/\r");
  int n = 0;
  for (int i = 1; i + 1 < linhas.size(); ++i) {
    const QString& l = linhas[i];
    sql += QStringLiteral("UPDATE tb_protesto SET ced_codigo = %1, tit_nossonumero = %2, proc_centralizadora = %3"
                          " WHERE proc_ds_protocolo = %4;\r")
               .arg(db.quote(l.mid(4, 15)), db.quote(l.mid(198, 15)), db.quote(centralizadora), db.quote(l.mid(447, 10)));
    ++n;
  }
  if (n > 0) db.executeUnit(sql);
  return QString();
}

DownloadRemessas DownloadDistributedFiles(DbConnection& db, std::vector<TituloRemessa>& DataSet, int escritorio,
                                          const ExchangeLogin& login, const CraSiteAddresses& addresses,
                                          const QString& pasta, const QDate& hoje) {
  DownloadRemessas out;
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
    const QString salvo = SaveDownloadedFile(pasta, nome, DownloadExchangeFile(a, addresses));
    out.arquivos << salvo;
    try {
      ReadCraRemessa(db, salvo, DataSet, escritorio, hoje);
    } catch (const ERemessaJaProcessada& e) {
      out.recusas << e.message();
    }
  }
  return out;
}
