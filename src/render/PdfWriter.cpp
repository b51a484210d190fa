// The PDF painter of the display list. The page's user space is the sheet in millimetres with
// its origin at the centre (one `cm` at the start of each page), so items are written in the
// display list's own numbers; sheets beyond PDF's page-size limit take a larger UserUnit.

#include "PdfWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "FileHelpers.h"
#include "PdfFonts.h"
#include "PdfImages.h"
#include "PdfObjects.h"
#include "TextCodec.h"

namespace tintora {

using pdf::Num;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// PDF's largest page side in default units.
constexpr double kMaxPageUnits = 14400;
// How far a Bézier curve may stray from the true ellipse.
constexpr double kCurveTolerance = 0.01;
// A content stream is compressed in pieces of about this size.
constexpr std::size_t kContentPiece = 1 << 16;
// The frame of an image that cannot be shown.
constexpr float kFrameWidth = 0.1f;

// Half-width characters take half a cell: the single-byte ones of code page 932.
bool HalfWidth(char32_t ch) {
    return ch < 0x80 || (ch >= 0xFF61 && ch <= 0xFF9F);
}

std::string Colour(std::uint32_t c, const char* op) {
    std::string s;
    for (unsigned shift : {0u, 8u, 16u}) s += Num(((c >> shift) & 0xFFu) / 255.0, 4) + " ";
    return s + op + "\n";
}

std::string Hex4(unsigned v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int k = 3; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = kHex[v & 15];
    return s;
}

// Error of the usual cubic approximation of a unit circle arc of angle theta (radial, at most).
double CircleCurveError(double theta) {
    const double s = std::sin(theta / 4), c = std::cos(theta / 4);
    return 4.0 / 27.0 * std::pow(s, 6) / (c * c);
}

} // namespace

std::vector<TCurvePoint> ArcBeziers(const TDisplayItem& e) {
    const double sweep = e.Full ? 2 * std::numbers::pi : std::clamp<double>(e.sweep, 0, 2 * std::numbers::pi);
    const double start = e.Full ? 0 : e.start;
    const double radius = std::max(std::fabs(e.rx), std::fabs(e.ry));
    // An affine image of a circle strays at most its largest radius times the circle's error.
    int n = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2))));
    while (n < 4096 && radius * CircleCurveError(sweep / n) > kCurveTolerance / 2) n *= 2;
    const double ct = std::cos(e.tilt), st = std::sin(e.tilt);
    auto map = [&](double u, double v) {
        const double x = e.rx * u, y = e.ry * v;
        return TCurvePoint{e.p[0].x + ct * x - st * y, e.p[0].y + st * x + ct * y};
    };
    std::vector<TCurvePoint> points;
    points.reserve(static_cast<std::size_t>(3 * n + 1));
    const double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
    points.push_back(map(std::cos(start), std::sin(start)));
    for (int i = 0; i < n; ++i) {
        const double a = start + i * step, b = start + (i + 1) * step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        points.push_back(map(ca - k * sa, sa + k * ca));
        points.push_back(map(cb + k * sb, sb - k * cb));
        points.push_back(map(cb, sb));
    }
    return points;
}

struct TPdfDocument::TImpl {
    explicit TImpl(TSink sink) : out(std::move(sink)), fonts(out), pages(out.Reserve()) {}

    pdf::TObjects out;
    pdf::TFonts fonts;
    int pages;
    std::vector<int> pageObjects;
    std::vector<std::pair<int, std::u16string>> bookmarks; // page object, title
    std::u16string title;
};

namespace {

// One page's content stream, written in compressed pieces as the items are drawn.
class TContent {
public:
    TContent(pdf::TObjects& out, pdf::TFonts& fonts, const TDisplayList& list, TPdfNotes& notes,
             const std::map<std::uint32_t, std::optional<int>>& images)
        : out_(out), fonts_(fonts), list_(list), notes_(notes), images_(images) {}

    void Begin(double scale) {
        Put(Num(scale, 6) + " 0 0 " + Num(scale, 6) + " " + Num(list_.SheetWidth / 2.0 * scale, 4) + " " +
            Num(list_.SheetHeight / 2.0 * scale, 4) + " cm\n1 J 1 j\n");
    }
    void Item(const TDisplayItem& item) {
        switch (item.Kind) {
        case TItemKind::Line:
            Stroke(item);
            Put(P(item.p[0].x, item.p[0].y) + " m " + P(item.p[1].x, item.p[1].y) + " l S\n");
            break;
        case TItemKind::Arc:
            Stroke(item);
            Curve(ArcBeziers(item), item.Full);
            Put("S\n");
            break;
        case TItemKind::Point: {
            Fill(item.Colour);
            TDisplayItem dot = item;
            dot.Full = true;
            dot.ry = dot.rx;
            dot.tilt = 0;
            Curve(ArcBeziers(dot), true);
            Put("f\n");
            break;
        }
        case TItemKind::Polygon:
            Fill(item.Colour);
            Put(P(item.p[0].x, item.p[0].y) + " m ");
            for (int k = 1; k < 4; ++k) Put(P(item.p[k].x, item.p[k].y) + " l ");
            Put("h f\n");
            break;
        case TItemKind::Text:
            if (item.Index < list_.Texts.size()) Text(item, list_.Texts[item.Index]);
            break;
        case TItemKind::Image:
            if (item.Index < list_.Images.size()) Image(item, list_.Images[item.Index]);
            break;
        }
    }
    void End() {
        if (!piece_.empty()) out_.StreamData(piece_);
        piece_.clear();
    }

private:
    void Put(const std::string& s) {
        piece_ += s;
        if (piece_.size() >= kContentPiece) End();
    }
    static std::string P(double x, double y) { return Num(x) + " " + Num(y); }

    void Stroke(const TDisplayItem& item) {
        if (!stroke_ || *stroke_ != item.Colour) Put(Colour(item.Colour, "RG"));
        stroke_ = item.Colour;
        if (!width_ || *width_ != item.Width) Put(Num(item.Width) + " w\n");
        width_ = item.Width;
        std::uint16_t dash = item.Dash < list_.Dashes.size() ? item.Dash : 0;
        if (dash != 0) {
            const TDashPattern& pattern = list_.Dashes[dash];
            const bool usable = std::all_of(pattern.begin(), pattern.end(), [](float v) { return v >= 0 && std::isfinite(v); }) &&
                                std::any_of(pattern.begin(), pattern.end(), [](float v) { return v > 0; });
            if (!usable) dash = 0;
        }
        if (dash_ != dash) {
            std::string d = "[";
            if (dash != 0)
                for (float v : list_.Dashes[dash]) d += Num(v) + " ";
            Put(d + "] 0 d\n");
        }
        dash_ = dash;
    }
    void Fill(std::uint32_t colour) {
        if (!fill_ || *fill_ != colour) Put(Colour(colour, "rg"));
        fill_ = colour;
    }
    void Curve(const std::vector<TCurvePoint>& pts, bool closed) {
        std::string s = P(pts[0].x, pts[0].y) + " m\n";
        for (std::size_t i = 1; i + 2 < pts.size(); i += 3)
            s += P(pts[i].x, pts[i].y) + " " + P(pts[i + 1].x, pts[i + 1].y) + " " + P(pts[i + 2].x, pts[i + 2].y) + " c\n";
        if (closed) s += "h ";
        Put(s);
    }

    // Each character in its cell: full-width ones the text's width wide, half-width ones half
    // of it, the spacing between them; a glyph narrower or wider than its cell sits at its centre.
    void Text(const TDisplayItem& item, const TDisplayText& t) {
        const std::vector<pdf::TGlyph> glyphs = fonts_.Glyphs(t.Str, t.FontName, notes_);
        if (glyphs.empty()) return;
        const double w = t.Width > 0 ? t.Width : t.Height, h = t.Height;
        const double a = t.Angle * std::numbers::pi / 180, ca = std::cos(a), sa = std::sin(a);
        const double gap = t.Spacing / w * 1000;
        Fill(item.Colour);
        std::string s = "BT\n" + Num(w * ca, 5) + " " + Num(w * sa, 5) + " " + Num(-h * sa, 5) + " " + Num(h * ca, 5) +
                        " " + P(t.Origin.x, t.Origin.y) + " Tm\n";
        int font = -1;
        double pending = 0; // TJ adjustment waiting for the next glyph
        bool open = false;
        auto close = [&] {
            if (open) s += "] TJ\n";
            open = false;
        };
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const pdf::TGlyph& g = glyphs[i];
            if (g.Font != font || g.Missing) {
                close();
                if (g.Font != font) s += "/" + pdf::TFonts::ResourceName(g.Font) + " 1 Tf\n";
                font = g.Font;
            }
            const double cell = HalfWidth(g.Ch) ? 500 : 1000;
            const double centre = (cell - g.Advance) / 2;
            pending -= centre;
            if (g.Missing) {
                std::u16string actual;
                if (g.Ch >= 0x10000) {
                    actual += static_cast<char16_t>(0xD800 + ((g.Ch - 0x10000) >> 10));
                    actual += static_cast<char16_t>(0xDC00 + ((g.Ch - 0x10000) & 0x3FF));
                } else {
                    actual += static_cast<char16_t>(g.Ch);
                }
                s += "/Span <</ActualText " + pdf::HexText(actual) + ">> BDC\n";
            }
            if (!open) s += "[";
            open = true;
            if (std::fabs(pending) > 0.005) s += Num(pending, 2) + " ";
            s += "<" + Hex4(g.Id) + "> ";
            pending = centre + g.Advance - cell - (i + 1 < glyphs.size() ? gap : 0);
            if (g.Missing) {
                close();
                s += "EMC\n";
            }
        }
        close();
        Put(s + "ET\n");
    }

    void Image(const TDisplayItem& item, const TDisplayImage& image) {
        const double a = image.Angle * std::numbers::pi / 180, ca = std::cos(a), sa = std::sin(a);
        const auto found = images_.find(item.Index);
        if (found != images_.end() && found->second) {
            Put("q " + Num(image.WidthMm * ca) + " " + Num(image.WidthMm * sa) + " " + Num(-image.HeightMm * sa) + " " +
                Num(image.HeightMm * ca) + " " + P(image.Origin.x, image.Origin.y) + " cm /Im" +
                std::to_string(item.Index) + " Do Q\n");
            return;
        }
        TDisplayItem frame;
        frame.Colour = 0;
        frame.Width = kFrameWidth;
        Stroke(frame);
        const double ox = image.Origin.x, oy = image.Origin.y;
        const double ux = image.WidthMm * ca, uy = image.WidthMm * sa, vx = -image.HeightMm * sa, vy = image.HeightMm * ca;
        Put(P(ox, oy) + " m " + P(ox + ux, oy + uy) + " l " + P(ox + ux + vx, oy + uy + vy) + " l " + P(ox + vx, oy + vy) +
            " l h S\n");
    }

    pdf::TObjects& out_;
    pdf::TFonts& fonts_;
    const TDisplayList& list_;
    TPdfNotes& notes_;
    const std::map<std::uint32_t, std::optional<int>>& images_;
    std::string piece_;
    std::optional<std::uint32_t> stroke_, fill_;
    std::optional<float> width_;
    std::uint16_t dash_ = 0;
};

} // namespace

TPdfDocument::TPdfDocument(TSink sink) : impl_(std::make_unique<TImpl>(std::move(sink))) {}
TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::SetTitle(std::u16string_view title) {
    impl_->title = title;
}

TPdfNotes TPdfDocument::AddPage(const TDisplayList& list, std::u16string_view bookmark) {
    TImpl& d = *impl_;
    TPdfNotes notes;
    notes.BlocksTruncated = list.BlocksTruncated;
    const double width = std::max(1.0f, list.SheetWidth) * kPointsPerMm,
                 height = std::max(1.0f, list.SheetHeight) * kPointsPerMm;
    const double unit = std::max(1.0, std::ceil(std::max(width, height) / kMaxPageUnits));

    // Images go first, as objects of their own, one decoded at a time.
    std::map<std::uint32_t, std::optional<int>> images;
    std::string xobjects;
    for (const TDisplayItem& item : list.Items) {
        if (item.Kind != TItemKind::Image || item.Index >= list.Images.size() || images.count(item.Index)) continue;
        const TDisplayImage& image = list.Images[item.Index];
        const auto number = pdf::WriteImage(d.out, image);
        images.emplace(item.Index, number);
        if (number)
            xobjects += "/Im" + std::to_string(item.Index) + " " + std::to_string(*number) + " 0 R ";
        else if (std::find(notes.UndecodedImages.begin(), notes.UndecodedImages.end(), image.Name) ==
                 notes.UndecodedImages.end())
            notes.UndecodedImages.push_back(image.Name);
    }

    const int contents = d.out.Reserve();
    d.out.BeginStream(contents, "");
    TContent content(d.out, d.fonts, list, notes, images);
    content.Begin(kPointsPerMm / unit);
    for (const TDisplayItem& item : list.Items) content.Item(item);
    content.End();
    d.out.EndStream();

    const int page = d.out.Reserve();
    std::string dict = "<</Type /Page /Parent " + std::to_string(d.pages) + " 0 R /MediaBox [0 0 " +
                       Num(width / unit, 3) + " " + Num(height / unit, 3) + "]";
    if (unit > 1) dict += " /UserUnit " + Num(unit, 0);
    dict += " /Resources <</Font <<" + d.fonts.Resources() + ">> /XObject <<" + xobjects + ">>>> /Contents " +
            std::to_string(contents) + " 0 R>>";
    d.out.Object(page, dict);
    d.pageObjects.push_back(page);
    if (!bookmark.empty()) d.bookmarks.emplace_back(page, std::u16string(bookmark));
    return notes;
}

bool TPdfDocument::Finish() {
    TImpl& d = *impl_;
    d.fonts.Finish();
    std::string kids;
    for (int page : d.pageObjects) kids += std::to_string(page) + " 0 R ";
    d.out.Object(d.pages, "<</Type /Pages /Kids [" + kids + "] /Count " + std::to_string(d.pageObjects.size()) + ">>");
    std::string catalog = "<</Type /Catalog /Pages " + std::to_string(d.pages) + " 0 R";
    if (!d.bookmarks.empty()) {
        const int outlines = d.out.Reserve();
        std::vector<int> entries;
        for (std::size_t i = 0; i < d.bookmarks.size(); ++i) entries.push_back(d.out.Reserve());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::string e = "<</Title " + pdf::HexText(d.bookmarks[i].second) + " /Parent " + std::to_string(outlines) +
                            " 0 R /Dest [" + std::to_string(d.bookmarks[i].first) + " 0 R /Fit]";
            if (i > 0) e += " /Prev " + std::to_string(entries[i - 1]) + " 0 R";
            if (i + 1 < entries.size()) e += " /Next " + std::to_string(entries[i + 1]) + " 0 R";
            d.out.Object(entries[i], e + ">>");
        }
        d.out.Object(outlines, "<</Type /Outlines /First " + std::to_string(entries.front()) + " 0 R /Last " +
                                   std::to_string(entries.back()) + " 0 R /Count " + std::to_string(entries.size()) + ">>");
        catalog += " /Outlines " + std::to_string(outlines) + " 0 R /PageMode /UseOutlines";
    }
    const int root = d.out.Reserve();
    d.out.Object(root, catalog + ">>");
    const int info = d.out.Reserve();
    std::string infoDict = "<</Producer (Tintora)";
    if (!d.title.empty()) infoDict += " /Title " + pdf::HexText(d.title);
    d.out.Object(info, infoDict + ">>");
    d.out.Finish("/Root " + std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R");
    return !d.out.Failed();
}

std::error_code WritePdfFile(const std::filesystem::path& target, const std::function<bool(TPdfDocument&)>& fill,
                             TFileReplacements* batch) {
    const auto write = [&](int fd) {
        TPdfDocument doc([fd](const char* data, std::size_t size) {
            while (size > 0) {
#ifdef _WIN32
                const int put = _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
                const ssize_t put = ::write(fd, data, size);
                if (put < 0 && errno == EINTR) continue;
#endif
                if (put <= 0) return false;
                data += put;
                size -= static_cast<std::size_t>(put);
            }
            return true;
        });
        if (!fill(doc)) return false;
        return doc.Finish();
    };
    return batch ? batch->Add(target, write) : ReplaceFileDurably(target, write);
}

std::error_code WriteDrawingPdf(const std::filesystem::path& target, const TDisplayList& list, TPdfNotes& notes,
                                std::u16string_view title, TFileReplacements* batch) {
    return WritePdfFile(
        target,
        [&](TPdfDocument& doc) {
            doc.SetTitle(title);
            notes = doc.AddPage(list);
            return true;
        },
        batch);
}

} // namespace tintora
