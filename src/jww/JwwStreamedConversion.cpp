// Conversion in constant memory: the drawing's own entity list goes from the input to the output
// one object at a time, through the same object reader and writer as whole drawings.

#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "FileHelpers.h"
#include "JwwReader.h"
#include "JwwWriter.h"

namespace tintora {
namespace {

constexpr int kMostPasses = 3;

// Characters the texts of streamed objects may hold in their arena before it is emptied.
constexpr std::size_t kStreamArenaChars = 1u << 20;

bool CountNeedsWord(std::uint32_t n) {
    return n < 0xFFFF;
}

// The characters an object of the list keeps in the reader's arena.
std::size_t TextCharacters(const TJwwListRef& one, int kind) {
    if (kind == jkMoji) return (*one.Moji)[0].str.size() + (*one.Moji)[0].strFontName.size();
    if (kind == jkSunpo) return (*one.Sunpo)[0].Moji.str.size() + (*one.Sunpo)[0].Moji.strFontName.size();
    return 0;
}

} // namespace

// The first pass learns all there is to learn, so the second settles; a later one that still
// finds news read another drawing than the passes before (the file changed meanwhile).
TJwwConvertEnd TJwwData::Unsettled() {
    lastError_ = {"File I/O Error: the drawing changed while it was converted", 0};
    return TJwwConvertEnd::ReadFailed;
}

TJwwConvertEnd TJwwData::ConvertPass(TByteStream& in, TByteStream& out, const TJwwConvertHooks& hooks,
                                     TStreamFacts& facts) {
    facts.Again = false;
    DataInit();
    lastError_ = {};
    TJwwReader reader(*this);
    if (!reader.ReadHeaderSection(in)) return TJwwConvertEnd::ReadFailed;
    // A string met later in the UTF-16 form may change the output's string form from the start.
    if (facts.Utf16Seen) MojiEncode = true;
    const bool utf16Known = MojiEncode;
    const std::int32_t Ver = hooks.Prepare ? hooks.Prepare(*this) : Enthd.jwVer;
    if (Ver < kMinVersion || Ver > kMaxVersion) {
        lastError_ = {"JWW-Version Error", 0};
        return TJwwConvertEnd::WriteFailed;
    }
    if (!HeaderTablesComplete()) {
        lastError_ = {"JWW-Header Error", 0};
        return TJwwConvertEnd::WriteFailed;
    }
    bool writing = false;
    TJwwTextArena streamArena;
    try {
        TJwwWriter writer(*this);
        writing = true;
        writer.WriteHeaderSection(out, Ver);
        writing = false;

        TJwwTagState inTags, outTags;
        const std::uint32_t count = reader.BeginEntityList(in, inTags);
        // The list's count word goes out first: the count as read, unless a pass before found
        // the written one (a downgraded dimension is several objects) to need the other width.
        const std::uint32_t announced = facts.ListCount.value_or(count);
        const std::uint64_t countAt = out.Position();
        writing = true;
        TJwwWriter::WriteCount(out, announced);
        writing = false;

        // The one reusable record: a list that holds the object being converted and nothing else.
        TEntJwwBlockDef scratch;
        const TJwwListRef one = DefList(scratch);
        reader.PlaceTextsIn(streamArena);
        std::size_t arenaChars = 0;
        TJwwDeferredNumbers numbers;
        writer.DeferBlockNumbers(&numbers);
        std::uint32_t written = 0;
        reader.ReadObjectsEach(in, inTags, one, count, [&](int kind) {
            one.No->push_back({kind, 0});
            writing = true;
            written += writer.CountWritten(Ver, one, 1);
            writer.WriteObjects(out, Ver, outTags, one, 1);
            writing = false;
            if (kind == jkMoji) {
                const std::u16string_view name = BindImageRefName((*one.Moji)[0].str);
                if (!name.empty()) streamedImageRefs_.emplace(name);
            }
            if (hooks.Object) hooks.Object(one);
            arenaChars += TextCharacters(one, kind);
            one.Visit(kind, [](auto& table, std::int32_t& n) {
                table.clear();
                n = 0;
            });
            one.No->clear();
            if (arenaChars > kStreamArenaChars) {
                streamArena.Release();
                arenaChars = 0;
            }
        });
        writer.DeferBlockNumbers(nullptr);
        reader.PlaceTextsIn(textArena_);
        reader.ReadBlockDefList(in, inTags);
        if (Enthd.jwVer >= 700) reader.BindImageRead(in);
        if (in.HitEnd()) throw EJwwIOError("File I/O Error", in.Position());

        if (MojiEncode && !utf16Known) {
            facts.Utf16Seen = true;
            facts.Again = true;
        }
        if (written != announced && CountNeedsWord(written) != CountNeedsWord(announced)) {
            facts.ListCount = written;
            facts.Again = true;
        }
        if (facts.Again) return TJwwConvertEnd::Written;

        std::vector<std::uint32_t> roots;
        roots.reserve(numbers.size());
        for (const auto& [number, places] : numbers)
            roots.push_back(number);
        MarkUsedBlockDefs(roots);
        if (hooks.Finish && !hooks.Finish(*this)) return TJwwConvertEnd::Declined;

        writing = true;
        writer.WriteBlockDefList(out, Ver, outTags);
        if (Ver >= 700) writer.BindImageWrite(out, Ver);
        if (written != announced) {
            if (CountNeedsWord(written)) {
                const std::uint16_t word = static_cast<std::uint16_t>(written);
                out.Overwrite(countAt, &word, 2);
            } else {
                out.Overwrite(countAt + 2, &written, 4);
            }
        }
        for (const auto& [number, places] : numbers) {
            const std::uint32_t renumbered = ChangeBlockNo(number);
            if (renumbered == number) continue;
            for (const std::uint64_t at : places)
                out.Overwrite(at, &renumbered, 4);
        }
        return TJwwConvertEnd::Written;
    } catch (const EJwwIOError& e) {
        lastError_ = {e.what(), e.Offset, e.Cause};
    } catch (const std::bad_alloc&) {
        lastError_ = {"Out of memory", writing ? out.Position() : in.Position()};
    }
    return writing ? TJwwConvertEnd::WriteFailed : TJwwConvertEnd::ReadFailed;
}

TJwwConvertEnd TJwwData::ConvertBytes(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                                      const TJwwConvertHooks& hooks) {
    TStreamFacts facts;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        TMemoryStream input(in);
        TMemoryStream output;
        const TJwwConvertEnd end = ConvertPass(input, output, hooks, facts);
        if (facts.Again) continue;
        out = end == TJwwConvertEnd::Written ? output.Bytes() : std::vector<unsigned char>{};
        return end;
    }
    out.clear();
    return Unsettled();
}

TJwwConvertEnd TJwwData::FileConvert(const std::filesystem::path& FName, const std::filesystem::path& OutName,
                                     const TJwwConvertHooks& hooks, TFileReplacements* batch) {
    TStreamFacts facts;
    for (int pass = 0; pass < kMostPasses; ++pass) {
        TJwwConvertEnd end = TJwwConvertEnd::WriteFailed;
        lastError_ = {};
        facts.Again = false;
        const auto write = [&](int fd) {
            std::unique_ptr<TFileStream> input;
            try {
                input = std::make_unique<TFileStream>(FName, TFileStream::Mode::Read);
            } catch (const EJwwIOError& e) {
                lastError_ = {e.what(), e.Offset};
                end = TJwwConvertEnd::ReadFailed;
                return false;
            }
            try {
                TFileStream output(fd);
                end = ConvertPass(*input, output, hooks, facts);
                if (end != TJwwConvertEnd::Written || facts.Again) return false;
                output.Close();
                return true;
            } catch (const EJwwIOError& e) {
                lastError_ = {e.what(), e.Offset, e.Cause};
                end = TJwwConvertEnd::WriteFailed;
            }
            return false;
        };
        const std::error_code failure = batch ? batch->Add(OutName, write) : ReplaceFileDurably(OutName, write);
        if (facts.Again) continue;
        if (!failure) return TJwwConvertEnd::Written;
        // The codec's own error when converting failed, else why the file could not take its name.
        if (end == TJwwConvertEnd::Written || lastError_.Text.empty())
            lastError_ = {"File I/O Error: " + FileErrorText(failure), 0, failure};
        return end == TJwwConvertEnd::Written ? TJwwConvertEnd::WriteFailed : end;
    }
    return Unsettled();
}

} // namespace tintora
