// The command line's print job on CUPS: a page per drawing, in PDFs made by our own PDF writer and
// streamed to the printer as they are made.

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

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
    for (TDisplayChar& c : out.Chars) {
        c.x *= s;
        c.y *= s;
        c.Cell *= s;
        c.Height *= s;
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

// The paper a CUPS job is sent with.
struct TJobMedia {
    cups_size_t Size{};
    bool IsSheet = false; // the sheet's own size
    std::u16string Name;
};

// The command line's print target on CUPS. A CUPS job takes one paper (the filters put every page
// on the job's media), so the batch goes out as one job per run of sheets on the same paper: a
// sheet whose paper differs from the job's ends that job and begins the next, with the same
// printer, options and title.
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
        if (refused_) {
            // A job of this batch was refused: its pages are not printed, so nothing more is sent.
            error_ = *refused_;
            return std::nullopt;
        }
        const TJobMedia media = MediaFor(sheetWidth, sheetHeight, sheetName);
        if (job_ != 0 && !SameMedia(media.Size, media_.Size) && !JobEnd()) {
            refused_ = error_;
            return std::nullopt;
        }
        if (job_ == 0) {
            media_ = media;
            if (!JobBegin()) return std::nullopt;
        }
        const cups_size_t& size = media_.Size;
        const double shortSide = Mm(std::min(size.width, size.length));
        const double longSide = Mm(std::max(size.width, size.length));
        const bool landscape = sheetWidth > sheetHeight;
        TPrintPaper paper;
        // Turned as the sheet is: the printer turns the page onto its paper.
        paper.Width = landscape ? longSide : shortSide;
        paper.Height = landscape ? shortSide : longSide;
        // This page's own answer: the job's paper may be a sheet's size that an earlier page got as
        // the default paper.
        paper.SheetPaper = media.IsSheet && std::abs(paper.Width - sheetWidth) < 1 && std::abs(paper.Height - sheetHeight) < 1;
        if (paper.SheetPaper) {
            paper.Width = sheetWidth;
            paper.Height = sheetHeight;
        }
        const double left = Mm(landscape ? size.bottom : size.left), top = Mm(landscape ? size.left : size.top);
        const double right = Mm(landscape ? size.top : size.right), bottom = Mm(landscape ? size.right : size.bottom);
        paper.PrintableLeft = left;
        paper.PrintableTop = top;
        paper.PrintableWidth = std::max(0.0, paper.Width - left - right);
        paper.PrintableHeight = std::max(0.0, paper.Height - top - bottom);
        paper.Name = paper.SheetPaper ? sheetName : media.Name;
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
        ++jobPages_;
        return true;
    }

    bool DocumentEnd() override {
        if (refused_) {
            // The pages of the refused job were counted as sent: the batch learns of it here.
            error_ = *refused_;
            return false;
        }
        return JobEnd();
    }

    std::u16string Error() const override { return error_; }

private:
    // The sheet's own size when the printer has it, else the printer's default paper.
    TJobMedia MediaFor(double sheetWidth, double sheetHeight, const std::u16string& sheetName) const {
        TJobMedia media;
        const int shortSide = static_cast<int>(std::lround(std::min(sheetWidth, sheetHeight) * 100));
        const int longSide = static_cast<int>(std::lround(std::max(sheetWidth, sheetHeight) * 100));
        // libcups may answer a size no paper has with some other paper (seen on its first lookup),
        // so the answer counts only when it is the sheet's size, to a millimetre.
        media.IsSheet = info_ &&
                        cupsGetDestMediaBySize(CUPS_HTTP_DEFAULT, dest_, info_, shortSide, longSide,
                                               CUPS_MEDIA_FLAGS_DEFAULT, &media.Size) &&
                        std::abs(std::min(media.Size.width, media.Size.length) - shortSide) <= 100 &&
                        std::abs(std::max(media.Size.width, media.Size.length) - longSide) <= 100;
        if (media.IsSheet) {
            media.Name = sheetName;
        } else if (DefaultMedia(media.Size)) {
            const pwg_media_t* known = pwgMediaForSize(media.Size.width, media.Size.length);
            media.Name = Utf8ToUtf16(known && known->ppd ? known->ppd : media.Size.media);
        } else {
            // A printer that says nothing of its paper: A4, the media option left to it.
            media.Size = {};
            media.Size.width = 21000;
            media.Size.length = 29700;
            media.Name = u"A4";
        }
        return media;
    }

    // The paper chosen for the printer (lpoptions), else the one it names as its default. Asked by
    // name: libcups' own default lookup gives Letter when the queue lists its default paper only
    // as borderless, as cups-pdf's does.
    bool DefaultMedia(cups_size_t& size) const {
        if (!info_) return false;
        const char* name = cupsGetOption(CUPS_MEDIA, dest_->num_options, dest_->options);
        if (!name) {
            ipp_attribute_t* fallback = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest_, info_, CUPS_MEDIA);
            name = fallback ? ippGetString(fallback, 0, nullptr) : nullptr;
        }
        if (name && cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest_, info_, name, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            return true;
        return cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest_, info_, CUPS_MEDIA_FLAGS_DEFAULT, &size);
    }

    static bool SameMedia(const cups_size_t& a, const cups_size_t& b) {
        return std::string(a.media) == b.media && a.width == b.width && a.length == b.length;
    }

    // A job on media_, its PDF streamed to the printer as the pages are made.
    bool JobBegin() {
        cups_option_t* options = nullptr;
        int count = 0;
        if (media_.Size.media[0]) count = cupsAddOption(CUPS_MEDIA, media_.Size.media, count, &options);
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
        jobPages_ = 0;
        sendFailed_ = false;
        pdf_ = std::make_unique<TPdfDocument>([this](const char* data, std::size_t size) {
            if (!sendFailed_ && cupsWriteRequestData(CUPS_HTTP_DEFAULT, data, size) != HTTP_STATUS_CONTINUE)
                sendFailed_ = true;
            return !sendFailed_;
        });
        pdf_->SetTitle(title_);
        // A printed page shows every layer as it prints; optional content would only add bytes.
        pdf_->SetLayered(false);
        return true;
    }

    // Ends the open job with its pages (a job without a page is withdrawn); true without one.
    bool JobEnd() {
        if (job_ == 0) return true;
        const int job = job_;
        job_ = 0;
        std::unique_ptr<TPdfDocument> pdf = std::move(pdf_);
        if (jobPages_ == 0) {
            cupsCancelJob2(CUPS_HTTP_DEFAULT, dest_->name, job, 0);
            return true;
        }
        if (!pdf->Finish() || sendFailed_) {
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

    std::u16string SendError() const {
        const char* why = cupsLastErrorString();
        return u"プリンタへ送れませんでした" + (why && *why ? u"（" + Utf8ToUtf16(why) + u"）" : std::u16string());
    }

    cups_dest_t* dest_;
    cups_dinfo_t* info_ = nullptr;
    TJobMedia media_; // the open job's paper
    int job_ = 0;
    std::size_t jobPages_ = 0;
    bool sendFailed_ = false;
    std::optional<std::u16string> refused_; // why a job of this batch was refused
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
