#pragma once

// The rows of the file list, their columns and sort order, and the file-kind filter: what the
// listing gives and every front-end shows.

#include <array>
#include <string>
#include <string_view>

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

// The sort comparison of the list: column Sort1 (0 to 5), Sort2 0 ascending or 1 descending.
// Texts compare by code unit with only a to z folded; sizes are padded to compare as numbers.
int FileRowCompare(const TFileRow& a, const TFileRow& b, int Sort1, int Sort2);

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
