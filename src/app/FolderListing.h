#pragma once

// The folder listing: every file of a folder with its kind, drawing memo, time, size and
// file-format version, probed by the documents.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppSinks.h"
#include "Documents.h"
#include "FileRows.h"

namespace tintora {

class TFileLister {
public:
    // The settings section of a version 700 drawing takes about 16.6 KB; long layer names or a
    // long memo make it longer, so the probe reads twice that at once.
    static constexpr std::size_t kHeadBytes = 32 * 1024;

    explicit TFileLister(TDocuments& documents) : docs_(documents) {}

    // Version and memo texts of one file by its extension; both empty unless it is recognised.
    void FileInfoGet(const std::filesystem::path& FName, std::u16string& version, std::u16string& memo);

    // The rows of a folder in the order Windows lists it by name (names upper-cased as Windows
    // folds case, then compared code unit by code unit) on every platform, with the status texts
    // "ファイル検索中です" and the count. Nothing when the folder does not exist (the status
    // text then stays "ファイル検索中です"). With jobs above 1, a large folder's files are probed
    // by that many threads, the others with documents of their own; the rows are the same.
    std::optional<std::vector<TFileRow>> FileListMake(const std::u16string& folder, int fileKindIndex,
                                                      TStatusSink& status, int jobs = 1);

private:
    TDocuments& docs_;
    std::unique_ptr<unsigned char[]> head_; // the first bytes of the file being probed
};

} // namespace tintora
