#pragma once
// The page set of one document: its pages in order, each in two temporary
// files, shown in a strip of thumbnail tiles and a large preview. Stored
// pages are loaded on a bounded pool of loaders that a walk starts; their
// rows are read on the set's own worker connection and their pictures reach
// the user-interface thread by queued calls. A save hands the set to a save
// thread that waits for the loaders and writes on a connection of its own.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/db/DbConnection.h"
#include "imaging/store/TArquivo.h"

class QWidget;
class TSmartThumbnail;
class TSmartThumbnailItem;
class TSmartPreview;

enum class TFuncao { Renumerar, Vazio, Duplicar, Girar, Excluir };

// What a loader and the save thread know of a page; the tile owns it on the
// user-interface thread and lends it to the threads working on the page.
struct PageState {
  int id = -1;
  // A captured page: its ".BMP" came first and its ".JPG" is coded from it.
  bool captured = false;
  std::atomic<bool> running{false};
  std::atomic<bool> loaded{false};
  // The tile is gone: the loader leaves no files behind.
  std::atomic<bool> removed{false};
  // The tile, for the user-interface thread only.
  QPointer<TSmartThumbnailItem> item;
  // A picture delivered before its tile was built (user-interface thread only).
  QImage pending;
  // Empty until the page's loader, or a command that makes the page, names it.
  QString base() const {
    std::lock_guard<std::mutex> g(m);
    return base_;
  }
  // The base name, a new one reserved now when the page has none yet.
  QString ensureBase();
  void setBase(const QString& b) {
    std::lock_guard<std::mutex> g(m);
    base_ = b;
  }
  // Whoever is last with the page removes its files: the tile when it goes
  // while no loader works on the page, else the loader as it ends.
  // False when the tile is gone already.
  bool beginLoad();
  // False when the tile went meanwhile; its files are removed then.
  bool endLoad(const QString& emptyFile);
  void dropTile(const QString& emptyFile);

 private:
  void removeFilesLocked(const QString& emptyFile);
  mutable std::mutex m;
  QString base_;
  bool loading_ = false;  // under m
};

class TSmartScanner : public QObject {
  Q_OBJECT
 public:
  TSmartScanner(QWidget* thumbnailHost, QWidget* previewHost);
  ~TSmartScanner() override;

  TArquivo Arquivo;
  bool FProducao = false;
  // The workstation captures from the webcam: new pages keep the coder's defaults.
  bool FWebcam = false;
  QString TempDir;
  QString EmptyFile;
  TSmartThumbnail* FSmartThumbnail = nullptr;
  TSmartPreview* FSmartPreview = nullptr;
  bool FUpdate = false;
  int FFocused = 0;

  // Loads the target's pages; throws what the load statements throw.
  void Carregar();
  // Hands the set to a save thread (true) and takes the strip and preview
  // out of their hosts; false, with the set untouched, when it has no pages
  // or the clerk declines storing pages past the range.
  bool Salvar(bool Agrupar);
  // Puts the strip and preview back into their hosts (a save handed the set back).
  void Reanexar();

  TSmartThumbnailItem* Insert(int Id);
  TSmartThumbnailItem* Insert(const std::shared_ptr<PageState>& state);
  TSmartThumbnailItem* New(const QString& FileName);
  void UpdateFocus();
  void ExecutarFuncao(TFuncao funcao);

  // The size of the loaders' pool.
  static int LoaderThreads();
  bool ThreadThumbnailProcessando() const { return walking_.load(); }
  // Waits for the walk and every loader to end.
  void AwaitLoaders();
  // The numbers the pages get now, in strip order.
  std::vector<PageRules::PageNumber> Numbers() const;
  QList<TSmartThumbnailItem*> Itens() const;
  int Count() const;
  // A connection for one loader's read: each pool thread reads on a worker
  // connection of its own (at most as many as the pool has threads).
  std::unique_ptr<DbConnection> TakeConnection();
  void GiveBack(std::unique_ptr<DbConnection> connection);
  // The tile loses its place in the set (it is being removed).
  void Removed(TSmartThumbnailItem* item);
  // Keeps the walk's list in step with the strip's order.
  void SyncStates();
  // The size loaders fit their pictures into; the strip sets it at each layout.
  void SetLoaderTile(QSize tile);
  // The picture of a blank page at the preview's height.
  const QImage& EmptyBitmap() const { return empty_; }
  QImage EncodeForTarget(const QImage& bitmap, QByteArray& jpeg) const;

 signals:
  void PageLoaded(TSmartThumbnailItem* item);
  // A save failed: the set is back with its pages and files.
  void Devolvido(TSmartScanner* scanner);

 private:
  void startWalk();
  void startLoader(const std::shared_ptr<PageState>& s);
  void runLoader(const std::shared_ptr<PageState>& s, QSize tile);
  void deliver(const std::shared_ptr<PageState>& s, const QImage& thumb);
  void makeEmptyPage(QWidget* previewHost);
  TSmartThumbnailItem* insertAfterFocus(int id, const QString& base, const QImage& thumb);
  bool loading_ = false;

  QPointer<QWidget> thumbnailHost_;
  QPointer<QWidget> previewHost_;
  QImage empty_;
  QThreadPool pool_;
  std::mutex walkMutex_;
  std::thread walk_;
  std::atomic<bool> walking_{false};
  std::atomic<bool> cancel_{false};
  mutable std::mutex statesMutex_;
  std::vector<std::shared_ptr<PageState>> states_;
  QSize loaderTile_;  // under statesMutex_
  std::mutex connectionMutex_;
  std::vector<std::unique_ptr<DbConnection>> idle_;
};

// The connection of a thread of the page set: the data module's parameters
// and after-connect work, and a lost connection fails at once instead of
// asking the clerk from a worker.
std::unique_ptr<DbConnection> NewPageSetConnection(const QString& name);
