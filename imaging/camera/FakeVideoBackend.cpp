/*
 * Plays the part of a camera: a driver made by bind() hands encoded frames to its receiver, either
 * from a play thread of its own or from push() on the caller's thread. The driver that last ran is
 * held in live_, which is how push() finds it. Both ways meet in deliver(), which refuses frames
 * unless the driver is playing. The driver refers back to the backend for rate, frame maker and
 * counters, so the backend must outlive it.
 */
#include "imaging/camera/FakeVideoBackend.h"

#include <chrono>

#include "imaging/camera/SyntheticFrames.h"

class FakeVideoDriver : public TVideoDriver {
 public:
  FakeVideoDriver(FakeVideoBackend& owner, FakeVideoBackend::Device device)
      : owner_(owner), device_(std::move(device)), current_(device_.formats.empty() ? VideoFormat{} : device_.formats[0]) {}
  ~FakeVideoDriver() override {
    // Joins the play thread before m_ is taken: that thread locks m_ in nextFrame(), so joining
    // with it held could deadlock.
    stop();
    std::lock_guard<std::mutex> g(owner_.m_);
    if (owner_.live_ == this) owner_.live_ = nullptr;
  }
  std::vector<VideoFormat> capabilities() override { return device_.formats; }
  bool setFormat(int i) override {
    owner_.lastFormat_ = i;
    if (i < 0 || i >= int(device_.formats.size())) return false;
    std::lock_guard<std::mutex> g(frameMutex_);
    current_ = device_.formats[i];
    return true;
  }
  bool currentFormat(VideoFormat& f) override {
    if (device_.formats.empty()) return false;
    std::lock_guard<std::mutex> g(frameMutex_);
    f = current_;
    return true;
  }
  bool run() override {
    {
      std::lock_guard<std::mutex> g(owner_.m_);
      owner_.live_ = this;
    }
    if (!playing_) {
      playing_ = true;
      ++owner_.running_;
    }
    // A second run() finds the thread joinable and starts no other; after halt() it has been
    // joined, so run() starts a new one.
    if (owner_.rate_ > 0 && !thread_.joinable()) {
      quit_ = false;
      thread_ = std::thread([this] { play(); });
    }
    return true;
  }
  bool pause() override {
    halt();
    return true;
  }
  void stop() override { halt(); }
  void setReceiver(TVideoSampleCallBack r) override {
    std::lock_guard<std::mutex> g(frameMutex_);
    receiver_ = std::move(r);
  }
  // The receiver runs under frameMutex_, so once setReceiver() returns, the old receiver is no
  // longer being called. The result tells whether the device is playing, even when there is no
  // receiver or the bytes are empty.
  bool deliver(const QByteArray& bytes) {
    std::lock_guard<std::mutex> g(frameMutex_);
    if (!playing_) return false;
    if (receiver_ && !bytes.isEmpty()) receiver_(reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
    return true;
  }
  // Copies format and maker under one lock after the other, not nested, because push() takes m_
  // first and frameMutex_ inside it. Encoding then runs with neither held.
  QByteArray nextFrame() {
    VideoFormat f;
    {
      std::lock_guard<std::mutex> g(frameMutex_);
      f = current_;
    }
    FakeVideoBackend::FrameMaker maker;
    {
      std::lock_guard<std::mutex> g(owner_.m_);
      maker = owner_.maker_;
    }
    const int n = frames_++;
    if (maker) return maker(f, n);
    return SyntheticFrames::Encode(SyntheticFrames::TestCard(f.width, std::abs(f.height), n), f.fourcc);
  }

 private:
  void halt() {
    {
      std::lock_guard<std::mutex> g(waitMutex_);
      quit_ = true;
    }
    wake_.notify_all();
    // The join comes before frameMutex_ is locked, since the play thread may still need that lock
    // in deliver() to finish.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> g(frameMutex_);
    // Repeated halts lower the running count once.
    if (playing_) {
      playing_ = false;
      --owner_.running_;
    }
  }
  void play() {
    for (;;) {
      // Read anew for each frame, so a changed rate counts from the next wait: 15 gives 1000 / 15
      // = 66 ms.
      const int rate = std::max(1, owner_.rate_.load());
      {
        std::unique_lock<std::mutex> l(waitMutex_);
        if (wake_.wait_for(l, std::chrono::milliseconds(1000 / rate), [this] { return quit_; })) return;
      }
      deliver(nextFrame());
    }
  }

  FakeVideoBackend& owner_;
  FakeVideoBackend::Device device_;
  std::mutex frameMutex_;
  VideoFormat current_;
  TVideoSampleCallBack receiver_;
  bool playing_ = false;
  std::atomic<int> frames_{0};
  std::thread thread_;
  std::mutex waitMutex_;
  std::condition_variable wake_;
  bool quit_ = false;
};

FakeVideoBackend::FakeVideoBackend(std::vector<Device> devices) : devices_(std::move(devices)) {}

std::shared_ptr<FakeVideoBackend> FakeVideoBackend::Demo() {
  auto b = std::make_shared<FakeVideoBackend>(std::vector<Device>{
      {QStringLiteral("Câmera de Balcão"),
       {{1280, 720, MakeFourCC('Y', 'U', 'Y', '2'), 1280 * 720 * 2},
        {640, 480, MakeFourCC('Y', 'U', 'Y', '2'), 640 * 480 * 2},
        {640, 360, MakeFourCC('M', 'J', 'P', 'G'), 0},
        {320, 240, MakeFourCC('I', '4', '2', '0'), 320 * 240 * 3 / 2},
        {320, 240, MakeFourCC('Y', 'V', '1', '2'), 320 * 240 * 3 / 2},
        {160, 120, 0, 160 * 120 * 3}}},
      {QStringLiteral("Câmera de Documentos"), {{800, 600, MakeFourCC('Y', 'U', 'Y', 'V'), 800 * 600 * 2}}},
  });
  b->setPlayRate(15);
  return b;
}

QStringList FakeVideoBackend::devices() {
  QStringList out;
  for (const Device& d : devices_) {
    // Ending at the first nameless device, not skipping it, keeps list positions equal to bind()
    // indexes.
    if (d.name.isEmpty()) break;
    out << d.name;
  }
  return out;
}

std::unique_ptr<TVideoDriver> FakeVideoBackend::bind(int index) {
  if (index < 0 || index >= int(devices_.size()) || devices_[index].failsToBind) return nullptr;
  return std::make_unique<FakeVideoDriver>(*this, devices_[index]);
}

void FakeVideoBackend::setFrameMaker(FrameMaker m) {
  std::lock_guard<std::mutex> g(m_);
  maker_ = std::move(m);
}

bool FakeVideoBackend::push(const QByteArray& bytes) {
  std::lock_guard<std::mutex> g(m_);
  return live_ && live_->deliver(bytes);
}

bool FakeVideoBackend::push() {
  FakeVideoDriver* d;
  {
    std::lock_guard<std::mutex> g(m_);
    d = live_;
  }
  if (!d) return false;
  return push(d->nextFrame());
}
