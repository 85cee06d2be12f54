/*
 * Runs a set of pages across several threads. The user-interface thread owns the tiles and runs
 * the commands, a walk thread queues a loader for each state not yet loaded or running, and pool
 * threads write the page's files and post a fitted picture back to deliver. Carregar starts this
 * for stored pages, New for a captured one. The walk's list and the loaders' tile size are shared
 * under statesMutex_, the idle connections under connectionMutex_, and a page's name and file
 * removal under its own mutex. Whatever changes the strip's order must call SyncStates, then
 * UpdateItens and UpdateFocus.
 */
#include "imaging/pageset/TSmartScanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QThread>
#include <algorithm>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/JpegImage.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/jpegdec/JpegGate.h"
#include "imaging/pageset/PageDialogs.h"
#include "imaging/pageset/TSmartPreview.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/pageset/TSmartThumbnailItem.h"
#include "imaging/pageset/ThreadHandoff.h"
#include "imaging/pageset/ThumbnailDecode.h"
#include "imaging/pageset/TThreadSalvar.h"
#include "imaging/store/PageFiles.h"
#include "imaging/store/PageStore.h"

namespace {
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The image comes by value, so fitting empty_ or a captured bitmap leaves the caller's picture at
// its own size.
QImage fitted(QImage image, QSize tile) {
  if (image.isNull() || tile.width() <= 0 || tile.height() <= 0) return image;
  FitBitmapInto(image, tile.width(), tile.height());
  return image;
}
}  // namespace

// The test and the naming share one lock, so two threads asking at once get the same name.
QString PageState::ensureBase() {
  std::lock_guard<std::mutex> g(m);
  if (base_.isEmpty()) base_ = PageFiles::NewBaseName();
  return base_;
}

// Call with m held. The blank page's files are shared by every page that bears that name, so they
// are spared here and go only with the scanner.
void PageState::removeFilesLocked(const QString& emptyFile) {
  if (!base_.isEmpty() && base_ != emptyFile) PageFiles::RemovePageLater(base_);
}

bool PageState::beginLoad() {
  std::lock_guard<std::mutex> g(m);
  if (removed) return false;
  loading_ = true;
  return true;
}

// Pairs with dropTile under the same mutex, so one of the two sees the other. If the tile goes
// during a load, dropTile finds loading_ set and leaves the files, and this call removes them; if
// the load ended first, dropTile removes them itself.
bool PageState::endLoad(const QString& emptyFile) {
  std::lock_guard<std::mutex> g(m);
  loading_ = false;
  if (!removed) return true;
  removeFilesLocked(emptyFile);
  return false;
}

void PageState::dropTile(const QString& emptyFile) {
  std::lock_guard<std::mutex> g(m);
  removed = true;
  if (!loading_) removeFilesLocked(emptyFile);
}

std::unique_ptr<DbConnection> NewPageSetConnection(const QString& name) {
  auto db = std::make_unique<DbConnection>(name);
  DbConnection& shared = DefaultConnection();
  db->setParams(shared.params());
  db->afterConnect = shared.afterConnect;
  db->onConnectionLost = [](const EDatabaseError&) { return false; };
  return db;
}

TSmartScanner::TSmartScanner(QWidget* thumbnailHost, QWidget* previewHost)
    : thumbnailHost_(thumbnailHost), previewHost_(previewHost) {
  // A loader waits for its row a good part of its time: a few more loaders
  // than processors keep the processors busy.
  pool_.setMaxThreadCount(LoaderThreads());
  TempDir = PageFiles::Folder();
  FSmartThumbnail = new TSmartThumbnail(this, thumbnailHost);
  FSmartPreview = new TSmartPreview(this, previewHost);
  makeEmptyPage(previewHost);
}

// Half as many again as the processors, counted as at least two: 8 give 12 threads, 1 gives 3.
int TSmartScanner::LoaderThreads() {
  const int cores = std::max(2, QThread::idealThreadCount());
  return cores + cores / 2;
}

TSmartScanner::~TSmartScanner() {
  // The order matters. With FUpdate off, layout and focus calls return at once; cancel_ must be
  // set before AwaitLoaders so that the walk stops and queued loaders are dropped; the tiles and
  // EmptyFile go only when no loader can still use them.
  FUpdate = false;
  cancel_ = true;
  AwaitLoaders();
  delete FSmartPreview;
  delete FSmartThumbnail;  // each tile hands its files to the remover
  PageFiles::RemovePageLater(EmptyFile);
}

void TSmartScanner::makeEmptyPage(QWidget* previewHost) {
  const int h = std::max(100, (previewHost ? previewHost->height() : 0) - 20);
  empty_ = QImage(int(h * 0.7), h, QImage::Format_RGB32);
  empty_.fill(Qt::white);
  {
    // The block ends the painter before the image is saved and converted below.
    QPainter p(&empty_);
    p.setPen(Qt::black);
    p.drawRect(0, 0, empty_.width() - 1, empty_.height() - 1);
  }
  EmptyFile = PageFiles::NewBaseName();
  empty_.save(EmptyFile + QStringLiteral(".BMP"), "BMP");
  const JpegImage jpeg = JpegImage::encode(empty_.convertToFormat(QImage::Format_Grayscale8), 20);
  writeFile(EmptyFile + QStringLiteral(".JPG"), jpeg.data());
}

std::unique_ptr<DbConnection> TSmartScanner::TakeConnection() {
  {
    std::lock_guard<std::mutex> g(connectionMutex_);
    if (!idle_.empty()) {
      std::unique_ptr<DbConnection> c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
  }
  // Made outside the lock, so a loader that needs a new connection does not hold up those taking
  // or returning one.
  return NewPageSetConnection(QStringLiteral("paginas"));
}

void TSmartScanner::GiveBack(std::unique_ptr<DbConnection> connection) {
  std::lock_guard<std::mutex> g(connectionMutex_);
  idle_.push_back(std::move(connection));
}

QList<TSmartThumbnailItem*> TSmartScanner::Itens() const { return FSmartThumbnail->Itens; }
int TSmartScanner::Count() const { return int(FSmartThumbnail->Itens.size()); }

// Runs on the user-interface thread, as it reads Itens. The list holds shared pointers, so a state
// the walk has already picked up outlives its place here.
void TSmartScanner::SyncStates() {
  std::lock_guard<std::mutex> g(statesMutex_);
  states_.clear();
  for (TSmartThumbnailItem* item : FSmartThumbnail->Itens) states_.push_back(item->State);
}

std::vector<PageRules::PageNumber> TSmartScanner::Numbers() const {
  std::vector<bool> repeated;
  for (TSmartThumbnailItem* item : FSmartThumbnail->Itens) repeated.push_back(item->Repetido());
  return PageRules::NumberPages(Arquivo, repeated);
}

TSmartThumbnailItem* TSmartScanner::Insert(int Id) {
  auto s = std::make_shared<PageState>();
  s->id = Id;
  return Insert(s);
}

TSmartThumbnailItem* TSmartScanner::Insert(const std::shared_ptr<PageState>& state) {
  auto* item = new TSmartThumbnailItem(FSmartThumbnail, state);
  FSmartThumbnail->Itens.append(item);
  item->show();
  // While Carregar builds its tiles, states_ already lists every page. A sync here would cut it to
  // the tiles built so far: with 50 pages and one tile the list would hold one state, and a walk
  // at index 5 would take that for the end.
  if (!loading_) SyncStates();
  return item;
}

TSmartThumbnailItem* TSmartScanner::New(const QString& FileName) {
  TSmartThumbnailItem* item = Insert(-1);
  item->State->captured = true;
  item->State->setBase(FileName);
  FUpdate = true;
  FFocused = Count() - 1;
  // Needs FUpdate on, and comes before startLoader, which copies the tile size that this layout
  // sets.
  FSmartThumbnail->UpdateItens();
  startLoader(item->State);
  UpdateFocus();
  return item;
}

void TSmartScanner::Carregar() {
  PageFiles::CleanEarlierDays();
  FUpdate = false;
  FSmartThumbnail->setUpdatesEnabled(false);
  std::vector<PageRules::LoadedPage> pages;
  try {
    pages = PageStore::LoadPages(DefaultConnection(), Arquivo);
  } catch (...) {
    FSmartThumbnail->setUpdatesEnabled(true);
    throw;
  }
  // The rows are known: their loaders read and decode while the tiles are
  // built, and hand their pictures over once the tiles are there.
  std::vector<std::shared_ptr<PageState>> fresh;
  fresh.reserve(pages.size());
  for (const PageRules::LoadedPage& p : pages) {
    fresh.push_back(std::make_shared<PageState>());
    fresh.back()->id = p.id;
  }
  // The tile size is worked out here because the loaders start before the first layout, and
  // UpdateItens does nothing while FUpdate is off.
  FSmartThumbnail->Prepare();
  SetLoaderTile(FSmartThumbnail->TileSize());
  {
    std::lock_guard<std::mutex> g(statesMutex_);
    // Appended, so pages already in the strip keep their index for a walk in progress.
    states_.insert(states_.end(), fresh.begin(), fresh.end());
  }
  if (!ThreadThumbnailProcessando()) startWalk();
  loading_ = true;
  for (size_t i = 0; i < pages.size(); ++i) Insert(fresh[i])->SetRepetido(pages[i].repeated);
  loading_ = false;
  SyncStates();
  if (!pages.empty()) FFocused = 0;
  FUpdate = true;
  FSmartThumbnail->UpdateItens();
  FSmartThumbnail->setUpdatesEnabled(true);
  UpdateFocus();
}

void TSmartScanner::SetLoaderTile(QSize tile) {
  std::lock_guard<std::mutex> g(statesMutex_);
  loaderTile_ = tile;
}

void TSmartScanner::startWalk() {
  std::lock_guard<std::mutex> g(walkMutex_);
  // A thread that has finished stays joinable until joined, and assigning over a joinable
  // std::thread ends the program.
  if (walk_.joinable()) walk_.join();
  walking_ = true;
  walk_ = std::thread([this] {
    for (size_t i = 0;; ++i) {
      if (cancel_) break;
      std::shared_ptr<PageState> s;
      {
        // Held only to copy the pointer: startLoader takes statesMutex_ itself, and a std::mutex
        // locked twice by one thread deadlocks.
        std::lock_guard<std::mutex> g2(statesMutex_);
        if (i >= states_.size()) break;
        s = states_[i];
      }
      if (s->loaded || s->running) continue;
      try {
        startLoader(s);
      } catch (const std::exception& e) {
        // Queued, not waited for: the user-interface thread may be joining this walk.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            handoff::Hand([text = QStringLiteral("erro: ") + QString::fromUtf8(e.what())] { ShowMessageBox(text); }),
            Qt::QueuedConnection);
      }
    }
    walking_ = false;
  });
}

void TSmartScanner::startLoader(const std::shared_ptr<PageState>& s) {
  // The exchange lets one caller through when the walk and New reach the same page together.
  if (s->running.exchange(true)) return;
  QSize tile;
  {
    std::lock_guard<std::mutex> g(statesMutex_);
    tile = loaderTile_;
  }
  // A task of our own, not a functor: the pool keeps a functor in memory of
  // Qt's, which the pool thread reads before any code of ours could mark it.
  struct Loader : QRunnable {
    TSmartScanner* scanner;
    std::shared_ptr<PageState> state;
    QSize tile;
    Loader(TSmartScanner* sc, std::shared_ptr<PageState> st, QSize t) : scanner(sc), state(std::move(st)), tile(t) {
      handoff::Release(this);
    }
    ~Loader() override { handoff::Acquire(this); }
    void run() override {
      handoff::Acquire(this);
      scanner->runLoader(state, tile);
    }
  };
  // The pool deletes the task after its run, or when clear() drops it, since a QRunnable deletes
  // itself by default.
  pool_.start(new Loader(this, s, tile));
}

QImage TSmartScanner::EncodeForTarget(const QImage& bitmap, QByteArray& jpeg) const {
  // The webcam setting wins over the target's: with Gracycale on and FWebcam set, the page is
  // still coded in colour at the default quality. Only the coded bytes turn grey; the returned
  // bitmap is the one passed in.
  const bool grey = !FWebcam && Arquivo.Gracycale;
  const int quality = FWebcam ? JpegImage::kDefaultQuality : Arquivo.Quality;
  jpeg = JpegImage::encode(grey ? bitmap.convertToFormat(QImage::Format_Grayscale8) : bitmap, quality).data();
  return bitmap;
}

void TSmartScanner::runLoader(const std::shared_ptr<PageState>& s, QSize tile) {
  // What every loader did happens before AwaitLoaders returns.
  struct Done {
    const void* at;
    // Declared before End, so it is destroyed after it: the release also covers what endLoad did.
    ~Done() { handoff::Release(at); }
  } done{&pool_};
  // A refused load returns before End exists, so endLoad runs only for a load that began.
  if (cancel_ || !s->beginLoad()) return;
  // Every way out below gives the page back (its files go if its tile did).
  struct End {
    PageState& s;
    const QString& emptyFile;
    bool ended = false;
    bool end() {
      ended = true;
      return s.endLoad(emptyFile);
    }
    ~End() {
      if (!ended) s.endLoad(emptyFile);
    }
  } end{*s, EmptyFile};
  QImage thumb;
  try {
    if (s->captured) {
      const QString base = s->base();
      const QImage bitmap(base + QStringLiteral(".BMP"));
      if (bitmap.isNull()) throw Exception(QStringLiteral("Não foi possível ler %1.BMP").arg(base));
      QByteArray jpeg;
      EncodeForTarget(bitmap, jpeg);
      if (!writeFile(base + QStringLiteral(".JPG"), jpeg))
        throw Exception(QStringLiteral("Não foi possível gravar %1.JPG").arg(base));
      thumb = fitted(bitmap, tile);
    } else {
      std::optional<QByteArray> bytes;
      if (s->id >= 0) {
        std::unique_ptr<DbConnection> db = TakeConnection();
        bytes = PageStore::ReadStream(*db, Arquivo.Tabela, s->id);
        // Not reached when the read throws: that connection is destroyed with its pointer, and
        // idle_ keeps only those whose last read returned.
        GiveBack(std::move(db));
      }
      if (cancel_) return;
      // No row, or an id below 0, makes a blank page: it takes the shared name and writes no file
      // of its own.
      if (!bytes) {
        s->setBase(EmptyFile);
        thumb = fitted(empty_, tile);
      } else {
        // Named here, off the user-interface thread, as the page gets its file.
        const QString base = s->ensureBase();
        // The stored bytes are written as read and before decoding, so the page has its file even
        // when no picture can be made from it.
        if (!writeFile(base + QStringLiteral(".JPG"), *bytes))
          throw Exception(QStringLiteral("Não foi possível gravar %1.JPG").arg(base));
        QImage bitmap;
        if (JpegDecodeExclusive(bytes->constData(), size_t(bytes->size()), bitmap) && !bitmap.isNull())
          thumb = fitted(std::move(bitmap), tile);
        else
          thumb = DecodeThumbnail(*bytes, tile);
      }
    }
  } catch (const std::exception&) {
    // Neither decoder read the page: the tile stays without a picture.
    return;
  }
  // Ended here rather than by the destructor because the result decides whether a picture is still
  // wanted.
  const bool kept = end.end();
  if (kept) {
    // The picture moves into the call: this thread keeps no share of it.
    QMetaObject::invokeMethod(
        this, handoff::Hand([this, s, thumb = std::move(thumb)] { deliver(s, thumb); }), Qt::QueuedConnection);
  }
  // Set before running is cleared: the other way round, both flags would be false for a moment and
  // the walk could queue the page again.
  s->loaded = true;
  s->running = false;
}

void TSmartScanner::deliver(const std::shared_ptr<PageState>& s, const QImage& thumb) {
  TSmartThumbnailItem* item = s->item.data();
  if (!item) {
    // A null item means either a tile not built yet or one already deleted; removed tells them
    // apart, and only the first keeps the picture.
    if (!s->removed) s->pending = thumb;  // its tile is still to be built
    return;
  }
  item->SetThumb(thumb);
  const QList<TSmartThumbnailItem*>& items = FSmartThumbnail->Itens;
  // The preview may have been loaded before this page had its file, so the focused page is shown
  // again now.
  if (FFocused >= 0 && FFocused < items.size() && items[FFocused] == item) UpdateFocus();
  emit PageLoaded(item);
}

void TSmartScanner::AwaitLoaders() {
  {
    std::lock_guard<std::mutex> g(walkMutex_);
    // The walk is joined first because it feeds the pool; waiting for the pool alone could return
    // while loaders were still being queued.
    if (walk_.joinable()) walk_.join();
  }
  // Queued loaders are dropped only on shutdown. For a save each must run, or its page would have
  // no file.
  if (cancel_) pool_.clear();
  pool_.waitForDone();
  handoff::Acquire(&pool_);
}

void TSmartScanner::Removed(TSmartThumbnailItem* item) {
  item->State->removed = true;
  SyncStates();
}

void TSmartScanner::UpdateFocus() {
  if (!FUpdate || Count() == 0) return;
  // The check for an empty set above is also what keeps the bounds in order, as std::clamp is
  // undefined when the upper one is below the lower.
  FFocused = std::clamp(FFocused, 0, Count() - 1);
  const QList<TSmartThumbnailItem*>& items = FSmartThumbnail->Itens;
  for (int i = 0; i < items.size(); ++i) items[i]->SetFocusedLook(i == FFocused);
  FSmartThumbnail->ensureWidgetVisible(items[FFocused], 0, 0);
  FSmartPreview->Carregar();
  FSmartPreview->Centralizar(true);
}

TSmartThumbnailItem* TSmartScanner::insertAfterFocus(int id, const QString& base, const QImage& thumb) {
  auto* item = new TSmartThumbnailItem(FSmartThumbnail, id);
  if (!base.isEmpty()) item->State->setBase(base);
  // Set before SyncStates lists the state, so the walk passes over a page whose files the command
  // itself provides.
  item->State->loaded = true;
  item->SetThumb(thumb);
  const int at = std::min(FFocused + 1, Count());
  FSmartThumbnail->Itens.insert(at, item);
  item->show();
  SyncStates();
  FFocused = at;
  return item;
}

void TSmartScanner::ExecutarFuncao(TFuncao funcao) {
  if (Count() == 0) return;
  FFocused = std::clamp(FFocused, 0, Count() - 1);
  TSmartThumbnailItem* focused = FSmartThumbnail->Itens[FFocused];
  switch (funcao) {
    case TFuncao::Excluir:
      // Deletes the tile, so focused must not be used afterwards. If it was the last page, the two
      // calls at the end return at once.
      FSmartThumbnail->Remove(focused);
      break;
    case TFuncao::Renumerar: {
      const std::optional<QString> typed = AskPageNumber(FSmartThumbnail->window());
      if (!typed) return;
      std::vector<int> numbers;
      // Numbers follow from the strip's order, so renumbering means turning the typed number into
      // a place and moving the page there.
      for (const PageRules::PageNumber& n : Numbers()) numbers.push_back(n.folha);
      const PageRules::Renumbering r = PageRules::Renumber(numbers, FFocused, *typed);
      if (!r.ok) {
        ShowMessageBox(r.message);
        return;
      }
      FSmartThumbnail->Itens.move(FFocused, r.to);
      SyncStates();
      FFocused = r.focus;
      break;
    }
    case TFuncao::Vazio:
      insertAfterFocus(-1, EmptyFile, fitted(empty_, FSmartThumbnail->TileSize()));
      break;
    case TFuncao::Duplicar: {
      if (!focused->FImagemCarregada()) return;
      const QString from = focused->FFileName();
      const QString base = insertAfterFocus(-1, QString(), focused->Thumb())->State->ensureBase();
      // QFile::copy does not overwrite, so an existing target has to go first.
      QFile::remove(base + QStringLiteral(".JPG"));
      QFile::copy(from + QStringLiteral(".JPG"), base + QStringLiteral(".JPG"));
      if (QFile::exists(from + QStringLiteral(".BMP"))) QFile::copy(from + QStringLiteral(".BMP"), base + QStringLiteral(".BMP"));
      break;
    }
    case TFuncao::Girar: {
      // Only this page is coded again; the others keep their stored bytes.
      if (!focused->FImagemCarregada()) return;
      QImage turned = focused->Bitmap().transformed(QTransform().rotate(90));
      if (turned.isNull()) return;
      QString base = focused->FFileName();
      // A blank page shares its files with the other blanks; it gets a name of its own before the
      // turned picture is written, or all of them would turn.
      if (base.isEmpty() || base == EmptyFile) {
        base = PageFiles::NewBaseName();
        focused->State->setBase(base);
      }
      QByteArray jpeg;
      EncodeForTarget(turned, jpeg);
      writeFile(base + QStringLiteral(".JPG"), jpeg);
      turned.save(base + QStringLiteral(".BMP"), "BMP");
      focused->SetThumb(fitted(turned, FSmartThumbnail->TileSize()));
      break;
    }
  }
  FSmartThumbnail->UpdateItens();
  UpdateFocus();
}

bool TSmartScanner::Salvar(bool Agrupar) {
  if (Count() == 0) return false;
  const std::vector<int> past = PageRules::LeavesPastRange(Arquivo, Numbers());
  if (!past.empty()) {
    QStringList leaves;
    for (int f : past) leaves << QString::number(f);
    if (!AskYesNo(QStringLiteral("Há páginas numeradas além da folha final %1 (folhas %2). Deseja gravá-las assim mesmo?")
                      .arg(Arquivo.FF)
                      .arg(leaves.join(QStringLiteral(", ")))))
      return false;
  }
  auto* thread = new TThreadSalvar(this, Agrupar);
  FUpdate = false;
  FSmartThumbnail->hide();
  // A widget is deleted with its parent, so strip and preview are detached to outlive their hosts
  // during the save.
  FSmartThumbnail->setParent(nullptr);
  FSmartPreview->hide();
  FSmartPreview->setParent(nullptr);
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return true;
}

void TSmartScanner::Reanexar() {
  FSmartThumbnail->FollowHost(thumbnailHost_);
  FSmartPreview->FollowHost(previewHost_);
  // Turned on only after both are back, so the resizes in FollowHost cause no layout and a single
  // one follows here.
  FUpdate = true;
  FSmartThumbnail->UpdateItens();
  UpdateFocus();
}
