#pragma once

// Running the PDF tools (qpdf, poppler's) on what the writer made, and reading rasters.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "PdfWriter.h"

namespace tintora::test {

struct TRun {
    int Status = -1;
    std::string Out;
};

// A shell command with its standard output (standard error goes along).
inline TRun RunTool(const std::string& command) {
    TRun run;
#ifdef _WIN32
    FILE* pipe = _popen((command + " 2>&1").c_str(), "rb");
#else
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
#endif
    if (!pipe) return run;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) run.Out.append(buf, n);
#ifdef _WIN32
    run.Status = _pclose(pipe);
#else
    const int status = pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}

inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// The tools are Linux programs: a cross build under Wine skips what needs them.
inline bool HaveTools() {
#ifdef _WIN32
    return false;
#else
    static const bool have = [] {
        for (const char* tool : {"qpdf", "pdffonts", "pdftotext", "pdfinfo", "pdftoppm", "rsvg-convert"})
            if (RunTool(std::string("command -v ") + tool).Status != 0) return false;
        return true;
    }();
    return have;
#endif
}

// Where a test that cannot reach the tools (a Windows build under Wine) leaves its PDFs for the
// host to check after the run (tests/render/PdfHostCheck.cmake names it in
// TINTORA_PDF_HOST_CHECK); empty when no such check waits.
inline std::filesystem::path HostCheckFolder() {
    const char* folder = std::getenv("TINTORA_PDF_HOST_CHECK");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path();
}

// What the host must find in a PDF left for it: its pages, its fonts (each embedded and subset;
// -1: any number) and texts, each whole in pdftotext's output once white space is taken out.
struct THostExpect {
    int Pages = 1;
    int Fonts = -1;
    std::vector<std::string> Texts;
    std::vector<std::string> Layers; // the names of optional content groups it must have
};

// A copy of pdf as <name>.pdf in the host's folder, with <name>.expect saying what it must hold.
inline void LeaveForHostCheck(const std::filesystem::path& pdf, const std::string& name, const THostExpect& expect) {
    const std::filesystem::path folder = HostCheckFolder();
    ASSERT_FALSE(folder.empty());
    std::error_code ec;
    std::filesystem::copy_file(pdf, folder / (name + ".pdf"), std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << pdf << ": " << ec.message();
    std::ofstream out(folder / (name + ".expect"), std::ios::binary);
    out << "pages=" << expect.Pages << "\n";
    if (expect.Fonts >= 0) out << "fonts=" << expect.Fonts << "\n";
    for (const std::string& text : expect.Texts) out << "text=" << text << "\n";
    for (const std::string& layer : expect.Layers) out << "layer=" << layer << "\n";
    ASSERT_TRUE(out.good());
}

#define SKIP_WITHOUT_PDF_TOOLS()                                                                             \
    if (::tintora::test::HaveTools()) {                                                                      \
    } else                                                                                                   \
        GTEST_SKIP() << "qpdf, poppler-utils or rsvg-convert missing (scripts/setup.sh installs them)"

// A test whose PDFs the host can check after the run needs the tools only for its own checks.
#define SKIP_WITHOUT_PDF_CHECK()                                                                             \
    if (::tintora::test::HaveTools() || !::tintora::test::HostCheckFolder().empty()) {                      \
    } else                                                                                                   \
        GTEST_SKIP() << "qpdf or poppler-utils missing, and no host check of the PDFs (PdfHostCheck.cmake)"

// A raster as 8-bit RGB.
struct TRaster {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb;
    const unsigned char* At(int x, int y) const { return &Rgb[(static_cast<std::size_t>(y) * Width + x) * 3]; }
    int Grey(int x, int y) const {
        const unsigned char* p = At(x, y);
        return (p[0] + p[1] + p[2]) / 3;
    }
};

TRaster ReadPng(const std::filesystem::path& file);

// The page rasterised to exactly width × height pixels.
inline TRaster RasterisePdf(const std::filesystem::path& pdf, int width, int height, int page = 1) {
    const std::filesystem::path stem = pdf.parent_path() / (pdf.stem().string() + "-raster");
    const TRun run = RunTool("pdftoppm -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                             " -scale-to-x " + std::to_string(width) + " -scale-to-y " + std::to_string(height) + " " +
                             Quoted(pdf) + " " + Quoted(stem));
    EXPECT_EQ(run.Status, 0) << run.Out;
    return ReadPng(stem.string() + ".png");
}

// The page's text as pdftotext gives it, without white space (cells and spacing may part characters).
inline std::string PdfText(const std::filesystem::path& pdf) {
    const TRun run = RunTool("pdftotext -enc UTF-8 " + Quoted(pdf) + " -");
    EXPECT_EQ(run.Status, 0) << run.Out;
    std::string text;
    for (std::size_t i = 0; i < run.Out.size(); ++i) {
        const char c = run.Out[i];
        if (run.Out.compare(i, 3, "\xE3\x80\x80") == 0) { // U+3000, the full-width space
            i += 2;
            continue;
        }
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') text += c;
    }
    return text;
}

// The PDF with its streams uncompressed, to look at its content as text.
inline std::string PlainPdf(const std::filesystem::path& pdf) {
    const TRun run = RunTool("qpdf --qdf --object-streams=disable " + Quoted(pdf) + " -");
    EXPECT_EQ(run.Status, 0);
    return run.Out;
}

// A 2 × 2 BMP of one colour (24 bits, rows padded to four bytes).
// A 24-bit BMP of width × height pixels, pixel(x, y) its red, green and blue from the top left.
inline std::string Bmp(int width, int height, const std::function<std::array<unsigned char, 3>(int, int)>& pixel) {
    const int stride = (3 * width + 3) / 4 * 4;
    std::string bmp = "BM";
    auto le32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bmp += static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    const auto pixels = static_cast<std::uint32_t>(stride * height);
    le32(54 + pixels), le32(0), le32(54), le32(40), le32(static_cast<std::uint32_t>(width)),
        le32(static_cast<std::uint32_t>(height));
    bmp += std::string("\x01\x00\x18\x00", 4);
    le32(0), le32(pixels), le32(2835), le32(2835), le32(0), le32(0);
    // Rows bottom up, each pixel blue, green, red, each row padded to four bytes.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const auto [red, green, blue] = pixel(x, y);
            bmp += static_cast<char>(blue);
            bmp += static_cast<char>(green);
            bmp += static_cast<char>(red);
        }
        bmp += std::string(static_cast<std::size_t>(stride - 3 * width), '\0');
    }
    return bmp;
}

inline std::string SolidBmp(unsigned char red, unsigned char green, unsigned char blue) {
    return Bmp(2, 2, [=](int, int) { return std::array<unsigned char, 3>{red, green, blue}; });
}

inline std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A document with the times of its making (/CreationDate, /ModDate) blanked, so that two made
// in different seconds compare byte for byte.
inline std::string WithoutDates(std::string bytes) {
    for (std::size_t at = 0; (at = bytes.find("(D:", at)) != std::string::npos; at += 3)
        for (std::size_t i = at + 3; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) bytes[i] = '0';
    return bytes;
}

inline std::filesystem::path WriteListPdf(const std::filesystem::path& file, const TDisplayList& list, TPdfNotes& notes) {
    EXPECT_FALSE(WriteDrawingPdf(file, list, notes, u"test"));
    return file;
}

} // namespace tintora::test
