// The PDF painter of the display list. The page's user space is the sheet in micrometres with
// its origin at the centre (one `cm` at the start of each page), so items are written in the
// display list's own axes; sheets beyond PDF's page-size limit take a larger UserUnit.

#include "PdfWriter.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <type_traits>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "FileHelpers.h"
#include "PdfFonts.h"
#include "PdfImages.h"
#include "PdfObjects.h"
#include "Processors.h"
#include "TextCodec.h"

namespace tintora {

using pdf::Num;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// PDF's largest page side in default units.
constexpr double kMaxPageUnits = 14400;
// How far a Bézier curve may stray from the true ellipse.
constexpr double kCurveTolerance = 0.01;
// The frame of an image that cannot be shown.
constexpr float kFrameWidth = 0.1f;
// A bold character drawn from a regular face: its outline stroked this thick, in its height.
constexpr double kBoldStroke = 0.03;
// An italic character drawn from a regular face: slanted by about 12 degrees.
constexpr double kItalicSlant = 0.2126;

// A page's optional content: each layer group that prints on it, with the layers of it that do,
// as their objects.
struct TLayerGroup {
    int Object = 0;
    std::vector<int> Layers;
};
using TDrawingLayers = std::vector<TLayerGroup>;

// A text string at its shortest, for the many small names of optional content: printable ASCII
// as it is, anything else as UTF-16 bytes with their byte-order mark; both in a literal string.
std::string ShortText(std::u16string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; });
    std::string bytes;
    if (ascii) {
        for (char16_t c : text) bytes += static_cast<char>(c);
    } else {
        bytes = "\xFE\xFF";
        for (char16_t c : text) {
            bytes += static_cast<char>(c >> 8);
            bytes += static_cast<char>(c & 0xFF);
        }
    }
    std::string out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        if (c == '\r') {
            out += "\\r"; // a bare carriage return would be read as a line end
            continue;
        }
        out += c;
    }
    return out + ")";
}

// A PDF date of now, in universal time.
std::string PdfDateNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "(D:%04d%02u%02u%02d%02d%02dZ)", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Error of the usual cubic approximation of a unit circle arc of angle theta (radial, at most).
double CircleCurveError(double theta) {
    const double s = std::sin(theta / 4), c = std::cos(theta / 4), s2 = s * s;
    return 4.0 / 27.0 * s2 * s2 * s2 / (c * c);
}

} // namespace

std::vector<TCurvePoint> ArcBeziers(const TDisplayItem& e) {
    std::vector<TCurvePoint> points;
    ArcBeziers(e, points);
    return points;
}

void ArcBeziers(const TDisplayItem& e, std::vector<TCurvePoint>& points) {
    const double sweep = e.Full ? 2 * std::numbers::pi : std::clamp<double>(e.sweep, 0, 2 * std::numbers::pi);
    const double start = e.Full ? 0 : e.start;
    const double radius = std::max(std::fabs(e.rx), std::fabs(e.ry));
    // An affine image of a circle strays at most its largest radius times the circle's error.
    // As few curves as keep within the tolerance (less what writing the numbers may round off):
    // the error grows with the sixth power of each curve's angle, so the count comes from that
    // and is then checked.
    const double allowed = kCurveTolerance * 0.8;
    int n = std::max(1, static_cast<int>(std::ceil(sweep / (std::numbers::pi / 2))));
    if (radius > 0) {
        const double widest = 4 * std::cbrt(std::sqrt(27 * allowed / (4 * radius))); // the sixth root
        n = std::clamp(static_cast<int>(std::ceil(sweep / widest)), n, 4096);
    }
    while (n < 4096 && radius * CircleCurveError(sweep / n) > allowed) ++n;
    const double ct = std::cos(e.tilt), st = std::sin(e.tilt);
    auto map = [&](double u, double v) {
        const double x = e.rx * u, y = e.ry * v;
        return TCurvePoint{e.p[0].x + ct * x - st * y, e.p[0].y + st * x + ct * y};
    };
    points.clear();
    points.reserve(static_cast<std::size_t>(3 * n + 1));
    const double step = sweep / n, k = 4.0 / 3.0 * std::tan(step / 4);
    // Each boundary's point from the one before, turned by the step: one sine and cosine per arc
    // instead of two per curve (the rounding this adds stays far below a nanometre).
    const double cs = std::cos(step), ss = std::sin(step);
    double ca = std::cos(start), sa = std::sin(start);
    points.push_back(map(ca, sa));
    for (int i = 0; i < n; ++i) {
        double cb = ca * cs - sa * ss, sb = sa * cs + ca * ss;
        if (i + 1 == n) {
            cb = std::cos(start + sweep);
            sb = std::sin(start + sweep);
        }
        points.push_back(map(ca - k * sa, sa + k * ca));
        points.push_back(map(cb + k * sb, sb - k * cb));
        points.push_back(map(cb, sb));
        ca = cb;
        sa = sb;
    }
}

struct TPdfDocument::TImpl {
    explicit TImpl(TSink sink) : out(std::move(sink)), fonts(out), pages(out.Reserve()) {}

    pdf::TObjects out;
    pdf::TFonts fonts;
    int pages;
    std::vector<int> pageObjects;
    std::vector<std::pair<int, std::u16string>> bookmarks; // page object, title
    std::vector<std::u16string> labels;                    // per page: its bookmark, if any
    std::vector<TDrawingLayers> layers;                    // per page: its optional content
    std::u16string title;
    bool layered = true;
};

namespace {

// Page content is written in micrometres on paper, coordinates as whole numbers: a thousandth of a
// millimetre is far below what a printer or a viewer shows, and whole numbers are the shortest.
constexpr double kUnitsPerMm = 1000;
// A page's items are written in runs of this many, each run a content stream of its own, so
// that a large drawing's runs are formatted and compressed on all cores at once.
constexpr std::size_t kRunItems = 1 << 15;
// About what an item takes as content text (a line some forty bytes, a circle a few hundred).
constexpr std::size_t kRunBytesPerItem = 128;
// And what marking its layer may add, at most: a drawing whose items change layer one by one
// would otherwise outgrow its run's space, which then doubles, on every worker.
constexpr std::size_t kRunBytesPerLayerMark = 32;

// A run of a page's items, with what the page's own thread settles beforehand: the glyphs of its
// texts (the document's fonts remember the glyphs each page uses, in order) and the objects of
// its images. The list is a piece of the drawing the run shares, or the caller's (owning nothing).
struct TContentRun {
    std::shared_ptr<const TDisplayList> List;
    std::size_t First = 0, Last = 0;
    bool PageStart = false;
    std::vector<std::vector<pdf::TGlyph>> Glyphs; // per text item of the run, in order
    std::vector<std::optional<int>> Images;       // per image item: its object, none if undecodable
};

bool ShownText(const TDisplayList& list, const TDisplayItem& item) {
    return item.Kind == TItemKind::Text && item.Index < list.Texts.size();
}
bool ShownImage(const TDisplayList& list, const TDisplayItem& item) {
    return item.Kind == TItemKind::Image && item.Index < list.Images.size();
}
// An image's resource name: its object number, unique in the document.
std::string ImageName(int object) {
    return "/Im" + std::to_string(object);
}

// A layer's place in the page's list of the layers it draws: group × 16 + layer.
unsigned LayerSlot(const TDisplayItem& item) {
    return item.Group * 16u + item.Layer;
}
constexpr char kHexDigits[] = "0123456789ABCDEF";
// The resource names of a layer group's and a layer's optional content: /G3, /L3-A.
std::string GroupResource(unsigned group) {
    return std::string("G") + kHexDigits[group & 15];
}
std::string LayerResource(unsigned slot) {
    return std::string("L") + kHexDigits[(slot >> 4) & 15] + "-" + kHexDigits[slot & 15];
}

// The content text of a run of items. It assumes nothing of the graphics state but the page's
// transformation, so runs written one after the other draw as one stream would.
// It writes straight into space, a string kept at its largest size from run to run (so that it is
// neither filled nor faulted in again); Written() is the text.
class TContentText {
public:
    TContentText(const TDisplayList& list, std::string& space, std::size_t expected, bool layered)
        : list_(list), s_(space), layered_(layered) {
        if (s_.size() < expected) s_.resize(expected);
        w_ = s_.data();
        end_ = s_.data() + s_.size();
    }
    std::string_view Written() const { return {s_.data(), static_cast<std::size_t>(w_ - s_.data())}; }

    void Begin(double scale) {
        N(scale / kUnitsPerMm, 12);
        Lit("0 0 ");
        N(scale / kUnitsPerMm, 12);
        N(list_.SheetWidth / 2.0 * scale, 4);
        N(list_.SheetHeight / 2.0 * scale, 4);
        Lit("cm\n1 J 1 j\n");
    }
    // With layers, each stretch of items of one layer is marked as its layer's content inside its
    // group's, switched only where the layer changes; a run closes what it opened, so runs written
    // on different threads nest correctly wherever they part.
    void Run(const TContentRun& run) {
        std::size_t text = 0, image = 0;
        int open = -1; // the layer whose marked content is open
        for (std::size_t i = run.First; i < run.Last; ++i) {
            const TDisplayItem& item = list_.Items[i];
            if (layered_ && static_cast<int>(LayerSlot(item)) != open) {
                const unsigned slot = LayerSlot(item);
                if (open >= 0 && static_cast<unsigned>(open) / 16 == slot / 16) {
                    Lit("EMC\n");
                } else {
                    if (open >= 0) Lit("EMC EMC\n");
                    Lit("/OC/");
                    Str(GroupResource(slot / 16));
                    Lit(" BDC\n");
                }
                Lit("/OC/");
                Str(LayerResource(slot));
                Lit(" BDC\n");
                open = static_cast<int>(slot);
            }
            if (ShownText(list_, item))
                Text(item, list_.Texts[item.Index], run.Glyphs[text++]);
            else if (ShownImage(list_, item))
                Image(list_.Images[item.Index], run.Images[image++]);
            else
                Item(item);
        }
        if (open >= 0) Lit("EMC EMC\n");
    }

private:
    void Room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - w_) < n) Grow(n);
    }
    void Grow(std::size_t n) {
        const std::size_t at = static_cast<std::size_t>(w_ - s_.data());
        s_.resize(std::max(2 * s_.size(), at + n + 4096));
        w_ = s_.data() + at;
        end_ = s_.data() + s_.size();
    }
    template <std::size_t Size> void Lit(const char (&text)[Size]) {
        Room(Size - 1);
        std::memcpy(w_, text, Size - 1);
        w_ += Size - 1;
    }
    void Str(std::string_view text) {
        Room(text.size());
        std::memcpy(w_, text.data(), text.size());
        w_ += text.size();
    }
    void Ch(char c) {
        Room(1);
        *w_++ = c;
    }
    void N(double v, int decimals) {
        Room(pdf::kMaxNumChars + 1);
        w_ = pdf::WriteNum(w_, v, decimals);
        *w_++ = ' ';
    }
    // A glyph number as four hexadecimal digits.
    void Hex4(unsigned v) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        Room(4);
        for (int k = 3; k >= 0; --k, v >>= 4) w_[k] = kHex[v & 15];
        w_ += 4;
    }
    // A point in millimetres, written in whole micrometres.
    void P(double x, double y) {
        Room(2 * pdf::kMaxNumChars + 2);
        w_ = pdf::WriteWhole(w_, x * kUnitsPerMm);
        *w_++ = ' ';
        w_ = pdf::WriteWhole(w_, y * kUnitsPerMm);
        *w_++ = ' ';
    }

    void Item(const TDisplayItem& item) {
        switch (item.Kind) {
        case TItemKind::Line:
            Stroke(item);
            P(item.p[0].x, item.p[0].y);
            Lit("m ");
            P(item.p[1].x, item.p[1].y);
            Lit("l S\n");
            break;
        case TItemKind::Arc:
            Stroke(item);
            ArcBeziers(item, curve_);
            Curve(item.p[0], std::max(std::fabs(item.rx), std::fabs(item.ry)), item.Full, "S");
            break;
        case TItemKind::Point: {
            Fill(item.Colour);
            TDisplayItem dot = item;
            dot.Full = true;
            dot.ry = dot.rx;
            dot.tilt = 0;
            ArcBeziers(dot, curve_);
            Curve(dot.p[0], std::fabs(dot.rx), true, "f");
            break;
        }
        case TItemKind::Polygon:
            Fill(item.Colour);
            P(item.p[0].x, item.p[0].y);
            Lit("m ");
            for (int k = 1; k < 4; ++k) {
                P(item.p[k].x, item.p[k].y);
                Lit("l ");
            }
            Lit("h f\n");
            break;
        case TItemKind::Image:
        case TItemKind::Text:
            break;
        }
    }

    void Colour(std::uint32_t c, const char* op) {
        for (unsigned shift : {0u, 8u, 16u}) N(((c >> shift) & 0xFFu) / 255.0, 4);
        Str(op);
        Ch('\n');
    }
    void Stroke(const TDisplayItem& item) {
        if (!stroke_ || *stroke_ != item.Colour) Colour(item.Colour, "RG");
        stroke_ = item.Colour;
        if (!width_ || *width_ != item.Width) {
            N(item.Width * kUnitsPerMm, 1);
            Lit("w\n");
        }
        width_ = item.Width;
        std::uint16_t dash = item.Dash < list_.Dashes.size() ? item.Dash : 0;
        if (dash != 0) {
            const TDashPattern& pattern = list_.Dashes[dash];
            const bool usable = std::all_of(pattern.begin(), pattern.end(), [](float v) { return v >= 0 && std::isfinite(v); }) &&
                                std::any_of(pattern.begin(), pattern.end(), [](float v) { return v > 0; });
            if (!usable) dash = 0;
        }
        if (dash_ != dash) {
            Ch('[');
            if (dash != 0)
                for (float v : list_.Dashes[dash]) N(v * kUnitsPerMm, 1);
            Lit("] 0 d\n");
        }
        dash_ = dash;
    }
    void Fill(std::uint32_t colour) {
        if (!fill_ || *fill_ != colour) Colour(colour, "rg");
        fill_ = colour;
    }
    // A curve far from the sheet's centre is written about its own centre (a translation only,
    // so widths and dashes stay as they are) when that is shorter: its numbers would otherwise
    // all repeat the same leading digits.
    void Curve(TPaperPoint centre, double radius, bool closed, const char* paint) {
        const auto digits = [](double v) {
            int n = 1;
            for (double ten = 10; v >= ten && n < 16; ten *= 10) ++n;
            return n;
        };
        const int far = digits(std::max(std::fabs(centre.x), std::fabs(centre.y)) + radius);
        const int saved = (far - digits(radius)) * static_cast<int>(2 * curve_.size());
        const bool local = saved > 20 + 2 * (far + 4);
        double ox = 0, oy = 0;
        if (local) {
            ox = std::nearbyint(centre.x * kUnitsPerMm) / kUnitsPerMm;
            oy = std::nearbyint(centre.y * kUnitsPerMm) / kUnitsPerMm;
            Lit("q 1 0 0 1 ");
            P(ox, oy);
            Lit("cm\n");
        }
        P(curve_[0].x - ox, curve_[0].y - oy);
        Lit("m\n");
        for (std::size_t i = 1; i + 2 < curve_.size(); i += 3) {
            for (std::size_t k = i; k < i + 3; ++k) P(curve_[k].x - ox, curve_[k].y - oy);
            Lit("c\n");
        }
        if (closed) Lit("h ");
        Str(paint);
        Str(local ? " Q\n" : "\n");
    }

    // Each character at its cell's centre, as the display list lays it: a run of characters of one
    // size, baseline and style from one text matrix, the glyphs moved into their cells by TJ; bold
    // and italic ones from their own face, else from the regular one filled and stroked, slanted.
    void Text(const TDisplayItem& item, const TDisplayText& t, const std::vector<pdf::TGlyph>& glyphs) {
        const std::span<const TDisplayChar> chars = TextChars(list_, t, chars_);
        const std::size_t n = std::min(glyphs.size(), chars.size());
        if (n == 0) return;
        const double a = t.Angle * std::numbers::pi / 180, ca = std::cos(a), sa = std::sin(a);
        const double aspect = EmAspect(t);
        Fill(item.Colour);
        Lit("BT\n");
        double pen = 0;  // where the last glyph left the text position, along the line
        const TDisplayChar* run = nullptr; // the character whose matrix is set
        std::uint8_t synthetic = 0;        // the styles its glyphs draw by stroke and slant
        bool open = false, hex = false;    // in the TJ array; in a string of glyphs within it
        auto close = [&] {
            if (hex) Ch('>');
            if (open) Lit("] TJ\n");
            open = hex = false;
        };
        bool stroked = false;
        for (std::size_t i = 0; i < n; ++i) {
            const pdf::TGlyph& g = glyphs[i];
            const TDisplayChar& c = chars[i];
            const double em = c.Height * aspect;
            const double advance = g.Advance / 1000.0 * em;
            const double start = c.x + (c.Cell - advance) / 2;
            if (!run || run->y != c.y || run->Height != c.Height || synthetic != g.Synthetic) {
                close();
                synthetic = g.Synthetic;
                const bool bold = (g.Synthetic & kCharBold) != 0;
                if (bold != stroked) {
                    if (bold) {
                        // The stroke of a bold character, in the page's units.
                        const float width = static_cast<float>(c.Height * kBoldStroke);
                        if (!stroke_ || *stroke_ != item.Colour) Colour(item.Colour, "RG");
                        stroke_ = item.Colour;
                        N(width * kUnitsPerMm, 1);
                        Lit("w 2 Tr\n");
                        width_ = width;
                    } else {
                        Lit("0 Tr\n");
                    }
                    stroked = bold;
                }
                const double skew = (g.Synthetic & kCharItalic) ? kItalicSlant : 0;
                const double h = c.Height;
                for (double v : {em * ca, em * sa, skew * h * ca - h * sa, skew * h * sa + h * ca}) N(v * kUnitsPerMm, 2);
                P(t.Origin.x + start * ca - c.y * sa, t.Origin.y + start * sa + c.y * ca);
                Lit("Tm\n");
                run = &c;
                pen = start;
            }
            // The font stays set from text to text (BT does not reset it), so it is set when it changes.
            if (g.Font != font_ || g.OwnText) {
                close();
                if (g.Font != font_) Str("/" + pdf::TFonts::ResourceName(g.Font) + " 1 Tf\n");
                font_ = g.Font;
            }
            if (g.OwnText) {
                std::u16string actual;
                if (g.Ch >= 0x10000) {
                    actual += static_cast<char16_t>(0xD800 + ((g.Ch - 0x10000) >> 10));
                    actual += static_cast<char16_t>(0xDC00 + ((g.Ch - 0x10000) & 0x3FF));
                } else {
                    actual += static_cast<char16_t>(g.Ch);
                }
                Str("/Span <</ActualText " + pdf::HexText(actual) + ">> BDC\n");
            }
            if (!open) Ch('[');
            open = true;
            // Glyphs that follow each other without an adjustment share one string.
            const double move = -(start - pen) / em * 1000;
            if (std::fabs(move) > 0.005) {
                if (hex) Lit("> ");
                hex = false;
                N(move, 2);
            }
            if (!hex) Ch('<');
            hex = true;
            Hex4(g.Id);
            pen = start + advance;
            if (g.OwnText) {
                close();
                Lit("EMC\n");
            }
        }
        close();
        if (stroked) Lit("0 Tr\n");
        Lit("ET\n");
    }

    void Image(const TDisplayImage& image, std::optional<int> object) {
        const double a = image.Angle * std::numbers::pi / 180, ca = std::cos(a), sa = std::sin(a);
        if (object) {
            Lit("q ");
            for (double v : {image.WidthMm * ca, image.WidthMm * sa, -image.HeightMm * sa, image.HeightMm * ca})
                N(v * kUnitsPerMm, 1);
            P(image.Origin.x, image.Origin.y);
            Str("cm " + ImageName(*object) + " Do Q\n");
            return;
        }
        TDisplayItem frame;
        frame.Colour = 0;
        frame.Width = kFrameWidth;
        Stroke(frame);
        const double ox = image.Origin.x, oy = image.Origin.y;
        const double ux = image.WidthMm * ca, uy = image.WidthMm * sa, vx = -image.HeightMm * sa, vy = image.HeightMm * ca;
        P(ox, oy);
        Lit("m ");
        for (auto [x, y] : {std::pair{ox + ux, oy + uy}, std::pair{ox + ux + vx, oy + uy + vy}, std::pair{ox + vx, oy + vy}}) {
            P(x, y);
            Lit("l ");
        }
        Lit("h S\n");
    }

    const TDisplayList& list_;
    std::string& s_;
    const bool layered_;
    char* w_ = nullptr;
    char* end_ = nullptr;
    std::vector<TCurvePoint> curve_;
    std::vector<TDisplayChar> chars_; // a plain text's characters
    std::optional<std::uint32_t> stroke_, fill_;
    std::optional<float> width_;
    std::optional<std::uint16_t> dash_;
    int font_ = -1;
};

// What formatting and compressing a run needs, kept for the next run: a large page's many runs
// would otherwise each allocate and fault in megabytes of new memory.
struct TRunSpace {
    std::string Text;
    pdf::TDeflater Deflater;
};

// The spaces of finished runs, for the next run of any page.
pdf::TSparePool<TRunSpace>& RunSpaces() {
    static pdf::TSparePool<TRunSpace> pool;
    return pool;
}

// A run under way on a worker, with the space it writes in. The future is declared last, so it is
// destroyed first: should the page fail, its worker is waited for before the run and space go.
struct TRunInFlight {
    TContentRun Run;
    std::unique_ptr<TRunSpace> Space;
    std::future<std::string_view> Packed;
};

} // namespace

// A page written run by run: each run's glyphs and images are settled on the page's thread in
// page order, then the run is formatted and compressed on a worker (the last run of a page on
// this thread when nothing else is under way), and the content streams are written in order.
class TPdfPageWriter {
public:
    TPdfPageWriter(pdf::TObjects& out, pdf::TFonts& fonts, bool layered)
        : out_(out), fonts_(fonts), layered_(layered) {}

    // The list's items (a piece of the drawing, or the caller's list for the page's time); last
    // when no items follow on this page.
    void Add(const std::shared_ptr<const TDisplayList>& items, bool last) {
        const TDisplayList& list = *items;
        if (!begun_) {
            width_ = std::max(1.0f, list.SheetWidth) * kPointsPerMm;
            height_ = std::max(1.0f, list.SheetHeight) * kPointsPerMm;
            unit_ = std::max(1.0, std::ceil(std::max(width_, height_) / kMaxPageUnits));
            if (layered_) names_ = list.LayerNames;
        }
        notes_.BlocksTruncated = notes_.BlocksTruncated || list.BlocksTruncated;
        for (std::size_t first = 0; first == 0 || first < list.Items.size(); first += kRunItems) {
            TContentRun run = Settled(items, first);
            const bool lastRun = last && run.Last == list.Items.size();
            Dispatch(std::move(run), lastRun);
        }
    }

    // The page object, after its content streams.
    int Finish(int pages) {
        while (!running_.empty()) PutOldest();
        const int page = out_.Reserve();
        std::string dict = "<</Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 " +
                           Num(width_ / unit_, 3) + " " + Num(height_ / unit_, 3) + "]";
        if (unit_ > 1) dict += " /UserUnit " + Num(unit_, 0);
        dict += " /Resources <</Font <<" + fonts_.Resources() + ">> /XObject <<" + xobjects_ + ">>";
        if (used_.any()) dict += "/Properties<<" + LayerObjects() + ">>";
        dict += ">> /Contents ";
        if (contents_.size() == 1) {
            dict += std::to_string(contents_.front()) + " 0 R>>";
        } else {
            dict += "[";
            for (int c : contents_) dict += std::to_string(c) + " 0 R ";
            dict += "]>>";
        }
        out_.Object(page, dict);
        return page;
    }
    const TPdfNotes& Notes() const { return notes_; }
    // The optional content of the page, once it is finished.
    const TDrawingLayers& Layers() const { return layers_; }

private:
    // An optional content group for each layer group and layer the page draws, named as the
    // drafter sees them ("0 一般図", "0-1 通り芯"; "[0]", "[0-1]" without a name); its resources.
    std::string LayerObjects() {
        std::string resources;
        const auto object = [&](const std::u16string& name) {
            const int number = out_.Reserve();
            out_.Object(number, "<</Type/OCG/Name" + ShortText(name) + ">>");
            return number;
        };
        const auto digit = [](unsigned v) { return static_cast<char16_t>(kHexDigits[v & 15]); };
        for (unsigned g = 0; g < 16; ++g) {
            bool any = false;
            for (unsigned l = 0; l < 16; ++l) any = any || used_[g * 16 + l];
            if (!any) continue;
            const std::u16string& groupName = names_.Groups[g];
            TLayerGroup& group = layers_.emplace_back();
            group.Object = object(groupName.empty() ? std::u16string{u'[', digit(g), u']'}
                                                    : std::u16string{digit(g), u' '} + groupName);
            resources += "/" + GroupResource(g) + " " + std::to_string(group.Object) + " 0 R";
            for (unsigned l = 0; l < 16; ++l) {
                if (!used_[g * 16 + l]) continue;
                const std::u16string& name = names_.Layers[g][l];
                const std::u16string number{digit(g), u'-', digit(l)};
                group.Layers.push_back(object(name.empty() ? u"[" + number + u"]" : number + u" " + name));
                resources += "/" + LayerResource(g * 16 + l) + " " + std::to_string(group.Layers.back()) + " 0 R";
            }
        }
        return resources;
    }

    TContentRun Settled(const std::shared_ptr<const TDisplayList>& items, std::size_t first) {
        const TDisplayList& list = *items;
        TContentRun run;
        run.List = items;
        run.First = first;
        run.Last = std::min(list.Items.size(), first + kRunItems);
        run.PageStart = !begun_;
        begun_ = true;
        for (std::size_t i = first; i < run.Last; ++i) {
            const TDisplayItem& item = list.Items[i];
            if (layered_) used_[LayerSlot(item)] = true;
            if (ShownText(list, item)) {
                const TDisplayText& t = list.Texts[item.Index];
                // A plain text's characters have no style.
                run.Glyphs.push_back(fonts_.Glyphs(t.Str, t.FontName, notes_,
                                                   t.Plain ? std::span<const TDisplayChar>() : TextChars(list, t, chars_)));
            } else if (ShownImage(list, item)) {
                // Images are objects of their own, decoded one at a time; an image the drawing
                // places again is drawn from the same object.
                const TDisplayImage& image = list.Images[item.Index];
                const auto [placed, fresh] = images_.try_emplace(image.File);
                if (fresh) {
                    placed->second = pdf::WriteImage(out_, image);
                    if (placed->second)
                        xobjects_ += ImageName(*placed->second) + " " + std::to_string(*placed->second) + " 0 R ";
                    else
                        notes_.UndecodedImages.push_back(image.Name);
                }
                run.Images.push_back(placed->second);
            }
        }
        return run;
    }

    std::string_view Compressed(const TContentRun& run, TRunSpace& space) const {
        const std::size_t perItem = kRunBytesPerItem + (layered_ ? kRunBytesPerLayerMark : 0);
        TContentText content(*run.List, space.Text, (run.Last - run.First) * perItem, layered_);
        if (run.PageStart) content.Begin(kPointsPerMm / unit_);
        content.Run(run);
        return space.Deflater.Deflate(content.Written());
    }

    void Dispatch(TContentRun run, bool last) {
        if (workers_ == 1 || (last && running_.empty())) {
            std::unique_ptr<TRunSpace> space = RunSpaces().Take();
            Put(Compressed(run, *space));
            RunSpaces().Give(std::move(space));
            return;
        }
        TRunInFlight& flight = running_.emplace_back();
        flight.Run = std::move(run);
        flight.Space = RunSpaces().Take();
        flight.Packed = std::async(std::launch::async, &TPdfPageWriter::Compressed, this, std::cref(flight.Run),
                                   std::ref(*flight.Space));
        if (running_.size() >= workers_) PutOldest();
    }

    void PutOldest() {
        TRunInFlight& oldest = running_.front();
        Put(oldest.Packed.get());
        RunSpaces().Give(std::move(oldest.Space));
        running_.pop_front();
    }

    void Put(std::string_view packed) {
        contents_.push_back(out_.Reserve());
        out_.Stream(contents_.back(), "", packed, "/FlateDecode");
    }

    pdf::TObjects& out_;
    pdf::TFonts& fonts_;
    const bool layered_;
    const std::size_t workers_ = UsableProcessors();
    bool begun_ = false; // the first run is settled, and the sheet known
    double width_ = 0, height_ = 0, unit_ = 1;
    TPdfNotes notes_;
    std::string xobjects_;
    std::map<std::filesystem::path, std::optional<int>> images_; // each work file's image object, if any
    std::vector<TDisplayChar> chars_;
    std::vector<int> contents_;
    std::deque<TRunInFlight> running_;
    TLayerNames names_;
    std::bitset<256> used_; // the layers of the items so far
    TDrawingLayers layers_;
};

TPdfDocument::TPdfDocument(TSink sink) : impl_(std::make_unique<TImpl>(std::move(sink))) {}
TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::SetTitle(std::u16string_view title) {
    impl_->title = title;
}

void TPdfDocument::SetLayered(bool layered) {
    impl_->layered = layered;
}

TPdfNotes TPdfDocument::AddPage(const TDisplayList& list, std::u16string_view bookmark) {
    TPdfPageWriter page(impl_->out, impl_->fonts, impl_->layered);
    // Borrowed for the page's time: a pointer that owns nothing.
    page.Add(std::shared_ptr<const TDisplayList>(std::shared_ptr<const TDisplayList>(), &list), true);
    return EndPage(page, bookmark);
}

TPdfNotes TPdfDocument::AddPage(const TJwwData& JW, std::u16string_view bookmark, const TDrawingFileFacts& file,
                                const TRenderLimits& limits) {
    TPdfPageWriter page(impl_->out, impl_->fonts, impl_->layered);
    // The display list is made in pieces of a run each, written while the next is being made.
    MakeDisplayListInPieces(
        JW, kRunItems,
        [&](TDisplayList&& piece, bool last) { page.Add(std::make_shared<const TDisplayList>(std::move(piece)), last); },
        limits, file);
    return EndPage(page, bookmark);
}

TPdfNotes TPdfDocument::EndPage(TPdfPageWriter& page, std::u16string_view bookmark) {
    TImpl& d = *impl_;
    const int object = page.Finish(d.pages);
    d.pageObjects.push_back(object);
    if (!bookmark.empty()) d.bookmarks.emplace_back(object, std::u16string(bookmark));
    d.labels.emplace_back(bookmark);
    d.layers.push_back(page.Layers());
    return page.Notes();
}

namespace {

// The catalog's optional content properties: every page's groups and layers, all shown, in a tree
// of groups over their layers; a page named after its drawing (a merged document's) holds its
// groups under an entry of that name. Empty when no page has any.
std::string OptionalContent(const std::vector<TDrawingLayers>& pages, const std::vector<std::u16string>& labels) {
    std::string all, order;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (pages[p].empty()) continue;
        const bool parent = !labels[p].empty();
        if (parent) order += "[" + ShortText(labels[p]) + " ";
        for (const TLayerGroup& group : pages[p]) {
            const std::string ref = std::to_string(group.Object) + " 0 R";
            all += ref + " ";
            order += ref + "[";
            for (std::size_t l = 0; l < group.Layers.size(); ++l) {
                const std::string layer = std::to_string(group.Layers[l]) + " 0 R";
                all += layer + " ";
                order += (l > 0 ? " " : "") + layer;
            }
            order += "]";
        }
        if (parent) order += "]";
    }
    if (all.empty()) return {};
    return "/OCProperties<</OCGs[" + all + "]/D<</Name(Tintora)/BaseState/ON/Order[" + order + "]>>>>";
}

} // namespace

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
    catalog += OptionalContent(d.layers, d.labels);
    // Pages named after their drawings, so that a viewer's page box shows the name.
    if (std::any_of(d.labels.begin(), d.labels.end(), [](const std::u16string& l) { return !l.empty(); })) {
        catalog += " /PageLabels <</Nums [";
        for (std::size_t i = 0; i < d.labels.size(); ++i)
            catalog += std::to_string(i) +
                       (d.labels[i].empty() ? " <</S /D /St " + std::to_string(i + 1) + ">> "
                                            : " <</P " + ShortText(d.labels[i]) + ">> ");
        catalog += "]>>";
    }
    const int root = d.out.Reserve();
    d.out.Object(root, catalog + ">>");
    const int info = d.out.Reserve();
    const std::string now = PdfDateNow();
    std::string infoDict = "<</Producer (Tintora) /Creator (Tintora " TINTORA_VERSION ") /CreationDate " + now +
                           " /ModDate " + now;
    if (!d.title.empty()) infoDict += " /Title " + pdf::HexText(d.title);
    // Outside the object streams, so that documents written at different times differ only in
    // these plain dates.
    d.out.PlainObject(info, infoDict + ">>");
    d.out.Finish("/Root " + std::to_string(root) + " 0 R /Info " + std::to_string(info) + " 0 R");
    return !d.out.Failed();
}

std::error_code WritePdfFile(const std::filesystem::path& target, const std::function<bool(TPdfDocument&)>& fill,
                             TFileReplacements* batch) {
    int failure = 0; // the system's reason when a write failed
    const auto write = [&](int fd) {
        TPdfDocument doc([fd, &failure](const char* data, std::size_t size) {
            while (size > 0) {
#ifdef _WIN32
                const int put = _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
                const ssize_t put = ::write(fd, data, size);
                if (put < 0 && errno == EINTR) continue;
#endif
                if (put <= 0) {
                    failure = put < 0 ? errno : ENOSPC;
                    return false;
                }
                data += put;
                size -= static_cast<std::size_t>(put);
            }
            return true;
        });
        if (!fill(doc)) return false;
        return doc.Finish();
    };
    const std::error_code ec = batch ? batch->Add(target, write) : ReplaceFileDurably(target, write);
    // A full disk says so, not a bare input/output error.
    if (ec == std::errc::io_error && failure != 0) return {failure, std::generic_category()};
    return ec;
}

namespace {

// A display list or a read drawing as a file of one page.
template <class Drawing>
std::error_code WriteOnePage(const std::filesystem::path& target, const Drawing& drawing, TPdfNotes& notes,
                             std::u16string_view title, TFileReplacements* batch, const TDrawingFileFacts& file) {
    return WritePdfFile(
        target,
        [&](TPdfDocument& doc) {
            doc.SetTitle(title);
            if constexpr (std::is_same_v<Drawing, TJwwData>)
                notes = doc.AddPage(drawing, {}, file);
            else
                notes = doc.AddPage(drawing);
            return true;
        },
        batch);
}

} // namespace

std::error_code WriteDrawingPdf(const std::filesystem::path& target, const TDisplayList& list, TPdfNotes& notes,
                                std::u16string_view title, TFileReplacements* batch) {
    return WriteOnePage(target, list, notes, title, batch, {});
}

std::error_code WriteDrawingPdf(const std::filesystem::path& target, const TJwwData& JW, TPdfNotes& notes,
                                std::u16string_view title, TFileReplacements* batch, const TDrawingFileFacts& file) {
    return WriteOnePage(target, JW, notes, title, batch, file);
}

} // namespace tintora
