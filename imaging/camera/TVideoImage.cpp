/*
 * Takes frames from a streaming thread, unpacks them to a BGR picture and shows them on the
 * user-interface thread. FrameCallBack() copies each accepted frame into one of three slots and
 * queues newFrameMessage(), which pins the newest slot, draws it and calls the handler. Unpacking
 * happens on demand and is remembered in fImageUnpacked, so GetBitmap() and drawing share one
 * result. Frames are dropped and counted when the interface thread has not been idle lately, when
 * it still holds the slot needed, or when a frame is already being handled.
 */
#include "imaging/camera/TVideoImage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <cstring>

#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
constexpr uint32_t kMJPG = MakeFourCC('M', 'J', 'P', 'G');
constexpr uint32_t kI420 = MakeFourCC('I', '4', '2', '0');
constexpr uint32_t kIYUV = MakeFourCC('I', 'Y', 'U', 'V');
constexpr uint32_t kYV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr uint32_t kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr uint32_t kYUYV = MakeFourCC('Y', 'U', 'Y', 'V');
constexpr uint32_t kYUNV = MakeFourCC('Y', 'U', 'N', 'V');

// Milliseconds counted from the first call, whichever thread makes it.
uint32_t processMillis() {
  static QElapsedTimer t = [] {
    QElapsedTimer e;
    e.start();
    return e;
  }();
  // Never 0, which marks "no tick yet".
  return uint32_t(t.elapsed()) + 1;
}

// Pins the newest slot for the user-interface thread: the streaming thread
// drops a frame rather than write into it. Re-reads until the slot pinned is
// still the newest one, so a frame written meanwhile is not torn.
class SlotPin {
 public:
  SlotPin(std::atomic<int>& newest, std::atomic<int>& converting) : converting_(converting) {
    previous_ = converting.load();
    // A pin is already held further up, as when newFrameMessage() reaches UnpackFrame(). The inner
    // pin takes over that slot, so the picture drawn and the bytes given to the handler come from
    // the same frame.
    if (previous_ >= 0) {
      slot_ = previous_;
      return;
    }
    for (;;) {
      const int s = newest.load();
      converting.store(s);
      if (newest.load() == s) {
        slot_ = s;
        return;
      }
    }
  }
  // An inner pin puts the outer one's slot back; the outermost restores the negative value that
  // means nothing is pinned.
  ~SlotPin() { converting_.store(previous_); }
  int slot() const { return slot_; }

 private:
  std::atomic<int>& converting_;
  int previous_ = -1;
  int slot_ = 0;
};
}  // namespace

TVideoImage::TVideoImage(std::shared_ptr<TVideoBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
  Clock = processMillis;
  // Maps -1023 .. 1023 to 0 .. 255, shifted by 1023 to serve as an index: -5 sits at 1018 and
  // gives 0, 300 sits at 1323 and gives 255.
  for (int i = 0; i < 2047; ++i) {
    const int v = i - 1023;
    ValueClip[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  // The idle hook: the user-interface thread's dispatcher is about to wait.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread()))
    idleHook_ = connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ApplicationIdle(); },
                        Qt::DirectConnection);
}

TVideoImage::~TVideoImage() {
  // Cuts off the callback first, since it captures this object.
  VideoStop();
  disconnect(idleHook_);
  fDisplayCanvas = nullptr;
}

// FrameCallBack() compares this tick with the time of a frame to see whether the interface thread
// still keeps up.
void TVideoImage::ApplicationIdle() { IdleEventTick = Clock(); }

void TVideoImage::GetListOfDevices(QStringList& DeviceList) {
  DeviceList.clear();
  if (!backend_) return;
  try {
    DeviceList = backend_->devices();
  } catch (...) {
    DeviceList.clear();
  }
}

// Returns 0 on success and 1 on failure. An exception while starting counts as a failure, and each
// failing path drops the sample again through VideoStop().
int TVideoImage::VideoStart(const QString& DeviceName) {
  fSkipCnt = 0;
  fFrameCnt = 0;
  f30FrameTick = 0;
  fFPS = 0;
  fImageUnpacked = false;
  if (VideoSample) VideoStop();
  int32_t hr;
  QString selected;
  VideoSample = std::make_unique<TVideoSample>(backend_);
  try {
    hr = VideoSample->StartVideo(DeviceName, false, selected);
  } catch (...) {
    hr = -1;
  }
  if (hr < 0) {
    VideoStop();
    return 1;
  }
  int w = 0, h = 0;
  uint32_t cc = 0;
  if (VideoSample->GetStreamInfo(w, h, cc) < 0) {
    VideoStop();
    return 1;
  }
  fWidth = w;
  fHeight = h;
  fFourCC = cc;
  fBitmap = QImage(fWidth, fHeight, QImage::Format_BGR888);
  fBitmap.fill(Qt::black);
  // Set last, so that size, code and bitmap are in place before the first frame can arrive from
  // the streaming thread.
  VideoSample->SetCallBack([this](const uint8_t* pb, int size) { FrameCallBack(pb, size); });
  fVideoRunning = true;
  return 0;
}

// Removes the callback before the sample goes. The second reset covers the case where
// SetCallBack() threw and the first was not reached. A newFrameMessage() queued earlier can still
// run afterwards, on the slot filled last.
void TVideoImage::VideoStop() {
  fFPS = 0;
  if (VideoSample) {
    try {
      VideoSample->SetCallBack(nullptr);
      VideoSample.reset();
    } catch (...) {
    }
    VideoSample.reset();
    fVideoRunning = false;
  }
}

void TVideoImage::VideoPause() {
  if (VideoSample) VideoSample->PauseVideo();
}

void TVideoImage::VideoResume() {
  if (VideoSample) VideoSample->ResumeVideo();
}

void TVideoImage::GetBitmap(QImage& BMP) {
  if (!fImageUnpacked) UnpackFrame();
  // A deep copy, so later frames do not change the caller's picture.
  BMP = fBitmap.copy();
}

// Later frames are drawn on this canvas, so it must stay alive until another one or null is set.
void TVideoImage::SetDisplayCanvas(QImage* Canvas, QWidget* repaint) {
  fDisplayCanvas = Canvas;
  repaint_ = repaint;
}

void TVideoImage::GetListOfSupportedVideoSizes(QStringList& VidSize) {
  VidSize.clear();
  if (VideoSample) VideoSample->GetListOfVideoSizes(VidSize);
}

void TVideoImage::SetResolutionByIndex(int Index) {
  if (!VideoSample) return;
  VideoSample->SetVideoSizeByListIndex(Index);
  int w = 0, h = 0;
  uint32_t cc = fFourCC;
  // Asks for the size in force instead of trusting the index; if that fails, the former size, code
  // and bitmap stay.
  if (VideoSample->GetStreamInfo(w, h, cc) >= 0) {
    fWidth = w;
    fHeight = h;
    fFourCC = cc;
    fBitmap = QImage(fWidth, fHeight, QImage::Format_BGR888);
    fBitmap.fill(Qt::black);
    fImageUnpacked = false;
  }
}

// Runs on the thread that delivers the frame, so it only copies and queues; pb is not used after
// the return.
void TVideoImage::FrameCallBack(const uint8_t* pb, int size) {
  const int n = ++fFrameCnt;
  const uint32_t now = Clock();
  if (n % 30 == 0) {
    const uint32_t tick = f30FrameTick.load();
    // Every 30th frame measures the time since the 30th before it: 2000 ms gives 30000 / 2000 = 15
    // frames per second. The first such frame has no earlier tick and just sets one. Dropped
    // frames count too, so this is the rate of arrival.
    if (tick != 0 && now != tick) fFPS = 30000.0 / double(now - tick);
    f30FrameTick = now;
  }
  const uint32_t idle = IdleEventTick.load();
  // The idle tick may be set by the other thread after now was read; a plain unsigned difference
  // would then wrap to a huge gap.
  const uint32_t gap = now > idle ? now - idle : idle - now;
  // After more than a second without idling, queued messages would only pile up, so the frame is
  // dropped.
  if (gap > 1000) {
    ++fSkipCnt;
    return;
  }
  const int next = (fImagePtrIndex.load() + 1) % 3;
  // With slot 0 pinned, the next two frames go to slots 1 and 2; the one after would overwrite
  // slot 0 and is dropped, as are those that follow until the pin is released.
  if (converting_.load() == next) {
    ++fSkipCnt;
    return;
  }
  QByteArray& slot = fImagePtr[next];
  if (slot.size() != size) slot.resize(size);
  std::memcpy(slot.data(), pb, size_t(size));
  // Published after the copy, so a reader that pins the newest slot finds a complete frame.
  fImagePtrIndex = next;
  fImageUnpacked = false;
  QMetaObject::invokeMethod(this, [this] { newFrameMessage(); }, Qt::QueuedConnection);
  QThread::yieldCurrentThread();
}

void TVideoImage::newFrameMessage() {
  // A handler that runs an event loop can bring the next queued message in here before it returns;
  // that frame is skipped rather than handled inside the first.
  if (fBusy) {
    ++fSkipCnt;
    return;
  }
  fBusy = true;
  try {
    // Held until the handler returns, which keeps the bytes passed to it from being overwritten.
    SlotPin pin(fImagePtrIndex, converting_);
    fImageUnpacked = false;
    DrawVideoFrame();
    if (OnNewVideoFrame)
      OnNewVideoFrame(this, fWidth, fHeight, reinterpret_cast<const uint8_t*>(fImagePtr[pin.slot()].constData()));
  } catch (const std::exception& e) {
    // Cleared ahead of the box, so frames handled while it is up are not skipped.
    fBusy = false;
    ShowExceptionBox(e);
  }
  fBusy = false;
}

void TVideoImage::DrawVideoFrame() {
  if (!fDisplayCanvas) return;
  if (!fImageUnpacked) UnpackFrame();
  // An image takes one painter at a time; a canvas someone is already painting on misses this
  // frame.
  if (fDisplayCanvas->paintingActive()) return;
  {
    QPainter p(fDisplayCanvas);
    p.drawImage(0, 0, fBitmap);
  }
  if (repaint_) repaint_->update();
}

void TVideoImage::UnpackFrame() {
  SlotPin pin(fImagePtrIndex, converting_);
  const QByteArray& slot = fImagePtr[pin.slot()];
  // No frame has been stored yet: the bitmap stays as it is and fImageUnpacked stays false, so the
  // next request tries again.
  if (slot.isEmpty()) return;
  if (fBitmap.size() != QSize(fWidth, fHeight) || fBitmap.format() != QImage::Format_BGR888)
    fBitmap = QImage(fWidth, fHeight, QImage::Format_BGR888);
  if (Unpack(reinterpret_cast<const uint8_t*>(slot.constData()), int(slot.size()), fFourCC, fBitmap))
    fImageUnpacked = true;
}

QStringList TVideoImage::UnknownCompressionLines(int dataSize, uint32_t fourcc) {
  return {QStringLiteral("Unknown compression"),
          QStringLiteral("DataSize: ") + QString::number(dataSize) + QStringLiteral("  FourCC: ") +
              (fourcc == 0 ? QStringLiteral("RGB") : FourCCText(fourcc))};
}

void TVideoImage::unknownCompression(int size, uint32_t fourcc, QImage& into) {
  if (into.isNull()) return;
  QPainter p(&into);
  p.setPen(Qt::white);
  const QStringList lines = UnknownCompressionLines(size, fourcc);
  unknownShown_ = lines;
  // The second line starts one height of an "X" below the first.
  const QFontMetrics fm(p.font());
  const int lineHeight = fm.boundingRect(QLatin1Char('X')).height();
  p.drawText(0, fm.ascent(), lines[0]);
  p.drawText(0, lineHeight + fm.ascent(), lines[1]);
}

// Raw formats are accepted only at their exact length, for I420 at 320 x 240 that is 115200 bytes.
// Other lengths, unknown codes and unreadable JPEG data get the two text lines drawn instead,
// which still counts as unpacked; false is returned only after an exception.
bool TVideoImage::Unpack(const uint8_t* data, int size, uint32_t fourcc, QImage& into) {
  const int w = into.width(), h = into.height();
  unknownShown_.clear();
  try {
    if (fourcc == 0 && size == w * h * 3) {
      // Bottom-up frame: its first row is the picture's last.
      for (int r = 0; r < h; ++r) std::memcpy(into.scanLine(h - 1 - r), data + size_t(r) * w * 3, size_t(w) * 3);
      return true;
    }
    if (fourcc == kMJPG) {
      QImage jpg;
      if (jpg.loadFromData(data, size, "JPEG")) {
        QPainter p(&into);
        // Drawn unscaled from the top left, so a larger JPEG is cut off at the edges of the
        // bitmap.
        p.drawImage(0, 0, jpg);
        return true;
      }
    } else if ((fourcc == kI420 || fourcc == kIYUV || fourcc == kYV12) && size == w * h * 3 / 2) {
      UnpackPlanarYUV(data, fourcc == kYV12, into);
      return true;
    } else if ((fourcc == kYUY2 || fourcc == kYUYV || fourcc == kYUNV) && size == w * h * 2) {
      UnpackPackedYUV(data, into);
      return true;
    }
    unknownCompression(size, fourcc, into);
    return true;
  } catch (...) {
    return false;
  }
}

// Products of the YUV to RGB conversion times 256, with the constant offsets folded into the U and
// V tables. For y 235 and u = v = 128, blue is 70049 - 4769 = 65280, and 65280 / 256 = 255. The
// tables are built once, on the first YUV frame.
void TVideoImage::PrepareYUVTables() {
  if (fYUY2TablesPrepared) return;
  // nearbyint rounds halves to even in the default rounding mode.
  for (int i = 0; i < 256; ++i) {
    ValueY_298[i] = int32_t(std::nearbyint(i * 298.082));
    ValueU_100[i] = int32_t(std::nearbyint(i * -100.291));
    ValueU_516[i] = int32_t(std::nearbyint(i * 516.412 - 70870.016));
    ValueV_409[i] = int32_t(std::nearbyint(i * 408.583 - 57067.776));
    ValueV_208[i] = int32_t(std::nearbyint(i * -208.12 + 34707.456));
  }
  fYUY2TablesPrepared = true;
}

int TVideoImage::clip(int x) const {
  // An arithmetic shift in place of the division toward zero: the two differ
  // only for negative sums, which both clamp to 0. Every sum of the tables
  // lies well inside -1023 .. 1023 times 256.
  return ValueClip[(x >> 8) + 1023];
}

void TVideoImage::UnpackPlanarYUV(const uint8_t* data, bool vFirst, QImage& into) {
  PrepareYUVTables();
  const int w = into.width(), h = into.height();
  const uint8_t* Y = data;
  const uint8_t* P1 = data + size_t(w) * h;
  const uint8_t* P2 = P1 + size_t(w / 2) * (h / 2);
  const uint8_t* U = vFirst ? P2 : P1;
  const uint8_t* V = vFirst ? P1 : P2;
  for (int r = 0; r < h; ++r) {
    uint8_t* line = into.scanLine(r);
    const uint8_t* yr = Y + size_t(r) * w;
    // One chroma row serves two picture rows and one sample two columns: at width 8, pixel x = 5
    // of row 3 uses sample 1 * 4 + 2 = 6.
    const size_t c = size_t(r / 2) * (w / 2);
    for (int x = 0; x < w; ++x) {
      const int k = x / 2;
      const int y = ValueY_298[yr[x]];
      const int u = U[c + k], v = V[c + k];
      // Format_BGR888 keeps blue first in memory, then green and red.
      line[3 * x] = uint8_t(clip(y + ValueU_516[u]));
      line[3 * x + 1] = uint8_t(clip(y + ValueU_100[u] + ValueV_208[v]));
      line[3 * x + 2] = uint8_t(clip(y + ValueV_409[v]));
    }
  }
}

void TVideoImage::UnpackPackedYUV(const uint8_t* data, QImage& into) {
  PrepareYUVTables();
  const int w = into.width(), h = into.height();
  for (int r = 0; r < h; ++r) {
    uint8_t* line = into.scanLine(r);
    const uint8_t* g = data + size_t(r) * w * 2;
    // Four bytes hold two pixels in the order y0, u, y1, v, so j picks g[0] or g[2] while both
    // share u and v.
    for (int k = 0; k < w / 2; ++k, g += 4) {
      const int u = g[1], v = g[3];
      for (int j = 0; j < 2; ++j) {
        const int y = ValueY_298[g[2 * j]];
        uint8_t* px = line + 3 * (2 * k + j);
        px[0] = uint8_t(clip(y + ValueU_516[u]));
        px[1] = uint8_t(clip(y + ValueU_100[u] + ValueV_208[v]));
        px[2] = uint8_t(clip(y + ValueV_409[v]));
      }
    }
  }
}
