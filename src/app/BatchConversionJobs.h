#pragma once

// The batch of the command line over several threads: each thread converts whole files with
// its own document and its own work folder, and the results come back in the order given.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BatchConversion.h"

namespace tintora {

// One file of the batch: its folder and its bare name.
struct TConvertJob {
    std::u16string Folder;
    std::u16string FileName;
};

// The number of threads of a batch or a listing when none is asked for: one per core, at least one.
int DefaultJobs();

// Converts the files, after the folder checks, with up to `jobs` threads, as ConvertItem does
// one by one. Each thread's document keeps embedded images as files in its own folder under
// workFolder (workFolder itself when there is one thread). Files with the same name (case
// folded) go to one thread in the given order, so that the later ones are refused as a
// sequential batch refuses them. done(index, result) runs on the
// calling thread for every file in the given order, as soon as it and all before it are done,
// and a file is done once its output is on the disk: each thread commits its files together.
void ConvertJobs(const std::vector<TConvertJob>& files, const std::u16string& outputFolder,
                 const TColorSettings& colors, const std::filesystem::path& workFolder, int jobs,
                 const std::function<void(std::size_t, const TConvertResult&)>& done);

} // namespace tintora
