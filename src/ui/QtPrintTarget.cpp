#include "QtPrintTarget.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "DisplayListPainter.h"

namespace tintora {
namespace {

// The largest page a PDF file can describe (14400 points).
constexpr double kPdfMaxMm = 14400 / 72.0 * 25.4;

TPrintPaper PaperOf(const QPageLayout& layout, bool sheetPaper) {
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    // The printer's own margins, not the dialog's: the sheet may use all the printer can mark.
    QPageLayout mm = layout;
    mm.setUnits(QPageLayout::Millimeter);
    const QRectF paint = full - mm.minimumMargins();
    TPrintPaper paper;
    paper.Width = full.width();
    paper.Height = full.height();
    paper.PrintableLeft = paint.left();
    paper.PrintableTop = paint.top();
    paper.PrintableWidth = paint.width();
    paper.PrintableHeight = paint.height();
    paper.SheetPaper = sheetPaper;
    paper.Name = layout.pageSize().name().toStdU16String();
    return paper;
}

// Whether the CUPS queue takes jobs now. Qt hands a job to the queue without telling whether it
// was refused, so a queue that refuses them is found out before a job is made for it.
bool QueueAccepts(const QString& printerName) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.toLocal8Bit().constData(), nullptr);
    if (!dest) return true; // not a queue of this CUPS: Qt says what it does with it
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool accepts = !accepting || std::string(accepting) != "false";
    cupsFreeDests(1, dest);
    return accepts;
}

// Whether the job just ended was taken. Qt hands the finished job to CUPS from the thread that
// ends the painter and keeps the answer to itself; libcups keeps the last answer per thread.
bool JobTaken(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat || cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

} // namespace

QPageSize SheetPageSize(double sheetWidth, double sheetHeight, const std::u16string& sheetName) {
    const QSizeF portrait(std::min(sheetWidth, sheetHeight), std::max(sheetWidth, sheetHeight));
    return QPageSize(portrait, QPageSize::Millimeter, QString::fromStdU16String(sheetName),
                     QPageSize::FuzzyMatch);
}

TQtPrintTarget::TQtPrintTarget(QPrinter& printer) : printer_(printer), chosen_(printer.pageLayout()) {}

TQtPrintTarget::~TQtPrintTarget() {
    if (painter_ && painter_->isActive()) painter_->end();
}

bool TQtPrintTarget::Refused(const std::u16string& what) {
    const QString target =
        printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName() : printer_.printerName();
    error_ = u"「" + target.toStdU16String() + u"」" + what;
    return false;
}

bool TQtPrintTarget::DocumentBegin(const std::u16string& title) {
    error_.clear();
    printer_.setDocName(QString::fromStdU16String(title));
    // The sheet is placed from the paper's corner, not from the printable part's.
    printer_.setFullPage(true);
    if (!printer_.isValid()) {
        refused_ = true;
        return Refused(u"は使えるプリンタではありません");
    }
    return true;
}

bool TQtPrintTarget::Offers(const QPageSize& size) const {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    if (printer_.outputFormat() == QPrinter::PdfFormat) return std::max(mm.width(), mm.height()) <= kPdfMaxMm;
    const QPrinterInfo info(printer_);
    if (info.isNull()) return false;
    const QList<QPageSize> sizes = info.supportedPageSizes();
    if (std::any_of(sizes.begin(), sizes.end(), [&](const QPageSize& s) { return s.isEquivalentTo(size); }))
        return true;
    if (!info.supportsCustomPageSizes()) return false;
    const QSizeF least = info.minimumPhysicalPageSize().size(QPageSize::Millimeter);
    const QSizeF most = info.maximumPhysicalPageSize().size(QPageSize::Millimeter);
    return mm.width() >= least.width() && mm.height() >= least.height() && mm.width() <= most.width() &&
           mm.height() <= most.height();
}

std::optional<TPrintPaper> TQtPrintTarget::PageBegin(double sheetWidth, double sheetHeight,
                                                     const std::u16string& sheetName) {
    error_.clear();
    if (refused_) {
        Refused(endRefused_ ? u"がジョブを受け付けません" : u"はこのジョブを開けませんでした");
        return std::nullopt;
    }
    const QPageSize sheet = SheetPageSize(sheetWidth, sheetHeight, sheetName);
    const bool own = Offers(sheet);
    const QPageSize size = own ? sheet : chosen_.pageSize();
    const QPageLayout::Orientation orientation =
        own ? (sheetWidth > sheetHeight ? QPageLayout::Landscape : QPageLayout::Portrait) : chosen_.orientation();
    if (painter_ && printer_.outputFormat() != QPrinter::PdfFormat) {
        // A print queue takes one paper for the whole job (Qt sends the printer's layout with it),
        // so a page on other paper ends this job and begins the next, same printer and options.
        const QPageLayout current = printer_.pageLayout();
        if (!current.pageSize().isEquivalentTo(size) || current.orientation() != orientation) {
            const bool ended =
                painter_->end() && printer_.printerState() != QPrinter::Error && JobTaken(printer_);
            painter_.reset();
            if (!ended) {
                refused_ = endRefused_ = true;
                Refused(u"がジョブを受け付けません");
                return std::nullopt;
            }
        }
    }
    if (own) {
        printer_.setPageSize(sheet);
        printer_.setPageOrientation(orientation);
    } else {
        printer_.setPageLayout(chosen_);
    }
    // Qt fixes a job's paper when the painter begins, so the painter begins here, with the page's
    // paper already set; a later page on the same paper is a new page of the same job.
    if (!painter_) {
        if (printer_.outputFormat() != QPrinter::PdfFormat && !QueueAccepts(printer_.printerName())) {
            refused_ = true;
            Refused(u"がジョブを受け付けていません");
            return std::nullopt;
        }
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&printer_)) {
            refused_ = true;
            Refused(printer_.outputFormat() == QPrinter::PdfFormat ? u"に書き込めません"
                                                                   : u"がジョブを開けません");
            return std::nullopt;
        }
    } else if (!printer_.newPage()) {
        Refused(u"が次のページを受け付けません");
        return std::nullopt;
    }
    ++pages_;
    return PaperOf(printer_.pageLayout(), own);
}

bool TQtPrintTarget::PagePaint(const TDisplayList& list,
                               const std::vector<std::optional<TImageBytes>>& images,
                               const TSheetPlacement& placement) {
    error_.clear();
    if (!painter_ || !painter_->isActive()) return Refused(u"のページが始まっていません");
    const double unitsPerMm = printer_.resolution() / 25.4;
    const TPaperMapping mapping{unitsPerMm * placement.Scale, 0, 0, placement.CentreX * unitsPerMm,
                                placement.CentreY * unitsPerMm};
    const QRectF page = printer_.pageLayout().fullRect(QPageLayout::Millimeter);
    const QRectF visible(0, 0, page.width() * unitsPerMm, page.height() * unitsPerMm);
    PaintDisplayList(*painter_, list, DecodeImages(images), mapping, visible);
    if (printer_.printerState() == QPrinter::Error) return Refused(u"がページを受け付けません");
    return true;
}

bool TQtPrintTarget::DocumentEnd() {
    error_.clear();
    // Without a page the painter never began: no job was opened, so nothing is withdrawn.
    if (!painter_ || !painter_->isActive()) {
        painter_.reset();
        // A job of the batch the printer did not take had pages counted as sent; a job it did
        // not open had none, but a batch where it opened none printed nothing.
        if (endRefused_) return Refused(u"がジョブを受け付けません");
        return refused_ && pages_ == 0 ? Refused(u"はこのジョブを開けませんでした") : true;
    }
    const bool ended = painter_->end() && JobTaken(printer_);
    painter_.reset();
    if (!ended || printer_.printerState() == QPrinter::Error || endRefused_)
        return Refused(u"がジョブを受け付けません");
    return true;
}

} // namespace tintora
