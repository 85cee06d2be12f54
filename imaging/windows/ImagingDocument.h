#pragma once
// The imaging window's hold on one document: the capture target as the
// calling module filled it, the page set made from it, and the statements
// the window runs for the target's header rows. Kept apart from the window
// so that the frame's capture target and the page store's never meet.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QKeyEvent;
class QWidget;
class TSmartScanner;

// The target as the frame hands it over: kind 0 PT, 1 LF, 2 PTID.
struct ImagingTarget {
  int tipo = 0;
  QString tabela;
  QString matriz;
  bool gracycale = false;
  int quality = 40;
};

// The page tables and header tables imaging knows; false for any other name.
bool ImagingTargetKnown(const ImagingTarget& t);

class ImagingDocument : public QObject {
  Q_OBJECT
 public:
  // A new page set of the target in the two hosts; throws Exception for a
  // table imaging does not know.
  ImagingDocument(const ImagingTarget& target, QWidget* thumbnailHost, QWidget* previewHost, bool producao,
                  bool webcam, QObject* parent = nullptr);
  ~ImagingDocument() override;

  void SetBook(const QString& livro, int fi, int ff, bool uv, bool ab);
  void SetProtocol(int ptn);
  int Protocol() const;
  // Loads the stored pages; throws what the load throws.
  void Carregar();
  int Count() const;
  // A captured picture becomes a new page (written as its ".BMP" first).
  bool AddPicture(const QImage& picture);
  // Hands the set to a save thread; false when nothing was handed over.
  bool Salvar(bool agrupar);
  // A set a failed save gave back goes into its hosts again.
  void Reanexar();
  // Keys the window passes to the strip.
  void KeyDown(int key, Qt::KeyboardModifiers mods);
  // Renumbers and lays out the strip again.
  void Relayout();
  // The pages' ".JPG" and ".BMP" files in strip order, once every page is on disk.
  QStringList JpegFiles();
  QStringList BitmapFiles();
  QString TempDir() const;
  TSmartScanner* Scanner() const;

 signals:
  // A save failed and the set is back with its pages.
  void Devolvido(ImagingDocument* document);

 private:
  QPointer<QObject> scanner_;
  bool handed_ = false;
};

namespace ImagingHeaders {
// The stored pages of a protocol number: of its header row, or with byId
// those whose INDICE is the number itself.
int StoredPagesOfProtocol(const ImagingTarget& t, int numero, bool byId);
// The header row of the number, 0 when there is none.
int HeaderRow(const ImagingTarget& t, int numero);
int PagesOfHeader(const ImagingTarget& t, int headerId);
// Inserts the header row of the number in one transaction.
void InsertHeader(const ImagingTarget& t, int numero);
}  // namespace ImagingHeaders
