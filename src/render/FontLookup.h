#pragma once

// Finding the font a drawing's text names on this system, or a Japanese font of the same kind.
// One interface, one implementation per platform (fontconfig on Linux, the system's fonts on
// Windows); faces found are cached, so asking again is cheap.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tintora {

enum class TFontKind { Gothic, Mincho };

struct TFontFace {
    // The whole font file (a .ttc collection included), read or mapped once and shared by every
    // face found in it; Owner keeps the bytes alive.
    std::span<const std::uint8_t> Bytes;
    std::shared_ptr<const void> Owner;
    unsigned Index = 0;              // face index within a collection
    std::u16string Family;           // the family found
    bool Substituted = false;        // not the family that was asked for
};

// The kind a face name suggests: mincho for 明朝/Mincho/Serif names, else gothic.
TFontKind FontKindOf(std::u16string_view faceName);
// The font for a face name, or a Japanese font of the same kind; nullopt when none at all.
std::optional<TFontFace> FindFontFace(std::u16string_view faceName, TFontKind kind);
// The bold or italic face (or both) of a family the system has, when it has that face itself;
// nullopt when only the regular face would stand in for it.
std::optional<TFontFace> FindStyledFontFace(std::u16string_view family, bool bold, bool italic);
// A font that holds the character, of the same kind where one does (fallback per character).
std::optional<TFontFace> FindFontFaceFor(char32_t ch, TFontKind kind);
// Whatever a first lookup sets up (fontconfig's configuration, the usual faces of drawings),
// done ahead of the first text, so that a caller can have it done beside other work.
void PrepareFontLookup();

} // namespace tintora
