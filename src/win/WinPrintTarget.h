#pragma once

// A print job on a Windows printer: one document for the batch, a page per drawing on the
// sheet's own paper and orientation when the printer offers it (set per page through the
// printer's DEVMODE and ResetDC), else on the paper chosen for the job; each page painted by the
// preview's painter on the printer's device context.

#include "WinControls.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintBatch.h"

namespace tintora {

class TWinPainter;

class TWinPrintTarget final : public TPrintTarget {
public:
    // The printer of that name, or the default printer when the name is empty. Ready() says
    // whether it was found; else Error() says why.
    explicit TWinPrintTarget(const std::u16string& printerName);
    // What the print dialog returned (its DEVMODE and DEVNAMES, either may be null for the
    // default printer); the handles stay the caller's.
    TWinPrintTarget(HGLOBAL devMode, HGLOBAL devNames);
    ~TWinPrintTarget() override;
    TWinPrintTarget(const TWinPrintTarget&) = delete;
    TWinPrintTarget& operator=(const TWinPrintTarget&) = delete;

    bool Ready() const { return !mode_.empty(); }
    const std::u16string& PrinterName() const { return name_; }

    bool DocumentBegin(const std::u16string& title) override;
    std::optional<TPrintPaper> PageBegin(double sheetWidth, double sheetHeight,
                                         const std::u16string& sheetName) override;
    bool PagePaint(const TDisplayList& list, const std::vector<std::optional<TImageBytes>>& images,
                   const TSheetPlacement& placement) override;
    bool DocumentEnd() override;
    std::u16string Error() const override { return error_; }

private:
    // A paper the printer offers, in 0.1 mm, portrait.
    struct TPaperKind {
        WORD Id = 0;
        long Width = 0, Length = 0;
        std::u16string Name;
    };
    void Open(const std::u16string& name, const DEVMODEW* given);
    void PapersRead();
    // The system's message for the last error of the call named, as the result list shows it.
    void Failed(const char16_t* what);

    std::u16string name_, port_;
    std::vector<BYTE> mode_; // the job's DEVMODE as chosen; each page's is a copy of it
    std::vector<TPaperKind> papers_;
    POINT maxExtent_{}; // the largest paper of the printer's own size, 0.1 mm; 0 when it takes none
    HDC dc_ = nullptr;
    std::u16string title_;
    bool started_ = false; // StartDoc was called, at the first page
    // The first page's DEVMODE, for a driver that keeps the first page's paper.
    std::vector<BYTE> firstPaper_;
    int pages_ = 0;
    bool pageOpen_ = false;
    std::u16string error_;
    std::unique_ptr<TWinPainter> painter_;
};

} // namespace tintora
