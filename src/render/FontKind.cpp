// The kind of a face name, the same on every platform: it picks the substitute's kind.

#include "FontLookup.h"

namespace tintora {

TFontKind FontKindOf(std::u16string_view faceName) {
    if (faceName.find(u"明朝") != std::u16string_view::npos) return TFontKind::Mincho;
    std::u16string lower(faceName);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    for (std::u16string_view word : {u"mincho", u"serif"})
        if (lower.find(word) != std::u16string::npos) {
            // "Sans Serif" names a gothic face.
            if (word == u"serif" && lower.find(u"sans") != std::u16string::npos) continue;
            return TFontKind::Mincho;
        }
    return TFontKind::Gothic;
}

} // namespace tintora
