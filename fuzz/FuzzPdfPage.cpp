// Reads any bytes as a drawing, its embedded images into a work folder, and writes its PDF page as
// `tintora-cli pdf` does, straight from the read drawing: texts through HarfBuzz into font subsets,
// images decoded by stb_image (or taken as JPEG), the print order and masks. The PDF is complete.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "JwwDocument.h"
#include "PdfWriter.h"
#include "TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tintora;
    static const TTempFolder work("tintora-fuzz-pdf-");
    if (work.path().empty()) std::abort();
    {
        TJwwData doc;
        doc.BindImageExp = doc.BindImageExr = true;
        doc.BindImageFolder = work.path();
        TMemoryStream in(std::vector<unsigned char>(data, data + size));
        if (doc.ReadFrom(in)) {
            std::string pdf;
            TPdfDocument out([&](const char* bytes, std::size_t n) {
                pdf.append(bytes, n);
                return true;
            });
            TRenderLimits limits;
            limits.MaxBlockInstances = 4096;
            limits.MaxBlockItems = 1u << 16;
            out.AddPage(doc, u"図面", {}, limits);
            if (!out.Finish() || !pdf.starts_with("%PDF-") || !pdf.ends_with("%%EOF\n")) std::abort();
        }
    }
    // The next input finds none of this one's images.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(work.path(), ec))
        std::filesystem::remove_all(e.path(), ec);
    return 0;
}
