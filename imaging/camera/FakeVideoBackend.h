#pragma once
// A device-free camera: devices with the formats a test gives them, frames
// of those formats played from a thread of their own (the streaming thread)
// or pushed one by one by a test from any thread.
#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "imaging/camera/TVideoSample.h"

class FakeVideoBackend : public TVideoBackend {
 public:
  struct Device {
    QString name;
    std::vector<VideoFormat> formats;
    bool failsToBind = false;
  };
  // Frame bytes for a format and a running frame number; by default the
  // test card in that format.
  using FrameMaker = std::function<QByteArray(const VideoFormat&, int n)>;

  explicit FakeVideoBackend(std::vector<Device> devices = {});
  // Two cameras of every unpacked format, as the gallery shows them.
  static std::shared_ptr<FakeVideoBackend> Demo();

  QStringList devices() override;
  std::unique_ptr<TVideoDriver> bind(int index) override;

  // Frames per second while a device runs on its own; 0: only pushed frames.
  void setPlayRate(int fps) { rate_ = fps; }
  void setFrameMaker(FrameMaker m);
  // The capability index last given to setFormat, -1 before.
  int lastFormatSet() const { return lastFormat_; }
  // Delivers one frame of the running device now, on the calling thread, as
  // its streaming thread would; false when no device runs.
  bool push(const QByteArray& bytes);
  bool push();
  int running() const { return running_; }

 private:
  friend class FakeVideoDriver;
  std::vector<Device> devices_;
  std::atomic<int> rate_{0};
  std::atomic<int> lastFormat_{-1};
  std::atomic<int> running_{0};
  std::mutex m_;
  FrameMaker maker_;
  class FakeVideoDriver* live_ = nullptr;
};
