#pragma once
// The deed and the copy as rich-text documents: laid out from the run list on
// A4 pages with the office's font, protected where the legal phrases stand,
// stored as compressed RTF and read back with their protection.
#include <QByteArray>
#include <QString>
#include <QTextFormat>
#include <QVector>

#include "notes/procuracao/ProcuracaoTexto.h"

class QTextDocument;
class QTextCharFormat;
class DbConnection;
class QIODevice;

// The office's font settings (CADFNTNOM, CADFNTSIZ, CADFNTSPC) as the editors apply them.
struct FonteRedacao {
  QString nome = QStringLiteral("Tahoma");
  int tamanho = 12;
  int espacamento = 100;  // line spacing of the justified paragraphs, percent
};
FonteRedacao FonteDasConfiguracoes(const QString& nome, const QString& tamanho, const QString& espacamento);

// Character properties of the runs.
constexpr int kPropEstilo = QTextFormat::UserProperty + 1;  // text style number
constexpr int kPropTag = QTextFormat::UserProperty + 2;     // the run's tag
// The style of a character format; after an RTF round trip the protected
// styles are known by their marker colours.
int EstiloDoFormato(const QTextCharFormat& f);
bool EstiloProtegido(int estilo);
QTextCharFormat FormatoDoEstilo(int estilo, const FonteRedacao& fonte);

// The A4 page (210 x 297 mm) with margins 35 left, 15 right, 25 top and bottom.
void PaginaA4(QTextDocument& doc);

// The document holds exactly these runs.
void MontarDocumento(QTextDocument& doc, const QVector<RunRedacao>& runs, const FonteRedacao& fonte);

// Whether characters [from, to) hold a protected one.
bool TrechoProtegido(const QTextDocument& doc, int from, int to);
// Whether typing at position pos adds to an unprotected run.
bool InsercaoPermitida(const QTextDocument& doc, int pos);

// Every occurrence of `marcador` (case-sensitive) replaced by `valor`; only
// the part that differs is written, in the format found there. A pattern
// ending with a paragraph separator matches at a paragraph's end. Returns the
// number of replacements.
int SubstituirMarcador(QTextDocument& doc, const QString& marcador, const QString& valor);

// The document laid out on its A4 pages: how many leaves it takes.
int ContarPaginas(const QTextDocument& doc);

// The stored form: RTF, zlib-compressed.
QByteArray SalvarDocumento(const QTextDocument& doc);
// Reads the stored form (or uncompressed RTF) back, its protection included.
void CarregarDocumento(QTextDocument& doc, const QByteArray& stored, const FonteRedacao& fonte);

// Data of the drafting: parties ordered by figure and id, the powers, and the stored texts.
QVector<ParteProcuracao> LerPartesProcuracao(DbConnection& db, int id);
QString LerPoderes(DbConnection& db, int id);
void GravarTextos(DbConnection& db, int id, const QByteArray& procuracao, const QByteArray& traslado);

// The deed (1401) or the copy (1402) of these texts through the report
// runner: the texts go into a printing row of this desk's own, which the
// report reads by the answers (id, printing row) and which is removed
// afterwards. `impressora` as the runner takes it ("" pre-print dialog,
// "prev", a printer); with `pdf` the report is written there instead.
bool ImprimirProcuracao(DbConnection& db, int relatorio, int id, const QByteArray& procuracao,
                        const QByteArray& traslado, const QString& impressora = QString(), QIODevice* pdf = nullptr);
