// The listing of a folder of drawings through the app layer, as the window and the command
// line run it: directory search, then one header probe per file.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "AppSinks.h"
#include "BenchInputs.h"
#include "FileHelpers.h"
#include "FolderListing.h"

namespace {

using namespace tintora;
namespace fs = std::filesystem;

// n drawings of four sizes, copies of four generated ones.
fs::path ListFolder(int n) {
    const fs::path folder = bench::InputFolder() / ("list-" + std::to_string(n));
    if (fs::is_directory(folder)) return folder;
    fs::create_directories(folder);
    const fs::path kinds[] = {bench::Drawing("small.jww", "--entities 50"),
                              bench::Drawing("medium.jww", "--entities 500 --text-percent 30"),
                              bench::Drawing("large.jww", "--entities 3000"),
                              bench::Drawing("old.jww", "--entities 300 --version 600")};
    for (int i = 0; i < n; ++i)
        fs::copy_file(kinds[i % 4], folder / ("d" + std::to_string(i) + ".jww"));
    return folder;
}

void FileListMake(benchmark::State& state) {
    const fs::path folder = ListFolder(static_cast<int>(state.range(0)));
    TDocuments documents{fs::path()};
    TFileLister lister(documents);
    TNullStatusSink status;
    for (auto _ : state) {
        const auto rows = lister.FileListMake(TextFromPath(folder), 0, status);
        if (!rows || rows->size() != static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("the folder did not list whole");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(FileListMake)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
