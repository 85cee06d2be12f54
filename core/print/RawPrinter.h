#pragma once
// Printers that take the job's bytes as they are: the matrix stamps of the
// counters go to a dot-matrix printer in its own code page, never through a
// page renderer.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class IRawPrinter {
 public:
  virtual ~IRawPrinter() = default;
  // Sends one job; false with `error` set when the printer refused it.
  virtual bool send(const QByteArray& bytes, const QString& title, QString* error) = 0;
};

// A CUPS queue taking raw jobs; an empty name is the system's default queue.
class CupsRawPrinter : public IRawPrinter {
 public:
  explicit CupsRawPrinter(QString queue = QString());
  bool send(const QByteArray& bytes, const QString& title, QString* error) override;
  const QString& queue() const { return queue_; }

 private:
  QString queue_;
};

// Appends every job to a file: a printer shared as a device or file, and the tests' printer.
class FileRawPrinter : public IRawPrinter {
 public:
  explicit FileRawPrinter(QString path);
  bool send(const QByteArray& bytes, const QString& title, QString* error) override;
  const QString& path() const { return path_; }

 private:
  QString path_;
};

// The printer a stamp goes to. `name` is the configured printer: a path
// ("/dev/usb/lp0", "file:/tmp/x.prn") is written to, anything else is a CUPS
// queue. Tests replace the factory.
using RawPrinterFactory = std::function<std::unique_ptr<IRawPrinter>(const QString& name)>;
RawPrinterFactory& RawPrinterSeam();
std::unique_ptr<IRawPrinter> OpenRawPrinter(const QString& name);
