#include "FontLookup.h"

namespace tintora {
namespace {

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Where an ASCII word occurs in the name, ignoring case; npos when it does not.
std::size_t FindWord(std::u16string_view name, std::u16string_view word, std::size_t from = 0) {
    for (std::size_t i = from; i + word.size() <= name.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && AsciiLower(name[i + k]) == word[k])
            ++k;
        if (k == word.size()) return i;
    }
    return std::u16string_view::npos;
}

// "Serif" alone, not the "Sans Serif" / "Sans-Serif" / "SansSerif" of a gothic face.
bool NamesSerif(std::u16string_view name) {
    for (std::size_t at = FindWord(name, u"serif"); at != std::u16string_view::npos;
         at = FindWord(name, u"serif", at + 1)) {
        std::size_t before = at;
        if (before > 0 && (name[before - 1] == u' ' || name[before - 1] == u'-')) --before;
        if (before < 4 || FindWord(name.substr(before - 4, 4), u"sans") != 0) return true;
    }
    return false;
}

} // namespace

TFontKind FontKindOf(std::u16string_view faceName) {
    if (faceName.find(u"明朝") != std::u16string_view::npos ||
        FindWord(faceName, u"mincho") != std::u16string_view::npos || NamesSerif(faceName))
        return TFontKind::Mincho;
    return TFontKind::Gothic;
}

} // namespace tintora
