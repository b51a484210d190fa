#pragma once

// The folder listing: every file of a folder with its kind, drawing memo, time, size and
// file-format version, and the sort order of the list's columns.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppSinks.h"
#include "Unit1Documents.h"

namespace tintora {

// Column captions of the list, in order.
inline constexpr std::array<std::u16string_view, 6> kFileColumnCaptions = {
    u"ファイル名", u"種類", u"図面メモ", u"更新日時", u"サイズ", u"Ver."};
// Entries of the file-kind filter, in order of their index.
inline constexpr std::array<std::u16string_view, 6> kFileKindEntries = {u"ALL Files (*.*)",
                                                                        u"Jw_cad ファイル (*.jw?)",
                                                                        u"Jw_cad 図面ファイル (*.jww)",
                                                                        u"Jw_cad 図形ファイル (*.jws)",
                                                                        u"JW_CAD 図面ファイル (*.jwc)",
                                                                        u"JW_CAD 図形ファイル (*.jwk)"};

// The search pattern of a file-kind index; "*" for any index without an entry.
std::u16string FileKindPattern(int index);

// One item of the list: the caption (file name) and its five sub-items (kind, memo,
// modified, size, version).
struct TFileRow {
    std::u16string Caption;
    std::array<std::u16string, 5> SubItems;
    // Column 0 is the caption, 1 to 5 the sub-items.
    const std::u16string& Column(int index) const;
};

class TFileLister {
public:
    // The settings section of a version 700 drawing takes about 16.6 KB; long layer names or a
    // long memo make it longer, so the probe reads twice that at once.
    static constexpr std::size_t kHeadBytes = 32 * 1024;

    explicit TFileLister(TDocuments& documents) : docs_(documents) {}

    // Version and memo texts of one file by its extension; both empty unless it is recognised.
    void FileInfoGet(const std::filesystem::path& FName, std::u16string& version, std::u16string& memo);

    // The rows of a folder in the order of the directory search, with the status texts
    // "ファイル検索中です" and the count. Nothing when the folder does not exist (the status
    // text then stays "ファイル検索中です"). With jobs above 1, a large folder's files are probed
    // by that many threads, the others with documents of their own; the rows are the same.
    std::optional<std::vector<TFileRow>> FileListMake(const std::u16string& folder, int fileKindIndex,
                                                      TStatusSink& status, int jobs = 1);

private:
    TDocuments& docs_;
    std::unique_ptr<unsigned char[]> head_; // the first bytes of the file being probed
};

// The sort comparison of the list: column Sort1 (0 to 5), Sort2 0 ascending or 1 descending.
// Texts compare by code unit with only a to z folded; sizes are padded to compare as numbers.
int ListView1Compare(const TFileRow& a, const TFileRow& b, int Sort1, int Sort2);

// The sort state of the list: unsorted at start; each header click turns the direction.
struct TSortState {
    int Sort1 = -1;
    int Sort2 = 0;
    void ColumnClick(int column) {
        Sort1 = column;
        Sort2 = 1 - Sort2;
    }
};

} // namespace tintora
