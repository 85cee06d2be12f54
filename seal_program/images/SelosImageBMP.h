#pragma once
// The seal image: up to four seals of one type with the court's heading, the
// type and its caption, the seal texts and a QR code that leads to the
// court's seal-validation portal, written as a 300-dpi BMP file named after
// the type and the first and last seal ("05-AAA000000-A1A1.BMP").
//
//   TSelosImageBMP::New()->SetTipo(5).AddSelo(s1).AddSelo(s2).SaveToPath(folder);
//
// Only seal texts of the form "AAA000000-A1A1" are taken, so that a file name
// never leaves the folder it is written to.
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace SealProgram {

class TSelosImageBMP {
 public:
  static constexpr int kWidth = 549;
  static constexpr int kHeight = 396;

  // The portal host is the settings' (TModelConfig::PortalHost).
  static std::unique_ptr<TSelosImageBMP> New();
  TSelosImageBMP();

  TSelosImageBMP& SetTipo(int Tipo);
  // Throws Exception, and keeps the list as it was, for a text that is not a seal text.
  TSelosImageBMP& AddSelo(const QString& Serie);
  TSelosImageBMP& SetPortal(const QString& host);
  // The office's state name (CADGRLEST); unset, SaveToPath reads it from the settings table.
  TSelosImageBMP& SetEstado(const QString& cadgrlest);

  int Tipo() const { return FSeloTipo; }
  const QStringList& Selos() const { return FSeloSerie; }
  QString TipoLine() const;
  QString CaptionLine() const;
  QString SeloLine() const;
  QString QrText() const { return QrTextFor(portal_, FSeloSerie); }
  // One pixel per module with a quiet zone of one module, black on white.
  const QImage& QrBitmap() const { return qr_; }

  // The address of one seal, or the portal's address up to "?" for several.
  static QString QrTextFor(const QString& host, const QStringList& selos);
  // Whether the text is a host name (with a port, perhaps) and nothing else.
  static bool IsValidPortalHost(const QString& host);
  // The portal line ("host/portal") and its place: Arial 14 bold, smaller for
  // a long host so that it stays on its one line; none when even the
  // smallest size does not hold it.
  static constexpr int kPortalLineWidth = kWidth - 248;
  static std::optional<QFont> PortalFont(const QString& host);

  // The file SaveToPath writes in that folder.
  QString FileName(const QString& Path) const;
  // The panel as drawn (heading state as set).
  QImage Render() const;
  // Renders and writes the file, replacing one of that name; returns its
  // name. Throws Exception without a seal, without a valid portal host, or
  // when the file cannot be written.
  QString SaveToPath(const QString& Path);

 private:
  void GenerateQRCode();

  int FSeloTipo = 0;
  QStringList FSeloSerie;
  QString portal_;
  std::optional<QString> estado_;
  QImage qr_;
};

}  // namespace SealProgram
