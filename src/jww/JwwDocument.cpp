// Creating, emptying and viewing the document.

#include <type_traits>

#include "JwwDocument.h"

namespace tintora {

namespace {
// What an emptied document keeps of its entity tables' memory for the next drawing.
constexpr std::size_t kKeptTableBytes = 32u << 20;
} // namespace

TJwwData::TJwwData() {
    DataInit();
}

TJwwData::~TJwwData() {
    DataFree();
}

void TJwwData::DataInit() {
    FileOutOpt = 0;
    EntLgrp.clear();
    EntLay.clear();
    EntCol.clear();
    EntLtp1.clear();
    EntLtp2.clear();
    EntLtp3.clear();
    EntColS.clear();
    EntLtpS.clear();
    EntMoj.clear();
    EntNo.clear();
    MainList().ForEachKind([](int, auto& table, std::int32_t& n) {
        table.clear();
        n = 0;
    });
    EntBlockDef.clear();
    EntBlockDefN = 0;
    EntBlockTree.clear();
    EntBlockTreeN = 0;
    EntBlockNum = 0;
    streamedImageRefs_.clear();
    // Every table that holds texts is empty now, so their characters can go.
    textArena_.Release();
    Enthd = TEntJwwHeader{};
    BindImageInit();
    FontNameN = 0;
    FontNames.clear();
    MojiEncode = false;
}

void TJwwData::DataFree() {
    // A batch reads drawing after drawing into one document. Tables up to kKeptTableBytes in all
    // keep their memory for the next drawing, memory the system has already handed out; the
    // memory of larger ones goes back.
    std::size_t kept = 0;
    auto release = [&kept](auto& table) {
        using Table = std::remove_reference_t<decltype(table)>;
        const std::size_t bytes = table.capacity() * sizeof(typename Table::value_type);
        if (kept + bytes <= kKeptTableBytes) {
            table.clear();
            kept += bytes;
        } else {
            Table().swap(table);
        }
    };
    std::vector<TEntJwwBlockDef>().swap(EntBlockDef);
    release(EntNo);
    MainList().ForEachKind([&release](int, auto& table, std::int32_t) { release(table); });
    release(EntBlockTree);
    DataInit();
}

void TJwwData::SetFileOutOption(std::int32_t n) {
    FileOutOpt = (n >= 0 && n <= 63) ? n : 0;
}

TJwwListRef TJwwData::MainList() {
    return {&EntNo,    &EntLine,  &EntLineN,  &EntEnko,  &EntEnkoN,  &EntTen,   &EntTenN,  &EntMoji,
            &EntMojiN, &EntSunpo, &EntSunpoN, &EntSolid, &EntSolidN, &EntBlock, &EntBlockN};
}

TJwwListRef TJwwData::DefList(TEntJwwBlockDef& def) {
    return {&def.mNo,     &def.mLine,  &def.mLineN,  &def.mEnko,  &def.mEnkoN,
            &def.mTen,    &def.mTenN,  &def.mMoji,   &def.mMojiN, &def.mSunpo,
            &def.mSunpoN, &def.mSolid, &def.mSolidN, &def.mBlock, &def.mBlockN};
}

} // namespace tintora
