// glib's headers name members "signals": they come before any Qt header.
#include <fprint.h>

#include "notes/autografo/Biometria.h"

// Both pointers are references this class holds, null when it has none. fechar tests and clears
// them, so calling it twice or after a failed start does no harm.
struct LibfprintReader::Impl {
  FpContext* context = nullptr;
  FpDevice* device = nullptr;
};

namespace {
// Takes the error over: the text is copied and the GError freed, so the caller must not use it
// afterwards.
QString takeError(GError* e) {
  if (!e) return QString();
  const QString s = QString::fromUtf8(e->message);
  g_error_free(e);
  return s;
}
}  // namespace

LibfprintReader::LibfprintReader() : d_(std::make_unique<Impl>()) {}

LibfprintReader::~LibfprintReader() { fechar(); }

bool LibfprintReader::iniciar(QString* erro) {
  // An existing context is kept, so a second call does not lose the first one.
  if (!d_->context) d_->context = fp_context_new();
  if (!d_->context && erro) *erro = QStringLiteral("libfprint não iniciou");
  return d_->context != nullptr;
}

bool LibfprintReader::abrir(QString* erro) {
  if (!d_->context) return false;
  // The array belongs to the context and is not freed here.
  GPtrArray* devices = fp_context_get_devices(d_->context);
  if (!devices || devices->len == 0) return false;
  FpDevice* dev = FP_DEVICE(g_ptr_array_index(devices, 0));
  GError* e = nullptr;
  if (!fp_device_open_sync(dev, nullptr, &e)) {
    if (erro) *erro = takeError(e);
    return false;
  }
  // Holds its own reference, since the array's entry belongs to the context. It is set only after
  // a successful open, so fechar never closes a device that was not opened.
  d_->device = FP_DEVICE(g_object_ref(dev));
  return true;
}

std::optional<QByteArray> LibfprintReader::enrolar(Biometria::Mao mao, QString* erro) {
  if (!d_->device) return std::nullopt;
  FpPrint* modelo = fp_print_new(d_->device);
  // Each hand is represented by its index finger.
  fp_print_set_finger(modelo, mao == Biometria::Mao::Esquerda ? FP_FINGER_LEFT_INDEX : FP_FINGER_RIGHT_INDEX);
  GError* e = nullptr;
  // The call takes the template print over.
  FpPrint* print = fp_device_enroll_sync(d_->device, modelo, nullptr, nullptr, nullptr, &e);
  if (!print) {
    if (erro) *erro = takeError(e);
    return std::nullopt;
  }
  guchar* data = nullptr;
  gsize size = 0;
  std::optional<QByteArray> out;
  // `e` is still null here, as glib requires, because a successful enrolment leaves it unset.
  if (fp_print_serialize(print, &data, &size, &e)) {
    // Copies the bytes, as glib's buffer is freed on the next line.
    out = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    g_free(data);
  } else if (erro) {
    *erro = takeError(e);
  }
  g_object_unref(print);
  return out;
}

void LibfprintReader::fechar() {
  // The device is closed while its reference is still held, and it goes before the context that
  // found it. An error on closing is ignored.
  if (d_->device) {
    fp_device_close_sync(d_->device, nullptr, nullptr);
    g_object_unref(d_->device);
    d_->device = nullptr;
  }
  if (d_->context) {
    g_object_unref(d_->context);
    d_->context = nullptr;
  }
}
