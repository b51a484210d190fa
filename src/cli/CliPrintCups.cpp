// The command line's print job on CUPS: one PDF for the whole job, made by our own PDF writer and
// streamed to the printer as it is made, a page per drawing.

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "CliPrintTarget.h"
#include "PdfWriter.h"
#include "TextCodec.h"

namespace {

using namespace tintora;

// CUPS gives sizes in hundredths of a millimetre.
double Mm(int hundredths) {
    return hundredths / 100.0;
}

// The list as it goes on the paper: the sheet scaled about its centre and moved to its place, the
// page the paper itself.
TDisplayList ListOnPaper(const TDisplayList& list, const TPrintPaper& paper, const TSheetPlacement& at) {
    TDisplayList out = list;
    out.SheetWidth = static_cast<float>(paper.Width);
    out.SheetHeight = static_cast<float>(paper.Height);
    // Both lists are centred on their origin, y up; the placement is from the paper's top-left, y down.
    const float s = static_cast<float>(at.Scale);
    const float dx = static_cast<float>(at.CentreX - paper.Width / 2);
    const float dy = static_cast<float>(paper.Height / 2 - at.CentreY);
    auto place = [&](TPaperPoint& p) { p = {p.x * s + dx, p.y * s + dy}; };
    for (TDisplayItem& item : out.Items) {
        for (TPaperPoint& p : item.p) place(p);
        item.rx *= s;
        item.ry *= s;
        item.Width *= s;
    }
    for (TDisplayText& text : out.Texts) {
        place(text.Origin);
        text.Height *= s;
        text.Width *= s;
        text.Spacing *= s;
        text.Length *= s;
    }
    for (TDisplayImage& image : out.Images) {
        place(image.Origin);
        image.WidthMm *= s;
        image.HeightMm *= s;
    }
    for (TDashPattern& dash : out.Dashes)
        for (float& length : dash) length *= s;
    return out;
}

class TCupsPrintTarget final : public TPrintTarget {
public:
    explicit TCupsPrintTarget(cups_dest_t* dest) : dest_(dest) { info_ = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest_); }
    ~TCupsPrintTarget() override {
        // A job left open (the program ended part way) is withdrawn, not printed half.
        if (job_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job_, 0);
        if (info_) cupsFreeDestInfo(info_);
        cupsFreeDests(1, dest_);
    }

    bool DocumentBegin(const std::u16string& title) override {
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest_->num_options, dest_->options);
        if (accepting && std::string(accepting) == "false") {
            const char* why = cupsGetOption("printer-state-message", dest_->num_options, dest_->options);
            error_ = u"プリンタ「" + Utf8ToUtf16(dest_->name) + u"」がジョブを受け付けていません";
            if (why && *why) error_ += u"（" + Utf8ToUtf16(why) + u"）";
            return false;
        }
        title_ = title;
        return true;
    }

    std::optional<TPrintPaper> PageBegin(double sheetWidth, double sheetHeight, const std::u16string& sheetName) override {
        // A CUPS job has one paper: the first sheet's own size when the printer has it, else the
        // printer's default; the job begins with its first page, once that is known.
        if (job_ == 0 && !JobBegin(sheetWidth, sheetHeight, sheetName)) return std::nullopt;
        const double shortSide = Mm(std::min(media_.width, media_.length));
        const double longSide = Mm(std::max(media_.width, media_.length));
        const bool landscape = sheetWidth > sheetHeight;
        TPrintPaper paper;
        // Turned as the sheet is: the printer turns the page onto its paper.
        paper.Width = landscape ? longSide : shortSide;
        paper.Height = landscape ? shortSide : longSide;
        paper.SheetPaper = mediaIsSheet_ && std::abs(paper.Width - sheetWidth) < 1 && std::abs(paper.Height - sheetHeight) < 1;
        if (paper.SheetPaper) {
            paper.Width = sheetWidth;
            paper.Height = sheetHeight;
        }
        const double left = Mm(landscape ? media_.bottom : media_.left), top = Mm(landscape ? media_.left : media_.top);
        const double right = Mm(landscape ? media_.top : media_.right), bottom = Mm(landscape ? media_.right : media_.bottom);
        paper.PrintableLeft = left;
        paper.PrintableTop = top;
        paper.PrintableWidth = std::max(0.0, paper.Width - left - right);
        paper.PrintableHeight = std::max(0.0, paper.Height - top - bottom);
        paper.Name = paper.SheetPaper ? sheetName : mediaName_;
        paper_ = paper;
        return paper;
    }

    bool PagePaint(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>&,
                   const TSheetPlacement& placement) override {
        // The PDF writer reads the images from the drawing's work files itself, which are there
        // until the batch frees the drawing after this page.
        pdf_->AddPage(ListOnPaper(list, paper_, placement));
        if (sendFailed_) {
            error_ = SendError();
            return false;
        }
        ++pages_;
        return true;
    }

    bool DocumentEnd() override {
        if (job_ == 0) return true;
        const int job = job_;
        job_ = 0;
        if (pages_ == 0) {
            // A job without a page is withdrawn.
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job, 0);
            return true;
        }
        if (!pdf_->Finish() || sendFailed_) {
            error_ = SendError();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job, 0);
            return false;
        }
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, dest_->name) > IPP_STATUS_OK_CONFLICTING) {
            error_ = Utf8ToUtf16(cupsLastErrorString());
            return false;
        }
        return true;
    }

    std::u16string Error() const override { return error_; }

private:
    bool JobBegin(double sheetWidth, double sheetHeight, const std::u16string& sheetName) {
        const int shortSide = static_cast<int>(std::lround(std::min(sheetWidth, sheetHeight) * 100));
        const int longSide = static_cast<int>(std::lround(std::max(sheetWidth, sheetHeight) * 100));
        mediaIsSheet_ = info_ && cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest_, info_, shortSide, longSide,
                                                        CUPS_MEDIA_FLAGS_DEFAULT, &media_);
        if (mediaIsSheet_) {
            mediaName_ = sheetName;
        } else if (info_ && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT, &media_)) {
            const pwg_media_t* known = pwgMediaForPWG(media_.media);
            mediaName_ = Utf8ToUtf16(known && known->ppd ? known->ppd : media_.media);
        } else {
            // A printer that says nothing of its paper: A4, the media option left to it.
            media_ = {};
            media_.width = 21000;
            media_.length = 29700;
            mediaName_ = u"A4";
        }
        cups_option_t* options = nullptr;
        int count = 0;
        if (media_.media[0]) count = cupsAddOption(CUPS_MEDIA, media_.media, count, &options);
        const std::string title = Utf16ToUtf8(title_);
        job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, dest_->name, title.c_str(), count, options);
        cupsFreeOptions(count, options);
        if (job_ == 0) {
            error_ = Utf8ToUtf16(cupsLastErrorString());
            return false;
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest_->name, job_, title.c_str(), CUPS_FORMAT_PDF, 1) !=
            HTTP_STATUS_CONTINUE) {
            error_ = Utf8ToUtf16(cupsLastErrorString());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job_, 0);
            job_ = 0;
            return false;
        }
        pdf_ = std::make_unique<TPdfDocument>([this](const char* data, std::size_t size) {
            if (!sendFailed_ && cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, size) != HTTP_STATUS_CONTINUE)
                sendFailed_ = true;
            return !sendFailed_;
        });
        pdf_->SetTitle(title_);
        return true;
    }

    std::u16string SendError() const {
        const char* why = cupsLastErrorString();
        return u"プリンタへ送れませんでした" + (why && *why ? u"（" + Utf8ToUtf16(why) + u"）" : std::u16string());
    }

    cups_dest_t* dest_;
    cups_dinfo_t* info_ = nullptr;
    cups_size_t media_{};
    bool mediaIsSheet_ = false;
    std::u16string mediaName_;
    int job_ = 0;
    std::size_t pages_ = 0;
    bool sendFailed_ = false;
    std::unique_ptr<TPdfDocument> pdf_;
    TPrintPaper paper_;
    std::u16string title_, error_;
};

} // namespace

std::unique_ptr<TPrintTarget> CommandLinePrintTarget(const std::string& printer, std::u16string& error) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.empty() ? nullptr : printer.c_str(), nullptr);
    if (!dest) {
        error = printer.empty() ? u"既定のプリンタがありません" : u"プリンタ「" + Utf8ToUtf16(printer) + u"」が見つかりません";
        return nullptr;
    }
    return std::make_unique<TCupsPrintTarget>(dest);
}
