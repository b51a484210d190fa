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
    return OutputVersionChoices()[static_cast<std::size_t>(OutputVersionIndex(version))].Version;
}

std::optional<std::int32_t> OutputVersionFromText(std::string_view text) {
    auto whole = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 3) return false;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return ec == std::errc() && end == digits.data() + digits.size() && digits.front() != '-';
    };
    int version = 0;
    if (const auto dot = text.find('.'); dot != std::string_view::npos) {
        int major = 0, minor = 0;
        const std::string_view after = text.substr(dot + 1);
        if (after.size() != 2 || !whole(text.substr(0, dot), major) || !whole(after, minor))
            return std::nullopt;
        version = std::min(major * 100 + minor, 700);
    } else if (!whole(text, version)) {
        return std::nullopt;
    }
    if (version < 220 || version > 700) return std::nullopt;
    return version;
}

std::int32_t OutputVersionFor(std::int32_t choice, std::int32_t drawingVersion) {
    if (choice == kOutputVersionOwn) return drawingVersion;
    return std::min(choice, drawingVersion);
}

bool OutputUtf16(bool drawingHeldUtf16, std::int32_t choice, std::int32_t outputVersion) {
    return drawingHeldUtf16 && (choice == kOutputVersionOwn || outputVersion >= 700);
}

} // namespace tintora
