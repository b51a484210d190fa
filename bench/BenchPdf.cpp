// A drawing's page written as PDF from its display list, made beforehand, into a sink that only
// counts the bytes: the PDF writer's own share of `tintora-cli pdf`, apart from reading the
// drawing and building its list. A small drawing with texts shows what each document costs in
// fonts (lookup, subsetting), whatever its size.

#include <benchmark/benchmark.h>

#include "BenchInputs.h"
#include "DisplayList.h"
#include "JwwDocument.h"
#include "PdfWriter.h"

namespace {

using namespace tintora;

void PdfPage(benchmark::State& state, const char* name, const char* args) {
    const auto file = bench::Drawing(name, args);
    TJwwData doc;
    if (!doc.FileIn(file)) {
        state.SkipWithError(doc.LastError().Text.c_str());
        return;
    }
    const TDisplayList list = MakeDisplayList(doc);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        TPdfDocument pdf([&](const char*, std::size_t size) {
            bytes += size;
            return true;
        });
        benchmark::DoNotOptimize(pdf.AddPage(list, u"page"));
        if (!pdf.Finish()) state.SkipWithError("the PDF could not be finished");
    }
    state.counters["items"] = static_cast<double>(list.Items.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1048576.0;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

} // namespace

BENCHMARK_CAPTURE(PdfPage, geometry_1_3M, "geometry-1.3M.jww", "--entities 1300000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PdfPage, text_1_08M, "text-1.08M.jww", "--entities 1080000 --text-percent 50")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PdfPage, text_2000, "text-2000.jww", "--entities 2000 --text-percent 30")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
