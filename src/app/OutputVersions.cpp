/*
 * Keeps one table of output versions, translates between its positions, stored numbers and typed
 * text, and settles the version and string form a drawing is written in. Position 0 is both the
 * own-version entry and the answer for an unknown number, so ClampOutputVersion can look up
 * whatever OutputVersionIndex returns. OutputVersionFromText works by arithmetic, not from the
 * table, and so can return a number the table lacks, such as 650.
 */
#include "OutputVersions.h"

#include <algorithm>
#include <charconv>

namespace tintora {

const std::vector<TOutputVersionChoice>& OutputVersionChoices() {
    // Each program version writes its file-format version; the layouts between them change
    // at the versions listed, so these are the ones an older Jw_cad can tell apart.
    static const std::vector<TOutputVersionChoice> choices{
        {u"元のまま", kOutputVersionOwn}, {u"Jw_cad 7.00 以降 (700)", 700}, {u"Jw_cad 6.00 (600)", 600},
        {u"Jw_cad 4.20 (420)", 420},      {u"Jw_cad 3.51 (351)", 351},      {u"Jw_cad 3.00 (300)", 300},
        {u"Jw_cad 2.30 (230)", 230},
    };
    return choices;
}

int OutputVersionIndex(std::int32_t version) {
    const auto& choices = OutputVersionChoices();
    const auto it = std::find_if(choices.begin(), choices.end(),
                                 [version](const TOutputVersionChoice& c) { return c.Version == version; });
    return it == choices.end() ? 0 : static_cast<int>(it - choices.begin());
}

std::int32_t OutputVersionAt(int index) {
    const auto& choices = OutputVersionChoices();
    if (index < 0 || static_cast<std::size_t>(index) >= choices.size()) return kOutputVersionOwn;
    return choices[static_cast<std::size_t>(index)].Version;
}

std::int32_t ClampOutputVersion(std::int32_t version) {
    // The index is valid even after a miss, which gives 0: 650 becomes kOutputVersionOwn, while
    // 600 stays 600.
    return OutputVersionChoices()[static_cast<std::size_t>(OutputVersionIndex(version))].Version;
}

std::optional<std::int32_t> OutputVersionFromText(std::string_view text) {
    auto digits = [](std::string_view part, std::size_t least, std::size_t most) {
        return part.size() >= least && part.size() <= most &&
               part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    int version = 0;
    if (const auto dot = text.find('.'); dot != std::string_view::npos) {
        // A program version; "4.2" means 4.20.
        const std::string_view major = text.substr(0, dot), minor = text.substr(dot + 1);
        if (!digits(major, 1, 1) || !digits(minor, 1, 2)) return std::nullopt;
        // "3.51" gives 300 + 50 + 1 = 351; a single minor digit counts as tens.
        version = (major[0] - '0') * 100 + (minor[0] - '0') * 10 + (minor.size() == 2 ? minor[1] - '0' : 0);
    } else if (digits(text, 1, 1)) {
        version = (text[0] - '0') * 100; // "7": the program's major version
    } else if (digits(text, 3, 3)) {
        std::from_chars(text.data(), text.data() + text.size(), version);
        // Three bare digits are a file-format version, so "701" is refused, while the program
        // version "8.00" gives 800 and is lowered to 700 below.
        if (version > 700) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Any program from 7.00 on writes the file-format version 700.
    version = std::min(version, 700);
    // "2" gives 200 and is refused; "2.2" gives 220 and passes.
    if (version < 220) return std::nullopt;
    return version;
}

std::int32_t OutputVersionFor(std::int32_t choice, std::int32_t drawingVersion) {
    // Tested before the minimum is taken, because kOutputVersionOwn is 0 and would win against any
    // positive version.
    if (choice == kOutputVersionOwn) return drawingVersion;
    return std::min(choice, drawingVersion);
}

bool OutputUtf16(bool drawingHeldUtf16, std::int32_t choice, std::int32_t outputVersion) {
    return drawingHeldUtf16 && (choice == kOutputVersionOwn || outputVersion >= 700);
}

} // namespace tintora
