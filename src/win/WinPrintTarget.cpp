#include "WinPrintTarget.h"

#include <commdlg.h> // DEVNAMES
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "WinPainter.h"

namespace tintora {
namespace {

// A paper within this of the sheet's size (0.1 mm) is the sheet's own.
constexpr long kPaperSlack = 20;
// The printer reports sizes in whole device pixels; a page this close (mm) is the sheet's size.
constexpr double kPageSlackMm = 2.0;

std::u16string Decimal(unsigned long value) {
    std::u16string text;
    do
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    while ((value /= 10) != 0);
    return text;
}

std::u16string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::u16string text = n > 0 ? U(buffer) : std::u16string();
    if (buffer) LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' || text.back() == u'.'))
        text.pop_back();
    return text;
}

DEVMODEW* Mode(std::vector<BYTE>& bytes) {
    return reinterpret_cast<DEVMODEW*>(bytes.data());
}

// The spooler's functions, loaded when a printer is first asked for: a program that links this
// file but never prints (the command line's other commands) does not load the spooler, which
// under Wine asks CUPS for its printers as it loads.
struct TSpooler {
    decltype(&GetDefaultPrinterW) GetDefault = nullptr;
    decltype(&OpenPrinterW) Open = nullptr;
    decltype(&GetPrinterW) Get = nullptr;
    decltype(&DocumentPropertiesW) Properties = nullptr;
    decltype(&ClosePrinter) Close = nullptr;
    decltype(&DeviceCapabilitiesW) Capabilities = nullptr;
    bool Loaded() const { return GetDefault && Open && Get && Properties && Close && Capabilities; }
};

template <class F> void Bind(HMODULE module, const char* name, F& f) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const TSpooler& Spooler() {
    static const TSpooler spooler = [] {
        TSpooler s;
        if (HMODULE module = LoadLibraryW(L"winspool.drv")) {
            Bind(module, "GetDefaultPrinterW", s.GetDefault);
            Bind(module, "OpenPrinterW", s.Open);
            Bind(module, "GetPrinterW", s.Get);
            Bind(module, "DocumentPropertiesW", s.Properties);
            Bind(module, "ClosePrinter", s.Close);
            Bind(module, "DeviceCapabilitiesW", s.Capabilities);
        }
        return s;
    }();
    return spooler;
}

// The default printer's name; empty when there is none.
std::u16string DefaultPrinter() {
    if (!Spooler().Loaded()) return {};
    DWORD size = 0;
    Spooler().GetDefault(nullptr, &size);
    if (size == 0) return {};
    std::vector<wchar_t> buffer(size + 1, L'\0');
    return Spooler().GetDefault(buffer.data(), &size) ? U(buffer.data()) : std::u16string();
}

// Under Wine every printer is Wine's PostScript driver. It writes every page of a document on the
// paper the document started with, whatever ResetDC asks later, while the device context then
// reports the paper asked for (only the orientation follows each page): there the later pages ask
// for the first page's paper, so that what the device context reports is what comes out. Its texts
// are the painter's concern (TWinPainter::TextsAsOutlines).
bool WinePostScriptDriver() {
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}

} // namespace

TWinPrintTarget::TWinPrintTarget(const std::u16string& printerName)
    : painter_(std::make_unique<TWinPainter>()) {
    painter_->TextsAsOutlines(WinePostScriptDriver());
    const std::u16string name = printerName.empty() ? DefaultPrinter() : printerName;
    if (name.empty()) {
        error_ = u"既定のプリンタがありません";
        return;
    }
    Open(name, nullptr);
}

TWinPrintTarget::TWinPrintTarget(HGLOBAL devMode, HGLOBAL devNames)
    : painter_(std::make_unique<TWinPainter>()) {
    painter_->TextsAsOutlines(WinePostScriptDriver());
    std::u16string name;
    if (devNames) {
        if (const auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames))) {
            name = U(reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset);
            GlobalUnlock(devNames);
        }
    }
    std::vector<BYTE> given;
    if (devMode) {
        if (const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(devMode))) {
            const auto* bytes = reinterpret_cast<const BYTE*>(mode);
            given.assign(bytes, bytes + mode->dmSize + mode->dmDriverExtra);
            if (name.empty()) name = U(mode->dmDeviceName);
            GlobalUnlock(devMode);
        }
    }
    if (name.empty()) name = DefaultPrinter();
    if (name.empty()) {
        error_ = u"既定のプリンタがありません";
        return;
    }
    Open(name, given.empty() ? nullptr : Mode(given));
}

TWinPrintTarget::~TWinPrintTarget() {
    if (dc_) {
        if (pageOpen_) EndPage(dc_);
        if (started_ && (pages_ > 0 || pageOpen_))
            EndDoc(dc_);
        else if (started_)
            AbortDoc(dc_);
        DeleteDC(dc_);
    }
}

void TWinPrintTarget::Open(const std::u16string& name, const DEVMODEW* given) {
    HANDLE printer = nullptr;
    std::u16string device = name;
    const TSpooler& spooler = Spooler();
    if (!spooler.Loaded()) {
        error_ = u"winspool.drv";
        return;
    }
    if (!spooler.Open(const_cast<wchar_t*>(W(device)), &printer, nullptr)) {
        Failed(u"OpenPrinter");
        return;
    }
    name_ = name;
    DWORD needed = 0;
    spooler.Get(printer, 2, nullptr, 0, &needed);
    if (needed > 0) {
        std::vector<BYTE> info(needed);
        if (spooler.Get(printer, 2, info.data(), needed, &needed))
            port_ = U(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pPortName);
    }
    // The driver's own DEVMODE, with what the dialog chose merged in.
    const LONG size =
        spooler.Properties(nullptr, printer, const_cast<wchar_t*>(W(device)), nullptr, nullptr, 0);
    if (size > 0) {
        std::vector<BYTE> mode(static_cast<std::size_t>(size));
        const DWORD how = DM_OUT_BUFFER | (given ? DM_IN_BUFFER : 0);
        if (spooler.Properties(nullptr, printer, const_cast<wchar_t*>(W(device)), Mode(mode),
                               const_cast<DEVMODEW*>(given), how) == IDOK)
            mode_ = std::move(mode);
    }
    if (mode_.empty()) Failed(u"DocumentProperties");
    spooler.Close(printer);
    if (!mode_.empty()) PapersRead();
}

void TWinPrintTarget::PapersRead() {
    const wchar_t* device = W(name_);
    const wchar_t* port = port_.empty() ? nullptr : W(port_);
    const DEVMODEW* mode = Mode(mode_);
    const int n = Spooler().Capabilities(device, port, DC_PAPERS, nullptr, mode);
    if (n > 0) {
        std::vector<WORD> ids(static_cast<std::size_t>(n));
        std::vector<POINT> sizes(static_cast<std::size_t>(n));
        std::vector<wchar_t> names(static_cast<std::size_t>(n) * 64 + 1, L'\0');
        Spooler().Capabilities(device, port, DC_PAPERS, reinterpret_cast<wchar_t*>(ids.data()), mode);
        const bool sized = Spooler().Capabilities(device, port, DC_PAPERSIZE,
                                                  reinterpret_cast<wchar_t*>(sizes.data()), mode) == n;
        const bool named = Spooler().Capabilities(device, port, DC_PAPERNAMES, names.data(), mode) == n;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            TPaperKind paper;
            paper.Id = ids[k];
            if (sized) {
                paper.Width = std::min(sizes[k].x, sizes[k].y);
                paper.Length = std::max(sizes[k].x, sizes[k].y);
            }
            if (named) {
                const wchar_t* text = names.data() + k * 64;
                paper.Name = std::u16string(reinterpret_cast<const char16_t*>(text), wcsnlen(text, 64));
            }
            papers_.push_back(std::move(paper));
        }
    }
    // A driver that takes a paper of any size up to this says so; whether it took the sheet's is
    // seen on the page itself.
    const LONG extent = Spooler().Capabilities(device, port, DC_MAXEXTENT, nullptr, mode);
    if (extent > 0) maxExtent_ = POINT{LOWORD(extent), HIWORD(extent)};
}

void TWinPrintTarget::Failed(const char16_t* what) {
    const DWORD code = GetLastError();
    error_ = code != 0 ? SystemMessage(code) : std::u16string();
    // Without the system's words, the call that failed and its code at least.
    if (error_.empty())
        error_ = std::u16string(what) + (code != 0 ? u" エラー " + Decimal(code) : std::u16string());
}

bool TWinPrintTarget::DocumentBegin(const std::u16string& title) {
    if (!Ready()) return false;
    if (dc_) return true;
    SetLastError(0);
    dc_ = CreateDCW(L"WINSPOOL", W(name_), nullptr, Mode(mode_));
    if (!dc_) {
        Failed(u"CreateDC");
        return false;
    }
    // The document itself starts with the first page: some drivers (Wine's PostScript driver)
    // give the whole document the paper the DEVMODE has at StartDoc, the first page's then.
    title_ = title;
    started_ = false;
    pages_ = 0;
    return true;
}

std::optional<TPrintPaper> TWinPrintTarget::PageBegin(double sheetWidth, double sheetHeight,
                                                      const std::u16string& /*sheetName*/) {
    if (!dc_) {
        error_ = u"StartDoc";
        return std::nullopt;
    }
    if (pageOpen_) {
        EndPage(dc_);
        pageOpen_ = false;
        ++pages_;
    }
    const bool landscape = sheetWidth > sheetHeight;
    const long shortSide = std::lround(std::min(sheetWidth, sheetHeight) * 10);
    const long longSide = std::lround(std::max(sheetWidth, sheetHeight) * 10);
    std::vector<BYTE> bytes = mode_;
    DEVMODEW& mode = *Mode(bytes);
    const TPaperKind* own = nullptr;
    for (const TPaperKind& paper : papers_) {
        if (std::labs(paper.Width - shortSide) > kPaperSlack ||
            std::labs(paper.Length - longSide) > kPaperSlack)
            continue;
        if (!own || std::labs(paper.Width - shortSide) + std::labs(paper.Length - longSide) <
                        std::labs(own->Width - shortSide) + std::labs(own->Length - longSide))
            own = &paper;
    }
    if (started_ && WinePostScriptDriver()) {
        // The paper that comes out, whatever is asked: asked for, the device context reports it.
        const DEVMODEW& first = *Mode(firstPaper_);
        mode.dmPaperSize = first.dmPaperSize;
        mode.dmPaperWidth = first.dmPaperWidth;
        mode.dmPaperLength = first.dmPaperLength;
        mode.dmFields = (mode.dmFields & ~static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) |
                        (first.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
    } else if (own) {
        mode.dmPaperSize = static_cast<short>(own->Id);
        mode.dmFields = (mode.dmFields | DM_PAPERSIZE) & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
    } else if (shortSide <= maxExtent_.x && longSide <= maxExtent_.y) {
        // No paper of that name, but the printer takes a paper of the sheet's own size.
        mode.dmPaperSize = DMPAPER_USER;
        mode.dmPaperWidth = static_cast<short>(shortSide);
        mode.dmPaperLength = static_cast<short>(longSide);
        mode.dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    }
    std::u16string paperName;
    if (mode.dmPaperSize != DMPAPER_USER)
        for (const TPaperKind& kind : papers_)
            if (kind.Id == static_cast<WORD>(mode.dmPaperSize)) paperName = kind.Name;
    // A fitted sheet too turns the chosen paper its way: it is printed larger so.
    mode.dmOrientation = static_cast<short>(landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    mode.dmFields |= DM_ORIENTATION;
    if (!ResetDCW(dc_, &mode)) {
        Failed(u"ResetDC");
        return std::nullopt;
    }
    if (!started_) {
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = W(title_);
        SetLastError(0);
        if (StartDocW(dc_, &info) <= 0) {
            Failed(u"StartDoc");
            return std::nullopt;
        }
        started_ = true;
        firstPaper_ = bytes;
    }
    SetLastError(0);
    if (StartPage(dc_) <= 0) {
        Failed(u"StartPage");
        return std::nullopt;
    }
    pageOpen_ = true;

    const double dpiX = std::max(GetDeviceCaps(dc_, LOGPIXELSX), 1),
                 dpiY = std::max(GetDeviceCaps(dc_, LOGPIXELSY), 1);
    TPrintPaper paper;
    paper.Width = GetDeviceCaps(dc_, PHYSICALWIDTH) * 25.4 / dpiX;
    paper.Height = GetDeviceCaps(dc_, PHYSICALHEIGHT) * 25.4 / dpiY;
    paper.PrintableLeft = GetDeviceCaps(dc_, PHYSICALOFFSETX) * 25.4 / dpiX;
    paper.PrintableTop = GetDeviceCaps(dc_, PHYSICALOFFSETY) * 25.4 / dpiY;
    paper.PrintableWidth = GetDeviceCaps(dc_, HORZRES) * 25.4 / dpiX;
    paper.PrintableHeight = GetDeviceCaps(dc_, VERTRES) * 25.4 / dpiY;
    // What the driver made of the request, not what was asked: a driver may keep its paper.
    paper.SheetPaper = std::fabs(paper.Width - sheetWidth) <= kPageSlackMm &&
                       std::fabs(paper.Height - sheetHeight) <= kPageSlackMm;
    paper.Name = paperName;
    return paper;
}

bool TWinPrintTarget::PagePaint(const TDisplayList& list,
                                const std::vector<std::optional<TImageBytes>>& images,
                                const TSheetPlacement& placement) {
    if (!dc_ || !pageOpen_) {
        error_ = u"StartPage";
        return false;
    }
    const double pxX = GetDeviceCaps(dc_, LOGPIXELSX) / 25.4, pxY = GetDeviceCaps(dc_, LOGPIXELSY) / 25.4;
    // The painter's origin is the printable part's corner, which is offset on the paper.
    TPaperView view;
    view.Scale = placement.Scale * pxX;
    view.OriginX = placement.CentreX * pxX - GetDeviceCaps(dc_, PHYSICALOFFSETX);
    view.OriginY = placement.CentreY * pxY - GetDeviceCaps(dc_, PHYSICALOFFSETY);
    painter_->ImagesSet(images);
    painter_->Paint(dc_, list, view);
    pageOpen_ = false;
    ++pages_;
    SetLastError(0);
    if (EndPage(dc_) <= 0) {
        Failed(u"EndPage");
        return false;
    }
    return true;
}

bool TWinPrintTarget::DocumentEnd() {
    if (!dc_) return true;
    if (pageOpen_) {
        EndPage(dc_);
        pageOpen_ = false;
        ++pages_;
    }
    bool ended = true;
    SetLastError(0);
    if (!started_) {
        // Not a page was begun: there is no job to withdraw.
    } else if (pages_ == 0)
        AbortDoc(dc_);
    else if (EndDoc(dc_) <= 0) {
        Failed(u"EndDoc");
        ended = false;
    }
    DeleteDC(dc_);
    dc_ = nullptr;
    return ended;
}

} // namespace tintora
