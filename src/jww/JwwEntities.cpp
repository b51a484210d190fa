// Entity objects: attribute blocks, class tags, the seven bodies and the main entity list.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "JwwBinary.h"
#include "JwwReader.h"
#include "JwwWriter.h"
#include "TextCodec.h"

namespace tintora {
namespace {

// Converts the objects of an entity list between their stored bytes and the in-memory tables, in
// both directions and for both file layouts. On reading, ReadClassTag finds the kind, ReadBody
// fills a record appended to that kind's table, and ReadObjects notes its place in the order list;
// on writing, WriteObjects follows that order list and sends each record through WriteObjectTag
// and WriteEntBody. Both directions share the numbering in TJwwTagState, where classes and objects
// draw from one counter, so each step that adds an object must advance it exactly once. Block
// definitions reuse the same list functions for their nested objects.
const char* const kIOError = "File I/O Error";
// Bounds the stack buffer a class name is read into; a longer stated name raises before anything
// is copied.
constexpr std::size_t kClassNameLimit = 2048;

bool OldLayout(std::int32_t ver) {
    return ver <= 350;
}

// Reads a stored fixed part that begins with an attribute block into its packed record.
// Old-layout files lack nPenWidth: their bytes 0-6 land at 0-6 and the rest from byte 9 on.
// Returns whether the whole part was there.
bool ReadFixed(TByteStream& s, void* record, std::size_t currentSize, std::int32_t ver) {
    auto* rec = static_cast<unsigned char*>(record);
    if (!OldLayout(ver)) return bin::ReadBytes(s, rec, currentSize) == currentSize;
    unsigned char buf[96];
    // A 79-byte record is stored as 77 bytes: 0-6 stay, and 7-76 go to 9-78, with the pen width
    // between them zeroed. The buffer has to hold the largest such part. A short read is
    // zero-filled, so the record is complete even when the result is false.
    const std::size_t oldSize = currentSize - 2;
    const std::size_t got = bin::ReadBytes(s, buf, oldSize);
    std::memcpy(rec, buf, 7);
    rec[7] = rec[8] = 0;
    std::memcpy(rec + 9, buf + 7, oldSize - 7);
    return got == oldSize;
}

void Raise(TByteStream& s) {
    throw EJwwIOError(kIOError, s.Position());
}

// Replaces only infinities and NaN; a negative or zero size is kept in memory and dealt with by
// WrittenSize on output.
void RepairText(TEntJwwMojiFixed& m) {
    if (!std::isfinite(m.dSizeX)) m.dSizeX = 3.0;
    if (!std::isfinite(m.dSizeY)) m.dSizeY = 3.0;
    if (!std::isfinite(m.dKankaku)) m.dKankaku = 0.0;
}

// Writes the magnitude, held between 1e-10 and 1e10: -3 goes out as 3 and 0 as 1e-10.
double WrittenSize(double v) {
    double a = std::fabs(v);
    if (a < 1e-10) return 1e-10;
    if (a > 1e10) return 1e10;
    return a;
}

const std::uint8_t kSxfLineType[15] = {1, 4, 3, 6, 8, 8, 2, 5, 7, 6, 6, 8, 8, 17, 17}; // 31..45
const std::uint16_t kSxfColour[16] = {2, 8, 3, 6, 4, 5, 1, 2, 5, 8, 4, 3, 6, 5, 2, 2}; // 101..116

// Decides which line types WriteEntAttr lets through for a kind. For a point only 1 and 100 pass,
// and 100 also means that the extension follows.
bool ValidLineType(int kind, unsigned s) {
    switch (kind) {
    case jkLine:
    case jkEnko:
        return (s >= 1 && s <= 9) || (s >= 11 && s <= 19) || (s >= 31 && s <= 62);
    case jkTen:
        return s == 1 || s == 100;
    case jkMoji:
        return s >= 1 && s <= 9;
    default:
        return true;
    }
}

// Relies on the order of the kinds: blocks and block definitions come after the solid and pass
// with any colour. Only a solid may have colour 10, the one that is followed by its Color value.
bool ValidColour(int kind, unsigned c) {
    if (kind >= jkBlock) return true;
    const unsigned top = kind == jkSolid ? 10 : 9;
    return (c >= 1 && c <= top) || (c >= 101 && c <= 356);
}

// One such character makes OutputText drop the whole file name. The separators it cuts at,
// backslash, slash and colon, are not in this set.
bool IsPathCharForbidden(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

} // namespace

// A short read leaves zeros and does not raise; the caller notices the end of the stream at a
// later part. Clearing the record first also gives the old layout its zero pen width.
void TJwwReader::ReadEntAttr(TByteStream& s, TEntJwwAttr& attr) const {
    attr = TEntJwwAttr{};
    if (!OldLayout(doc_.Enthd.jwVer)) {
        bin::ReadBytes(s, &attr, sizeof attr);
        return;
    }
    unsigned char buf[13];
    bin::ReadBytes(s, buf, 13);
    auto* rec = reinterpret_cast<unsigned char*>(&attr);
    std::memcpy(rec, buf, 7);
    std::memcpy(rec + 9, buf + 7, 6);
}

void TJwwWriter::WriteEntAttr(TByteStream& s, std::int32_t Ver, const TEntJwwAttr& attr, int kind) const {
    TEntJwwAttr a = attr;
    // These replacements have to come before the validity tests, which accept 31 to 62 and 101 to
    // 356 for any version. Line type 33 becomes entry 2 of its table, 3, and 50 becomes 1; colour
    // 102 becomes 8 and 200 becomes 1.
    if (Ver < 420) {
        if (kind == jkLine || kind == jkEnko) {
            if (a.nPenStyle >= 31 && a.nPenStyle <= 45)
                a.nPenStyle = kSxfLineType[a.nPenStyle - 31];
            else if (a.nPenStyle >= 46 && a.nPenStyle <= 62)
                a.nPenStyle = 1;
        }
        if (kind >= jkLine && kind <= jkSolid) {
            if (a.nPenColor >= 101 && a.nPenColor <= 116)
                a.nPenColor = kSxfColour[a.nPenColor - 101];
            else if (a.nPenColor >= 117 && a.nPenColor <= 356)
                a.nPenColor = 1;
        }
    }
    // Works on the copy, so the document keeps its values. What is out of range falls back to a
    // plain value: a text with line type 12 is written with 1, a layer above 15 as 0.
    if (!ValidLineType(kind, a.nPenStyle)) a.nPenStyle = 1;
    if (!ValidColour(kind, a.nPenColor)) a.nPenColor = 1;
    if (a.nLayer > 15) a.nLayer = 0;
    if (a.nGLayer > 15) a.nGLayer = 0;
    if (a.nPenWidth > 30000) a.nPenWidth = 0;
    if (Ver >= 351) {
        s.Write(&a, sizeof a);
    } else {
        // The two pen width bytes at 7 and 8 are left out, which makes 13 bytes, the same mapping
        // ReadEntAttr undoes.
        const auto* rec = reinterpret_cast<const unsigned char*>(&a);
        unsigned char buf[13];
        std::memcpy(buf, rec, 7);
        std::memcpy(buf + 7, rec + 9, 6);
        s.Write(buf, 13);
    }
}

// Object tag: u16 0xFFFF, u16 schema, u16 name length, name bytes (new class) |
// u16 0x8000 + i (class reference) | u16 0x7FFF, u32 0x80000000 + i (big class reference).
int TJwwReader::ReadClassTag(TByteStream& s, TJwwTagState& tags) const {
    std::uint16_t w;
    if (bin::ReadBytes(s, &w, 2) < 2) Raise(s);
    std::int64_t index;
    if (w == 0xFFFF) {
        std::uint16_t schema, len;
        if (bin::ReadBytes(s, &schema, 2) < 2 || bin::ReadBytes(s, &len, 2) < 2) Raise(s);
        if (len > kClassNameLimit) Raise(s);
        char name[kClassNameLimit];
        if (bin::ReadBytes(s, name, len) < len) Raise(s);
        const std::string_view stored(name, len);
        for (int k = jkLine; k <= jkBlock; ++k) {
            if (stored == kJwwClassNames[k]) {
                // The class takes the next index, and later tags refer to it by that number.
                tags.ClassIndex[k] = tags.ArchiveIndex++;
                return k;
            }
        }
        Raise(s);
    }
    if (w == 0x7FFF) {
        std::uint32_t big;
        if (bin::ReadBytes(s, &big, 4) < 4) Raise(s);
        index = big & 0x7FFFFFFFu;
    } else {
        // 0x8005 gives 5. A word below 0x8000 gives a negative index, which matches no class.
        index = static_cast<std::int64_t>(w) - 0x8000;
    }
    // A ClassIndex of 0 means the class has not appeared yet; without that test a reference to
    // index 0 would match the first such kind.
    for (int k = jkLine; k <= jkBlock; ++k)
        if (tags.ClassIndex[k] != 0 && tags.ClassIndex[k] == index) return k;
    return jkNone;
}

// The short form ends at index 0x7FFE, written as 0xFFFE, because 0xFFFF announces a new class.
// Index 0x7FFF is written as the word 0x7FFF followed by 0x80007FFF.
void TJwwWriter::WriteClassTag(TByteStream& s, std::int32_t index) {
    if (index < 0x7FFF) {
        bin::WriteU16(s, static_cast<std::uint16_t>(0x8000 + index));
    } else {
        bin::WriteU16(s, 0x7FFF);
        bin::WriteU32(s, 0x80000000u + static_cast<std::uint32_t>(index));
    }
}

void TJwwWriter::WriteNewClass(TByteStream& s, std::int32_t Ver, const char* name) {
    const auto len = static_cast<std::uint16_t>(std::strlen(name));
    bin::WriteU16(s, 0xFFFF);
    bin::WriteU16(s, static_cast<std::uint16_t>(Ver & 0xFFFF));
    bin::WriteU16(s, len);
    s.Write(name, len);
}

// Only the class index is taken here; the caller counts the object itself. From a fresh state, a
// first line gives class 1 and object 2, a second line is tagged 0x8001 and is object 3, and a
// first arc gives class 4 and object 5.
void TJwwWriter::WriteObjectTag(TByteStream& s, std::int32_t Ver, TJwwTagState& tags, int kind) {
    if (tags.ClassIndex[kind] != 0) {
        WriteClassTag(s, tags.ClassIndex[kind]);
    } else {
        WriteNewClass(s, Ver, kJwwClassNames[kind]);
        tags.ClassIndex[kind] = tags.ArchiveIndex++;
    }
}

// The font name is stored before the text, so the two reads cannot change places.
void TJwwReader::ReadMojiStrings(TByteStream& s, TEntJwwMoji& m) {
    arena_->Place(m.strFontName, ReadPrintableText(s));
    arena_->Place(m.str, ReadPrintableText(s));
    RepairText(m);
}

namespace {

// The point extension, present only for line type 100.
void ReadTenExtension(TByteStream& s, TEntJwwTen& t, double defaultScale) {
    // The twenty bytes fill the record from nCode onwards, so the fields there must stay adjacent
    // and in this order; WriteTenBody writes them the same way. The default scale is 1 for a point
    // of the list and 0 for one inside a dimension.
    if (t.att.nPenStyle == 100) {
        bin::ReadBytes(s, &t.nCode, 20);
    } else {
        t.nCode = 0;
        t.radKaitenKaku = 0;
        t.dBairitsu = defaultScale;
    }
}

} // namespace

namespace {

void* FixedPart(void* record) {
    return record;
}
// A text record also holds strings, so raw bytes may only go into its fixed base; this overload
// picks that part, while the other records are filled from their own start.
void* FixedPart(TEntJwwMoji* record) {
    return static_cast<TEntJwwMojiFixed*>(record);
}

// Appends a zeroed record and reads its fixed part; a part cut short takes the record back and raises.
template <class T>
T& ReadRecord(TByteStream& s, const TJwwListRef& list, std::size_t fixedSize, std::int32_t ver) {
    T& r = list.AppendRecord<T>();
    if (!ReadFixed(s, FixedPart(&r), fixedSize, ver)) {
        list.DropLastRecord<T>();
        Raise(s);
    }
    // The reference is good only until the next append to the same table.
    return r;
}

} // namespace

template <> void TJwwReader::ReadBody<TEntJwwLine>(TByteStream& s, const TJwwListRef& list) {
    ReadRecord<TEntJwwLine>(s, list, sizeof(TEntJwwLine), doc_.Enthd.jwVer);
}

template <> void TJwwReader::ReadBody<TEntJwwEnko>(TByteStream& s, const TJwwListRef& list) {
    ReadRecord<TEntJwwEnko>(s, list, sizeof(TEntJwwEnko), doc_.Enthd.jwVer);
}

// The first 35 bytes are stored for every point, the extension only for some, so the record's full
// size cannot be used here.
template <> void TJwwReader::ReadBody<TEntJwwTen>(TByteStream& s, const TJwwListRef& list) {
    ReadTenExtension(s, ReadRecord<TEntJwwTen>(s, list, 35, doc_.Enthd.jwVer), 1.0);
}

template <> void TJwwReader::ReadBody<TEntJwwMoji>(TByteStream& s, const TJwwListRef& list) {
    ReadMojiStrings(s, ReadRecord<TEntJwwMoji>(s, list, sizeof(TEntJwwMojiFixed), doc_.Enthd.jwVer));
}

template <> void TJwwReader::ReadBody<TEntJwwSunpo>(TByteStream& s, const TJwwListRef& list) {
    const std::int32_t ver = doc_.Enthd.jwVer;
    auto& r = list.AppendRecord<TEntJwwSunpo>();
    ReadEntAttr(s, r.att);
    // Neither this read nor the one before it is checked: once the stream has ended, the text part
    // after them comes up short too, and that one raises.
    ReadFixed(s, &r.Sen, sizeof r.Sen, ver);
    if (!ReadFixed(s, FixedPart(&r.Moji), sizeof(TEntJwwMojiFixed), ver)) {
        list.DropLastRecord<TEntJwwSunpo>();
        Raise(s);
    }
    ReadMojiStrings(s, r.Moji);
    if (ver >= 420) {
        bin::ReadBytes(s, &r.bSxfMode, 2);
        bin::ReadBytes(s, &r.Ho1, sizeof r.Ho1);
        bin::ReadBytes(s, &r.Ho2, sizeof r.Ho2);
        for (TEntJwwTen* t : {&r.Te1, &r.Te2, &r.Kt1, &r.Kt2}) {
            // Here too only the last point is tested, since a cut in an earlier part leaves
            // nothing for it. These parts exist from version 420 on, so the old layout needs no
            // handling.
            if (bin::ReadBytes(s, t, 35) < 35 && t == &r.Kt2) {
                list.DropLastRecord<TEntJwwSunpo>();
                Raise(s);
            }
            ReadTenExtension(s, *t, 0.0);
        }
    } else {
        r.bSxfMode = 0;
        for (TEntJwwLine* l : {&r.Ho1, &r.Ho2}) {
            *l = TEntJwwLine{};
            l->att = r.att;
        }
        // Older drawings store no such parts, so they are made up from the dimension's own
        // attributes. The points get line type 0, which WriteEntAttr turns into 1 if they are ever
        // written.
        for (TEntJwwTen* t : {&r.Te1, &r.Te2, &r.Kt1, &r.Kt2}) {
            *t = TEntJwwTen{};
            t->att = r.att;
            t->att.nPenStyle = 0;
        }
    }
}

template <> void TJwwReader::ReadBody<TEntJwwSolid>(TByteStream& s, const TJwwListRef& list) {
    auto& r = ReadRecord<TEntJwwSolid>(s, list, 79, doc_.Enthd.jwVer);
    // The colour value is stored only with colour 10; reading it in other cases would take bytes
    // from the next object's tag.
    if (r.att.nPenColor == 10)
        bin::ReadBytes(s, &r.Color, 4);
    else
        r.Color = 0;
}

template <> void TJwwReader::ReadBody<TEntJwwBlock>(TByteStream& s, const TJwwListRef& list) {
    ReadRecord<TEntJwwBlock>(s, list, sizeof(TEntJwwBlock), doc_.Enthd.jwVer);
}

// Bits 0x01 and 0x08 of the output option are the two that rewrite image references; without them,
// a clean text is written straight from its view, with no copy made.
void TJwwWriter::WriteTextString(TByteStream& s, std::u16string_view str) {
    // Only an image reference is ever rewritten; every other clean text goes out as it is.
    const bool reference = (doc_.FileOutOpt & 0x09) && str.starts_with(u"^@BM");
    if (!reference && TJwwData::IsCleanText(str))
        WriteArchiveString(s, str);
    else
        WriteArchiveString(s, OutputText(str));
}

JwwString TJwwWriter::OutputText(std::u16string_view str) const {
    JwwString out = TJwwData::CleanText(str);
    static const JwwString kTempRef = u"^@BM%temp%";
    static const JwwString kRef = u"^@BM";
    // The temp mark goes first, so that the path step sees the bare name. With both bits set,
    // "^@BM%temp%a.jpg,10" becomes "^@BMa.jpg,10".
    if ((doc_.FileOutOpt & 0x08) && out.compare(0, kTempRef.size(), kTempRef) == 0)
        out.replace(0, kTempRef.size(), kRef);
    // Cuts the path down to its last part: "^@BMC:\img\a.jpg,10" becomes "^@BMa.jpg,10". With a
    // forbidden character in the path the name is left empty, giving "^@BM,10"; without a comma
    // the text stays as it is.
    if ((doc_.FileOutOpt & 0x01) && out.compare(0, kRef.size(), kRef) == 0) {
        const std::size_t comma = out.find(u',');
        if (comma != JwwString::npos) {
            const JwwString path = out.substr(kRef.size(), comma - kRef.size());
            JwwString name;
            if (std::none_of(path.begin(), path.end(), IsPathCharForbidden)) {
                const std::size_t cut = path.find_last_of(u"\\/:");
                name = cut == JwwString::npos ? path : path.substr(cut + 1);
            }
            out = kRef + name + out.substr(comma);
        }
    }
    return out;
}

// Goes field by field, not as one block, because the attributes and the two sizes are adjusted on
// the way out.
void TJwwWriter::WriteMojiFixed(TByteStream& s, std::int32_t Ver, const TEntJwwMoji& m) const {
    WriteEntAttr(s, Ver, m.att, jkMoji);
    bin::WriteF64(s, m.start_x);
    bin::WriteF64(s, m.start_y);
    bin::WriteF64(s, m.end_x);
    bin::WriteF64(s, m.end_y);
    bin::WriteU32(s, m.nMojiShu);
    bin::WriteF64(s, WrittenSize(m.dSizeX));
    bin::WriteF64(s, WrittenSize(m.dSizeY));
    bin::WriteF64(s, m.dKankaku);
    bin::WriteF64(s, m.degKakudo);
}

namespace {

void WriteLineBody(const TJwwWriter& doc, TByteStream& s, std::int32_t Ver, const TEntJwwLine& l) {
    doc.WriteEntAttr(s, Ver, l.att, jkLine);
    s.Write(&l.start_x, 4 * sizeof(double));
}

// The temporary flag comes from the caller, so that a dimension split into parts can set it
// without changing the record.
void WriteTenBody(const TJwwWriter& doc, TByteStream& s, std::int32_t Ver, const TEntJwwTen& t,
                  std::uint32_t kariten) {
    doc.WriteEntAttr(s, Ver, t.att, jkTen);
    s.Write(&t.start_x, 2 * sizeof(double));
    bin::WriteU32(s, kariten);
    // WriteEntAttr leaves line type 100 alone for a point, so the type written and the presence of
    // the extension agree.
    if (t.att.nPenStyle == 100) s.Write(&t.nCode, 20);
}

} // namespace

template <>
void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwLine& r, TJwwTagState&) {
    WriteLineBody(*this, s, Ver, r);
}

template <>
void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwEnko& r, TJwwTagState&) {
    WriteEntAttr(s, Ver, r.att, jkEnko);
    s.Write(&r.start_x, 7 * sizeof(double));
    bin::WriteU32(s, r.bZenEnFlg);
}

template <> void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwTen& r, TJwwTagState&) {
    WriteTenBody(*this, s, Ver, r, r.bKariten);
}

template <>
void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwMoji& r, TJwwTagState&) {
    WriteMojiFixed(s, Ver, r);
    WriteCleanString(s, r.strFontName);
    WriteTextString(s, r.str);
}

// Its text goes through WriteCleanString and not WriteTextString, so image references are not
// rewritten in a dimension.
template <>
void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwSunpo& r, TJwwTagState& tags) {
    WriteEntAttr(s, Ver, r.att, jkSunpo);
    WriteLineBody(*this, s, Ver, r.Sen);
    WriteMojiFixed(s, Ver, r.Moji);
    WriteCleanString(s, r.Moji.strFontName);
    WriteCleanString(s, r.Moji.str);
    if (Ver >= 420) {
        bin::WriteU16(s, r.bSxfMode);
        WriteLineBody(*this, s, Ver, r.Ho1);
        WriteLineBody(*this, s, Ver, r.Ho2);
        for (const TEntJwwTen* t : {&r.Te1, &r.Te2, &r.Kt1, &r.Kt2})
            WriteTenBody(*this, s, Ver, *t, t->bKariten);
    } else if (doc_.Enthd.jwVer >= 420 && r.bSxfMode != 0) {
        // Older versions know no SXF dimension: its parts follow as plain lines and points,
        // the last two as temporary points. The list writer counts the last object itself.
        tags.ArchiveIndex++;
        // Two lines and four points follow as objects of their own, each with its own tag.
        // CountWritten adds these six under the same conditions; changing one without the other
        // would make the list's count wrong.
        for (const TEntJwwLine* l : {&r.Ho1, &r.Ho2}) {
            WriteObjectTag(s, Ver, tags, jkLine);
            WriteLineBody(*this, s, Ver, *l);
            tags.ArchiveIndex++;
        }
        // An aggregate, not a pair: a packed field is copied in, never bound by reference.
        const struct {
            const TEntJwwTen* t;
            std::uint32_t kariten;
        } points[] = {{&r.Te1, r.Te1.bKariten}, {&r.Te2, r.Te2.bKariten}, {&r.Kt1, 1u}, {&r.Kt2, 1u}};
        for (const auto& [t, kariten] : points) {
            WriteObjectTag(s, Ver, tags, jkTen);
            WriteTenBody(*this, s, Ver, *t, kariten);
            if (t != &r.Kt2) tags.ArchiveIndex++;
        }
    }
}

template <>
void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwSolid& r, TJwwTagState&) {
    WriteEntAttr(s, Ver, r.att, jkSolid);
    s.Write(&r.start_x, 8 * sizeof(double));
    // Colour 10 is valid for a solid and no replacement yields it, so this test on the unchanged
    // record matches the colour written.
    if (r.att.nPenColor == 10) bin::WriteU32(s, r.Color);
}

template <>
void TJwwWriter::WriteBody(TByteStream& s, std::int32_t Ver, const TEntJwwBlock& r, TJwwTagState&) {
    WriteEntAttr(s, Ver, r.att, jkBlock);
    s.Write(&r.DPKijunTen_x, 5 * sizeof(double));
    const std::uint32_t number = r.nNumber;
    // While definitions are still unread, the new number is unknown: the old one is written and
    // its place noted. The position is taken before the write, so it marks the number's first
    // byte.
    if (deferred_) {
        (*deferred_)[number].push_back(s.Position());
        bin::WriteU32(s, number);
    } else {
        bin::WriteU32(s, doc_.ChangeBlockNo(number));
    }
}

// Indexes the table directly, so the caller must have checked the entry with Names.
void TJwwWriter::WriteEntBody(TByteStream& s, std::int32_t Ver, const TJwwListRef& list, int kind,
                              std::int32_t index, TJwwTagState& tags) {
    list.Visit(kind, [&](auto& table, std::int32_t) { WriteBody(s, Ver, table[index], tags); });
}

namespace {

constexpr std::uint32_t kMixSample = 4096;

// Once the first objects of a long list are read, each kind's table is sized for the whole
// list from the mix seen so far, instead of doubling (and copying) its way there. The guess
// never exceeds what the rest of the file could hold.
void ReserveByMix(const TJwwListRef& list, std::uint32_t count, std::uint32_t processed,
                  std::uint64_t bytesLeft) {
    // With 16384 objects in all and 4096 read, the factor is 4.08: a kind seen 1000 times gets
    // room for about 4080 records plus 64.
    const double scale = static_cast<double>(count) / processed * 1.02;
    auto reserve = [&](auto& table, std::int32_t n, std::uint64_t smallestObject) {
        const auto guess = static_cast<std::uint64_t>(n * scale) + 64;
        const std::uint64_t fits = static_cast<std::uint64_t>(n) + bytesLeft / smallestObject;
        table.reserve(static_cast<std::size_t>(std::min(guess, fits)));
    };
    // Smallest stored object of each kind: a two-byte tag and an old-layout body.
    constexpr std::uint64_t kSmallest[8] = {0,      2 + 45, 2 + 73, 2 + 33, 2 + 81 + 2, 2 + 13 + 45 + 81 + 2,
                                            2 + 77, 2 + 57};
    list.ForEachKind([&](int kind, auto& table, std::int32_t n) { reserve(table, n, kSmallest[kind]); });
}

} // namespace

template <class Each>
void TJwwReader::ReadObjectsWith(TByteStream& s, TJwwTagState& tags, const TJwwListRef& list,
                                 std::uint32_t count, bool reserveByMix, Each&& each) {
    std::uint32_t processed = 0;
    while (processed < count) {
        if (reserveByMix && processed == kMixSample && count >= 4 * kMixSample)
            ReserveByMix(list, count, processed, s.BytesLeft());
        const int kind = ReadClassTag(s, tags);
        // An unknown reference is passed over without counting as an object. The loop still ends,
        // because ReadClassTag raises when the stream runs out.
        if (kind == jkNone) continue;
        bool taken = false;
        try {
            list.Visit(kind, [&](auto& table, std::int32_t&) { ReadBody<TJwwRecordOf<decltype(table)>>(s, list); });
            taken = true;
        } catch (const EJwwIOError&) {
            // A body cut short drops that object alone; the next tag decides whether the read goes on.
        }
        // Outside the handler: what `each` raises is its own failure, never a dropped body.
        if (taken) each(kind);
        // A dropped object counts as well: it had an index in the file, and skipping it would
        // shift all later class references.
        ++processed;
        ++tags.ArchiveIndex;
    }
}

void TJwwReader::ReadObjects(TByteStream& s, TJwwTagState& tags, const TJwwListRef& list,
                             std::uint32_t count) {
    // Every object needs at least its two-byte tag, so a lying count cannot reserve more than the file holds.
    list.No->clear();
    list.No->reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, s.BytesLeft() / 2)));
    ReadObjectsWith(s, tags, list, count, true, [&](int kind) {
        // The record just read is the last of its table, so its index is the count less one.
        list.No->push_back({kind, list.Visit(kind, [](auto&, std::int32_t n) { return n - 1; })});
    });
    // Dropped objects leave the order list short; this brings it to the stated count. As many tags
    // have been read by now, so the size is backed by real input.
    list.No->resize(count);
}

// Keeps no order list and reserves nothing: each is called right after a body is read, when that
// object is the last record of its kind's table.
void TJwwReader::ReadObjectsEach(TByteStream& s, TJwwTagState& tags, const TJwwListRef& list,
                                 std::uint32_t count, const std::function<void(int kind)>& each) {
    ReadObjectsWith(s, tags, list, count, false, each);
}

// Must follow WriteObjects exactly. Ten entries, one naming no record and one an SXF dimension
// written from a version 600 drawing to 350, give 9 + 6 = 15.
std::uint32_t TJwwWriter::CountWritten(std::int32_t Ver, const TJwwListRef& list, std::size_t entries) const {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const TEntJwwNo& e = (*list.No)[i];
        if (!list.Names(e)) continue;
        ++n;
        if (e.EntType == jkSunpo && Ver < 420 && doc_.Enthd.jwVer >= 420 &&
            (*list.Sunpo)[e.EntNo].bSxfMode != 0)
            n += 6;
    }
    return n;
}

void TJwwWriter::WriteObjects(TByteStream& s, std::int32_t Ver, TJwwTagState& tags, const TJwwListRef& list,
                              std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) {
        const TEntJwwNo e = (*list.No)[i];
        if (!list.Names(e)) continue;
        WriteObjectTag(s, Ver, tags, e.EntType);
        WriteEntBody(s, Ver, list, e.EntType, e.EntNo, tags);
        // Comes after the body, so the parts a split dimension writes are numbered before this
        // step counts the last of them.
        ++tags.ArchiveIndex;
    }
}

// Starts the numbering afresh and clears the definition counts, so that a drawing that fails
// before its definitions does not show those of an earlier one. The limit keeps the count within
// the signed n1.
std::uint32_t TJwwReader::BeginEntityList(TByteStream& s, TJwwTagState& tags) {
    const std::uint32_t count = ReadCount(s);
    if (count > 0x7FFFFFFFu) Raise(s);
    doc_.Enthd.n1 = static_cast<std::int32_t>(count);
    doc_.Enthd.n2 = 0;
    doc_.EntBlockDefN = 0;
    tags = TJwwTagState{};
    return count;
}

// Leaves tags where the last object ended, which is the state ReadBlockDefList has to be given.
void TJwwReader::ReadEntityList(TByteStream& s, TJwwTagState& tags) {
    const std::uint32_t count = BeginEntityList(s, tags);
    ReadObjects(s, tags, doc_.MainList(), count);
}

void TJwwWriter::WriteEntityList(TByteStream& s, std::int32_t Ver, TJwwTagState& tags) {
    const TJwwListRef list = doc_.MainList();
    // The count in the header may differ from the order list's length after a failed read or an
    // edit; the smaller one is used, and a negative count writes nothing.
    const std::size_t entries = std::min<std::size_t>(std::max(doc_.Enthd.n1, 0), doc_.EntNo.size());
    WriteCount(s, CountWritten(Ver, list, entries));
    tags = TJwwTagState{};
    WriteObjects(s, Ver, tags, list, entries);
}

} // namespace tintora
