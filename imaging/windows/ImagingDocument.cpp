/*
 * Connects a document window with the page set that scans, shows and saves its images. The
 * target's table names are matched against the known tables first, and the result configures a
 * TSmartScanner to which most calls are then passed on. A save can hand that scanner to a thread,
 * and handed_ records who must free it until Devolvido reports its return. The ImagingHeaders
 * functions work apart from the scanner, querying protocol rows and page counts on the default
 * connection.
 */
#include "imaging/windows/ImagingDocument.h"

#include <QDir>
#include <QFile>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "imaging/pageset/TSmartPreview.h"
#include "imaging/pageset/TSmartScanner.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/pageset/TSmartThumbnailItem.h"
#include "imaging/store/PageFiles.h"
#include "imaging/store/TArquivo.h"

namespace {
// The caller's text is only compared, ignoring case and outer spaces. What goes into SQL later is
// the enum's own name, never this string. out is left unset when nothing matches.
bool pageTableOf(const QString& name, PageTable& out) {
  for (PageTable t : {PageTable::NotasEscrituraDocs, PageTable::NotasEscrituraLivro, PageTable::NotasAutografoFicha,
                      PageTable::NotasAutografoDocs, PageTable::RtdRegistroLivro})
    if (PageTableName(t).compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
      out = t;
      return true;
    }
  return false;
}
bool headerTableOf(const QString& name, HeaderTable& out) {
  // A blank name is valid and means a target without a header table, as LF targets can have.
  if (name.trimmed().isEmpty()) {
    out = HeaderTable::None;
    return true;
  }
  for (HeaderTable t : {HeaderTable::NotasEscritura, HeaderTable::NotasAutografo, HeaderTable::RtdRegistro})
    if (HeaderTableName(t).compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
      out = t;
      return true;
    }
  return false;
}
TArquivo targetOf(const ImagingTarget& t) {
  TArquivo a;
  if (!pageTableOf(t.tabela, a.Tabela) || !headerTableOf(t.matriz, a.Matriz))
    throw Exception(QStringLiteral("Tabela de imagens desconhecida: %1").arg(t.tabela));
  // 1 is LF and 2 is PTID; every other value falls back to PT.
  a.Tipo = t.tipo == 1 ? TArquivoTipo::LF : t.tipo == 2 ? TArquivoTipo::PTID : TArquivoTipo::PT;
  a.Gracycale = t.gracycale;
  a.Quality = t.quality;
  return a;
}
}  // namespace

// Makes the same two lookups as targetOf, so a true result means that targetOf will not throw for
// this target.
bool ImagingTargetKnown(const ImagingTarget& t) {
  PageTable p;
  HeaderTable h;
  return pageTableOf(t.tabela, p) && headerTableOf(t.matriz, h);
}

ImagingDocument::ImagingDocument(const ImagingTarget& target, QWidget* thumbnailHost, QWidget* previewHost,
                                 bool producao, bool webcam, QObject* parent)
    : QObject(parent) {
  // Resolved before the scanner is created: an unknown table throws here, when there is nothing to
  // free yet.
  const TArquivo a = targetOf(target);
  auto* scanner = new TSmartScanner(thumbnailHost, previewHost);
  scanner_ = scanner;
  Scanner()->Arquivo = a;
  Scanner()->FProducao = producao;
  Scanner()->FWebcam = webcam;
  // Once the set has come back this object owns it again, so handed_ is cleared before the signal
  // goes on; a listener that destroys the document then frees the scanner too.
  connect(scanner, &TSmartScanner::Devolvido, this, [this](TSmartScanner*) {
    handed_ = false;
    emit Devolvido(this);
  });
}

TSmartScanner* ImagingDocument::Scanner() const { return static_cast<TSmartScanner*>(scanner_.data()); }

ImagingDocument::~ImagingDocument() {
  // A set handed to its save thread is freed by that thread.
  if (scanner_ && !handed_) delete Scanner();
}

// Only fills in the target. The values take effect in later calls that read Arquivo; nothing is
// loaded or laid out again here.
void ImagingDocument::SetBook(const QString& livro, int fi, int ff, bool uv, bool ab) {
  Scanner()->Arquivo.LV = livro;
  Scanner()->Arquivo.FI = fi;
  Scanner()->Arquivo.FF = ff;
  Scanner()->Arquivo.UV = uv;
  Scanner()->Arquivo.AB = ab;
}

void ImagingDocument::SetProtocol(int ptn) {
  Scanner()->Arquivo.PTN = ptn;
  // The labels of protocol pages carry PTN, so the thumbnails are updated after the number
  // changes. Before they exist there is nothing to update.
  if (Scanner()->FSmartThumbnail) Scanner()->FSmartThumbnail->UpdateItens();
}

int ImagingDocument::Protocol() const { return scanner_ ? Scanner()->Arquivo.PTN : 0; }

void ImagingDocument::Carregar() { Scanner()->Carregar(); }

int ImagingDocument::Count() const { return scanner_ ? Scanner()->Count() : 0; }

bool ImagingDocument::AddPicture(const QImage& picture) {
  if (!scanner_ || picture.isNull()) return false;
  // This already creates an empty ".JPG" to hold the name, which is why a failed bitmap save below
  // must remove both files and not just the ".BMP".
  const QString base = PageFiles::NewBaseName();
  if (!picture.save(base + QStringLiteral(".BMP"), "BMP")) {
    PageFiles::RemovePage(base);
    return false;
  }
  // The scanner gets the base name without an extension; JpegFiles and BitmapFiles add theirs to
  // the same base.
  Scanner()->New(base);
  return true;
}

bool ImagingDocument::Salvar(bool agrupar) {
  if (!scanner_) return false;
  // True means that the save thread now owns the scanner, and the destructor must leave it alone
  // until Devolvido. On false the ownership stays here.
  handed_ = Scanner()->Salvar(agrupar);
  return handed_;
}

void ImagingDocument::Reanexar() {
  if (scanner_) Scanner()->Reanexar();
}

void ImagingDocument::KeyDown(int key, Qt::KeyboardModifiers mods) {
  if (scanner_ && Scanner()->FSmartThumbnail) Scanner()->FSmartThumbnail->KeyDown(key, mods);
}

void ImagingDocument::Relayout() {
  if (scanner_ && Scanner()->FSmartThumbnail) Scanner()->FSmartThumbnail->UpdateItens();
}

QStringList ImagingDocument::JpegFiles() {
  QStringList out;
  if (!scanner_) return out;
  // The loaders are awaited before the items are walked, so the order of these two steps must be
  // kept.
  Scanner()->AwaitLoaders();
  for (TSmartThumbnailItem* i : Scanner()->Itens()) out << i->FFileName() + QStringLiteral(".JPG");
  return out;
}

QStringList ImagingDocument::BitmapFiles() {
  QStringList out;
  if (!scanner_) return out;
  Scanner()->AwaitLoaders();
  for (TSmartThumbnailItem* i : Scanner()->Itens()) out << i->FFileName() + QStringLiteral(".BMP");
  return out;
}

QString ImagingDocument::TempDir() const { return scanner_ ? Scanner()->TempDir : QString(); }

namespace ImagingHeaders {
namespace {
QString pageTable(const ImagingTarget& t) { return PageTableName(targetOf(t).Tabela); }
QString headerTable(const ImagingTarget& t) {
  const QString h = HeaderTableName(targetOf(t).Matriz);
  // A target without a header table yields an empty name; stopping here keeps the queries below
  // from being built without a table.
  if (h.isEmpty()) throw Exception(QStringLiteral("O destino das imagens não tem tabela de protocolos."));
  return h;
}
}  // namespace

// Returns 0 when the number has no row, which StoredPagesOfProtocol takes as no header.
int HeaderRow(const ImagingTarget& t, int numero) {
  const DbResult r = DefaultConnection().query(
      QStringLiteral("SELECT ID FROM %1 WHERE NUMERO = %2 LIMIT 1").arg(headerTable(t)).arg(numero));
  return r.rowCount() ? r.text(0, 0).toInt() : 0;
}

int PagesOfHeader(const ImagingTarget& t, int headerId) {
  // COUNT(*) without grouping returns one row even when nothing matches, so the first cell is read
  // without testing the row count.
  return DefaultConnection()
      .query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE INDICE = %2").arg(pageTable(t)).arg(headerId))
      .text(0, 0)
      .toInt();
}

// With byId, numero already is the header's id and goes straight to the count. Otherwise it is
// looked up first, and a protocol without a header row counts as having no pages.
int StoredPagesOfProtocol(const ImagingTarget& t, int numero, bool byId) {
  if (byId) return PagesOfHeader(t, numero);
  const int header = HeaderRow(t, numero);
  return header ? PagesOfHeader(t, header) : 0;
}

// headerTable throws before anything is sent when the target has no header table. The new id is
// not returned; HeaderRow finds it by the number.
void InsertHeader(const ImagingTarget& t, int numero) {
  ExecInTransaction(QStringLiteral("/*ERRO_GED_000002*/ INSERT IGNORE INTO %1 (NUMERO) VALUES (%2)")
                        .arg(headerTable(t))
                        .arg(numero));
}
}  // namespace ImagingHeaders
