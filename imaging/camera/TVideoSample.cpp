/*
 * Drives one bound camera through its driver and keeps a play state beside it. StartVideo comes
 * first: it lets go of the old driver, finds and binds the device, fills the sorted format list
 * and starts the stream. The other methods act on that driver and do little or nothing without
 * one. Changing or querying the format stops a running stream for the moment and runs it again.
 * The default backend is process-wide and guarded by a mutex.
 */
#include "imaging/camera/TVideoSample.h"

#include <cstdlib>
#include <mutex>

#include "imaging/camera/QtVideoBackend.h"

QString FourCCText(uint32_t fourcc) {
  QString s;
  // The lowest byte becomes the first character: 0x32595559 gives 0x59, 0x55, 0x59, 0x32, which
  // reads "YUY2".
  for (int i = 0; i < 4; ++i) s += QChar(char((fourcc >> (8 * i)) & 0xFF));
  return s;
}

namespace {
std::mutex backendMutex;
std::shared_ptr<TVideoBackend>& backendSlot() {
  static std::shared_ptr<TVideoBackend> b;
  return b;
}
}  // namespace

std::shared_ptr<TVideoBackend> DefaultVideoBackend() {
  std::lock_guard<std::mutex> g(backendMutex);
  auto& b = backendSlot();
  // Checked and created under the lock, so two first callers share one backend. Setting a null
  // backend brings the desktop's cameras back at the next call.
  if (!b) b = std::make_shared<QtVideoBackend>();
  return b;
}

void SetDefaultVideoBackend(std::shared_ptr<TVideoBackend> backend) {
  std::lock_guard<std::mutex> g(backendMutex);
  backendSlot() = std::move(backend);
}

std::vector<TFormatInfo> SortedFormats(const std::vector<VideoFormat>& caps) {
  std::vector<TFormatInfo> out;
  out.reserve(caps.size());
  for (size_t i = 0; i < caps.size(); ++i) {
    TFormatInfo f;
    // The place in the device's own order survives the sort, because setFormat expects that index
    // and not the row of the sorted list.
    f.OIndex = int(i);
    f.Width = caps[i].width;
    f.Height = caps[i].height;
    f.pmt = caps[i];
    f.SSize = caps[i].sampleSize;
    f.FourCC = caps[i].fourcc == 0 ? QStringLiteral("RGB ") : FourCCText(caps[i].fourcc);
    out.push_back(f);
  }
  // Adjacent swaps until a pass swaps nothing: equal sizes keep their order.
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 1; i < out.size(); ++i) {
      const TFormatInfo& a = out[i - 1];
      const TFormatInfo& b = out[i];
      // Strict comparisons leave equal sizes unswapped, which also lets the loop end. Heights
      // compare with their sign, so at one width -480 comes before 240.
      if (b.Width < a.Width || (b.Width == a.Width && b.Height < a.Height)) {
        std::swap(out[i - 1], out[i]);
        swapped = true;
      }
    }
  }
  return out;
}

QString VideoSizeLine(const TFormatInfo& f) {
  return QStringLiteral("%1*%2  (%3)").arg(f.Width).arg(f.Height).arg(f.FourCC);
}

int FindVideoDevice(const QStringList& friendlyNames, const QString& wanted) {
  QString name = wanted.trimmed();
  if (name.isEmpty()) name = QStringLiteral("#1");
  const QString upper = name.toUpper();
  for (int i = 0; i < friendlyNames.size(); ++i) {
    if (friendlyNames[i].trimmed().toUpper() == upper) return i;
    // The position form is tested per device: "#3" matches at i = 2, where '0' + 2 + 1 is '3'. The
    // lowest index that matches by either name or position wins.
    if (name.size() == 2 && name[0] == QLatin1Char('#') && name[1] == QChar(char('0' + i + 1)) && i < 9) return i;
  }
  return -1;
}

TVideoSample::TVideoSample(std::shared_ptr<TVideoBackend> backend) : backend_(std::move(backend)) {}

TVideoSample::~TVideoSample() {
  SetPreviewState(false);
  if (pIBFVideoSource) {
    pIBFVideoSource->setReceiver(nullptr);
    pIBFVideoSource->stop();
  }
  g_psCurrent = PS_Stopped;
}

int32_t TVideoSample::StartVideo(const QString& CaptureDeviceName, bool Visible, QString& DeviceSelected) {
  fVisible = Visible;
  if (pIBFVideoSource) {
    // The receiver goes first, so that the old stream has nobody to report to while it is stopped
    // and released.
    pIBFVideoSource->setReceiver(nullptr);
    pIBFVideoSource->stop();
    pIBFVideoSource.reset();
  }
  g_psCurrent = PS_Stopped;
  if (!backend_) return kVideoFail;
  QStringList names;
  try {
    names = backend_->devices();
  } catch (...) {
    return kVideoFail;
  }
  const int index = FindVideoDevice(names, CaptureDeviceName);
  if (index < 0) return kVideoFail;
  try {
    pIBFVideoSource = backend_->bind(index);
  } catch (...) {
    pIBFVideoSource.reset();
  }
  if (!pIBFVideoSource) return kVideoFail;
  DeviceSelected = names[index].trimmed();
  // The list is filled only here; StopVideo empties it, while SetPreviewState(false) keeps it.
  FormatArr = SortedFormats(pIBFVideoSource->capabilities());
  return RestartVideo();
}

int32_t TVideoSample::RestartVideo() {
  if (!pIBFVideoSource) return kVideoFail;
  const bool ok = pIBFVideoSource->run();
  g_psCurrent = PS_Running;
  return ok ? kVideoOk : kVideoFail;
}

int32_t TVideoSample::PauseVideo() {
  if (g_psCurrent == PS_Paused) return kVideoOk;
  if (g_psCurrent != PS_Running || !pIBFVideoSource) return kVideoNothing;
  if (!pIBFVideoSource->pause()) return kVideoFail;
  g_psCurrent = PS_Paused;
  return kVideoOk;
}

int32_t TVideoSample::ResumeVideo() {
  if (g_psCurrent == PS_Running) return kVideoOk;
  // Only a paused stream is resumed; a stopped one gives kVideoNothing.
  if (g_psCurrent != PS_Paused || !pIBFVideoSource) return kVideoNothing;
  if (!pIBFVideoSource->run()) return kVideoFail;
  g_psCurrent = PS_Running;
  return kVideoOk;
}

int32_t TVideoSample::SetPreviewState(bool nShow) {
  if (!pIBFVideoSource) return kVideoOk;
  if (!nShow) {
    pIBFVideoSource->stop();
    g_psCurrent = PS_Stopped;
    return kVideoOk;
  }
  if (g_psCurrent == PS_Running) return kVideoOk;
  if (!pIBFVideoSource->run()) return kVideoFail;
  g_psCurrent = PS_Running;
  return kVideoOk;
}

int32_t TVideoSample::StopVideo() {
  if (pIBFVideoSource) pIBFVideoSource->stop();
  g_psCurrent = PS_Stopped;
  FormatArr.clear();
  return kVideoOk;
}

int32_t TVideoSample::GetStreamInfo(int& Width, int& Height, uint32_t& FourCC) {
  Width = 0;
  Height = 0;
  if (!pIBFVideoSource) return kVideoFail;
  VideoFormat f;
  const bool wasRunning = g_psCurrent == PS_Running;
  if (wasRunning) pIBFVideoSource->stop();
  const bool ok = pIBFVideoSource->currentFormat(f);
  if (ok) {
    Width = f.width;
    // A top-down frame of height -480 is reported as 480.
    Height = std::abs(f.height);
    FourCC = f.fourcc;
  }
  if (wasRunning) pIBFVideoSource->run();
  return ok ? kVideoOk : kVideoFail;
}

void TVideoSample::GetListOfVideoSizes(QStringList& VidSize) const {
  VidSize.clear();
  // A stopped stream lists no sizes, even when FormatArr still holds some.
  if (g_psCurrent == PS_Stopped) return;
  for (const TFormatInfo& f : FormatArr) VidSize << VideoSizeLine(f);
}

int32_t TVideoSample::SetVideoSizeByListIndex(int ListIndex) {
  if (ListIndex < 0 || ListIndex >= int(FormatArr.size()) || !pIBFVideoSource) return kVideoNothing;
  const bool wasRunning = g_psCurrent == PS_Running;
  pIBFVideoSource->stop();
  // ListIndex counts rows of the sorted list; OIndex turns it into the device's index.
  const bool ok = pIBFVideoSource->setFormat(FormatArr[ListIndex].OIndex);
  // The stream runs again whether or not the device took the format.
  if (wasRunning) pIBFVideoSource->run();
  return ok ? kVideoOk : kVideoFail;
}

void TVideoSample::SetCallBack(TVideoSampleCallBack CB) {
  // The receiver belongs to the bound driver, so it must be set again after each StartVideo;
  // without a driver the call is dropped.
  if (pIBFVideoSource) pIBFVideoSource->setReceiver(std::move(CB));
}
