#pragma once

// The output version of the batch: "元のまま" keeps each drawing's own file-format version;
// any other choice names a Jw_cad program version, written as the file-format version that
// program reads. The same list in every front-end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tintora {

// 0: each drawing keeps its own version.
constexpr std::int32_t kOutputVersionOwn = 0;

struct TOutputVersionChoice {
    std::u16string Caption; // what the dialog shows
    std::int32_t Version;   // the file-format version written; kOutputVersionOwn for "元のまま"
};

// "元のまま" first, then the program versions from the newest down.
const std::vector<TOutputVersionChoice>& OutputVersionChoices();
// The index of a version in the list; 0 ("元のまま") for any version the list does not hold.
int OutputVersionIndex(std::int32_t version);
// The version of the list's entry at index; kOutputVersionOwn when nothing is chosen (-1) or
// the index lies beyond the list.
std::int32_t OutputVersionAt(int index);
// A stored version as the batch uses it: one of the list, else kOutputVersionOwn.
std::int32_t ClampOutputVersion(std::int32_t version);
// A version typed by a user: a file-format version 220 to 700 ("600"), or a program version
// as users write it ("6.00", "3.51", "4.2" for 4.20, "7" for 7.00; any program from 7.00 on
// writes 700). Nothing for any other text.
std::optional<std::int32_t> OutputVersionFromText(std::string_view text);

// The version a drawing of drawingVersion is written at: the choice, but never above the
// drawing's own, so that nothing is up-converted.
std::int32_t OutputVersionFor(std::int32_t choice, std::int32_t drawingVersion);
// Whether the strings go out in the UTF-16 form: only when the drawing held any, and only for
// a program that reads them. The programs of the versions below 700 know code page 932 alone.
bool OutputUtf16(bool drawingHeldUtf16, std::int32_t choice, std::int32_t outputVersion);

} // namespace tintora
