/*
 * Maps a place and a key to an SVG resource with an optional tint, and draws it as a pixmap. A
 * request passes from pixmap through find, which searches the list built from the constant table,
 * to render, which looks in Qt's global pixmap cache before drawing. An unmapped use travels the
 * same path as an empty file name and comes out as a null pixmap, so callers can ask without
 * checking first. Changing a picture means changing its table row; no other code here names an
 * icon.
 */
#include "core/ui/Icons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {
// Plain pointers and a number keep the table constant data; all() turns the rows into Qt types.
// Since tint 0 means untinted, pure black cannot be asked for as a tint.
struct Row {
  const char* place;
  const char* key;
  const char* file;  // below :/icons/
  unsigned tint;     // 0: the icon's own colours
};
// Tints are written as 0xRRGGBB without alpha; the QColor made from them is opaque.
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kDark = 0x34474B;
constexpr unsigned kRed = 0xBB3B3B;
constexpr unsigned kGreen = 0x2E8B57;

// Each start-page module tile, each menu entry and each image-list index has a
// picture of its own; uses in different places may share one.
const Row kRows[] = {
    {"tile", "bt_NtAutenticacao", "colour/application-certificate.svg", 0},
    {"tile", "bt_NtFirma", "colour/calligrawords.svg", 0},
    {"tile", "bt_NtProcuracao", "colour/x-office-document.svg", 0},
    {"tile", "Panel2", "colour/gnome-books.svg", 0},
    {"tile", "Panel4", "colour/accessories-safe.svg", 0},
    {"tile", "bt_NtAtoNotarial", "colour/accessories-notes.svg", 0},
    {"tile", "btNt_CivilNascimento", "colour/kuser.svg", 0},
    {"tile", "btNt_CivilCasamento", "colour/addressbook.svg", 0},
    {"tile", "btNt_CivilObito", "colour/preferences-desktop-personal.svg", 0},
    {"tile", "btNt_PtDistribuicao", "colour/preferences-system-network-sharing.svg", 0},
    {"tile", "btNt_PtProtesto", "colour/org.gnome.Keysign.svg", 0},
    {"tile", "btNt_RITalao", "colour/kfm_home.svg", 0},
    {"tile", "btRTD_Integral", "colour/folder-documents.svg", 0},
    {"tile", "btRPJ", "colour/applications-office.svg", 0},

    {"menu", "0", "symbolic/mail-mailbox.svg", kWhite},
    {"menu", "1", "symbolic/mail-inbox.svg", kWhite},
    {"menu", "2", "symbolic/mail-send.svg", kWhite},
    {"menu", "3", "symbolic/accessories-calculator.svg", kWhite},
    {"menu", "4", "symbolic/package-x-generic.svg", kWhite},
    {"menu", "5", "symbolic/document-send.svg", kWhite},
    {"menu", "6", "symbolic/ephy-bookmarks.svg", kWhite},
    {"menu", "7", "symbolic/emblem-documents.svg", kWhite},
    {"menu", "8", "symbolic/folder-publicshare.svg", kWhite},
    {"menu", "9", "symbolic/document-properties.svg", kWhite},
    {"menu", "10", "symbolic/application-certificate.svg", kWhite},
    {"menu", "11", "symbolic/emblem-shared.svg", kWhite},
    {"menu", "12", "symbolic/preferences-system.svg", kWhite},
    {"menu", "13", "symbolic/org.gnome.Settings-notifications.svg", kWhite},
    {"menu", "14", "symbolic/office-calendar.svg", kWhite},
    {"menu", "15", "symbolic/system-users.svg", kWhite},
    {"menu", "16", "symbolic/go-home.svg", kWhite},
    {"menu", "17", "symbolic/network-server.svg", kWhite},

    {"button", "btTopUpdate", "symbolic/software-update-available.svg", kWhite},
    {"button", "btTopUpdateOff", "symbolic/emblem-synchronizing.svg", kRed},
    {"button", "btTopLogof", "symbolic/system-log-out.svg", kWhite},
    {"button", "btTopMinimizar", "symbolic/window-minimize.svg", kWhite},
    {"button", "btTopFechar", "symbolic/window-close.svg", kWhite},
    {"button", "mnLeft", "symbolic/pan-start.svg", kWhite},
    {"button", "mnRight", "symbolic/pan-end.svg", kWhite},
    {"button", "ImgCloseP", "symbolic/window-close.svg", kDark},
    {"button", "form_ImgClose", "symbolic/window-close.svg", kWhite},
    {"button", "Img_ConectOk", "symbolic/emblem-default.svg", kGreen},
    {"button", "Img_ConectErro", "symbolic/emblem-important.svg", kRed},
    {"button", "ImgMinimizar", "symbolic/window-minimize.svg", kWhite},
    {"button", "ImgBanco", "symbolic/network-server.svg", kWhite},
    {"button", "btListar", "symbolic/view-list.svg", kDark},
    {"button", "btImprimirDBGrid", "symbolic/printer.svg", kDark},
    {"button", "btConfigurarDBGrid", "symbolic/view-list-bullet.svg", kDark},
    {"button", "FbtNovo", "symbolic/document-new.svg", kDark},
    {"button", "FbtSalvar", "symbolic/document-save.svg", kDark},
    {"button", "FbtCancelar", "symbolic/edit-undo.svg", kDark},
    {"button", "FbtImprimir", "symbolic/printer.svg", kDark},
    {"button", "FbtVisualizar", "symbolic/document-print-preview.svg", kDark},
    {"button", "FbtConsultar", "symbolic/edit-find.svg", kDark},
    {"button", "FbtExcluir", "symbolic/edit-delete.svg", kDark},
    {"button", "FbtFuncoes", "symbolic/preferences-system.svg", kDark},
    {"button", "Ct_Novo_Img", "symbolic/document-new.svg", kDark},
    {"button", "Ct_Editar_Img", "symbolic/document-properties.svg", kDark},
    {"button", "Ct_Salvar_Img", "symbolic/document-save.svg", kDark},
    {"button", "Ct_Cancelar_Img", "symbolic/edit-undo.svg", kDark},
    {"button", "Ct_Excluir_Img", "symbolic/edit-delete.svg", kDark},
    {"button", "Ct_Visualizar_Img", "symbolic/document-print-preview.svg", kDark},
    {"button", "Ct_Voltar_Img", "symbolic/pan-start.svg", kDark},
    {"button", "Ct_Imprimir_Img", "symbolic/printer.svg", kDark},
    {"button", "btImprimirCertidao_Img", "symbolic/application-certificate.svg", kDark},
    {"button", "btImprimirLivro_Img", "symbolic/printer.svg", kDark},

    {"picture", "ImgUsuario", "colour/user-info.svg", 0},
    {"picture", "ImgChave", "colour/keyring-manager.svg", 0},

    {"choice", "0", "colour/gnome-pdf.svg", 0},
    {"choice", "1", "colour/x-office-spreadsheet.svg", 0},
    {"choice", "2", "colour/kaddressbook.svg", 0},
    {"choice", "3", "colour/evolution-memos.svg", 0},
    {"choice", "4", "colour/preferences-certificates.svg", 0},
    {"choice", "5", "colour/accessories-dictionary.svg", 0},
    {"choice", "6", "colour/user-info.svg", 0},
    {"choice", "7", "colour/kfloppy.svg", 0},
    {"choice", "8", "colour/homebank.svg", 0},
    {"choice", "9", "colour/org.gnome.Keysign.svg", 0},

    {"grid", "0", "symbolic/x-office-document.svg", 0x404040},
    {"grid", "1", "symbolic/x-office-address-book.svg", 0x8A6D3B},
};
}  // namespace

namespace Icons {
// The reference stays valid until the program's static objects are destroyed, so callers may keep
// it.
const QList<Use>& all() {
  // The lambda runs once, on the first call, and later calls return the same list.
  static const QList<Use> uses = [] {
    QList<Use> out;
    for (const Row& r : kRows)
      out.append({QString::fromLatin1(r.place), QString::fromLatin1(r.key),
                  QStringLiteral(":/icons/") + QString::fromLatin1(r.file), r.tint ? QColor(r.tint) : QColor()});
    return out;
  }();
  return uses;
}

Use find(const QString& place, const QString& key) {
  // Goes through the list in table order and returns the first exact match, case included. A
  // second row with the same place and key would never be reached.
  for (const Use& u : all())
    if (u.place == place && u.key == key) return u;
  // Place and key are handed back with an empty file and an invalid colour, which render answers
  // with a null pixmap.
  return {place, key, QString(), QColor()};
}

QPixmap render(const QString& file, const QSize& size, const QColor& tint) {
  if (file.isEmpty() || size.isEmpty()) return QPixmap();
  // The size is given in logical pixels, so the drawing is made larger by the screen's ratio:
  // 16x16 at ratio 1.5 is drawn on 24x24 pixels. Without an application object the ratio counts as
  // 1.
  const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  // File, logical size, tint and ratio are all part of the key, so the same icon in another colour
  // or on a denser screen gets its own entry. An untinted icon leaves the tint field empty.
  const QString cacheKey = QStringLiteral("ledrano-icon:%1:%2x%3:%4:%5")
                               .arg(file)
                               .arg(size.width())
                               .arg(size.height())
                               .arg(tint.isValid() ? tint.name() : QString())
                               .arg(dpr);
  QPixmap pm;
  if (QPixmapCache::find(cacheKey, &pm)) return pm;
  QSvgRenderer svg(file);
  // A file that cannot be loaded gives a null pixmap that is not cached, so the next request tries
  // to load it again.
  if (!svg.isValid()) return QPixmap();
  // Without this a picture that is not square would be stretched to fill the size asked for.
  svg.setAspectRatioMode(Qt::KeepAspectRatio);
  pm = QPixmap(size * dpr);
  // A new pixmap has undefined content. It must be transparent before drawing, because the tint
  // below follows the alpha found here.
  pm.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is changed further and cached. The pixmap
    // still has ratio 1 here, so the coordinates are device pixels.
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size * dpr)));
    if (tint.isValid()) {
      // SourceIn keeps the alpha already drawn and replaces the colour: an edge pixel at half
      // opacity stays at half opacity in the tint, and the background stays transparent.
      // Differences of colour within the icon are lost, so this suits one-colour icons.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(pm.rect(), tint);
    }
  }
  // Set only after drawing, so that 24 device pixels at ratio 1.5 are shown as 16 logical ones.
  pm.setDevicePixelRatio(dpr);
  // The cache may drop entries when it is full; the icon is then simply drawn again on the next
  // request.
  QPixmapCache::insert(cacheKey, pm);
  return pm;
}

// The tint comes from the table row; for another colour call render directly.
QPixmap pixmap(const QString& place, const QString& key, const QSize& size) {
  const Use u = find(place, key);
  return render(u.file, size, u.tint);
}
}  // namespace Icons
