/*
 * Draws a fixed-size panel with a heading, seal texts and a QR code, and saves it as a bitmap. The
 * setters return the object so that calls can be chained, and those that change the seals or the
 * host rebuild the QR image at once, so it agrees with them whenever it is read. SaveToPath checks
 * what Render takes for granted, fetches the state name if none was set, then renders and writes.
 * Render itself changes nothing and can be called for a preview with incomplete data.
 */
#include "seal_program/images/SelosImageBMP.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "core/kernel/Exceptions.h"
#include "reports/output/QrCode.h"
#include "seal_program/data/DModule.h"
#include "seal_program/images/BmpFile.h"
#include "seal_program/images/EstadoHeading.h"
#include "seal_program/images/ImageText.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/model/Selos.h"

namespace SealProgram {

using ImageText::Family;

namespace {
const QColor kBackground(0xDF, 0xDF, 0xDF);
const QColor kGrey(0x80, 0x80, 0x80);
// The bands leave 396 - 127 - 89 = 180 rows between them. The QR box is taller than that, from row
// 57 to row 326, so it reaches into both bands, and the portal lines start below it at row 337.
constexpr int kTopBand = 127;
constexpr int kBottomBand = 89;
const QRect kSealBox(0, kTopBand, 259, 179);
const QRect kQrBox(259, 57, 270, 270);
constexpr int kQrAreaWidth = 228;
constexpr int kQrAreaHeight = 220;
constexpr int kQuietZone = 1;

QImage qrBitmap(const QString& text) {
  const QrCode::Symbol s = QrCode::encode(text, QStringLiteral("L"));
  // The quiet zone is added on both sides: a symbol of 21 modules gives an image 23 pixels wide.
  // Scanners need this light edge to find the symbol.
  const int side = s.size + 2 * kQuietZone;
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int r = 0; r < s.size; ++r) {
    for (int c = 0; c < s.size; ++c) {
      // The column comes first in dark() as in setPixel(); both coordinates shift by the quiet
      // zone.
      if (s.dark(c, r)) img.setPixel(c + kQuietZone, r + kQuietZone, qRgb(0, 0, 0));
    }
  }
  return img;
}
}  // namespace

std::unique_ptr<TSelosImageBMP> TSelosImageBMP::New() {
  auto form = std::make_unique<TSelosImageBMP>();
  form->SetPortal(TModelConfig::GetInstance().PortalHost());
  return form;
}

// Encodes the address even without host or seals, so that QrBitmap and Render have an image from
// the start.
TSelosImageBMP::TSelosImageBMP() { GenerateQRCode(); }

TSelosImageBMP& TSelosImageBMP::SetTipo(int Tipo) {
  FSeloTipo = Tipo;
  return *this;
}

TSelosImageBMP& TSelosImageBMP::AddSelo(const QString& Serie) {
  if (!SeloTexto::IsValid(Serie))
    throw Exception(QStringLiteral("Selo inválido para a imagem: \"%1\". Um selo se escreve como AAA000000-A1A1.")
                        .arg(Serie.left(40)));
  // Reached only by a checked text, which QrTextFor relies on when it splits by position and
  // FileName when it builds a name without path separators.
  FSeloSerie << Serie;
  GenerateQRCode();
  return *this;
}

TSelosImageBMP& TSelosImageBMP::SetPortal(const QString& host) {
  portal_ = host.trimmed();
  GenerateQRCode();
  return *this;
}

TSelosImageBMP& TSelosImageBMP::SetEstado(const QString& cadgrlest) {
  estado_ = cadgrlest;
  return *this;
}

QString TSelosImageBMP::TipoLine() const { return SeloTipoTexto(FSeloTipo); }
QString TSelosImageBMP::CaptionLine() const { return SeloTipoCaption(FSeloTipo); }
QString TSelosImageBMP::SeloLine() const { return FSeloSerie.join(QLatin1Char(' ')); }

// For the single seal AAA000000-A1A1 the query becomes numSelo=AAA000000&validador=A1A1. With no
// seal or with several, the address stops after the question mark.
QString TSelosImageBMP::QrTextFor(const QString& host, const QStringList& selos) {
  QString text = QStringLiteral("https://") + host + QStringLiteral("/portal?");
  if (selos.size() == 1) {
    const SeloTexto s = SeloTexto::Split(selos.front());
    text += QStringLiteral("numSelo=") + s.numero + QStringLiteral("&validador=") + s.validador;
  }
  return text;
}

bool TSelosImageBMP::IsValidPortalHost(const QString& host) {
  // Each label between dots has 1 to 63 characters and neither starts nor ends with a hyphen. An
  // empty host fails because the first character is required, and a scheme or path fails because
  // slashes are not in the pattern.
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral("[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*"
                     "(:[0-9]{1,5})?")));
  return host.size() <= 253 && form.match(host).hasMatch();
}

std::optional<QFont> TSelosImageBMP::PortalFont(const QString& host) {
  // 9 pixels still print legibly at 300 dpi.
  return ImageText::FitOnOneLine(Family::Arial, 14, 9, true, kPortalLineWidth, host + QStringLiteral("/portal"));
}

void TSelosImageBMP::GenerateQRCode() { qr_ = qrBitmap(QrText()); }

// Type 5 with one seal gives 05-AAA000000-A1A1.BMP; with two or more, the last seal is appended
// after another hyphen. The seals between first and last do not show in the name, so two sets with
// the same type and ends share one file.
QString TSelosImageBMP::FileName(const QString& Path) const {
  QString name = QStringLiteral("%1-%2").arg(FSeloTipo, 2, 10, QLatin1Char('0')).arg(FSeloSerie.value(0));
  if (FSeloSerie.size() >= 2) name += QLatin1Char('-') + FSeloSerie.last();
  return QDir(Path).filePath(name + QStringLiteral(".BMP"));
}

QImage TSelosImageBMP::Render() const {
  // The scale enlarges the bitmap only; all coordinates below stay in the logical 549 by 396
  // panel.
  const qreal scale = ImageText::ScreenScale();
  QImage img(qRound(kWidth * scale), qRound(kHeight * scale), QImage::Format_RGB32);
  img.setDevicePixelRatio(scale);
  img.fill(kBackground);
  QPainter p(&img);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setPen(Qt::black);

  // Top band: the emblem and the court's heading.
  QSvgRenderer emblem(QStringLiteral(":/seal_program/brasao.svg"));
  emblem.render(&p, QRectF(16, 54, 55, 62));
  ImageText::Draw(p, QRect(78, 62, 177, 24), ImageText::Font(Family::Default, 16, true), Qt::AlignLeft | Qt::AlignTop,
                  QStringLiteral("PODER JUDICIÁRIO"));
  ImageText::Draw(p, QRect(78, 85, 177, kTopBand - 85), ImageText::Font(Family::Default, 14, true),
                  Qt::AlignLeft | Qt::AlignTop, EstadoHeading(estado_.value_or(QString())));

  // Seal box: type, caption and the seals in their frame.
  p.fillRect(kSealBox, Qt::white);
  const QFont typeFont = ImageText::Font(Family::Default, 14, true);
  // 259 - 10 - 20 = 229: 10 pixels of margin on the left and 20 on the right.
  const int lineWidth = kSealBox.width() - 10 - 20;
  int y = kSealBox.top() + 10;
  const int typeHeight = ImageText::WrappedHeight(typeFont, lineWidth, TipoLine());
  ImageText::Draw(p, QRect(10, y, lineWidth, typeHeight), typeFont, Qt::AlignLeft | Qt::AlignTop, TipoLine());
  y += typeHeight;
  // A type without a caption takes no height here, so the seals move up instead of leaving an
  // empty line.
  const int captionHeight = ImageText::WrappedHeight(typeFont, lineWidth, CaptionLine(), false);
  ImageText::Draw(p, QRect(10, y, lineWidth, captionHeight), typeFont, Qt::AlignLeft | Qt::AlignTop, CaptionLine());
  y += captionHeight + 10;
  const QFont sealFont = ImageText::Font(Family::Arial, 18, true);
  const int sealWidth = kSealBox.width() - 20 - 20;
  // Several seals are one text joined by spaces, so they wrap between seals and the frame grows
  // with the number of lines.
  const QRect sealLine(20, y, sealWidth, ImageText::WrappedHeight(sealFont, sealWidth, SeloLine()));
  ImageText::Draw(p, sealLine, sealFont, Qt::AlignLeft | Qt::AlignTop, SeloLine());
  p.setPen(kGrey);
  // The frame stands 8 pixels outside the text. drawRect with a one-pixel pen draws its right and
  // bottom lines one pixel beyond the rectangle's size, hence the - 1.
  p.drawRect(sealLine.adjusted(-8, -8, 8 - 1, 8 - 1));

  // QR box: the symbol scaled to fit its area, every module kept sharp.
  p.fillRect(kQrBox, Qt::white);
  p.drawRect(kQrBox.adjusted(0, 0, -1, -1));
  const QRect area(kQrBox.left() + (kQrBox.width() - kQrAreaWidth) / 2,
                   kQrBox.top() + (kQrBox.height() - kQrAreaHeight) / 2, kQrAreaWidth, kQrAreaHeight);
  // The area is 228 by 220 but the symbol must stay square, so the side is 220 and the spare 8
  // columns are split: the symbol starts at 280 + 4 = 284.
  const int side = qMin(area.width(), area.height());
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side), qr_);

  // Bottom band: what the seal is and where to check it.
  const int band = kHeight - kBottomBand;
  // The pen is still grey from the two frames, and the text below takes its colour.
  p.setPen(Qt::black);
  ImageText::Draw(p, QRect(6, band + 9, 251, 73), ImageText::Font(Family::Arial, 18, true), Qt::AlignCenter,
                  QStringLiteral("SELO DIGITAL DE AUTENTICIDADE"));
  const QFont portalFont = ImageText::Font(Family::Arial, 14, true);
  const QRect under(248, band + 30, kPortalLineWidth, 19);
  ImageText::Draw(p, under, portalFont, Qt::AlignHCenter | Qt::AlignTop,
                  QStringLiteral("Consulte a validade do Selo Digital em:"));
  // Falls back to the normal size when the host fits in none, so a preview still shows something;
  // SaveToPath refuses such a host.
  ImageText::Draw(p, under.translated(0, 19), PortalFont(portal_).value_or(portalFont),
                  Qt::AlignHCenter | Qt::AlignTop, portal_ + QStringLiteral("/portal"));
  p.end();
  return img;
}

QString TSelosImageBMP::SaveToPath(const QString& Path) {
  // These checks come before the state is read and the file is written, so a refused call leaves
  // neither a file nor a changed object.
  if (FSeloSerie.isEmpty()) throw Exception(QStringLiteral("Nenhum selo foi informado para a imagem."));
  if (portal_.isEmpty())
    throw Exception(QStringLiteral("O endereço do portal de validação dos selos não está configurado "
                                   "(chave PORTAL da seção [SD] do config.ini)."));
  if (!IsValidPortalHost(portal_))
    throw Exception(QStringLiteral("O endereço do portal de validação dos selos (chave PORTAL da seção [SD] do "
                                   "config.ini) deve ser só o nome do servidor, sem \"https://\" nem caminho: \"%1\".")
                        .arg(portal_));
  if (!PortalFont(portal_))
    throw Exception(QStringLiteral("O endereço do portal de validação dos selos (chave PORTAL da seção [SD] do "
                                   "config.ini) é longo demais para caber na imagem do selo: \"%1\".")
                        .arg(portal_));
  if (Path.trimmed().isEmpty()) throw Exception(QStringLiteral("A pasta das imagens não foi informada."));
  // Read once and kept for later saves. It must come before Render, which would otherwise draw the
  // heading from an empty state name. A state set to an empty text counts as set and is not
  // replaced.
  if (!estado_) estado_ = TDModule::GetInstance().OfficeState();
  const QString file = FileName(Path);
  SaveBmp300(Render(), file);
  return file;
}

}  // namespace SealProgram
