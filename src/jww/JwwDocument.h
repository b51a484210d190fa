#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "JwwStream.h"
#include "JwwRecords.h"

namespace tintora {

class TFileReplacements;

// Tag numbering of one read or write; runs on from the main entity list into the
// block definitions. ClassIndex is indexed by kind (1 to 7, and 8 for CDataList).
struct TJwwTagState {
    std::int32_t ArchiveIndex = 1;
    std::array<std::int32_t, 9> ClassIndex{};
};

// Insertions written before their definitions were read: each block number as read, and the
// places in the output where it was written.
using TJwwDeferredNumbers = std::unordered_map<std::uint32_t, std::vector<std::uint64_t>>;

// The kind of an entity record type.
template <class T> constexpr int JwwKindOf() {
    if constexpr (std::is_same_v<T, TEntJwwLine>)
        return jkLine;
    else if constexpr (std::is_same_v<T, TEntJwwEnko>)
        return jkEnko;
    else if constexpr (std::is_same_v<T, TEntJwwTen>)
        return jkTen;
    else if constexpr (std::is_same_v<T, TEntJwwMoji>)
        return jkMoji;
    else if constexpr (std::is_same_v<T, TEntJwwSunpo>)
        return jkSunpo;
    else if constexpr (std::is_same_v<T, TEntJwwSolid>)
        return jkSolid;
    else {
        static_assert(std::is_same_v<T, TEntJwwBlock>, "not an entity record");
        return jkBlock;
    }
}

// The class name each kind's objects carry in a file; jkBlockDef's is that of a block definition.
inline constexpr const char* kJwwClassNames[9] = {"",           "CDataSen",   "CDataEnko",
                                                  "CDataTen",   "CDataMoji",  "CDataSunpou",
                                                  "CDataSolid", "CDataBlock", "CDataList"};

// The record type of a table, as a visitor receives it.
template <class Table> using TJwwRecordOf = typename std::remove_cvref_t<Table>::value_type;

// The entity arrays and order list of one list (the drawing's own, or a block definition's),
// seen by the list reader and writer alike. Visit and ForEachKind are the one per-kind dispatch
// that every use of the seven kinds goes through.
struct TJwwListRef {
    TJwwTable<TEntJwwNo>* No;
    TJwwTable<TEntJwwLine>* Line;
    std::int32_t* LineN;
    TJwwTable<TEntJwwEnko>* Enko;
    std::int32_t* EnkoN;
    TJwwTable<TEntJwwTen>* Ten;
    std::int32_t* TenN;
    TJwwTable<TEntJwwMoji>* Moji;
    std::int32_t* MojiN;
    TJwwTable<TEntJwwSunpo>* Sunpo;
    std::int32_t* SunpoN;
    TJwwTable<TEntJwwSolid>* Solid;
    std::int32_t* SolidN;
    TJwwTable<TEntJwwBlock>* Block;
    std::int32_t* BlockN;

    // The table of a record type and its count.
    template <class T> TJwwTable<T>& Table() const { return *TableAndCount<T>().first; }
    template <class T> std::int32_t& Count() const { return *TableAndCount<T>().second; }

    // f(table, count) on the table of one of the seven kinds; for any other kind, f is not
    // called and the result is a value-initialised one.
    template <class F> decltype(auto) Visit(int kind, F&& f) const {
        using R = decltype(f(*Line, *LineN));
        switch (kind) {
        case jkLine:
            return f(*Line, *LineN);
        case jkEnko:
            return f(*Enko, *EnkoN);
        case jkTen:
            return f(*Ten, *TenN);
        case jkMoji:
            return f(*Moji, *MojiN);
        case jkSunpo:
            return f(*Sunpo, *SunpoN);
        case jkSolid:
            return f(*Solid, *SolidN);
        case jkBlock:
            return f(*Block, *BlockN);
        default:
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
    }
    // f(kind, table, count) on each of the seven kinds in order.
    template <class F> void ForEachKind(F&& f) const {
        f(jkLine, *Line, *LineN);
        f(jkEnko, *Enko, *EnkoN);
        f(jkTen, *Ten, *TenN);
        f(jkMoji, *Moji, *MojiN);
        f(jkSunpo, *Sunpo, *SunpoN);
        f(jkSolid, *Solid, *SolidN);
        f(jkBlock, *Block, *BlockN);
    }

    // Appends an entity to its kind's table and to the list's order, keeping the count in step.
    template <class T> T& Append(T record) const {
        T& added = AppendRecord(std::move(record));
        No->push_back({JwwKindOf<T>(), Count<T>() - 1});
        return added;
    }
    // The same without the order entry, which the reader adds once the whole body is read.
    template <class T> T& AppendRecord(T record = {}) const {
        auto [table, count] = TableAndCount<T>();
        table->push_back(std::move(record));
        *count = static_cast<std::int32_t>(table->size());
        return table->back();
    }
    // Takes back the record AppendRecord added last.
    template <class T> void DropLastRecord() const {
        auto [table, count] = TableAndCount<T>();
        table->pop_back();
        *count = static_cast<std::int32_t>(table->size());
    }
    // Whether an order entry names an existing record of one of the seven kinds.
    bool Names(const TEntJwwNo& e) const {
        return e.EntNo >= 0 && Visit(e.EntType, [&](auto& table, std::int32_t count) {
                   return e.EntNo < count && static_cast<std::size_t>(e.EntNo) < table.size();
               });
    }

private:
    template <class T> std::pair<TJwwTable<T>*, std::int32_t*> TableAndCount() const {
        constexpr int kind = JwwKindOf<T>();
        if constexpr (kind == jkLine)
            return {Line, LineN};
        else if constexpr (kind == jkEnko)
            return {Enko, EnkoN};
        else if constexpr (kind == jkTen)
            return {Ten, TenN};
        else if constexpr (kind == jkMoji)
            return {Moji, MojiN};
        else if constexpr (kind == jkSunpo)
            return {Sunpo, SunpoN};
        else if constexpr (kind == jkSolid)
            return {Solid, SolidN};
        else
            return {Block, BlockN};
    }
};

class TJwwData;

// What a streamed conversion asks of its caller. Each hook may be left empty.
struct TJwwConvertHooks {
    // Once the header is read: sets what the conversion changes (the printer colours, the output
    // option) and gives the version to write. Empty: the drawing's own version.
    std::function<std::int32_t(TJwwData&)> Prepare;
    // Each object of the drawing's own list, as a list of that one object, once it is written.
    std::function<void(const TJwwListRef&)> Object;
    // Once the whole drawing is read (block definitions, image list and work files included),
    // before the images are written: false ends the conversion without output.
    std::function<bool(TJwwData&)> Finish;
};

// How a streamed conversion ended.
enum class TJwwConvertEnd { Written, ReadFailed, WriteFailed, Declined };

class TJwwData {
    // The characters of the texts read, released when the document is emptied. Declared first,
    // so that it outlives every table whose texts it holds.
    TJwwTextArena textArena_;

public:
    static constexpr std::int32_t kMinVersion = 220;
    static constexpr std::int32_t kMaxVersion = 700;
    static constexpr const char* kSignature = "JwwData.";

    TJwwData();
    ~TJwwData();
    TJwwData(const TJwwData&) = delete;
    TJwwData& operator=(const TJwwData&) = delete;

    TEntJwwHeader Enthd;
    std::vector<TEntJwwLayerGroup> EntLgrp;
    std::vector<TEntJwwLayer> EntLay;
    std::vector<TEntJwwColorNo> EntCol;
    std::vector<TEntJwwLineTypeNo> EntLtp1;
    std::vector<TEntJwwRandomLineNo> EntLtp2;
    std::vector<TEntJwwLineTypeNo> EntLtp3;
    std::vector<TEntJwwColorExNo> EntColS;
    std::vector<TEntJwwLineTypeExNo> EntLtpS;
    std::vector<TEntJwwMojiType> EntMoj;
    TJwwTable<TEntJwwNo> EntNo;
    TJwwTable<TEntJwwLine> EntLine;
    std::int32_t EntLineN = 0;
    TJwwTable<TEntJwwEnko> EntEnko;
    std::int32_t EntEnkoN = 0;
    TJwwTable<TEntJwwTen> EntTen;
    std::int32_t EntTenN = 0;
    TJwwTable<TEntJwwMoji> EntMoji;
    std::int32_t EntMojiN = 0;
    TJwwTable<TEntJwwSunpo> EntSunpo;
    std::int32_t EntSunpoN = 0;
    TJwwTable<TEntJwwSolid> EntSolid;
    std::int32_t EntSolidN = 0;
    TJwwTable<TEntJwwBlock> EntBlock;
    std::int32_t EntBlockN = 0;
    std::vector<TEntJwwBlockDef> EntBlockDef;
    std::int32_t EntBlockDefN = 0;
    TJwwTable<TEntJwwBlockTree> EntBlockTree;
    std::int32_t EntBlockTreeN = 0;
    std::int32_t EntBlockNum = 0;
    std::filesystem::path BindImageFolder;
    std::vector<TBindImageType> BindImage;
    std::int32_t BindImageN = 0;
    bool BindImageExp = false;
    bool BindImageExr = false;
    std::int32_t FileOutOpt = 0;
    std::int32_t FontNameN = 0;
    std::vector<JwwString> FontNames;
    bool MojiEncode = false;
    double myMinWx = 0, myMinWy = 0, myMaxWx = 0, myMaxWy = 0;

    void DataInit();
    void DataFree();
    // Gives the settings tables their fixed lengths, every entry zero: a drawing to build from scratch.
    void SettingsTablesInit();

    // Whole files. None of these throws; on false, LastError() says why.
    bool FileCheck(const std::filesystem::path& FName) const;
    bool FileHeaderIn(const std::filesystem::path& FName);
    bool FileIn(const std::filesystem::path& FName);
    void SetFileOutOption(std::int32_t n);
    // Replaces FName whole and durably.
    bool FileOut(const std::filesystem::path& FName, std::int32_t Ver);
    const TJwwError& LastError() const { return lastError_; }

    // The same on a stream: FileIn and FileOut without the file.
    bool ReadFrom(TByteStream& s);
    bool WriteTo(TByteStream& s, std::int32_t Ver);

    // FileIn, the caller's changes and FileOut in one go, without holding the drawing's own entity
    // list: each of its objects is written as soon as it is read, giving the bytes FileOut gives.
    // The document ends holding everything else (header, definitions, images); LastError() says
    // why a conversion failed, and a failed one leaves no output. A drawing whose strings or
    // count turn out late to need another form is converted once more: the input is read at
    // most twice. With batch, the output is written beside OutName and takes its name only at the
    // batch's Commit.
    TJwwConvertEnd FileConvert(const std::filesystem::path& FName, const std::filesystem::path& OutName,
                               const TJwwConvertHooks& hooks, TFileReplacements* batch = nullptr);
    TJwwConvertEnd ConvertBytes(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                                const TJwwConvertHooks& hooks);

    void MakeBlockTree();
    std::uint32_t ChangeBlockNo(std::uint32_t n) const;

    void BindImageInit();
    void BindImageDeleteGzFile();
    void BindImageDeleteNonGzFile();
    void BindImageExplode();
    void BindImagePack();
    // Per image, whether a text (of the drawing or of any block definition) refers to it: the
    // images a written drawing holds, when their work files are there.
    std::vector<bool> BindImageReferenced() const;
    // The work file of an image, or nothing when its stored name gives no safe plain file name.
    std::optional<std::filesystem::path> BindImageWorkFile(const TBindImageType& image) const;

    // Text rules the writer applies and the listing shows: CleanText drops control characters
    // and the "^m" and "\n" line marks (an empty result becomes one blank).
    static JwwString CleanText(std::u16string_view text);
    // Whether CleanText would give the text back unchanged.
    static bool IsCleanText(std::u16string_view text);
    static JwwString StripBlanks(std::u16string_view text);

    TJwwListRef MainList();
    static TJwwListRef DefList(TEntJwwBlockDef& def);

private:
    // The codec's reader and writer fill and read the tables, the texts' arena and the last error.
    friend class TJwwReader;
    friend class TJwwWriter;

    // What one pass of a streamed conversion learns for the next one.
    struct TStreamFacts {
        bool Utf16Seen = false;                 // some string of the drawing is in the UTF-16 form
        std::optional<std::uint32_t> ListCount; // the count word the drawing's own list is written with
        bool Again = false;                     // the pass's output is to be thrown away and made again
    };
    TJwwConvertEnd ConvertPass(TByteStream& in, TByteStream& out, const TJwwConvertHooks& hooks,
                               TStreamFacts& facts);
    TJwwConvertEnd Unsettled();
    // Marks the definitions reached from the drawing's own insertions and from `streamedRoots`
    // (the numbers of insertions not held), and numbers them.
    void MarkUsedBlockDefs(std::span<const std::uint32_t> streamedRoots);
    // The name of the image a text refers to, or nothing.
    static std::u16string_view BindImageRefName(std::u16string_view str);

    bool FileCheckImpl(const std::filesystem::path& FName) const;

    bool HeaderTablesComplete() const;
    std::int32_t FindBlockDef(std::uint32_t number) const;

    mutable TJwwError lastError_;
    // First definition of each block number, rebuilt by MakeBlockTree.
    std::unordered_map<std::uint32_t, std::int32_t> blockDefByNumber_;
    // The images that texts of a streamed list (not held) referred to, by name.
    std::unordered_set<JwwString> streamedImageRefs_;
};

} // namespace tintora
