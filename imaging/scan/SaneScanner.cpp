/*
 * Scans pages through the SANE library and hands each one to the caller as a QImage. Acquire opens
 * a device, applies the caller's options, picks source and colour mode by matching words in the
 * device's own lists, then repeats sane_start and sane_read until the paper, an error or a cancel
 * ends the run. The helpers find options by name and report failure through their return value, so
 * an option that a device lacks is passed over. The callbacks run on the thread that called
 * Acquire, and the device is already closed when the last two status texts are sent.
 */
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/scan/TScanDevice.h"

namespace {
// SANE is set up once per process and left up: sane_exit would unload the
// backends under any other caller.
std::mutex saneMutex;
bool saneUp = false;
bool EnsureSane() {
  // The lock covers both the test and the call, so two threads cannot initialise SANE twice. A
  // failed attempt leaves saneUp false, and the next call tries again.
  std::lock_guard<std::mutex> g(saneMutex);
  if (!saneUp) {
    SANE_Int version = 0;
    saneUp = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  }
  return saneUp;
}

// Gives the option's index, or -1 when it is missing, inactive or not settable. The index is
// looked up anew for each setting, because setting one SANE option can activate or disable others.
int FindOption(SANE_Handle h, const char* name) {
  // Option 0 holds the number of options, itself included, so the search runs from 1 to count - 1.
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
        SANE_OPTION_IS_SETTABLE(d->cap))
      return i;
  }
  return -1;
}

QStringList StringChoices(SANE_Handle h, int opt) {
  QStringList out;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, opt);
  // Options with another kind of constraint give an empty list, for which Choose returns an empty
  // string. SANE ends the list with a null pointer.
  if (d && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
    for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) out << QString::fromUtf8(*s);
  return out;
}

bool SetString(SANE_Handle h, const char* name, const QString& value) {
  const int opt = FindOption(h, name);
  if (opt < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, opt);
  // SANE works with a buffer of the option's declared size, not just the length of the text. For a
  // size of 8 and a text of 3 bytes this takes max(8, 4) = 8, and the zero fill supplies the
  // terminator.
  std::vector<char> buf(size_t(std::max<SANE_Int>(d->size, SANE_Int(value.toUtf8().size() + 1))), 0);
  const QByteArray v = value.toUtf8();
  std::memcpy(buf.data(), v.constData(), size_t(v.size()));
  return sane_control_option(h, opt, SANE_ACTION_SET_VALUE, buf.data(), nullptr) == SANE_STATUS_GOOD;
}

bool SetNumber(SANE_Handle h, const char* name, int value) {
  const int opt = FindOption(h, name);
  if (opt < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, opt);
  // Fixed-point options carry 16 fraction bits, so 300 is sent as 300 * 65536 = 19660800.
  SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : value;
  if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) return false;
  return sane_control_option(h, opt, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
}

// The first choice that names one of the words, in the order of the words.
QString Choose(const QStringList& choices, const QStringList& words, const QStringList& without = {}) {
  for (const QString& w : words)
    for (const QString& c : choices) {
      if (!c.contains(w, Qt::CaseInsensitive)) continue;
      bool excluded = false;
      for (const QString& x : without) excluded = excluded || c.contains(x, Qt::CaseInsensitive);
      if (!excluded) return c;
    }
  return QString();
}

// The picture of one frame: one-bit rows are kept as they come (1 is black),
// 16-bit samples keep their high byte.
QImage FrameImage(const SANE_Parameters& p, const QByteArray& data) {
  const int w = p.pixels_per_line, bpl = p.bytes_per_line;
  // Counted from the bytes received, since SANE may give the height as -1 when it is not known
  // beforehand. At 100 bytes per line, 1050 bytes make 10 rows and the last 50 bytes are left out.
  const int lines = bpl > 0 ? int(data.size() / bpl) : 0;
  if (w <= 0 || lines <= 0) return QImage();
  const uchar* src = reinterpret_cast<const uchar*>(data.constData());
  if (p.format == SANE_FRAME_GRAY && p.depth == 1) {
    QImage img(w, lines, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Copied row by row because QImage pads its rows to four bytes, while the source advances by
    // bytes_per_line. Nine pixels need (9 + 7) / 8 = 2 bytes.
    for (int y = 0; y < lines; ++y) std::memcpy(img.scanLine(y), src + y * bpl, size_t((w + 7) / 8));
    return img;
  }
  const bool rgb = p.format == SANE_FRAME_RGB;
  // Separate red, green and blue frames, as three-pass devices send them, are turned down: one of
  // them alone is not the full picture.
  if (!rgb && p.format != SANE_FRAME_GRAY) return QImage();
  if (p.depth != 8 && p.depth != 16) return QImage();
  QImage img(w, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
  const int samples = w * (rgb ? 3 : 1);
  for (int y = 0; y < lines; ++y) {
    uchar* d = img.scanLine(y);
    const uchar* s = src + y * bpl;
    if (p.depth == 8) {
      std::memcpy(d, s, size_t(samples));
    } else {
      const quint16* s16 = reinterpret_cast<const quint16*>(s);
      // SANE delivers 16-bit samples in the machine's byte order, so the shift finds the high byte
      // on any host: 0xABCD becomes 0xAB.
      for (int i = 0; i < samples; ++i) d[i] = uchar(s16[i] >> 8);
    }
  }
  return img;
}

class SaneScanner : public TScanDevice {
 public:
  QStringList Devices() override {
    QStringList out;
    if (!EnsureSane()) return out;
    const SANE_Device** list = nullptr;
    // SANE_TRUE limits the search to devices attached to this machine. The list stays SANE's
    // property and holds only until the next such call, so the names are copied out.
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return out;
    for (int i = 0; list[i]; ++i) out << QString::fromUtf8(list[i]->name);
    return out;
  }

  QString LastDevice() const override { return last_; }

  ScanEnd Acquire(const QString& device, const ScanOptions& o, const ScanEvents& ev,
                  const std::atomic<bool>& cancel) override {
    const auto status = [&](const QString& s) {
      if (ev.status) ev.status(s);
    };
    if (!EnsureSane()) return ScanEnd::NoSource;
    QString name = device;
    if (name.isEmpty()) {
      const QStringList all = Devices();
      if (all.isEmpty()) return ScanEnd::NoSource;
      name = all.first();
    }
    // Stored before the open, so LastDevice names the device tried even if it could not be opened.
    last_ = name;
    SANE_Handle h = nullptr;
    if (sane_open(name.toUtf8().constData(), &h) != SANE_STATUS_GOOD || !h) return ScanEnd::NoSource;
    status(QString());
    status(QStringLiteral("Status: Preparando"));
    // The caller's device options go first; the resolution, source and mode set afterwards win
    // when both name the same option.
    for (const auto& opt : o.deviceOptions) SetString(h, opt.first.toUtf8().constData(), opt.second);
    SetNumber(h, SANE_NAME_SCAN_RESOLUTION, o.resolution);
    // The feeder when the device has one (duplex when asked and offered), else the flatbed.
    bool feeder = false;
    const int src = FindOption(h, SANE_NAME_SCAN_SOURCE);
    if (src >= 0) {
      const QStringList choices = StringChoices(h, src);
      QString pick;
      if (o.duplex) pick = Choose(choices, {QStringLiteral("duplex")});
      // This is also the fallback when duplex was asked for but is not offered. Leaving out names
      // with duplex keeps a one-sided scan from taking a choice such as "ADF Duplex".
      if (pick.isEmpty())
        pick = Choose(choices, {QStringLiteral("ADF"), QStringLiteral("Feeder")}, {QStringLiteral("duplex")});
      if (!pick.isEmpty() && SetString(h, SANE_NAME_SCAN_SOURCE, pick)) feeder = true;
    }
    const int modeOpt = FindOption(h, SANE_NAME_SCAN_MODE);
    const QStringList modes = modeOpt >= 0 ? StringChoices(h, modeOpt) : QStringList();
    // 0 asks for one-bit pictures, 1 and 3 for grey, 2 for colour; another value leaves the
    // device's mode alone.
    if (o.colorFormat == 0) {
      const QString lineart = Choose(modes, {QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART), QStringLiteral("Binary")});
      if (!lineart.isEmpty()) {
        SetString(h, SANE_NAME_SCAN_MODE, lineart);
      } else {
        // Without a line-art mode, grey at a depth of 1 is tried instead. FrameImage goes by the
        // depth the frame reports, so a refused depth can still give a grey picture.
        SetString(h, SANE_NAME_SCAN_MODE, Choose(modes, {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY)}));
        SetNumber(h, SANE_NAME_BIT_DEPTH, 1);
      }
    } else if (o.colorFormat == 2) {
      SetString(h, SANE_NAME_SCAN_MODE, Choose(modes, {QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR)}));
      SetNumber(h, SANE_NAME_BIT_DEPTH, 8);
    } else if (o.colorFormat == 1 || o.colorFormat == 3) {
      SetString(h, SANE_NAME_SCAN_MODE, Choose(modes, {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY)}));
      SetNumber(h, SANE_NAME_BIT_DEPTH, 8);
    }
    ScanEnd end = ScanEnd::Complete;
    int pages = 0;
    for (;;) {
      if (cancel) {
        end = ScanEnd::Cancelled;
        break;
      }
      SANE_Status st = sane_start(h);
      if (st == SANE_STATUS_NO_DOCS) {
        // An empty feeder is the normal end once a page has come through; before the first page it
        // means that there was nothing to scan.
        end = pages == 0 ? ScanEnd::NotReady : ScanEnd::Complete;
        break;
      }
      if (st != SANE_STATUS_GOOD) {
        end = st == SANE_STATUS_JAMMED ? ScanEnd::Jammed
              : st == SANE_STATUS_DEVICE_BUSY ? ScanEnd::NotReady
              : st == SANE_STATUS_CANCELLED ? ScanEnd::Cancelled
                                            : ScanEnd::Failed;
        break;
      }
      SANE_Parameters p;
      if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD) {
        end = ScanEnd::Failed;
        break;
      }
      QByteArray data;
      // Only spares regrowth while reading. With an unknown height the reserve is skipped, and the
      // loop reads until the end of the frame all the same.
      if (p.lines > 0 && p.bytes_per_line > 0) data.reserve(qsizetype(p.lines) * p.bytes_per_line);
      std::vector<SANE_Byte> buf(64 * 1024);
      for (;;) {
        // Tested between blocks, so a cancel takes effect once the current sane_read has returned.
        // The status set here makes the code after the loop end the scan as Cancelled.
        if (cancel) {
          sane_cancel(h);
          st = SANE_STATUS_CANCELLED;
          break;
        }
        SANE_Int len = 0;
        st = sane_read(h, buf.data(), SANE_Int(buf.size()), &len);
        // SANE_STATUS_EOF is the good way out and marks a complete frame; after another status the
        // partial page is dropped.
        if (st != SANE_STATUS_GOOD) break;
        data.append(reinterpret_cast<const char*>(buf.data()), len);
      }
      if (st != SANE_STATUS_EOF) {
        // Some backends cancel their reader thread asynchronously; cancelled
        // at once, a reader that has only just started can be cut off inside
        // the allocator and hang the cancel. It gets a moment to get going.
        if (st != SANE_STATUS_CANCELLED) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        end = st == SANE_STATUS_JAMMED ? ScanEnd::Jammed
              : st == SANE_STATUS_CANCELLED ? ScanEnd::Cancelled
              : st == SANE_STATUS_NO_DOCS ? (pages == 0 ? ScanEnd::NotReady : ScanEnd::Complete)
                                          : ScanEnd::Failed;
        break;
      }
      const QImage img = FrameImage(p, data);
      if (img.isNull()) {
        end = ScanEnd::Failed;
        break;
      }
      ++pages;
      img.isNull() ? void() : (ev.page ? ev.page(img) : void());
      // Without a feeder the same sheet would be scanned again, so one page ends the run.
      if (!feeder) break;
    }
    // Each break of the page loop arrives here, so an opened handle is closed after errors too.
    // SANE also wants the cancel after a normal end, to finish the acquisition.
    sane_cancel(h);
    sane_close(h);
    status(QStringLiteral("Status: Source was closed."));
    status(QStringLiteral("Status: Ready"));
    return end;
  }

 private:
  QString last_;
};
}  // namespace

std::unique_ptr<TScanDevice> NewSaneScanner() { return std::make_unique<SaneScanner>(); }
