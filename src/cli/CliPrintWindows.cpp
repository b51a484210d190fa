#include "CliPrintTarget.h"

#include "TextCodec.h"
#include "WinPrintTarget.h"

// The Windows printer of that name, or the default printer. The painter starts GDI+ for the
// process when the target makes it.
std::unique_ptr<tintora::TPrintTarget> CommandLinePrintTarget(const std::string& printer,
                                                              std::u16string& error) {
    using namespace tintora;
    auto target = std::make_unique<TWinPrintTarget>(Utf8ToUtf16(printer));
    if (target->Ready()) return target;
    error = printer.empty() ? u"既定のプリンタがありません"
                            : u"プリンタ「" + Utf8ToUtf16(printer) + u"」が見つかりません";
    return nullptr;
}
