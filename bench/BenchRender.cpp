// The display list of the 1.3-million-entity generated drawing (the geometry drawing of
// bench/run.sh), read once; each iteration builds the list the preview and render paint.

#include <benchmark/benchmark.h>

#include "BenchInputs.h"
#include "DisplayList.h"
#include "JwwUnit.h"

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

} // namespace

BENCHMARK_CAPTURE(DisplayList, geometry_1_3M, "geometry-1.3M.jww", "--entities 1300000")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DisplayList, text_1_08M, "text-1.08M.jww", "--entities 1080000 --text-percent 50")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
