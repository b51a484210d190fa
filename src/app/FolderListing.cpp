/*
 * Lists a folder: it searches by the pattern of the file kind, puts the names in order, then
 * probes each file by its extension to fill a row. FileListMake does this on one thread or on
 * several that take runs of files from a shared counter, each with its own lister and documents.
 * FileRowCompare later orders the finished rows by a clicked column.
 */
#include "FolderListing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "FileHelpers.h"
#include "JwFileProbe.h"
#include "TextCodec.h"

namespace tintora {

namespace fs = std::filesystem;

std::u16string FileKindPattern(int index) {
    switch (index) {
    case 1:
        return u"*.jw?";
    case 2:
        return u"*.jww";
    case 3:
        return u"*.jws";
    case 4:
        return u"*.jwc";
    case 5:
        return u"*.jwk";
    default:
        return u"*";
    }
}

const std::u16string& TFileRow::Column(int index) const {
    // Indexes outside 0 to 5 are clamped: negative ones give the caption, larger ones the version.
    return index <= 0 ? Caption : SubItems[static_cast<std::size_t>(std::min(index, 5) - 1)];
}

namespace {

std::u16string Decimal(std::int64_t value) {
    return Utf8ToUtf16(std::to_string(value));
}

} // namespace

namespace {

void FileNameOrder(std::vector<TFileField>& fields) {
    // Names that only differ in case (on a file system that tells them apart) keep one order.
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    // The upper-cased names are made once per file and sorted with their index, which spares
    // folding them again in each comparison. The fields are moved only after the sort, as the
    // comparison still reads their names on a tie.
    keys.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        keys.emplace_back(UpperCaseText(fields[i].name), i);
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : fields[a.second].name < fields[b.second].name;
    });
    std::vector<TFileField> sorted;
    sorted.reserve(fields.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(fields[key.second]));
    fields = std::move(sorted);
}

} // namespace

void TFileLister::FileInfoGet(const fs::path& FName, std::u16string& version, std::u16string& memo) {
    version.clear();
    memo.clear();
    // Allocated at the first probe and kept for the next ones. Each lister has its own buffer, so
    // a lister must not be used by two threads at once.
    if (!head_) head_.reset(new unsigned char[kHeadBytes]);
    TJwProbeDocuments docs{docs_.JWW, docs_.JWS, docs_.JWC, docs_.JWK, {head_.get(), kHeadBytes}};
    const std::u16string ext = LowerCaseText(ExtractFileExt(TextFromPath(FName)));
    for (const TJwFileKind& kind : JwFileKinds()) {
        if (!kind.Matches(ext)) continue;
        TJwFileInfo info;
        if (kind.Probe(docs, FName, info)) {
            version = std::move(info.version);
            memo = std::move(info.memo);
        }
        // The first kind that matches the extension decides. If its probe fails, no other kind is
        // tried and both texts stay empty.
        return;
    }
}

std::optional<std::vector<TFileRow>>
TFileLister::FileListMake(const std::u16string& folder, int fileKindIndex, TStatusSink& status, int jobs) {
    status.StatusText(u"ファイル検索中です");
    const fs::path dir = PathFromText(folder);
    if (!DirectoryExists(dir)) return std::nullopt;
    std::vector<TFileField> fields = FileSearch(dir, FileKindPattern(fileKindIndex));
    FileNameOrder(fields);
    // Sized up front, so each thread can write its own rows without a lock and the order does not
    // depend on which thread finishes first.
    std::vector<TFileRow> rows(fields.size());
    auto fill = [&](TFileLister& lister, std::size_t i) {
        const TFileField& field = fields[i];
        TFileRow& row = rows[i];
        row.Caption = field.name;
        std::u16string version, memo;
        lister.FileInfoGet(dir / PathFromText(field.name), version, memo);
        row.SubItems = {LowerCaseText(ExtractFileExt(field.name)), memo, field.date + u" " + field.time,
                        Decimal(field.size), version};
    };
    // A thread is worth starting for a few hundred files, not for a handful.
    constexpr std::size_t kFilesPerThread = 256;
    // 1000 files with 8 jobs give min(8, 1000 / 256) = 3 threads; below 512 files there is one,
    // whatever jobs says.
    const std::size_t threads = std::min(static_cast<std::size_t>(std::max(jobs, 1)),
                                         std::max<std::size_t>(fields.size() / kFilesPerThread, 1));
    if (threads <= 1) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            fill(*this, i);
    } else {
        // Files are handed out in runs, so that each thread reads neighbouring directory entries.
        constexpr std::size_t kRun = 64;
        std::atomic<std::size_t> next{0};
        std::vector<std::exception_ptr> errors(threads);
        auto worker = [&](TFileLister& lister, std::size_t k) {
            try {
                // fetch_add gives each thread a run of its own: starts 0, 64, 128 and so on. The
                // last run is cut at the number of files.
                for (std::size_t start; (start = next.fetch_add(kRun)) < fields.size();)
                    for (std::size_t i = start; i < std::min(start + kRun, fields.size()); ++i)
                        fill(lister, i);
            } catch (...) {
                // An exception must not leave a thread's function, as that would end the program.
                // It is kept for the calling thread, and moving next to the end lets the other
                // threads stop after their current run.
                errors[k] = std::current_exception();
                next = fields.size();
            }
        };
        // The other threads probe into documents of their own; this lister's serve this thread.
        std::vector<std::unique_ptr<TDocuments>> documents;
        // Declared after the documents they refer to, so they are destroyed before them.
        std::vector<std::unique_ptr<TFileLister>> listers;
        std::vector<std::thread> pool;
        // If a thread cannot be started, those already running must still be joined, since
        // destroying a joinable std::thread ends the program. Slot 0 belongs to the calling
        // thread, which then does no work itself.
        try {
            for (std::size_t k = 1; k < threads; ++k) {
                documents.push_back(std::make_unique<TDocuments>(fs::path()));
                listers.push_back(std::make_unique<TFileLister>(*documents.back()));
                pool.emplace_back(worker, std::ref(*listers.back()), k);
            }
        } catch (...) {
            errors[0] = std::current_exception();
            next = fields.size();
        }
        if (!errors[0]) worker(*this, 0);
        for (std::thread& t : pool)
            t.join();
        // Rethrown only after every join. When several threads failed, the one with the lowest
        // index is reported.
        for (const std::exception_ptr& e : errors)
            if (e) std::rethrow_exception(e);
    }
    status.StatusText(u"ファイル検索しました（ファイル数：" +
                      Decimal(static_cast<std::int32_t>(fields.size())) + u"）");
    return rows;
}

namespace {

char16_t FoldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
}

int CompareText(const std::u16string& a, const std::u16string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

int FileRowCompare(const TFileRow& a, const TFileRow& b, int Sort1, int Sort2) {
    // Column -1, the state before any header click, makes all rows equal.
    if (Sort1 < 0 || Sort1 > 5) return 0;
    std::u16string ka = a.Column(Sort1), kb = b.Column(Sort1);
    // "950" against "1200" is compared as " 950", and a space sorts below every digit.
    if (Sort1 == 4) {
        if (ka.size() < kb.size())
            ka.insert(0, kb.size() - ka.size(), u' ');
        else if (kb.size() < ka.size())
            kb.insert(0, ka.size() - kb.size(), u' ');
    }
    // Descending swaps the operands, so equal rows still compare as 0.
    return Sort2 == 1 ? CompareText(kb, ka) : CompareText(ka, kb);
}

} // namespace tintora
