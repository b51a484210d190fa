#pragma once

// Reading what a print job wrote: poppler's tools on the PDF, its pages as images.

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "DisplayListPainter.h"
#include "UiTestSupport.h"

namespace tintora::test {

// The list as the preview paints it, the whole sheet at that resolution.
inline QImage Painted(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>& bytes, int dpi) {
    const double unitsPerMm = dpi / 25.4;
    QImage image(static_cast<int>(std::lround(list.SheetWidth * unitsPerMm)),
                 static_cast<int>(std::lround(list.SheetHeight * unitsPerMm)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintDisplayList(p, list, DecodeImages(bytes), {unitsPerMm, 0, 0, image.width() / 2.0, image.height() / 2.0},
                     QRectF(image.rect()));
    return image;
}

inline bool HavePdfTools() {
    for (const char* tool : {"pdfinfo", "pdftoppm"})
        if (QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("command -v %1 >/dev/null").arg(tool)}) !=
            0)
            return false;
    return true;
}

inline QString ToolOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each page's size in points, as pdfinfo gives it.
inline std::vector<QSizeF> PdfPageSizes(const std::filesystem::path& pdf) {
    const QString info =
        ToolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                               QStringLiteral("-l"), QStringLiteral("1000"), Q(pdf)});
    std::vector<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts"));
    for (auto m = line.globalMatch(info); m.hasNext();) {
        const auto match = m.next();
        sizes.emplace_back(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// A page of the PDF as an image at that resolution.
inline QImage PdfPage(const std::filesystem::path& pdf, int page, int dpi) {
    const std::filesystem::path stem =
        pdf.parent_path() / (pdf.stem().string() + "-page" + std::to_string(page));
    const QString n = QString::number(page);
    ToolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n, Q(pdf), Q(stem)});
    return QImage(Q(stem) + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Pixels whose channels differ by more than antialiasing greys do: ink of a colour.
inline int ColouredPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int hi = std::max({c.red(), c.green(), c.blue()}),
                      lo = std::min({c.red(), c.green(), c.blue()});
            if (hi - lo > 48) ++n;
        }
    return n;
}

// Where the page has ink (thin lines rasterise as light greys), on a coarse grid (cells of cell × cell
// pixels), for comparing two pictures of one drawing that were rasterised apart.
inline std::vector<bool> DarkCells(const QImage& image, int cell) {
    const int w = image.width() / cell, h = image.height() / cell;
    std::vector<bool> dark(static_cast<std::size_t>(w * h), false);
    for (int y = 0; y < h * cell; ++y)
        for (int x = 0; x < w * cell; ++x)
            if (qGray(image.pixel(x, y)) < 224)
                dark[static_cast<std::size_t>(y / cell * w + x / cell)] = true;
    return dark;
}

// The share of a's dark cells that are dark in b as well.
inline double DarkAgreement(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t both = 0, inA = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        inA += a[i];
        both += a[i] && b[i];
    }
    return inA == 0 ? 0 : static_cast<double>(both) / static_cast<double>(inA);
}

} // namespace tintora::test
