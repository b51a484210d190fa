/*
 * Writes a drawing's settings and contents as plain UTF-8 text in aligned columns. DescribeDrawing
 * needs only what the header part holds, while DescribeContents counts entities, blocks and images
 * and so needs the whole drawing. Both only read the document.
 */
#include "DrawingReport.h"

#include <cstdio>
#include <sstream>

#include "TextCodec.h"

namespace tintora {

std::string ColourHex(std::int32_t colour) {
    // Unsigned, so that the shifts and the %X arguments are well defined. The low byte is printed
    // first because it is red: 255 gives #FF0000.
    const auto c = static_cast<std::uint32_t>(colour);
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

namespace {

std::string ColourCell(std::int32_t colour) {
    // The longest cell for a colour up to 0xFFFFFF is "#FFFFFF (16777215)", 18 characters, which
    // leaves a gap in the 22-wide column.
    return ColourHex(colour) + " (" + std::to_string(colour) + ")";
}

std::string Pad(std::string s, std::size_t width) {
    // A text that already fills the width is kept whole, so a long value shifts its row instead of
    // losing digits.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The memo's line breaks start new lines, indented under the first; those at its end start none.
std::string MemoLines(const JwwString& memo) {
    std::string text = Utf16ToUtf8(HeldTextToUtf16(memo));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    std::string out;
    // Going byte by byte works in UTF-8, since CR and LF never occur inside a multi-byte
    // character. The six spaces match the width of "Memo: ".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // CR LF is one break, so the LF is skipped; "A\r\nB" becomes two lines, not three.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\n      ";
        } else if (text[i] == '\n') {
            out += "\n      ";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Indexed by the codec's entity kind, whose dispatch gives the counts in the stored order.
constexpr const char* kKindNames[] = {"",      "lines",      "arcs",   "points",
                                      "texts", "dimensions", "solids", "block insertions"};

} // namespace

std::string DescribeDrawing(const TJwwData& doc) {
    std::ostringstream out;
    const TEntJwwHeader& h = doc.Enthd;
    out << "Version: " << h.jwVer << "\n";
    out << "Memo: " << MemoLines(h.strMemo) << "\n";
    out << "nColorPrint: " << h.nColorPrint << "\n";
    out << "UTF-16 strings (MojiEncode): " << (doc.MojiEncode ? "yes" : "no") << "\n";
    out << "Pen colours:\n";
    out << "  " << Pad("No", 4) << Pad("Screen colour", 22) << Pad("Width", 7) << Pad("Printer colour", 22)
        << Pad("Width", 7) << "Point radius\n";
    // The row number is the index into EntCol, which is the pen colour number.
    for (std::size_t i = 0; i < doc.EntCol.size(); ++i) {
        const TEntJwwColorNo& c = doc.EntCol[i];
        char radius[32];
        std::snprintf(radius, sizeof radius, "%g", c.adPrtTenHankei);
        out << "  " << Pad(std::to_string(i), 4) << Pad(ColourCell(c.aPenColor), 22)
            << Pad(std::to_string(c.anPenWidth), 7) << Pad(ColourCell(c.aPrtPenColor), 22)
            << Pad(std::to_string(c.anPrtPenWidth), 7) << radius << "\n";
    }
    return out.str();
}

std::string DescribeContents(const TJwwData& doc) {
    std::ostringstream out;
    out << "Entities: " << doc.EntNo.size() << "\n";
    // The list view hands out mutable pointers; nothing here changes the document.
    const_cast<TJwwData&>(doc).MainList().ForEachKind([&](int kind, const auto&, std::int32_t n) {
        // kind indexes kKindNames directly, so a new entity kind needs a name there at the same
        // position. The longest label, "block insertions:", has 17 characters and sets the width
        // of 18.
        out << "  " << Pad(std::string(kKindNames[kind]) + ":", 18) << n << "\n";
    });
    out << "Block definitions: " << doc.EntBlockDefN << " (" << doc.EntBlockNum << " used by the drawing)\n";
    out << "Embedded images: " << doc.BindImageN << "\n";
    for (const auto& image : doc.BindImage)
        out << "  " << Utf16ToUtf8(HeldTextToUtf16(image.Fname)) << " (" << image.Fsize << " bytes)\n";
    return out.str();
}

} // namespace tintora
