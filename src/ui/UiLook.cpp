/*
 * Supplies the look shared by the windows: a font chosen from the installed families and an icon
 * painted in code. Both functions build their result afresh at each call and need a running
 * QGuiApplication, since fonts and pixmaps depend on it.
 */
#include "UiLook.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

#include "ColourSettings.h"

namespace tintora {

QFont UiFont() {
    const QStringList installed = QFontDatabase::families();
    QStringList families;
    if (installed.contains(QStringLiteral("Tahoma"))) families << QStringLiteral("Tahoma");
    // Tahoma has no kana or kanji: a Japanese face follows it for the captions.
    for (const char* name :
         {"Noto Sans CJK JP", "Yu Gothic UI", "Meiryo UI", "MS UI Gothic", "Source Han Sans JP"}) {
        // Only the first installed face is taken. If neither it nor Tahoma is found, the list
        // stays empty and the system font keeps its own family.
        if (installed.contains(QLatin1String(name))) {
            families << QLatin1String(name);
            break;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!families.isEmpty()) font.setFamilies(families);
    font.setPixelSize(13);
    return font;
}

QIcon TintoraIcon() {
    QIcon icon;
    TColorSettings colours;
    for (int size : {16, 32, 48, 64, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // One unit is a sixteenth of the icon, so the drawing scales: at 32 pixels m is 2, and the
        // strokes start at 5 with a step of (32 - 9) / 8 = 2.875.
        const qreal m = size / 16.0;
        p.setPen(QPen(QColor(60, 60, 60), m * 0.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(m, m * 0.5, size - 2 * m, size - m), m, m);
        // Eight strokes in the default printer colours of pens 1 to 8.
        const qreal top = m * 2.5, step = (size - 4.5 * m) / 8.0;
        for (int pen = 1; pen <= 8; ++pen) {
            const std::int32_t v = colours.PrtColors[static_cast<std::size_t>(pen)];
            // Red is in the lowest byte: 0xD07000 gives red 0, green 112, blue 208.
            const QColor c(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
            const qreal y = top + step * (pen - 1);
            p.fillRect(QRectF(m * 3, y, size - 6 * m, std::max<qreal>(1.0, step * 0.7)), c);
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace tintora
