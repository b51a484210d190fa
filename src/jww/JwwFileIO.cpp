// Whole drawings: the sections in their order, and the file around them.

#include <new>
#include <string>

#include "FileHelpers.h"
#include "JwwReader.h"
#include "JwwWriter.h"

namespace tintora {

bool TJwwData::ReadFrom(TByteStream& s) {
    DataInit();
    lastError_ = {};
    TJwwReader reader(*this);
    if (!reader.ReadHeaderSection(s)) return false;
    bool ok = false;
    try {
        TJwwTagState tags;
        reader.ReadEntityList(s, tags);
        reader.ReadBlockDefList(s, tags);
        if (Enthd.jwVer >= 700) reader.BindImageRead(s);
        // A body or image cut off by the end of the file would otherwise vanish without a word
        // when it is the last thing in the file.
        if (s.HitEnd()) throw EJwwIOError("File I/O Error", s.Position());
        ok = true;
    } catch (const EJwwIOError& e) {
        lastError_ = {e.what(), e.Offset};
    } catch (const std::bad_alloc&) {
        lastError_ = {"Out of memory", s.Position()};
    }
    MakeBlockTree();
    return ok;
}

bool TJwwData::FileIn(const std::filesystem::path& FName) {
    bool opened = false;
    const bool read = ReadFileWith(FName, lastError_, [&](TByteStream& f) {
        opened = true;
        return ReadFrom(f);
    });
    if (!opened) {
        // A file that cannot be opened leaves the empty document, with its empty block tree.
        DataInit();
        MakeBlockTree();
    }
    return read;
}

bool TJwwData::HeaderTablesComplete() const {
    return EntLgrp.size() == 16 && EntLay.size() == 256 && EntCol.size() == 10 && EntLtp1.size() == 8 &&
           EntLtp2.size() == 5 && EntLtp3.size() == 4 && EntColS.size() == 257 && EntLtpS.size() == 33 &&
           EntMoj.size() == 10;
}

bool TJwwData::WriteTo(TByteStream& s, std::int32_t Ver) {
    lastError_ = {};
    if (Ver < kMinVersion || Ver > kMaxVersion) {
        lastError_ = {"JWW-Version Error", 0};
        return false;
    }
    if (!HeaderTablesComplete()) {
        lastError_ = {"JWW-Header Error", 0};
        return false;
    }
    try {
        TJwwWriter writer(*this);
        writer.WriteHeaderSection(s, Ver);
        TJwwTagState tags;
        writer.WriteEntityList(s, Ver, tags);
        writer.WriteBlockDefList(s, Ver, tags);
        if (Ver >= 700) writer.BindImageWrite(s, Ver);
        return true;
    } catch (const EJwwIOError& e) {
        lastError_ = {e.what(), e.Offset};
    } catch (const std::bad_alloc&) {
        lastError_ = {"Out of memory", s.Position()};
    }
    return false;
}

bool TJwwData::FileOut(const std::filesystem::path& FName, std::int32_t Ver) {
    bool written = false;
    const auto write = [&](int fd) {
        try {
            TFileStream f(fd);
            written = WriteTo(f, Ver);
            if (written) f.Close();
        } catch (const EJwwIOError& e) {
            lastError_ = {e.what(), e.Offset, e.Cause};
            written = false;
        }
        return written;
    };
    const std::error_code failure = ReplaceFileDurably(FName, write);
    if (!failure) return true;
    // The codec's own error when writing failed, else why the file could not take its name.
    if (written || lastError_.Text.empty()) lastError_ = {"File I/O Error: " + FileErrorText(failure), 0, failure};
    return false;
}

} // namespace tintora
