#pragma once

// The print batch behind "印刷": the selected JWW drawings, each read and painted as a page of one
// print job, in the printer colours of the current settings (or the drawing's own), without
// writing anything to the disk. The front-end gives the job (a Qt printer, a Windows printer's
// device context, a CUPS queue); this side decides what goes on each page and where.

#include <optional>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "BatchReport.h"
#include "ColourSettings.h"
#include "DisplayList.h"
#include "DisplayListSvg.h"
#include "JwwDocument.h"

namespace tintora {

// The paper a page was given, in millimetres as the page is seen (landscape: wider than tall).
struct TPrintPaper {
    double Width = 0, Height = 0;
    // The part of the paper the printer can mark, from the paper's top-left corner, y down.
    double PrintableLeft = 0, PrintableTop = 0, PrintableWidth = 0, PrintableHeight = 0;
    // The printer took the sheet's own paper size and orientation for this page.
    bool SheetPaper = false;
    std::u16string Name; // "A4", "Letter", ...: what the result list names when the sheet was fitted
};

// Where the sheet goes on the paper: printed at its size, centred on its own paper, or (on other
// paper) fitted to the printable part with its aspect kept, centred.
struct TSheetPlacement {
    double Scale = 1;                // paper millimetres per sheet millimetre
    double CentreX = 0, CentreY = 0; // the sheet's centre, mm from the paper's top-left corner, y down
    bool Fitted = false;
};
TSheetPlacement PlaceSheet(const TDisplayList& list, const TPrintPaper& paper);

// One print job of a front-end, driven from the batch's thread.
class TPrintTarget {
public:
    virtual ~TPrintTarget() = default;
    // Opens the job: one document for the whole batch. False when the printer refused it.
    virtual bool DocumentBegin(const std::u16string& title) = 0;
    // A new page for a sheet of that size (mm; landscape when wider than tall): the sheet's own
    // paper when the printer offers it, else the paper chosen for the job. Nothing when the
    // printer refused the page.
    virtual std::optional<TPrintPaper> PageBegin(double sheetWidth, double sheetHeight,
                                                 const std::u16string& sheetName) = 0;
    // Paints the page's list at placement (images by the list's index) and ends the page.
    virtual bool PagePaint(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>& images,
                           const TSheetPlacement& placement) = 0;
    // Ends the job with the pages sent so far (a job without a page is withdrawn). False when
    // the printer refused it.
    virtual bool DocumentEnd() = 0;
    // Why the last call failed, as the printer or the system said it.
    virtual std::u16string Error() const = 0;
};

class TPrintBatch {
public:
    // The drawings go through JWW one at a time; it is empty between them.
    TPrintBatch(TJwwData& JWW, const TColorSettings& colors, TPrintTarget& target, TStatusSink& status,
                TProgressSink* progress = nullptr);

    // Every name in list order as a page of one job: read, its printer colours those of the
    // conversion (or its own with colors.PrintOwnColours), painted. A drawing that cannot be read
    // or printed is reported with why, and the rest go on; a stop request is seen between two
    // drawings and ends the job cleanly with the pages sent. No output folder is involved.
    TBatchSummary Run(const std::u16string& preFolder, const std::vector<std::u16string>& fileNames,
                      const TBatchStop* stop = nullptr);

private:
    TJwwData& JWW;
    const TColorSettings& colors_;
    TPrintTarget& target_;
    TStatusSink& status_;
    TProgressSink* progress_;
};

} // namespace tintora
