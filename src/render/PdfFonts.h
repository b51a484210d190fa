#pragma once

// The fonts of a PDF document: characters to glyphs through HarfBuzz, the glyphs used
// remembered per font, and at the end each font embedded as a subset of them (hb-subset) with
// its widths and a ToUnicode map, so that copying and searching give the drawing's characters.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FontLookup.h"
#include "PdfObjects.h"
#include "PdfWriter.h"

namespace tintora::pdf {

struct TGlyph {
    int Font = 0;           // the font's place in the document
    std::uint16_t Id = 0;   // the glyph (its CID as well: glyph ids are kept through subsetting)
    int Advance = 0;        // the glyph's own advance, 1/1000 em (as its /W entry says)
    char32_t Ch = 0;        // the character it shows
    bool Missing = false;   // no font holds the character: the missing-glyph box
    // Copied and found as its character through /ActualText: the font's ToUnicode map names
    // another character for the glyph (one glyph for 〜 and ～), or none (the missing-glyph box).
    bool OwnText = false;
    // The bold and italic (kCharBold, kCharItalic) its face lacks: drawn stroked and slanted.
    std::uint8_t Synthetic = 0;
};

class TOpenFace;

class TFonts {
public:
    explicit TFonts(TObjects& out);
    ~TFonts();

    // The glyphs of a text's characters, each in the font the text names, its substitute, or a
    // font that holds the character. Empty when the system has no Japanese font at all. With the
    // characters' styles (one a character), a bold or italic one takes that face of the font
    // where the system has it.
    std::vector<TGlyph> Glyphs(std::u16string_view text, std::u16string_view faceName, TPdfNotes& notes,
                               std::span<const TDisplayChar> styles = {});
    // The resource name of a font ("F0").
    static std::string ResourceName(int font) { return "F" + std::to_string(font); }
    // "/F0 12 0 R ..." for every font the document has so far.
    std::string Resources() const;
    // Writes every font, each subset to the glyphs used.
    void Finish();

private:
    struct TSlot;
    struct TNamed {
        int Slot = -1;
        std::u16string Substitute; // the family used instead of the one named, if any
    };
    int SlotOf(const std::shared_ptr<const TOpenFace>& face);
    int StyledSlot(int regular, std::uint8_t style);
    void Write(TSlot& slot);

    TObjects& out_;
    std::vector<std::unique_ptr<TSlot>> slots_;
    std::map<const TOpenFace*, int> slotByFace_;
    std::map<std::u16string, TNamed> byName_;
    std::map<std::uint64_t, int> byChar_;
    std::map<std::pair<int, std::uint8_t>, int> styled_; // a slot's bold or italic face, -1 if none
};

} // namespace tintora::pdf
