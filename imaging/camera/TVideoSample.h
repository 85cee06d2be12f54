#pragma once
// One capture stream of one video device: finds the device by its name or
// its place in the device list, lists its frame formats (sorted by size),
// switches between them, runs, pauses and resumes the stream and hands every
// frame, on the stream's own thread, to one receiver. The device itself
// comes from a backend: the desktop's cameras, or a fake for tests.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Result codes in the manner of the device layer: negative fails, 0 done,
// 1 nothing was done.
constexpr int32_t kVideoOk = 0;
constexpr int32_t kVideoNothing = 1;
constexpr int32_t kVideoFail = int32_t(0x80004005u);

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
// The four characters of a code, lowest byte first.
QString FourCCText(uint32_t fourcc);

// One frame format as the device offers it. fourcc 0 is uncompressed
// 24-bit RGB, bottom-up; a negative height is a top-down frame.
struct VideoFormat {
  int width = 0;
  int height = 0;
  uint32_t fourcc = 0;
  uint32_t sampleSize = 0;
};

// Frame bytes and their count, valid during the call only.
using TVideoSampleCallBack = std::function<void(const uint8_t* pb, int size)>;

// One bound device of a backend.
class TVideoDriver {
 public:
  virtual ~TVideoDriver() = default;
  // The device's formats in its own order.
  virtual std::vector<VideoFormat> capabilities() = 0;
  virtual bool setFormat(int capabilityIndex) = 0;
  virtual bool currentFormat(VideoFormat& format) = 0;
  virtual bool run() = 0;
  virtual bool pause() = 0;
  virtual void stop() = 0;
  // Called on the device's streaming thread; may be set while running.
  virtual void setReceiver(TVideoSampleCallBack receiver) = 0;
};

class TVideoBackend {
 public:
  virtual ~TVideoBackend() = default;
  // Friendly names in enumeration order.
  virtual QStringList devices() = 0;
  virtual std::unique_ptr<TVideoDriver> bind(int index) = 0;
};

// The backend the program's windows use: the desktop's cameras unless a
// test or the gallery has put another in place.
std::shared_ptr<TVideoBackend> DefaultVideoBackend();
void SetDefaultVideoBackend(std::shared_ptr<TVideoBackend> backend);

struct TFormatInfo {
  int Width = 0;
  int Height = 0;
  uint32_t SSize = 0;
  int OIndex = 0;
  VideoFormat pmt;
  QString FourCC;  // four characters: the label of the size list
};

enum TPLAYSTATE { PS_Stopped, PS_Paused, PS_Running };

// The device's formats sorted by width, then height; equal ones keep their order.
std::vector<TFormatInfo> SortedFormats(const std::vector<VideoFormat>& caps);
// "640*480  (YUY2)"
QString VideoSizeLine(const TFormatInfo& f);
// The index of the device a wanted name binds: trimmed names compared
// without case, or "#1" to "#9" by position; an empty name is "#1". -1: none.
int FindVideoDevice(const QStringList& friendlyNames, const QString& wanted);

class TVideoSample {
 public:
  explicit TVideoSample(std::shared_ptr<TVideoBackend> backend = DefaultVideoBackend());
  ~TVideoSample();
  TVideoSample(const TVideoSample&) = delete;
  TVideoSample& operator=(const TVideoSample&) = delete;

  int32_t StartVideo(const QString& CaptureDeviceName, bool Visible, QString& DeviceSelected);
  int32_t RestartVideo();
  int32_t PauseVideo();
  int32_t ResumeVideo();
  int32_t SetPreviewState(bool nShow);
  int32_t StopVideo();
  TPLAYSTATE GetPlayState() const { return g_psCurrent; }
  int32_t GetStreamInfo(int& Width, int& Height, uint32_t& FourCC);
  void GetListOfVideoSizes(QStringList& VidSize) const;
  int32_t SetVideoSizeByListIndex(int ListIndex);
  void SetCallBack(TVideoSampleCallBack CB);
  const std::vector<TFormatInfo>& Formats() const { return FormatArr; }

 private:
  std::shared_ptr<TVideoBackend> backend_;
  std::unique_ptr<TVideoDriver> pIBFVideoSource;
  TPLAYSTATE g_psCurrent = PS_Stopped;
  bool fVisible = false;
  std::vector<TFormatInfo> FormatArr;
};
