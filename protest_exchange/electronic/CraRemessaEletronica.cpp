#include "protest_exchange/electronic/CraRemessaEletronica.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include "cashier/seals/SealReservations.h"
#include "core/db/DbConnection.h"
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

qint64 inteiro(const QString& line, int a, int b, int linha) {
  const QString t = pos(line, a, b);
  const QString s = t.trimmed();
  if (s.isEmpty()) return 0;
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  if (!ok || v < 0) conversao(linha, a, b, t);
  return v;
}

Money centavos(const QString& line, int a, int b, int linha) {
  return Money::fromUnits(inteiro(line, a, b, linha) * (Money::kScale / 100));
}

QDate data(const QString& line, int a, int b, int linha) {
  const QDate d = CraDate(pos(line, a, b));
  if (!d.isValid()) conversao(linha, a, b, pos(line, a, b));
  return d;
}

// The detail lines of a file read whole: those between the header and the trailler.
QList<int> detalhes(const QStringList& linhas) {
  QList<int> out;
  for (int i = 1; i + 1 < linhas.size(); ++i) out << i;
  return out;
}

QString cep(const QString& line, int a) {
  return pos(line, a, a + 1) + u'.' + pos(line, a + 2, a + 4) + u'-' + pos(line, a + 5, a + 7);
}

QString dateSql(const QDate& d) {
  return d.isValid() ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')
                     : QStringLiteral("NULL");
}

}  // namespace

namespace CraRemessaEletronica {

QStringList Linhas(const QByteArray& bytes) { return ReadWholeCraFile(bytes, CraCounts::Subset); }

bool LayoutAceito(const QStringList& linhas) {
  return !linhas.isEmpty() && IsCraRemessaDistribuidaHeader(linhas.first());
}

QStringList Protocolos(const QStringList& linhas) {
  QStringList out;
  for (int i : detalhes(linhas)) {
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
  const QString& h = linhas.first();
  for (int i : detalhes(linhas)) {
    const QString& l = linhas[i];
    const int n = i + 1;
    if (inteiro(l, 446, 447, n) != escritorio) continue;
    TituloRemessa t;
    const QString protocolo = pos(l, 448, 457);
    inteiro(l, 448, 457, n);  // digits only: the register keeps it as a number
    if (protocolo.trimmed().isEmpty()) conversao(n, 448, 457, protocolo);
    t.proc_ds_protocolo = protocolo;
    t.proc_ds_data = data(l, 459, 466, n);
    t.proc_ds_vrsvalor = centavos(l, 508, 517, n);
    t.proc_centralizadora = pos(h, 84, 89);
    t.proc_rem_ibge = pos(h, 93, 99);
    t.proc_rem_seg = inteiro(h, 62, 67, 1);
    t.data = hoje;
    t.apres_cpf_cnpj = pos(h, 2, 4);
    t.apres_nome = pos(h, 5, 44);
    const QChar tipoDoc = l.at(344);
    if (tipoDoc == u'2')
      t.dev_cpf_cnpj = FormatCpfCnpj(pos(l, 349, 359));
    else if (tipoDoc == u'1')
      t.dev_cpf_cnpj = FormatCpfCnpj(pos(l, 346, 359));
    t.dev_nome = pos(l, 298, 342);
    t.dev_cep = cep(l, 416);
    t.dev_endereco = pos(l, 371, 415);
    t.dev_bairro = pos(l, 488, 507);
    t.dev_cidade = pos(l, 424, 443);
    t.dev_uf = pos(l, 444, 445);
    t.dev_tipodoc = pos(l, 343, 345);
    t.dev_doc = pos(l, 360, 370);
    t.sac_cpf_cnpj = FormatCpfCnpj(pos(l, 110, 123));
    t.sac_nome = pos(l, 65, 109);
    t.sac_cep = cep(l, 169);
    t.sac_endereco = pos(l, 124, 168);
    t.sac_cidade = pos(l, 177, 196);
    t.sac_uf = pos(l, 197, 198);
    t.ced_nome = pos(l, 20, 64);
    t.ced_codigo = pos(l, 5, 19);
    t.lc_operacao = pos(l, 534, 538);
    t.lc_contrato = pos(l, 539, 553);
    t.lc_parcela = pos(l, 554, 556);
    t.lc_tipo = pos(l, 557, 557);
    // The file pads the abbreviation with blanks ("DM "); the table of title kinds
    // knows it without them.
    QString sigla = pos(l, 214, 216);
    while (sigla.endsWith(u' ')) sigla.chop(1);
    t.tit_especie_sigla = sigla;
    t.tit_especie = GetEspecieNome(sigla);
    t.tit_endosso = CraEndossoLabel(pos(l, 295, 295));
    t.tit_nosson = pos(l, 199, 213);
    t.tit_numero = pos(l, 217, 227);
    t.tit_vr_total = centavos(l, 247, 260, n);
    t.tit_vr_saldo = centavos(l, 261, 274, n);
    t.tit_moeda = inteiro(l, 244, 246, n);
    t.tit_aceite = CraAceiteLabel(pos(l, 296, 296));
    t.tit_motivo = l.at(565) == u'F'
                       ? QStringLiteral("POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA (Decreto-Lei  n.º 7.661/1945)")
                       : QStringLiteral("POR FALTA DE PAGAMENTO");
    t.tit_dtemissao = data(l, 228, 235, n);
    t.tit_dtvencimento = CraDueDate(pos(l, 228, 235), pos(l, 236, 243));
    if (!t.tit_dtvencimento.isValid()) conversao(n, 236, 243, pos(l, 236, 243));
    if (t.apres_cpf_cnpj == QLatin1String("074")) {
      t.tit_numero = t.tit_nosson + t.tit_numero;
      t.tit_nosson.clear();
    }
    DataSet.push_back(std::move(t));
  }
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
  c(), q(t.tit_dtvencimento.toString(QStringLiteral("dd/MM/yyyy"))), c(), q(t.tit_numero), c(), m(t.tit_vr_total);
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
  const QStringList linhas = CraRemessaEletronica::Linhas(f.readAll());
  if (!CraRemessaEletronica::LayoutAceito(linhas)) return false;
  const QStringList protocolos = CraRemessaEletronica::Protocolos(linhas);
  QSet<qint64> vistos;
  QStringList quoted;
  for (const QString& p : protocolos) {
    const qint64 n = p.trimmed().toLongLong();
    if (vistos.contains(n))
      throw ERemessaJaProcessada(QStringLiteral("Remessa \"%1\" com protocolo repetido: %2.").arg(FileName, p.trimmed()));
    vistos.insert(n);
    quoted << db.quote(p);
  }
  if (!quoted.isEmpty()) {
    const DbResult r = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto WHERE proc_ds_protocolo IN (%1)")
                                    .arg(quoted.join(QLatin1Char(','))));
    if (r.rowCount() > 0 && r.text(0, 0).toLongLong() > 0)
      throw ERemessaJaProcessada(CraRemessaEletronica::MensagemJaProcessada(FileName));
  }
  CraRemessaEletronica::Titulos(linhas, escritorio, hoje, DataSet);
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
