/*
 * Turns styled runs of text into an A4 QTextDocument, stores and reloads it as compressed RTF, and
 * reads, saves and prints the related database rows. The style number on each run drives both its
 * look and its protection against editing. RTF keeps the look but not the number, so loading works
 * the style out again from colour, weight and paragraph alignment. For that reason the formats
 * written here and the tests that read them back must change together.
 */
#include "notes/procuracao/ProcuracaoDocumento.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <memory>

#include "core/db/DbConnection.h"
#include "core/kernel/Compression.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
// The protected styles carry a colour a reader cannot tell from black, so
// that their protection survives the stored RTF.
const QColor kCorProtegido(0, 0, 1);
const QColor kCorChavoes(0, 0, 2);

// Pixels per millimetre at 96 dpi, about 3.78, which makes an A4 page roughly 794 by 1123 pixels.
constexpr double kPixelsPerMm = 96.0 / 25.4;

// QTextCursor::insertText opens a new block at a newline, which would split one run over several
// paragraphs; a line separator breaks the line inside the same block.
QString lineBreaks(QString t) {
  t.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  t.replace(QLatin1Char('\r'), QChar(QChar::LineSeparator));
  return t;
}

QTextBlockFormat paragrafo(int estilo, const FonteRedacao& fonte) {
  QTextBlockFormat b;
  if (estilo == kAssinaturas) {
    b.setAlignment(Qt::AlignHCenter);
  } else {
    b.setAlignment(Qt::AlignJustify);
    b.setTextIndent(50);
    // Proportional height is a percentage, so 150 means one and a half lines. Signature paragraphs
    // keep the default spacing.
    b.setLineHeight(fonte.espacamento, QTextBlockFormat::ProportionalHeight);
  }
  return b;
}
}  // namespace

// Text that is not a number falls back to 11 points and 150 percent. A number that is too small,
// such as size 5 or spacing 90, is ignored instead and leaves the default value of FonteRedacao.
FonteRedacao FonteDasConfiguracoes(const QString& nome, const QString& tamanho, const QString& espacamento) {
  FonteRedacao f;
  f.nome = nome.trimmed().isEmpty() ? QStringLiteral("Arial") : nome.trimmed();
  bool ok = false;
  int size = tamanho.trimmed().toInt(&ok);
  if (!ok) size = 11;
  if (size > 7) f.tamanho = size;
  int spacing = espacamento.trimmed().toInt(&ok);
  if (!ok) spacing = 150;
  if (spacing >= 100) f.espacamento = spacing;
  return f;
}

bool EstiloProtegido(int estilo) { return estilo == kProtegido || estilo == kProtegidoBold || estilo == kChavoes; }

int EstiloDoFormato(const QTextCharFormat& f) {
  // The stored number wins; colour and weight are consulted only for runs without it, such as
  // those just read from RTF.
  if (f.hasProperty(kPropEstilo)) return f.intProperty(kPropEstilo);
  const bool bold = f.fontWeight() >= QFont::DemiBold;
  if (f.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = f.foreground().color();
    if (c == kCorProtegido) return bold ? kProtegidoBold : kProtegido;
    if (c == kCorChavoes) return kChavoes;
  }
  return bold ? kNormalBold : kNormal;
}

// Weight and colour must stay distinct enough for EstiloDoFormato to recover the style. A centred
// run looks just like a normal one here, so CarregarDocumento tells them apart by the paragraph's
// alignment.
QTextCharFormat FormatoDoEstilo(int estilo, const FonteRedacao& fonte) {
  QTextCharFormat f;
  f.setFontFamilies({fonte.nome});
  f.setFontPointSize(fonte.tamanho);
  f.setFontWeight(estilo == kNormalBold || estilo == kProtegidoBold ? QFont::Bold : QFont::Normal);
  if (estilo == kProtegido || estilo == kProtegidoBold) f.setForeground(kCorProtegido);
  else if (estilo == kChavoes) f.setForeground(kCorChavoes);
  else f.setForeground(QColor(Qt::black));
  f.setProperty(kPropEstilo, estilo);
  return f;
}

void PaginaA4(QTextDocument& doc) {
  doc.setPageSize(QSizeF(210 * kPixelsPerMm, 297 * kPixelsPerMm));
  // frameFormat() returns a copy, so the margins take effect only once it is set back. They leave
  // a text area of 160 by 247 mm.
  QTextFrameFormat root = doc.rootFrame()->frameFormat();
  root.setLeftMargin(35 * kPixelsPerMm);
  root.setRightMargin(15 * kPixelsPerMm);
  root.setTopMargin(25 * kPixelsPerMm);
  root.setBottomMargin(25 * kPixelsPerMm);
  doc.rootFrame()->setFrameFormat(root);
}

void MontarDocumento(QTextDocument& doc, const QVector<RunRedacao>& runs, const FonteRedacao& fonte) {
  doc.clear();
  // Must follow clear(), which rebuilds the root frame and drops its margins.
  PaginaA4(doc);
  QTextCursor c(&doc);
  c.beginEditBlock();
  // An empty document already holds one block, so the first paragraph formats that block;
  // inserting another would leave a blank line on top.
  bool first = true;
  for (const RunRedacao& r : runs) {
    if (r.novoParagrafo) {
      if (first)
        c.setBlockFormat(paragrafo(r.paragrafo, fonte));
      else
        c.insertBlock(paragrafo(r.paragrafo, fonte));
    }
    // Cleared even if the run opened no paragraph, so that a later one gets its own block and does
    // not reformat text already written.
    first = false;
    QTextCharFormat f = FormatoDoEstilo(r.estilo, fonte);
    if (!r.tag.isEmpty()) f.setProperty(kPropTag, r.tag);
    c.insertText(lineBreaks(r.texto), f);
  }
  c.endEditBlock();
}

// Tests the half-open range from..to, whose ends may come in either order. One protected fragment
// that overlaps it is enough.
bool TrechoProtegido(const QTextDocument& doc, int from, int to) {
  if (to < from) std::swap(from, to);
  for (QTextBlock b = doc.findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const int a = fr.position(), e = fr.position() + fr.length();
      // Fragments that merely touch the range do not count: one covering 10 to 15 is skipped for
      // the range 15 to 20.
      if (e <= from || a >= to) continue;
      if (EstiloProtegido(EstiloDoFormato(fr.charFormat()))) return true;
    }
  }
  return false;
}

bool InsercaoPermitida(const QTextDocument& doc, int pos) {
  const QTextBlock b = doc.findBlock(pos);
  // At a paragraph's start the new text takes the format after it.
  if (pos == b.position()) return b.length() <= 1 || !TrechoProtegido(doc, pos, pos + 1);
  // Elsewhere typed text takes the format of the character before it. With a protected run at 10
  // to 15 in mid-paragraph, typing at 15 is refused and at 10 is allowed if the text before is
  // free.
  return !TrechoProtegido(doc, pos - 1, pos);
}

int SubstituirMarcador(QTextDocument& doc, const QString& marcador, const QString& valor) {
  if (marcador.isEmpty()) return 0;
  QString alvo = marcador, novo = valor;
  const QChar par(QChar::ParagraphSeparator);
  // QTextDocument::find does not match across blocks, so a trailing paragraph separator is cut off
  // and checked as "the match ends its block". The break itself stays in the document.
  const bool fimDeParagrafo = alvo.endsWith(par);
  if (fimDeParagrafo) {
    alvo.chop(1);
    if (novo.endsWith(par)) novo.chop(1);
  }
  // Only the part that differs is replaced, so the phrases around keep their style.
  int prefix = 0;
  while (prefix < alvo.size() && prefix < novo.size() && alvo[prefix] == novo[prefix]) ++prefix;
  // Bounded by the prefix so the two never overlap. Replacing "a [X] b" with "a Ana b" gives a
  // prefix and a suffix of 2, and only "[X]" is rewritten.
  int suffix = 0;
  while (suffix < alvo.size() - prefix && suffix < novo.size() - prefix &&
         alvo[alvo.size() - 1 - suffix] == novo[novo.size() - 1 - suffix])
    ++suffix;
  if (prefix == alvo.size() && prefix == novo.size()) return 0;
  int count = 0;
  QTextCursor at(&doc);
  at.beginEditBlock();
  QTextCursor found = doc.find(alvo, 0, QTextDocument::FindCaseSensitively);
  while (!found.isNull()) {
    const int start = found.selectionStart(), end = found.selectionEnd();
    if (fimDeParagrafo && !found.atBlockEnd()) {
      found = doc.find(alvo, start + 1, QTextDocument::FindCaseSensitively);
      continue;
    }
    QTextCursor part(&doc);
    part.setPosition(start + prefix);
    part.setPosition(end - suffix, QTextCursor::KeepAnchor);
    // The characters written take the format of the placeholder's first replaced one.
    QTextCursor fmt(&doc);
    // charFormat() describes the character before the cursor, hence the extra 1; qMin keeps it
    // inside the match when text is only added at its end.
    fmt.setPosition(qMin(start + prefix + 1, end));
    QTextCharFormat f = fmt.charFormat();
    part.insertText(novo.mid(prefix, novo.size() - prefix - suffix), f);
    ++count;
    // The search resumes just after the new value, so a value that contains the marker is not
    // replaced again without end.
    found = doc.find(alvo, start + prefix + (novo.size() - prefix - suffix) + suffix, QTextDocument::FindCaseSensitively);
  }
  at.endEditBlock();
  return count;
}

int ContarPaginas(const QTextDocument& doc) {
  // Laying out a clone leaves the caller's document and its page settings untouched.
  std::unique_ptr<QTextDocument> copy(doc.clone());
  PaginaA4(*copy);
  return qMax(1, copy->documentLayout()->pageCount());
}

QByteArray SalvarDocumento(const QTextDocument& doc) { return CompressData(RtfWriter::write(doc)); }

void CarregarDocumento(QTextDocument& doc, const QByteArray& stored, const FonteRedacao& fonte) {
  RtfReader::read(DecompressData(stored), doc);
  PaginaA4(doc);
  // The style numbers back on every run, as the editors and their protection read them.
  QTextCursor c(&doc);
  c.beginEditBlock();
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const bool assinaturas = (b.blockFormat().alignment() & Qt::AlignHorizontal_Mask) == Qt::AlignHCenter;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // Holds nothing but the style number, so the merge keeps the font, colour and weight read
      // from the RTF.
      QTextCharFormat f;
      int estilo = EstiloDoFormato(fr.charFormat());
      // The signature paragraphs hold the centred style.
      if (assinaturas && estilo == kNormal) estilo = kCentralizado;
      f.setProperty(kPropEstilo, estilo);
      c.setPosition(fr.position());
      c.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
      c.mergeCharFormat(f);
    }
  }
  c.endEditBlock();
  Q_UNUSED(fonte);
}

// Columns are read by position, so the select list and the indexes below must keep the same order.
// An act without parties gives an empty vector.
QVector<ParteProcuracao> LerPartesProcuracao(DbConnection& db, int id) {
  const DbResult r = db.query(QStringLiteral("select id, level_id, level_indice, figura, rogo_motivo, mf, nome, cpf_cnpj, "
                                             "qualificacao from tb_notas_proc_partes where indice = %1 order by figura, id")
                                  .arg(id));
  QVector<ParteProcuracao> out;
  out.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i) {
    ParteProcuracao p;
    p.id = r.text(i, 0).toInt();
    p.level_id = r.text(i, 1).toInt();
    p.level_indice = r.text(i, 2).toInt();
    p.figura = r.text(i, 3);
    p.rogo_motivo = r.text(i, 4);
    p.mf = r.text(i, 5);
    p.nome = r.text(i, 6);
    p.cpf_cnpj = r.text(i, 7);
    p.qualificacao = r.text(i, 8);
    out << p;
  }
  return out;
}

QString LerPoderes(DbConnection& db, int id) {
  const DbResult r = db.query(QStringLiteral("select poderes from tb_notas_procuracao where id = %1").arg(id));
  return r.rowCount() ? r.text(0, 0) : QString();
}

void GravarTextos(DbConnection& db, int id, const QByteArray& procuracao, const QByteArray& traslado) {
  db.executeUnit(QStringLiteral("update tb_notas_procuracao set procuracao = %1, traslado = %2 where id = %3")
                     .arg(db.literal(procuracao), db.literal(traslado))
                     .arg(id));
}

// Hands both texts to the report through a temporary row, whose id is passed as the second answer
// after the act's id. With a pdf device the output goes there, otherwise to the named printer.
bool ImprimirProcuracao(DbConnection& db, int relatorio, int id, const QByteArray& procuracao,
                        const QByteArray& traslado, const QString& impressora, QIODevice* pdf) {
  // Rows over a day old are swept first, which clears any that an interrupted print left behind.
  const auto results = db.executeUnit(
      QStringLiteral("delete from tb_notas_proc_impressao where criado < now() - interval 1 day;\n"
                     "insert into tb_notas_proc_impressao (procuracao_id, procuracao, traslado) values (%1, %2, %3);\n"
                     "select last_insert_id();")
          .arg(QString::number(id), db.literal(procuracao), db.literal(traslado)));
  int impressao = 0;
  // The delete and insert return no columns, so the id comes from the final select.
  for (const DbResult& r : results)
    if (r.hasColumns() && r.rowCount() > 0) impressao = r.text(0, 0).toInt();
  if (impressao <= 0) throw Exception(QStringLiteral("Não foi possível preparar a impressão."));
  bool ok = false;
  try {
    TRelatorio runner;
    const QStringList answers{QString::number(id), QString::number(impressao)};
    ok = pdf ? runner.AbrirPDF(relatorio, answers, *pdf) : runner.Abrir(relatorio, false, answers, impressora);
  } catch (...) {
    // The row is removed on failure too, before the exception goes on to the caller.
    db.executeUnit(QStringLiteral("delete from tb_notas_proc_impressao where id = %1").arg(impressao));
    throw;
  }
  db.executeUnit(QStringLiteral("delete from tb_notas_proc_impressao where id = %1").arg(impressao));
  return ok;
}
