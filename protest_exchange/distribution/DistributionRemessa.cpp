/*
 * Turns a fixed-width remittance file into rows of the distribution register, one whole
 * confirmation file and one file per office. read comes first and fills the header, the titles and
 * the trailer; number then gives the accepted titles their numbers and offices in rotation.
 * confirm does the rest under the numbering lock: settleNumbers fixes the final numbers,
 * outputFiles builds the bytes and insertSql the rows. Each title keeps its original line, because
 * the confirmation copies most of its columns back unchanged.
 */
#include "protest_exchange/distribution/DistributionRemessa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/CpfCnpj.h"
#include "protest_exchange/cra/CraLayout.h"
#include "protest_exchange/cra/CraLine.h"
#include "protest_exchange/distribution/DistributionNumbering.h"

namespace {
constexpr int kWidth = 600;
const char* const kFalencia = "POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA (Decreto-Lei  n.º 7.661/1945)";

// Columns a to b (1-based, both included) of a line.
QByteArray cols(const QByteArray& line, int a, int b) { return line.mid(a - 1, b - a + 1); }
QString text(const QByteArray& line, int a, int b) { return Cp1252::decode(cols(line, a, b)); }
QByteArray blanks(int n) { return QByteArray(n, ' '); }
// Pads on the left with zeros: 123 in ten columns is 0000000123. A wider value is not cut.
QByteArray digits(qint64 value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')).toLatin1();
}
QString cep(const QString& eight) { return eight.mid(0, 2) + u'.' + eight.mid(2, 3) + u'-' + eight.mid(5, 3); }
QString isoDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }
// The sign is written apart because -5 / 100 is 0 and would lose it: -5 gives -0.05 and 12345
// gives 123.45.
QString cents(qint64 c) {
  const qint64 a = c < 0 ? -c : c;
  return QStringLiteral("%1%2.%3").arg(c < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

[[noreturn]] void unreadable(int line, int a, int b, const QString& what) {
  throw Exception(QStringLiteral("Linha %1, colunas %2 a %3: '%4' não é válido.").arg(line).arg(a).arg(b).arg(what));
}
qint64 integerAt(const QByteArray& line, int lineNo, int a, int b) {
  const QString t = text(line, a, b).trimmed();
  bool ok = false;
  const qint64 n = t.toLongLong(&ok);
  // A blank field fails here too, so an empty amount is refused and not read as zero.
  if (!ok) unreadable(lineNo, a, b, t);
  return n;
}
QDate date(const QByteArray& line, int lineNo, int a, int b) {
  const QDate d = CraDate(text(line, a, b));
  if (!d.isValid()) unreadable(lineNo, a, b, text(line, a, b));
  return d;
}

// Splits the file into lines, each without its line end.
QList<QByteArray> fileLines(const QByteArray& bytes) {
  QList<QByteArray> out = bytes.split('\n');
  // The line end after the last line leaves an empty piece, which would otherwise pass for the
  // trailer.
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  for (QByteArray& l : out)
    if (l.endsWith('\r')) l.chop(1);
  return out;
}

QByteArray joinLines(const QList<QByteArray>& lines) {
  QByteArray out;
  for (const QByteArray& l : lines) out += l + "\r\n";
  return out;
}

// The insert's columns after ID, in the statement's order.
const char* const kInsertColumns[] = {
    "proc_protocolo", "proc_status", "proc_ds_data", "proc_ds_eletronico", "proc_ds_vrsvalor",
    "proc_ds_zadodovu", "proc_remessa", "proc_remessa_arquivo", "apres_cpf_cnpj", "apres_nome", "apres_cep",
    "apres_endereco", "apres_bairro", "apres_cidade", "apres_uf", "tit_especie_sigla", "tit_especie",
    "tit_endosso", "tit_aceite", "tit_motivo", "tit_dtemissao", "tit_dtvencimento", "tit_nosson", "tit_numero",
    "tit_vr_total", "tit_vr_saldo", "tit_moeda", "dev_cpf_cnpj", "dev_nome", "dev_endereco", "dev_bairro",
    "dev_cep", "dev_cidade", "dev_uf", "dev_tipodoc", "dev_doc", "sac_cpf_cnpj", "sac_nome", "sac_endereco",
    "sac_cep", "sac_cidade", "sac_uf", "ced_cpf_cnpj", "ced_nome", "ced_codigo", "lc_operacao", "lc_contrato",
    "lc_parcela", "lc_tipo"};

void removeQuietly(const QString& path) { QFile::remove(path); }
}  // namespace

DistributionRemessa DistributionRemessa::read(const QString& fileName, const QDate& today,
                                              const EspecieNomeFn& especieNome) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(fileName, f.errorString()));
  const QByteArray bytes = f.readAll();
  if (bytes.isEmpty()) throw Exception(QStringLiteral("Arquivo vazio: ") + fileName);
  // Read whole or refused: a title lost or padded with blanks would be
  // distributed and confirmed to the CRA as read.
  ReadWholeCraFile(bytes, CraCounts::Exact);
  const QList<QByteArray> lines = fileLines(bytes);
  DistributionRemessa r;
  r.path_ = fileName;
  r.header_ = lines.first();
  r.trailer_ = lines.last();
  const QByteArray& h = r.header_;
  const QString remessa = text(h, 62, 67);
  const QString arquivo = QFileInfo(fileName).fileName();
  const QString apresNome = text(h, 5, 44);
  // The first and last lines are the header and the trailer. k counts from zero, so the first
  // title has line number 1.
  for (int k = 1; k + 1 < lines.size(); ++k) {
    const QByteArray& d = lines.at(k);
    RemessaTitle t;
    t.linha = lines.at(k);
    t.lineNumber = k;
    auto& v = t.v;
    v.insert("proc_remessa", remessa);
    v.insert("proc_arquivo", arquivo);
    v.insert("proc_remessa_arquivo", arquivo);
    const QString apres = text(d, 2, 4);
    v.insert("apres_cpf_cnpj", apres);
    v.insert("apres_nome", apresNome);
    for (const char* c : {"apres_cep", "apres_endereco", "apres_bairro", "apres_cidade", "apres_uf", "ced_cpf_cnpj",
                          "sac_bairro", "proc_protocolo"})
      v.insert(QString::fromLatin1(c), QString());
    v.insert("ced_codigo", text(d, 5, 19));
    v.insert("ced_nome", text(d, 20, 64));
    v.insert("sac_nome", text(d, 65, 109));
    v.insert("sac_cpf_cnpj", FormatCpfCnpj(text(d, 110, 123)));
    v.insert("sac_endereco", text(d, 124, 168));
    v.insert("sac_cep", cep(text(d, 169, 176)));
    v.insert("sac_cidade", text(d, 177, 196));
    v.insert("sac_uf", text(d, 197, 198));
    v.insert("tit_nosson", text(d, 199, 213));
    const QString sigla = text(d, 214, 216);
    v.insert("tit_especie_sigla", sigla);
    v.insert("tit_especie", especieNome ? especieNome(sigla) : QString());
    // For presenter 074 the number is joined from two fields, each trimmed first so that no
    // padding stays between them: "AB12  " and "7  " give AB127.
    if (apres == QLatin1String("074"))
      v.insert("tit_numero", text(d, 199, 213).trimmed() + text(d, 217, 227).trimmed());
    else
      v.insert("tit_numero", text(d, 217, 227));
    t.dtEmissao = date(d, k, 228, 235);
    t.dtVencimento = CraDueDate(text(d, 228, 235), text(d, 236, 243));
    if (!t.dtVencimento.isValid()) unreadable(k, 236, 243, text(d, 236, 243));
    v.insert("tit_dtemissao", isoDate(t.dtEmissao));
    v.insert("tit_dtvencimento", isoDate(t.dtVencimento));
    v.insert("tit_moeda", QString::number(integerAt(d, k, 244, 246)));
    v.insert("tit_vr_total", cents(integerAt(d, k, 247, 260)));
    v.insert("tit_vr_saldo", cents(integerAt(d, k, 261, 274)));
    const QString endosso = text(d, 295, 295);
    v.insert("tit_endosso", endosso == u"M"   ? QStringLiteral("MANDATO")
                            : endosso == u"T" ? QStringLiteral("TRANSLATIVO")
                                              : QStringLiteral("SEM ENDOSSO"));
    v.insert("tit_aceite", text(d, 296, 296) == u"S" ? QStringLiteral("SIM") : QStringLiteral("NÃO"));
    v.insert("dev_nome", text(d, 298, 342));
    v.insert("dev_tipodoc", text(d, 343, 345));
    const QString tipo = text(d, 345, 345);
    // The kind is the last character of dev_tipodoc. A CPF has 11 digits and is taken from the
    // last 11 of the 14 document columns, while a CNPJ fills them all; another kind leaves the
    // document empty.
    v.insert("dev_cpf_cnpj", tipo == u"2"   ? FormatCpfCnpj(text(d, 349, 359))
                             : tipo == u"1" ? FormatCpfCnpj(text(d, 346, 359))
                                            : QString());
    v.insert("dev_doc", text(d, 360, 370));
    v.insert("dev_endereco", text(d, 371, 415));
    v.insert("dev_cep", cep(text(d, 416, 423)));
    v.insert("dev_cidade", text(d, 424, 443));
    v.insert("dev_uf", text(d, 444, 445));
    v.insert("dev_bairro", text(d, 488, 507));
    v.insert("lc_operacao", text(d, 534, 538));
    v.insert("lc_contrato", text(d, 539, 553));
    v.insert("lc_parcela", text(d, 554, 556));
    v.insert("lc_tipo", text(d, 557, 557));
    v.insert("tit_motivo", text(d, 566, 566) == u"F" ? QString::fromUtf8(kFalencia)
                                                      : QStringLiteral("POR FALTA DE PAGAMENTO"));
    // A title due today passes, one due tomorrow gets 01. The test for a blank number comes
    // second, so a title that fails both ends with 16.
    if (t.dtVencimento > today) t.irregularidade = QStringLiteral("01");
    if (t.value("tit_numero").trimmed().isEmpty()) t.irregularidade = QStringLiteral("16");
    r.titles.push_back(std::move(t));
  }
  return r;
}

// Numbers the accepted titles in file order. With offices 01, 02 and 03, first 500 and office 2,
// three accepted titles get 500/02, 501/03 and 502/01; a refused title between them takes neither
// a number nor a turn. proposalTaken tells settleNumbers whether it may move these numbers later.
void DistributionRemessa::number(qint64 first, int office, const QStringList& offices_, bool proposalTaken,
                                 qint64 proposalId) {
  offices = offices_;
  const int start = DistributionOffices::indexOf(offices, office);
  if (start < 0)
    throw Exception(QStringLiteral("O cartório %1 não está na lista de cartórios da distribuição (%2).")
                        .arg(office, 2, 10, QLatin1Char('0'))
                        .arg(offices.join(QStringLiteral(", "))));
  startIndex_ = start;
  proposalTaken_ = proposalTaken;
  proposalId_ = proposalId ? proposalId : first;
  qint64 n = first;
  int pos = start;
  for (RemessaTitle& t : titles) {
    // Results of an earlier call are cleared, so 0 and -1 mark a title without a place.
    t.procId = 0;
    t.office = -1;
    if (!t.accepted()) continue;
    t.procId = n++;
    t.office = offices.at(pos).toInt();
    pos = (pos + 1) % offices.size();
  }
}

// Has to run inside underLock, as confirm does, because the test for free numbers at the end holds
// until the insert only while other desks wait. It moves the numbers already given if needed, then
// numbers accepted titles that have none, then tests the range.
void DistributionRemessa::settleNumbers(DbConnection& db) {
  const auto assign = [&](RemessaTitle& t, qint64& n, int& pos) {
    t.procId = n++;
    t.office = offices.at(pos).toInt();
    pos = (pos + 1) % offices.size();
  };
  // Another desk distributed since the proposal was read: follow the register.
  if (proposalTaken_) {
    const DistributionProposal now = DistributionNumbering::proposeRemessa(db, offices);
    // If 500 was proposed and the register now offers 503, titles numbered 500 and 501 become 503
    // and 504, and the offices are dealt again from the register's next one.
    if (now.id != proposalId_) {
      startIndex_ = std::max(0, DistributionOffices::indexOf(offices, now.office.toInt()));
      proposalId_ = now.id;
      qint64 n = now.id;
      int pos = startIndex_;
      for (RemessaTitle& t : titles)
        if (t.procId > 0) assign(t, n, pos);
    }
  }
  // Titles accepted in the window after a refusal at reading come after the others.
  const RemessaTitle* lastNumbered = nullptr;
  // The greatest number counts, not the last place in the file: after 500/02 and 501/03 a title
  // accepted late gets 502/01, even when it stands first.
  for (const RemessaTitle& t : titles)
    if (t.procId > 0 && (!lastNumbered || t.procId > lastNumbered->procId)) lastNumbered = &t;
  qint64 n = lastNumbered ? lastNumbered->procId + 1 : proposalId_;
  int pos = lastNumbered ? (DistributionOffices::indexOf(offices, lastNumbered->office) + 1) % int(offices.size())
                         : startIndex_;
  for (RemessaTitle& t : titles)
    if (t.accepted() && t.procId <= 0) assign(t, n, pos);
  // The numbers must still be free.
  qint64 lo = 0, hi = 0;
  for (const RemessaTitle& t : titles) {
    if (t.procId <= 0) continue;
    if (lo == 0 || t.procId < lo) lo = t.procId;
    hi = std::max(hi, t.procId);
  }
  if (hi > 0) {
    const DbResult r = db.query(
        QStringLiteral("SELECT MIN(id) FROM tb_pt_distribuicao WHERE id BETWEEN %1 AND %2").arg(lo).arg(hi));
    // MIN gives one row even when nothing matches, with null in it, so the null test tells whether
    // the range is free.
    if (r.rowCount() && !r.isNull(0, 0)) throw EDistributionNumberTaken(r.text(0, 0).toLongLong());
  }
}

// Both forms come to 600 columns. Accepted: 445 + 2 + 10 + 1 + 8 reaches column 466, then 41
// copied, 10 of fee and 83 copied. Refused: the same 466, then 11 copied, 8 of date, 2 of
// irregularity, 70 copied, 8 blanks and 35 copied. A change to one width shifts the columns after
// it.
QByteArray DistributionRemessa::confirmationLine(const RemessaTitle& t, qint64 feeCents, const QDate& today) const {
  QByteArray d = t.linha;
  if (d.size() < kWidth) d += blanks(kWidth - d.size());
  const QByteArray day = today.toString(QStringLiteral("ddMMyyyy")).toLatin1();
  if (!t.accepted()) {
    QByteArray irr = Cp1252::encode(t.irregularidade.left(2));
    if (irr.size() < 2) irr += blanks(2 - irr.size());
    return cols(d, 1, 445) + "00" + "0000000000" + "5" + "00000000" + cols(d, 467, 477) + day + irr +
           cols(d, 488, 557) + blanks(8) + cols(d, 566, 600);
  }
  return cols(d, 1, 445) + digits(t.office, 2) + digits(t.procId, 10) + " " + day + cols(d, 467, 507) +
         digits(feeOf(t, feeCents), 10) + cols(d, 518, 600);
}

// The confirmation line and the inserted row both take the fee from here, so a CDA title shows
// zero in both.
qint64 DistributionRemessa::feeOf(const RemessaTitle& t, qint64 feeCents) {
  return t.value("tit_especie_sigla").trimmed() == QLatin1String("CDA") ? 0 : feeCents;
}

QByteArray DistributionRemessa::confirmedHeader() const {
  QByteArray h = header_;
  if (h.size() < kWidth) h += blanks(kWidth - h.size());
  // The nine characters replace columns 53 to 61, so the copy resumes at 62 and the width stays
  // the same.
  return cols(h, 1, 52) + "SDTBFOCRT" + cols(h, 62, kWidth);
}

QString DistributionRemessa::insertSql(DbConnection& db, const RemessaTitle& t, qint64 feeCents,
                                       const QDate& today) const {
  QHash<QString, QString> v = t.v;
  v.insert("proc_status", QStringLiteral("0"));
  v.insert("proc_ds_data", isoDate(today));
  v.insert("proc_ds_eletronico", QStringLiteral("1"));
  v.insert("proc_ds_vrsvalor", cents(feeOf(t, feeCents)));
  v.insert("proc_ds_zadodovu", QString::number(t.office));
  QString sql = QStringLiteral("INSERT INTO tb_pt_distribuicao SET\r  ID=") + db.quote(QString::number(t.procId));
  for (const char* c : kInsertColumns) {
    const QString col = QString::fromLatin1(c);
    QString value = v.value(col);
    if (col != QLatin1String("proc_remessa") && col != QLatin1String("proc_remessa_arquivo")) value = value.trimmed();
    sql += QStringLiteral("\r, ") + col.toUpper() + QLatin1Char('=') + db.quote(value);
  }
  // confirm joins several of these into one script, so each needs its own semicolon.
  return sql + QLatin1Char(';');
}

QString DistributionRemessa::fileName() const { return QFileInfo(path_).fileName(); }
QString DistributionRemessa::confirmationFileName() const { return CraConfirmationFileName(fileName()); }

// The whole file comes first and carries all titles, refused ones included. The office files
// follow in ascending order and carry only accepted titles.
std::vector<DistributionRemessa::OutFile> DistributionRemessa::outputFiles(qint64 feeCents,
                                                                          const QDate& today) const {
  const QByteArray head = confirmedHeader();
  QList<QByteArray> all{head};
  QList<QByteArray> perOffice[100];
  bool carried[100] = {};
  for (const RemessaTitle& t : titles) {
    const QByteArray line = confirmationLine(t, feeCents, today);
    all << line;
    // The office indexes arrays of 100, so -1 must be kept out; office 0 gets no file of its own
    // either. A refused title that still has an office marks it as carried, and that office then
    // gets a file without the title's line.
    if (t.office >= 1 && t.office <= 99) {
      carried[t.office] = true;
      if (t.accepted()) perOffice[t.office] << line;
    }
  }
  if (!trailer_.isNull()) all << trailer_;
  std::vector<OutFile> out;
  const QString conf = confirmationFileName();
  out.push_back({conf, joinLines(all)});
  for (int o = 1; o <= 99; ++o) {
    if (!carried[o]) continue;
    QList<QByteArray> lines{head};
    lines += perOffice[o];
    if (!trailer_.isNull()) lines << trailer_;
    out.push_back({QStringLiteral("%1-").arg(o, 2, 10, QLatin1Char('0')) + conf, joinLines(lines)});
  }
  return out;
}

// Writes the files under temporary names inside the transaction and before the insert, so a file
// that can't be written stops the rows as well. The final names are given only after the commit.
// Returns the full paths of the final files.
QStringList DistributionRemessa::confirm(DbConnection& db, qint64 feeCents, const QDate& today) {
  const QString folder = QFileInfo(path_).absolutePath();
  const std::vector<RemessaTitle> asRead = titles;
  QStringList temps, finals;
  const auto dropTemps = [&] {
    for (const QString& p : temps) removeQuietly(p);
    temps.clear();
    finals.clear();
  };
  try {
    DistributionNumbering::underLock(db, [&] {
      // A repeated unit starts again from the titles as the window left them.
      dropTemps();
      titles = asRead;
      settleNumbers(db);
      QString script;
      for (const RemessaTitle& t : titles)
        if (t.accepted()) script += (script.isEmpty() ? QString() : QStringLiteral("\r")) + insertSql(db, t, feeCents, today);
      for (const OutFile& f : outputFiles(feeCents, today)) {
        const QString final = QDir(folder).filePath(f.name);
        const QString temp = final + QStringLiteral(".tmp");
        QFile out(temp);
        // Listed before it is opened, so dropTemps also removes a file that was only partly
        // written.
        temps << temp;
        // The flush brings out a write error here, while the transaction can still roll back.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(f.bytes) != f.bytes.size() ||
            !out.flush())
          throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(temp, out.errorString()));
        out.close();
        finals << final;
      }
      // With no accepted title there is nothing to insert, yet the confirmation files are still
      // written.
      if (!script.isEmpty()) db.exec(QStringLiteral("/*ERRO_DST_000030*/\r") + script);
    });
  } catch (...) {
    dropTemps();
    titles = asRead;
    throw;
  }
  // Committed: the files take their names.
  QStringList failed;
  // The commit can't be undone now, so a failed rename doesn't stop the others; its data stays in
  // the .tmp file and the message names the missing target.
  for (int i = 0; i < temps.size(); ++i) {
    std::error_code ec;
    std::filesystem::rename(temps.at(i).toStdString(), finals.at(i).toStdString(), ec);
    if (ec) failed << finals.at(i);
  }
  if (!failed.isEmpty())
    throw Exception(QStringLiteral("Os títulos foram distribuídos, mas não foi possível gravar: ") +
                    failed.join(QStringLiteral(", ")));
  return finals;
}

// The setting CADPDSNUM only switches the fee on: it must be a whole number above zero, and its
// value is not part of the sum. Without it the join has no rows and IFNULL makes the result 0. As
// for the rounding, 10.33 at a rate of 0.05 adds 0.52, not 0.5165.
qint64 DistributionFeeCents(DbConnection& db) {
  // Each amount is rounded to cents before the sum, halves away from zero.
  const DbResult r = db.query(QStringLiteral(
      "SELECT IFNULL(SUM(ROUND(a.valor_emolumento, 2) + ROUND(a.valor_fermoju, 2) + ROUND(a.valor_ferc, 2)"
      " + ROUND(a.valor_emolumento * a.aliquota_iss, 2) + ROUND(a.valor_emolumento * a.aliquota_faadep, 2)"
      " + ROUND(a.valor_emolumento * a.aliquota_frmmp, 2)), 0) * 100\r"
      "FROM sistema_cadastro s\r"
      "JOIN caixa_atos a ON a.referencia IN ('DSTPRT', 'XX5023') AND a.uf = 'CE'\r"
      "  AND NOW() >= a.data_inicial AND DATE(NOW()) <= a.data_final\r"
      "WHERE s.CODIGO = 'CADPDSNUM' AND s.VALOR REGEXP '^[[:space:]]*[0-9]+[[:space:]]*$'"
      " AND CAST(TRIM(s.VALOR) AS UNSIGNED) > 0"));
  if (r.rowCount() == 0 || r.isNull(0, 0)) return 0;
  return qRound64(r.text(0, 0).toDouble());
}
