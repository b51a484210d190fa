// The codec on whole files: reading, writing and probing the header, for the three kinds of
// drawing the scale targets name (geometry, half texts, version 700 with images).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchInputs.h"
#include "JwwDocument.h"

namespace {

using namespace tintora;
namespace fs = std::filesystem;

constexpr const char* kGeometry = "--entities 200000";
constexpr const char* kText = "--entities 150000 --text-percent 50";
constexpr const char* kImages = "--entities 20000 --image-mb 8 --version 700";

// A document that keeps embedded images in a work folder of its own, as the conversion does.
struct BenchDocument {
    // The folder lies under the shared input folder, one per benchmark and drawing, such as
    // work-in-images.jww, so FileIn and FileOut do not share work files.
    explicit BenchDocument(const std::string& work) {
        JWW.BindImageExp = JWW.BindImageExr = true;
        JWW.BindImageFolder = bench::InputFolder() / work;
        fs::create_directories(JWW.BindImageFolder);
    }
    ~BenchDocument() {
        // The body runs before JWW itself is destroyed, while it can still find its work files.
        JWW.BindImageDeleteGzFile();
        JWW.BindImageDeleteNonGzFile();
    }
    TJwwData JWW;
};

void FileIn(benchmark::State& state, const char* name, const char* args) {
    const fs::path file = bench::Drawing(name, args);
    BenchDocument doc(std::string("work-in-") + name);
    for (auto _ : state) {
        if (!doc.JWW.FileIn(file)) state.SkipWithError(doc.JWW.LastError().Text.c_str());
        // Only the reading is timed: the clean-up that readies the document for the next pass runs
        // with the clock stopped, in the same order of calls as JwwDataFree.
        state.PauseTiming();
        doc.JWW.BindImageDeleteGzFile();
        doc.JWW.BindImageDeleteNonGzFile();
        doc.JWW.DataFree();
        doc.JWW.BindImageInit();
        state.ResumeTiming();
    }
    // The drawing's size on disk counts once per pass, so 10 passes over a 30 MB file report 300
    // MB.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(file)));
}

void FileOut(benchmark::State& state, const char* name, const char* args) {
    const fs::path file = bench::Drawing(name, args);
    BenchDocument doc(std::string("work-out-") + name);
    // Read once before the loop, so that the passes below measure writing alone.
    if (!doc.JWW.FileIn(file)) {
        state.SkipWithError(doc.JWW.LastError().Text.c_str());
        return;
    }
    const fs::path out = bench::InputFolder() / (std::string("out-") + name);
    for (auto _ : state)
        if (!doc.JWW.FileOut(out, doc.JWW.Enthd.jwVer)) state.SkipWithError(doc.JWW.LastError().Text.c_str());
    // Every pass writes the same path, so the size is that of the last output and must be taken
    // before the file is removed.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(out)));
    fs::remove(out);
}

void FileHeaderIn(benchmark::State& state, const char* name, const char* args) {
    const fs::path file = bench::Drawing(name, args);
    TJwwData doc;
    for (auto _ : state)
        if (!doc.FileHeaderIn(file)) state.SkipWithError(doc.LastError().Text.c_str());
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Wall-clock time, as file work also waits on the system. FileOut names the same drawings with the
// same arguments, so each is generated once, whichever benchmark runs first.
BENCHMARK_CAPTURE(FileIn, geometry, "geometry.jww", kGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FileIn, text, "text.jww", kText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FileIn, images, "images.jww", kImages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FileOut, geometry, "geometry.jww", kGeometry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FileOut, text, "text.jww", kText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FileOut, images, "images.jww", kImages)->Unit(benchmark::kMillisecond)->UseRealTime();
// Without UseRealTime the rate is per second of CPU time.
BENCHMARK_CAPTURE(FileHeaderIn, geometry, "geometry.jww", kGeometry)->Unit(benchmark::kMicrosecond);
