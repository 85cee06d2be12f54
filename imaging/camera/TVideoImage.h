#pragma once
// The webcam device object: lists the cameras, runs the stream of the chosen
// one and gives its frames as 24-bit pictures. The streaming thread only
// copies each frame into a ring of three slots and posts a queued call; the
// user-interface thread unpacks a frame (at most once, only when somebody
// wants the picture) and reports it. A frame is dropped, never queued, while
// the user-interface thread has not been idle for over a second, while it is
// still handling the previous frame, or when its slot is being unpacked.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/camera/TVideoSample.h"

class QWidget;
class TVideoImage;

// Sender, frame size and the newest raw frame bytes (valid during the call).
using TNewVideoFrameEvent = std::function<void(TVideoImage* Sender, int Width, int Height, const uint8_t* DataPtr)>;

class TVideoImage : public QObject {
  Q_OBJECT
 public:
  explicit TVideoImage(std::shared_ptr<TVideoBackend> backend = DefaultVideoBackend(), QObject* parent = nullptr);
  ~TVideoImage() override;

  void GetListOfDevices(QStringList& DeviceList);
  // 0 when the stream runs, 1 when it could not be started.
  int VideoStart(const QString& DeviceName);
  void VideoStop();
  void VideoPause();
  void VideoResume();
  // The newest frame as a 24-bit picture.
  void GetBitmap(QImage& BMP);
  // The picture DrawVideoFrame paints on, and the widget shown to repaint
  // after it; none switches painting off.
  void SetDisplayCanvas(QImage* Canvas, QWidget* repaint = nullptr);
  virtual void DrawVideoFrame();
  void GetListOfSupportedVideoSizes(QStringList& VidSize);
  void SetResolutionByIndex(int Index);

  bool IsPaused() const { return VideoSample && VideoSample->GetPlayState() == PS_Paused; }
  bool VideoRunning() const { return fVideoRunning; }
  int VideoWidth() const { return fWidth; }
  int VideoHeight() const { return fHeight; }
  uint32_t FourCC() const { return fFourCC; }
  TNewVideoFrameEvent OnNewVideoFrame;
  double FramesPerSecond() const { return fFPS.load(); }
  int FramesSkipped() const { return fSkipCnt.load(); }
  int FramesReceived() const { return fFrameCnt.load(); }

  // The millisecond clock of the frame counts and the idle rule; tests set
  // their own.
  std::function<uint32_t()> Clock;
  // The user-interface thread went idle (the event dispatcher is about to wait).
  void ApplicationIdle();

  // The frame receiver of the stream, as the streaming thread calls it.
  void FrameCallBack(const uint8_t* pb, int size);

  // The two text lines of a frame that cannot be unpacked.
  static QStringList UnknownCompressionLines(int dataSize, uint32_t fourcc);
  // Unpacks raw bytes of a code into a 24-bit picture of that size (the
  // "Unknown compression" picture when they do not fit).
  bool Unpack(const uint8_t* data, int size, uint32_t fourcc, QImage& into);
  // The lines the last "Unknown compression" picture shows (empty after a
  // frame that unpacked).
  const QStringList& UnknownCompressionShown() const { return unknownShown_; }

 protected:
  // The frame as unpacked, for subclasses that draw it themselves.
  QImage fBitmap;

 private:
  void newFrameMessage();
  void UnpackFrame();
  void PrepareYUVTables();
  void UnpackPlanarYUV(const uint8_t* data, bool vFirst, QImage& into);
  void UnpackPackedYUV(const uint8_t* data, QImage& into);
  void unknownCompression(int size, uint32_t fourcc, QImage& into);
  int clip(int x) const;

  std::unique_ptr<TVideoSample> VideoSample;
  std::shared_ptr<TVideoBackend> backend_;
  bool fVideoRunning = false;
  bool fBusy = false;
  std::atomic<int> fSkipCnt{0};
  std::atomic<int> fFrameCnt{0};
  std::atomic<uint32_t> f30FrameTick{0};
  std::atomic<double> fFPS{0};
  int fWidth = 0;
  int fHeight = 0;
  uint32_t fFourCC = 0;
  std::atomic<uint32_t> IdleEventTick{0};
  QMetaObject::Connection idleHook_;
  int32_t ValueY_298[256], ValueU_100[256], ValueU_516[256], ValueV_409[256], ValueV_208[256];
  uint8_t ValueClip[2047];
  bool fYUY2TablesPrepared = false;
  QImage* fDisplayCanvas = nullptr;
  QPointer<QWidget> repaint_;
  std::atomic<bool> fImageUnpacked{false};
  std::atomic<int> fImagePtrIndex{0};
  // The slot the user-interface thread is unpacking, -1 none.
  std::atomic<int> converting_{-1};
  QByteArray fImagePtr[3];
  QStringList unknownShown_;
};
