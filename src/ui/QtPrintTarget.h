#pragma once

// The print batch's job on a QPrinter: a CUPS queue, or a PDF file when the printer's output
// format says so. Every page gets the sheet's own paper and orientation when the printer offers
// it, else the paper chosen in the print dialog. A queue takes one paper a job, so there the batch
// goes out as one job per run of pages on the same paper. Driven from the batch's thread.

#include <QPageLayout>
#include <QPageSize>

#include <memory>

#include "PrintBatch.h"

class QPainter;
class QPrinter;

namespace tintora {

// The paper for a sheet of that size: a standard size when it is one (A0 to A4), else a size of
// its own named after the sheet ("2A"); portrait, the orientation is the page layout's.
QPageSize SheetPageSize(double sheetWidth, double sheetHeight, const std::u16string& sheetName);

class TQtPrintTarget : public TPrintTarget {
public:
    // The printer as the print dialog left it (printer, copies, paper); it must outlive the job.
    explicit TQtPrintTarget(QPrinter& printer);
    ~TQtPrintTarget() override;

    bool DocumentBegin(const std::u16string& title) override;
    std::optional<TPrintPaper> PageBegin(double sheetWidth, double sheetHeight,
                                         const std::u16string& sheetName) override;
    bool PagePaint(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>& images,
                   const TSheetPlacement& placement) override;
    bool DocumentEnd() override;
    std::u16string Error() const override { return error_; }

    // Whether the printer takes paper of this size (PDF output takes any size a PDF page can have).
    bool Offers(const QPageSize& size) const;

private:
    // Sets the error: the printer (or the PDF file) named, then what it did not do; false.
    bool Refused(const std::u16string& what);

    QPrinter& printer_;
    QPageLayout chosen_;
    std::unique_ptr<QPainter> painter_;
    int pages_ = 0;
    bool refused_ = false;
    bool endRefused_ = false; // the printer did not take a job whose pages were counted as sent
    std::u16string error_;
};

} // namespace tintora
