#pragma once

// Private to the codec and its tests: the byte-level writing of a TJwwData as a JWW drawing.

#include <cstdint>
#include <string>
#include <string_view>

#include "JwwDocument.h"

namespace tintora {

// Writes the sections of one document. Every writer throws EJwwIOError on failure; the
// document's public operations catch it. The writer's adjustments never change the document,
// except the image flags that say which images went out.
class TJwwWriter {
public:
    explicit TJwwWriter(TJwwData& doc) : doc_(doc) {}

    // Archive primitives.
    void WriteArchiveString(TByteStream& s, std::u16string_view text);
    static void WriteCount(TByteStream& s, std::uint32_t n);
    // WriteArchiveString of TJwwData::CleanText(text).
    void WriteCleanString(TByteStream& s, std::u16string_view text);

    // Sections, one at a time.
    void WriteHeaderSection(TByteStream& s, std::int32_t Ver);
    void WriteEntityList(TByteStream& s, std::int32_t Ver, TJwwTagState& tags);
    void WriteBlockDefList(TByteStream& s, std::int32_t Ver, TJwwTagState& tags);
    void BindImageWrite(TByteStream& s, std::int32_t Ver);

    // Objects of an entity list.
    void WriteEntAttr(TByteStream& s, std::int32_t Ver, const TEntJwwAttr& attr, int kind) const;
    static void WriteClassTag(TByteStream& s, std::int32_t index);
    static void WriteNewClass(TByteStream& s, std::int32_t Ver, const char* name);
    // The tag of the next object of a kind: a new-class record the first time, else a class reference.
    static void WriteObjectTag(TByteStream& s, std::int32_t Ver, TJwwTagState& tags, int kind);
    void WriteEntBody(TByteStream& s, std::int32_t Ver, const TJwwListRef& list, int kind, std::int32_t index,
                      TJwwTagState& tags);

    // The first `entries` order entries of a list: the objects they stand for, and their count
    // as the list's count word gives it.
    void WriteObjects(TByteStream& s, std::int32_t Ver, TJwwTagState& tags, const TJwwListRef& list,
                      std::size_t entries);
    std::uint32_t CountWritten(std::int32_t Ver, const TJwwListRef& list, std::size_t entries) const;

    // While set, an insertion is written with its number as read, and where that number lies in
    // the output is noted under it: the definitions that renumber it are not known yet.
    void DeferBlockNumbers(TJwwDeferredNumbers* numbers) { deferred_ = numbers; }

private:
    template <class T> void WriteBody(TByteStream& s, std::int32_t Ver, const T& r, TJwwTagState& tags);
    void WriteMojiFixed(TByteStream& s, std::int32_t Ver, const TEntJwwMoji& m) const;
    JwwString OutputText(std::u16string_view str) const;
    void WriteTextString(TByteStream& s, std::u16string_view str);

    TJwwData& doc_;
    TJwwDeferredNumbers* deferred_ = nullptr;
    // The buffer of the string encoder, kept between strings.
    std::string encodeScratch_;
};

} // namespace tintora
