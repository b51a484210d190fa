#pragma once

// A print job that keeps what it is given, and refuses what a test tells it to.

#include <optional>
#include <string>
#include <vector>

#include "PrintBatch.h"

namespace tintora::test {

struct RecordingPrintTarget final : TPrintTarget {
    struct Page {
        double SheetWidth = 0, SheetHeight = 0;
        std::u16string SheetName;
        TSheetPlacement Placement;
        std::vector<std::uint32_t> Colours; // of the painted list's items, in order
        std::size_t Images = 0;
        bool Painted = false;
        std::vector<std::u16string> Texts; // as they print
    };

    // What the printer offers and refuses.
    TPrintPaper paper{210, 297, 5, 5, 200, 287, false, u"A4"};
    bool offerSheetPaper = false;
    bool refuseDocument = false, refuseEnd = false;
    std::size_t refusePage = static_cast<std::size_t>(-1); // this page (counted from 0) is refused

    // Read once the batch has ended: its thread's end orders its calls before the test's reads.
    std::vector<std::u16string> titles; // of every DocumentBegin
    std::vector<Page> pages;            // every page asked for, refused ones too
    int ended = 0;
    std::size_t pagesAtEnd = 0;

    bool DocumentBegin(const std::u16string& title) override {
        titles.push_back(title);
        error_ = refuseDocument ? u"プリンタがオフラインです" : u"";
        return !refuseDocument;
    }
    std::optional<TPrintPaper> PageBegin(double sheetWidth, double sheetHeight, const std::u16string& sheetName) override {
        pages.push_back({sheetWidth, sheetHeight, sheetName, {}, {}, 0, false, {}});
        if (pages.size() - 1 == refusePage) {
            error_ = u"用紙がありません";
            return std::nullopt;
        }
        if (!offerSheetPaper) return paper;
        TPrintPaper own{sheetWidth, sheetHeight, 5, 5, sheetWidth - 10, sheetHeight - 10, true, sheetName};
        return own;
    }
    bool PagePaint(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>& images,
                   const TSheetPlacement& placement) override {
        Page& page = pages.back();
        page.Placement = placement;
        for (const TDisplayItem& item : list.Items) page.Colours.push_back(item.Colour);
        page.Images = images.size();
        for (const TDisplayText& text : list.Texts) page.Texts.push_back(text.Str);
        page.Painted = true;
        return true;
    }
    bool DocumentEnd() override {
        ++ended;
        pagesAtEnd = pages.size();
        error_ = refuseEnd ? u"ジョブが取り消されました" : u"";
        return !refuseEnd;
    }
    std::u16string Error() const override { return error_; }

private:
    std::u16string error_;
};

} // namespace tintora::test
