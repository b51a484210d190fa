// Reads any bytes as a drawing and draws it: the display list holds only finite paper
// coordinates, and its SVG is complete.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DisplayList.h"
#include "DisplayListSvg.h"
#include "JwwDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    TJwwData doc;
    doc.BindImageExr = true; // the image list without work files
    TMemoryStream in(std::vector<unsigned char>(data, data + size));
    if (!doc.ReadFrom(in)) return 0;
    TRenderLimits limits;
    limits.MaxBlockInstances = 4096;
    limits.MaxBlockItems = 1u << 16;
    const TDisplayList list = MakeDisplayList(doc, limits);
    for (const TDisplayItem& item : list.Items)
        for (const TPaperPoint& p : item.p)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    const std::string svg = DisplayListSvg(list);
    if (svg.size() < 7 || svg.compare(svg.size() - 7, 7, "</svg>\n") != 0) std::abort();
    return 0;
}
