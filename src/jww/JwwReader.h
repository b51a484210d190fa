#pragma once

// Private to the codec and its tests: the byte-level reading of a JWW drawing into a TJwwData.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "JwwDocument.h"

namespace tintora {

// Reads the sections of a drawing into one document. Section and object readers throw
// EJwwIOError; the document's public operations catch it.
class TJwwReader {
public:
    explicit TJwwReader(TJwwData& doc) : doc_(doc), arena_(&doc.textArena_) {}

    // Archive primitives. Strings read are held text (TextCodec.h): bytes that code page 932
    // cannot decode are kept and written back as they were; show them through HeldTextToUtf16.
    JwwString ReadArchiveString(TByteStream& s);
    JwwString ReadPrintableString(TByteStream& s);
    // The same into a buffer the reader keeps: valid until the next string is read.
    std::u16string_view ReadArchiveText(TByteStream& s);
    std::u16string_view ReadPrintableText(TByteStream& s);
    static std::uint32_t ReadCount(TByteStream& s);

    // Sections, one at a time. ReadHeaderSection keeps the error on the document and says
    // whether the section was read; the others throw.
    bool ReadHeaderSection(TByteStream& s);
    void ReadHeaderSectionOrThrow(TByteStream& s);
    void ReadEntityList(TByteStream& s, TJwwTagState& tags);
    // The entity list one object at a time: BeginEntityList reads its count and starts the tag
    // state; ReadObjectsEach reads each object into `list` (emptied before by the caller) and
    // calls each(kind) once its body is there. A body cut short is dropped as ReadEntityList does.
    std::uint32_t BeginEntityList(TByteStream& s, TJwwTagState& tags);
    void ReadObjectsEach(TByteStream& s, TJwwTagState& tags, const TJwwListRef& list, std::uint32_t count,
                         const std::function<void(int kind)>& each);
    // Where the texts read from now on keep their characters (the document's own arena at first).
    void PlaceTextsIn(TJwwTextArena& arena) { arena_ = &arena; }
    void ReadBlockDefList(TByteStream& s, TJwwTagState& tags);
    void BindImageRead(TByteStream& s);

    // Objects of an entity list.
    void ReadEntAttr(TByteStream& s, TEntJwwAttr& attr) const;
    int ReadClassTag(TByteStream& s, TJwwTagState& tags) const;

private:
    void ReadObjects(TByteStream& s, TJwwTagState& tags, const TJwwListRef& list, std::uint32_t count);
    // The one loop over a list's objects: tags, bodies, dropped bodies and the tag numbering.
    template <class Each>
    void ReadObjectsWith(TByteStream& s, TJwwTagState& tags, const TJwwListRef& list, std::uint32_t count,
                         bool reserveByMix, Each&& each);
    // Appends a record of its kind to the list and reads its body; a body whose fixed part is
    // cut short is taken back.
    template <class T> void ReadBody(TByteStream& s, const TJwwListRef& list);
    void ReadMojiStrings(TByteStream& s, TEntJwwMoji& m);

    TJwwData& doc_;
    TJwwTextArena* arena_;
    // Buffers of the string primitives, kept between strings.
    std::string byteScratch_;
    JwwString textScratch_;
};

} // namespace tintora
