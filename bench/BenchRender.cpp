// The display list of the 1.3-million-entity generated drawing (the geometry drawing of
// bench/run.sh), read once; each iteration builds the list the preview and render paint. And the
// preview's whole preparation of that drawing.

#include <benchmark/benchmark.h>

#include "BenchInputs.h"
#include "DisplayList.h"
#include "JwwDocument.h"
#include "PreviewPrepare.h"

namespace {

using namespace tintora;

void DisplayList(benchmark::State& state, const char* name, const char* args) {
    const auto file = bench::Drawing(name, args);
    TJwwData doc;
    if (!doc.FileIn(file)) {
        state.SkipWithError(doc.LastError().Text.c_str());
        return;
    }
    std::size_t items = 0;
    for (auto _ : state) {
        const TDisplayList list = MakeDisplayList(doc);
        items = list.Items.size();
        benchmark::DoNotOptimize(list.Items.data());
    }
    state.counters["items"] = static_cast<double>(items);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(doc.EntNo.size()));
}

// What the preview pane waits for: the drawing read, and its lists before and after a conversion.
void PreparePreview(benchmark::State& state, const char* name, const char* args) {
    const auto file = bench::Drawing(name, args);
    std::size_t items = 0;
    for (auto _ : state) {
        const TPreview preview = tintora::PreparePreview(file, TColorSettings{}, {});
        if (!preview.Ok) state.SkipWithError("the drawing could not be prepared");
        items = preview.After.Items.size();
    }
    state.counters["items"] = static_cast<double>(items);
}

} // namespace

BENCHMARK_CAPTURE(PreparePreview, geometry_1_3M, "geometry-1.3M.jww", "--entities 1300000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DisplayList, geometry_1_3M, "geometry-1.3M.jww", "--entities 1300000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DisplayList, text_1_08M, "text-1.08M.jww", "--entities 1080000 --text-percent 50")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
