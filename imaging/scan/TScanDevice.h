#pragma once
// A page scanner as the imaging window sees it: the devices of the
// workstation and one acquisition at a time, run on the caller's thread (a
// worker), with each page handed over as it is read.
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

struct ScanOptions {
  int resolution = 300;
  // The colour mode asked for: 0 line art, 1 grey, 2 colour, 3 palette (grey).
  int colorFormat = 1;
  bool duplex = true;
  // Options of the device set as given before the rest (a site's own
  // settings, or the picture of SANE's test device).
  QList<QPair<QString, QString>> deviceOptions;
};

// How an acquisition ended.
enum class ScanEnd {
  Complete,   // the pages ran out or the flatbed page was read
  NoSource,   // no device, or the device could not be opened
  NotReady,   // busy or no paper in the feeder before the first page
  Jammed,     // paper jam
  Cancelled,
  Failed,
};

struct ScanEvents {
  std::function<void(const QString&)> status;  // the status line
  std::function<void(const QImage&)> page;     // one page read
};

class TScanDevice {
 public:
  virtual ~TScanDevice() = default;
  virtual QStringList Devices() = 0;
  // device empty: the first one.
  virtual ScanEnd Acquire(const QString& device, const ScanOptions& options, const ScanEvents& events,
                          const std::atomic<bool>& cancel) = 0;
  // The name of the device the last acquisition used.
  virtual QString LastDevice() const = 0;
};

// Scanners through SANE.
std::unique_ptr<TScanDevice> NewSaneScanner();
