#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "JwwStream.h"
#include "jwwtype.h"

namespace tintora {

// Tag numbering of one read or write; runs on from the main entity list into the
// block definitions. ClassIndex is indexed by kind (1 to 7, and 8 for CDataList).
struct TJwwTagState {
    std::int32_t ArchiveIndex = 1;
    std::array<std::int32_t, 9> ClassIndex{};
};

// The entity arrays and order list of one list (the drawing's own, or a block
// definition's), seen by the list reader and writer alike.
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
};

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
    bool FileOut(const std::filesystem::path& FName, std::int32_t Ver);
    const TJwwError& LastError() const { return lastError_; }

    // The same on a stream: FileIn and FileOut without the file.
    bool ReadFrom(TByteStream& s);
    bool WriteTo(TByteStream& s, std::int32_t Ver);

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

    bool FileCheckImpl(const std::filesystem::path& FName) const;

    bool HeaderTablesComplete() const;
    std::int32_t FindBlockDef(std::uint32_t number) const;

    mutable TJwwError lastError_;
    // First definition of each block number, rebuilt by MakeBlockTree.
    std::unordered_map<std::uint32_t, std::int32_t> blockDefByNumber_;
};

} // namespace tintora
