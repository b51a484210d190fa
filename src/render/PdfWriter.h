#pragma once

// The display list as PDF: one page per drawing, the page its sheet, everything in vector form,
// texts as real text in embedded font subsets, images at their places. One document may take
// many drawings (a page and a bookmark each), so that a batch writes one file or one per drawing
// through the same code.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "DisplayList.h"

namespace tintora {

// What a drawing's page could not show as the drawing asks.
struct TPdfNotes {
    std::size_t MissingCharacters = 0;            // no font holds them: drawn as the missing-glyph box
    std::vector<std::u16string> FontSubstitutes;  // "ＭＳ 明朝 → IPAMincho": fonts the system lacks
    std::vector<std::u16string> UndecodedImages;  // printed as their frames
    bool BlocksTruncated = false;                 // block insertions were cut short
    bool NoFont = false;                          // no Japanese font at all: texts are left out

    // Whether a user needs to hear about it (a substituted font alone is worth a note too).
    bool Empty() const {
        return MissingCharacters == 0 && FontSubstitutes.empty() && UndecodedImages.empty() && !BlocksTruncated &&
               !NoFont;
    }
};

class TPdfPageWriter;

class TPdfDocument {
public:
    // Bytes out as they are made; false when they could not be written.
    using TSink = std::function<bool(const char* data, std::size_t size)>;

    explicit TPdfDocument(TSink sink);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // The drawing's sheet as the next page; with a bookmark, an outline entry of that title leads to it.
    TPdfNotes AddPage(const TDisplayList& list, std::u16string_view bookmark = {});
    // The same page made straight from the read drawing: its display list is made piece by piece
    // while the pieces before are written, and never held whole; blocks expanded within limits.
    // With the facts of the drawing's file, its texts' print-time macros are replaced.
    TPdfNotes AddPage(const TJwwData& JW, std::u16string_view bookmark = {}, const TDrawingFileFacts& file = {},
                      const TRenderLimits& limits = {});
    // The document's title (shown by viewers instead of the file name).
    void SetTitle(std::u16string_view title);
    // Whether the pages added from now on carry their drawing's layer groups and layers as
    // optional content that a viewer can switch off (the default); a printed page needs none.
    void SetLayered(bool layered);
    // The fonts (subset to the glyphs of all pages), the page tree, the outline and the
    // cross-reference stream. False when any byte could not be written.
    bool Finish();

private:
    TPdfNotes EndPage(TPdfPageWriter& page, std::u16string_view bookmark);

    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

class TFileReplacements;

// A PDF file made by fill, through the replace-by-rename helper: the target takes the file's
// name only when fill returned true and every byte reached the disk, so a crash never leaves a
// torn PDF. Empty when it did. With a batch, the file waits complete beside its target for the
// batch's Commit, which flushes many files at once and says whether each took its name.
std::error_code WritePdfFile(const std::filesystem::path& target, const std::function<bool(TPdfDocument&)>& fill,
                             TFileReplacements* batch = nullptr);

// One drawing's sheet as a PDF file, its notes in `notes`.
std::error_code WriteDrawingPdf(const std::filesystem::path& target, const TDisplayList& list, TPdfNotes& notes,
                                std::u16string_view title = {}, TFileReplacements* batch = nullptr);
std::error_code WriteDrawingPdf(const std::filesystem::path& target, const TJwwData& JW, TPdfNotes& notes,
                                std::u16string_view title = {}, TFileReplacements* batch = nullptr,
                                const TDrawingFileFacts& file = {});

// The cubic Bézier curves of an arc item's ellipse (or of the whole ellipse when Full), each
// within 0.01 mm of the true curve: the start point, then three points per curve.
struct TCurvePoint {
    double x = 0, y = 0;
};
std::vector<TCurvePoint> ArcBeziers(const TDisplayItem& arc);
// The same into points, whose memory is reused.
void ArcBeziers(const TDisplayItem& arc, std::vector<TCurvePoint>& points);

} // namespace tintora
