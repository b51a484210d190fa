// The print-time macros of a text (埋め込み文字): the drawing's path, name and saved date.

#include <chrono>
#include <ctime>
#include <system_error>

#include "FileHelpers.h"
#include "TextCodec.h"
#include "TextLayout.h"

namespace tintora {
namespace {

// The kinds from FullPath to Word need the file's path, those from SavedStamp on its saved time;
// Printed gives nullopt when the one needed is not there.
enum class TMacro {
    None,
    FullPath,   // &F
    Folder,     // &F1 … &F9
    Name,       // &f
    NameExt,    // %f
    NameBytes,  // %f1 … %ff
    Word,       // &fs1 … &fs9
    SavedStamp, // =F
    SavedDate,  // =f
    Number,     // y Y E m d after _ & = % $
    EraName,    // =GG
    Weekday,    // =wa
};

// Length counts UTF-16 units, and is what ReplaceTextMacro steps over and replaces. N is set for
// Folder, NameBytes and Word, Pad and Field for Number.
struct TFound {
    TMacro Kind = TMacro::None;
    std::size_t Length = 0;
    int N = 0;          // the folder, byte count or word
    char16_t Pad = 0;   // the first character, which pads a number
    char16_t Field = 0; // y Y E m d
};

bool NumberField(char16_t c) {
    return c == u'y' || c == u'Y' || c == u'E' || c == u'm' || c == u'd';
}

// 0 stands for "no digit", and the character 0 gives it too, so "%f0" is read as %f followed by a
// plain 0.
int HexDigit(char16_t c) {
    if (c >= u'1' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

// The macro that begins at text[i], the longest one where several do.
TFound MacroAt(std::u16string_view text, std::size_t i) {
    // Past the end of the text this gives 0, which matches no macro character, so the look-ahead
    // below needs no length checks.
    const auto at = [&](std::size_t k) -> char16_t { return i + k < text.size() ? text[i + k] : 0; };
    const char16_t c = at(0), n1 = at(1), n2 = at(2);
    if (c == u'&' && n1 == u'F') {
        if (n2 >= u'1' && n2 <= u'9') return {TMacro::Folder, 3, n2 - u'0'};
        return {TMacro::FullPath, 2};
    }
    if (c == u'&' && n1 == u'f') {
        // The longer form is tried first; "&fs0" is not one, so it is read as &f with "s0" left as
        // text.
        if (n2 == u's' && at(3) >= u'1' && at(3) <= u'9') return {TMacro::Word, 4, at(3) - u'0'};
        return {TMacro::Name, 2};
    }
    if (c == u'%' && n1 == u'f') {
        // A letter from a to f right after %f is taken as a count: "%fa" is ten bytes of the name.
        if (const int n = HexDigit(n2)) return {TMacro::NameBytes, 3, n};
        return {TMacro::NameExt, 2};
    }
    if (c == u'=') {
        if (n1 == u'F') return {TMacro::SavedStamp, 2};
        if (n1 == u'f') return {TMacro::SavedDate, 2};
        if (n1 == u'G' && n2 == u'G') return {TMacro::EraName, 3};
        if (n1 == u'w' && n2 == u'a') return {TMacro::Weekday, 3};
    }
    if ((c == u'_' || c == u'&' || c == u'=' || c == u'%' || c == u'$') && NumberField(n1))
        return {TMacro::Number, 2, 0, c, n1};
    return {};
}

// Width is a minimum, and the sign comes on top of it: -5 at width 2 gives "-05". The loop runs at
// least once, so 0 gives "0".
std::u16string Digits(int value, int width = 1) {
    std::u16string s;
    const bool negative = value < 0;
    unsigned v = static_cast<unsigned>(negative ? -value : value);
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
    } while (v > 0);
    while (s.size() < static_cast<std::size_t>(width)) s.insert(s.begin(), u'0');
    if (negative) s.insert(s.begin(), u'-');
    return s;
}

// The era of a date: its name and the year within it.
struct TEra {
    std::u16string_view Name;
    int Year = 0;
};
// The date is compared as one number: 2019-04-30 is 20190430, still 平成 31, and the next day is 令和
// 1. All dates before 1989-01-08 count as 昭和.
TEra EraOf(const TLocalDateTime& t) {
    const int ymd = t.Year * 10000 + t.Month * 100 + t.Day;
    if (ymd >= 20190501) return {u"令和", t.Year - 2018};
    if (ymd >= 19890108) return {u"平成", t.Year - 1988};
    return {u"昭和", t.Year - 1925};
}

// A one-digit number padded by the macro's first character.
std::u16string Padded(int value, char16_t pad) {
    // 5 becomes " 5" after _ or &, "05" after = or %, and "5 " after $. Negative numbers and those
    // of two or more digits stay as they are.
    std::u16string s = Digits(value);
    if (value < 0 || value > 9) return s;
    if (pad == u'_' || pad == u'&') return u" " + s;
    if (pad == u'=' || pad == u'%') return u"0" + s;
    if (pad == u'$') return s + u" ";
    return s;
}

// The parts of a path as the user reads it, in either separator.
std::vector<std::u16string_view> PathParts(std::u16string_view path) {
    // The parts are views into path, whose text must outlive them. Empty parts, as from a leading
    // or doubled separator, are dropped: "C:\work\a.jww" gives "C:", "work" and "a.jww".
    std::vector<std::u16string_view> parts;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == u'/' || path[i] == u'\\') {
            if (i > from) parts.push_back(path.substr(from, i - from));
            from = i + 1;
        }
    return parts;
}

std::u16string_view WithoutExtension(std::u16string_view name) {
    const std::size_t dot = name.rfind(u'.');
    // Only the last extension goes ("plan.v2.jww" gives "plan.v2"), and a name whose only dot
    // comes first stays whole.
    return dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// The first n bytes of the name in code page 932, a double-byte character never cut in two.
std::u16string FirstBytes(std::u16string_view name, int n) {
    const std::string bytes = Utf16ToCp932(name);
    std::size_t k = 0;
    while (k < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        // These ranges are the lead bytes of double-byte characters. For "A図面" and n = 4, A and 図
        // take 3 bytes and 面 would make 5, so "A図" is kept.
        const std::size_t size = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
        if (k + size > static_cast<std::size_t>(n)) break;
        k += size;
    }
    return Cp932ToUtf16(std::string_view(bytes).substr(0, k));
}

std::u16string Date(const TLocalDateTime& t) {
    return Digits(t.Year, 4) + u"/" + Digits(t.Month, 2) + u"/" + Digits(t.Day, 2);
}

// What a macro prints; nullopt when the facts do not hold it.
std::optional<std::u16string> Printed(const TFound& m, const TDrawingFileFacts& file) {
    const std::vector<std::u16string_view> parts = PathParts(file.Path);
    const std::u16string_view name = parts.empty() ? std::u16string_view() : parts.back();
    const TLocalDateTime* t = file.Saved ? &*file.Saved : nullptr;
    switch (m.Kind) {
    case TMacro::FullPath:
        if (file.Path.empty()) return std::nullopt;
        return file.Path;
    case TMacro::Folder:
        if (file.Path.empty()) return std::nullopt;
        // For "C:\work\a.jww", &F1 is "work" and &F2 is "C:". A folder further up prints as an
        // empty text, not nullopt, so the macro still disappears from the text.
        if (parts.size() < static_cast<std::size_t>(m.N) + 1) return std::u16string();
        return std::u16string(parts[parts.size() - 1 - static_cast<std::size_t>(m.N)]);
    case TMacro::Name:
        if (file.Path.empty()) return std::nullopt;
        return std::u16string(WithoutExtension(name));
    case TMacro::NameExt:
        if (file.Path.empty()) return std::nullopt;
        return std::u16string(name);
    case TMacro::NameBytes:
        if (file.Path.empty()) return std::nullopt;
        return FirstBytes(name, m.N);
    case TMacro::Word: {
        if (file.Path.empty()) return std::nullopt;
        int k = 0;
        const std::u16string_view stem = WithoutExtension(name);
        std::size_t from = 0;
        for (std::size_t i = 0; i <= stem.size(); ++i)
            if (i == stem.size() || stem[i] == u' ') {
                // Only a word with characters in it is counted, so doubled spaces make no empty
                // word; a word number beyond the last prints nothing.
                if (i > from && ++k == m.N) return std::u16string(stem.substr(from, i - from));
                from = i + 1;
            }
        return std::u16string();
    }
    case TMacro::SavedStamp:
        if (!t) return std::nullopt;
        return Date(*t) + u" " + Digits(t->Hour, 2) + u":" + Digits(t->Minute, 2);
    case TMacro::SavedDate:
        if (!t) return std::nullopt;
        return Date(*t);
    case TMacro::EraName:
        if (!t) return std::nullopt;
        return std::u16string(EraOf(*t).Name);
    case TMacro::Weekday: {
        if (!t) return std::nullopt;
        static constexpr std::u16string_view kDays = u"日月火水木金土";
        // The double remainder brings even a negative weekday into 0 to 6, the valid indices of
        // kDays.
        return std::u16string(1, kDays[static_cast<std::size_t>(((t->Weekday % 7) + 7) % 7)]);
    }
    case TMacro::Number:
        if (!t) return std::nullopt;
        switch (m.Field) {
        case u'y': return Padded(t->Year % 100, m.Pad);
        // Counts from 1988 whatever the era, unlike E: 2024 gives 36 here and 6 there.
        case u'Y': return Padded(t->Year - 1988, m.Pad);
        case u'E': {
            const TEra era = EraOf(*t);
            // The first year of an era is written 元 in place of the number, without padding.
            if (era.Year == 1) return std::u16string(u"元");
            return Padded(era.Year, m.Pad);
        }
        case u'm': return Padded(t->Month, m.Pad);
        default: return Padded(t->Day, m.Pad);
        }
    case TMacro::None:
        break;
    }
    return std::nullopt;
}

} // namespace

// The whole text is scanned before anything changes, so it is untouched whenever the result is
// false. Characters around the single macro are kept.
bool ReplaceTextMacro(std::u16string& text, const TDrawingFileFacts& file) {
    std::size_t count = 0, where = 0;
    TFound only;
    for (std::size_t i = 0; i < text.size();) {
        const TFound f = MacroAt(text, i);
        if (f.Kind == TMacro::None) {
            ++i;
            continue;
        }
        if (++count > 1) return false; // two or more: none is replaced
        only = f;
        where = i;
        // Steps over the whole macro, so that its own characters cannot begin another one.
        i += f.Length;
    }
    if (count != 1) return false;
    const std::optional<std::u16string> printed = Printed(only, file);
    if (!printed) return false;
    text.replace(where, only.Length, *printed);
    return true;
}

TDrawingFileFacts DrawingFileFactsOf(const std::filesystem::path& file) {
    TDrawingFileFacts facts;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(file, ec);
    // When the absolute path cannot be made, the path is used as given. ec is set anew by the next
    // call, so this failure does not stop the time from being read.
    facts.Path = TextFromPath(ec ? file : full);
    const auto written = std::filesystem::last_write_time(file, ec);
    // Saved stays empty, and the macros that print it are then left as they stand in the text.
    if (ec) return facts;
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it becomes a time_t.
    const auto since = std::chrono::file_clock::to_sys(written);
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(since));
    std::tm tm{};
#ifdef _WIN32
    // The two platforms' functions take their arguments in opposite order and report success
    // differently: 0 here, a non-null pointer from localtime_r.
    const bool local = localtime_s(&tm, &seconds) == 0;
#else
    const bool local = localtime_r(&seconds, &tm) != nullptr;
#endif
    // tm counts years from 1900 and months from 0, hence the additions; its weekday already begins
    // with 0 for Sunday.
    if (local)
        facts.Saved = TLocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                                     tm.tm_wday};
    return facts;
}

} // namespace tintora
