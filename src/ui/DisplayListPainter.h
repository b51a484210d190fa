#pragma once

// A display list painted with a QPainter on any device: the preview's picture or a printer's
// page. The mapping carries device units per paper millimetre, so widths, dashes and texts keep
// their size on paper at any resolution.

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <vector>

#include "DisplayList.h"
#include "DisplayListSvg.h"

class QPainter;

namespace tintora {

// Paper millimetres (y up) to device coordinates (y down): the paper point (CentreX, CentreY)
// lands on the device point (DeviceX, DeviceY).
struct TPaperMapping {
    double UnitsPerMm = 1;
    double CentreX = 0, CentreY = 0;
    double DeviceX = 0, DeviceY = 0;
    QPointF Px(double x, double y) const {
        return {DeviceX + (x - CentreX) * UnitsPerMm, DeviceY - (y - CentreY) * UnitsPerMm};
    }
    QPointF Px(TPaperPoint p) const { return Px(p.x, p.y); }
};

struct TPaintCounts {
    std::size_t Painted = 0; // items painted one by one
    std::size_t Merged = 0;  // items merged into device pixels as too small to draw
};

// The list's images decoded, by the list's index; an image that is missing or unreadable is null.
std::vector<QImage> DecodeImages(const std::vector<std::optional<TImageBytes>>& bytes);

// Paints the list's items (not the paper under them) through mapping; only what falls inside
// visible (device coordinates) is drawn.
TPaintCounts PaintDisplayList(QPainter& p, const TDisplayList& list, const std::vector<QImage>& images,
                              const TPaperMapping& mapping, const QRectF& visible);

} // namespace tintora
