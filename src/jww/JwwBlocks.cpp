// Block definitions: their list in the file, the tree of placed instances, renumbering.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "JwwBinary.h"
#include "JwwReader.h"
#include "JwwWriter.h"

namespace tintora {
namespace {

// Reads the block definitions that follow a drawing's main entity list, writes back those in use,
// and works out from nested insertions which definitions are used and where each instance lands.
// MarkUsedBlockDefs is the base of the rest: it fills the number index behind FindBlockDef and
// sets ref_flag, ref_no and EntBlockNum, on which WriteBlockDefList and ChangeBlockNo rely, so it
// has to run after reading and before writing. MakeBlockTree runs it first and then builds the
// instance tree. The tag state handed in carries on the numbering of the main list, so that list
// comes first.
const char* const kIOError = "File I/O Error";
// The instance tree is derived data; a few kilobytes of nested insertions can describe
// billions of instances, so it stops growing here. Which definitions are used is found
// apart from it and never depends on this limit.
constexpr std::size_t kMaxTreeNodes = 1u << 17;
// The names the nodes copy count too: long names must not multiply into hundreds of megabytes.
constexpr std::size_t kMaxTreeBytes = 16u << 20;

void Raise(TByteStream& s) {
    throw EJwwIOError(kIOError, s.Position());
}

// Discards in pieces of up to 4096 bytes, so a large n costs no memory; a stream that ends early
// raises.
void SkipBytes(TByteStream& s, std::uint64_t n) {
    unsigned char buf[4096];
    while (n > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof buf));
        const std::size_t got = s.Read(buf, step);
        if (got < step) Raise(s);
        n -= got;
    }
}

} // namespace

void TJwwReader::ReadBlockDefList(TByteStream& s, TJwwTagState& tags) {
    TJwwData& d = doc_;
    const std::uint32_t count = ReadCount(s);
    if (count > 0x7FFFFFFFu) Raise(s);
    // n2 keeps the count the file states, while EntBlockDefN grows with each definition begun, so
    // after a raise the two can differ.
    d.Enthd.n2 = static_cast<std::int32_t>(count);
    d.EntBlockDef.clear();
    d.EntBlockDefN = 0;
    // Every definition needs at least its tag word and a fixed header.
    d.EntBlockDef.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, s.BytesLeft() / 27)));
    const bool old = d.Enthd.jwVer <= 350;
    for (std::uint32_t p = 1; p <= count; ++p) {
        std::uint16_t w;
        if (bin::ReadBytes(s, &w, 2) < 2) Raise(s);
        // A new class brings a schema and a name and takes an index of its own, 0x7FFF brings a
        // four-byte reference, and any other word is the whole tag. Each entry of this list is
        // read as a definition, so only the index count matters here.
        if (w == 0xFFFF) {
            std::uint16_t schema, len;
            if (bin::ReadBytes(s, &schema, 2) < 2 || bin::ReadBytes(s, &len, 2) < 2) Raise(s);
            SkipBytes(s, len);
            tags.ArchiveIndex++;
        } else if (w == 0x7FFF) {
            std::uint32_t big;
            if (bin::ReadBytes(s, &big, 4) < 4) Raise(s);
        }
        // The reference stays valid while the nested objects are read, because ReadObjects appends
        // to the definition's own tables and not to EntBlockDef.
        TEntJwwBlockDef& def = d.EntBlockDef.emplace_back();
        d.EntBlockDefN = static_cast<std::int32_t>(d.EntBlockDef.size());
        auto* fixed = reinterpret_cast<unsigned char*>(static_cast<TEntJwwBlockDefFixed*>(&def));
        // The old layout stores 25 bytes, without the two at offsets 7 and 8: bytes 0-6 keep their
        // place and bytes 7-24 move to 9-26.
        if (old) {
            unsigned char buf[25];
            if (bin::ReadBytes(s, buf, 25) < 25) Raise(s);
            std::memcpy(fixed, buf, 7);
            std::memcpy(fixed + 9, buf + 7, 18);
        } else if (bin::ReadBytes(s, fixed, 27) < 27) {
            Raise(s);
        }
        // With the top bit set, eight more bytes follow and are skipped; dtime then becomes the
        // definition's position in the list, 3 for the third.
        if (def.dtime >= 0x80000000u) {
            SkipBytes(s, 8);
            def.dtime = p;
        }
        def.strName = ReadPrintableString(s);
        const std::uint32_t n = ReadCount(s);
        if (n > 0x7FFFFFFFu) Raise(s);
        def.N = static_cast<std::int32_t>(n);
        // The definition takes its index before its objects do: with ArchiveIndex at 10, a new
        // class takes 10, the definition 11, and the first nested tag starts from 12.
        // WriteBlockDefList counts in the same order; any other would make later class references
        // miss.
        tags.ArchiveIndex++;
        ReadObjects(s, tags, TJwwData::DefList(def), n);
    }
}

void TJwwWriter::WriteBlockDefList(TByteStream& s, std::int32_t Ver, TJwwTagState& tags) {
    TJwwData& d = doc_;
    WriteCount(s, static_cast<std::uint32_t>(d.EntBlockNum));
    const std::int32_t defs = std::min(d.Enthd.n2, d.EntBlockDefN);
    for (std::int32_t i = 0; i < defs; ++i) {
        TEntJwwBlockDef& def = d.EntBlockDef[i];
        // Of two definitions sharing a number only the first can be reached, so the second is
        // never flagged and drops out here.
        if (!def.ref_flag) continue;
        WriteObjectTag(s, Ver, tags, jkBlockDef);
        WriteEntAttr(s, Ver, def.att, jkBlockDef);
        bin::WriteU32(s, d.ChangeBlockNo(def.nNumber));
        bin::WriteU32(s, def.bRefferd);
        bin::WriteU32(s, def.dtime);
        WriteCleanString(s, def.strName);
        const TJwwListRef list = TJwwData::DefList(def);
        const std::size_t entries = std::min<std::size_t>(std::max(def.N, 0), def.mNo.size());
        // CountWritten applies the same tests as WriteObjects, so the count stated matches the
        // objects that follow.
        WriteCount(s, CountWritten(Ver, list, entries));
        tags.ArchiveIndex++;
        WriteObjects(s, Ver, tags, list, entries);
    }
}

std::int32_t TJwwData::FindBlockDef(std::uint32_t number) const {
    auto it = blockDefByNumber_.find(number);
    return it == blockDefByNumber_.end() ? -1 : it->second;
}

void TJwwData::MarkUsedBlockDefs(std::span<const std::uint32_t> streamedRoots) {
    blockDefByNumber_.clear();
    const std::int32_t defs =
        std::min<std::int32_t>(EntBlockDefN, static_cast<std::int32_t>(EntBlockDef.size()));
    for (std::int32_t i = 0; i < defs; ++i) {
        EntBlockDef[i].ref_flag = false;
        EntBlockDef[i].ref_no = -1;
        const std::uint32_t number = EntBlockDef[i].nNumber; // a packed field: copied, never bound
        // try_emplace keeps the first definition of a number; later ones with the same number stay
        // out of the index.
        blockDefByNumber_.try_emplace(number, i);
    }
    const std::int32_t inserts =
        std::min<std::int32_t>(EntBlockN, static_cast<std::int32_t>(EntBlock.size()));

    // Used definitions: everything reachable from the drawing's own insertions, each visited once,
    // so that cyclic nesting ends and no reachable definition is missed.
    std::deque<std::int32_t> pending;
    // The flag is set before the definition is queued, so it enters the queue at most once: with A
    // inside B and B inside A, the second visit to A adds nothing.
    auto reach = [&](std::uint32_t number) {
        const std::int32_t d = FindBlockDef(number);
        if (d >= 0 && !EntBlockDef[d].ref_flag) {
            EntBlockDef[d].ref_flag = true;
            pending.push_back(d);
        }
    };
    for (std::int32_t j = 0; j < std::max(inserts, 0); ++j)
        reach(EntBlock[j].nNumber);
    for (const std::uint32_t number : streamedRoots)
        reach(number);
    while (!pending.empty()) {
        const TEntJwwBlockDef& def = EntBlockDef[pending.front()];
        pending.pop_front();
        const std::int32_t nested =
            std::min<std::int32_t>(def.mBlockN, static_cast<std::int32_t>(def.mBlock.size()));
        for (std::int32_t l = 0; l < nested; ++l)
            reach(def.mBlock[l].nNumber);
    }
    // Numbers run from 0 in list order without gaps: of three definitions with the middle one
    // unused, the first gets 0, the last 1, and EntBlockNum is 2.
    std::int32_t next = 0;
    for (std::int32_t i = 0; i < defs; ++i)
        if (EntBlockDef[i].ref_flag) EntBlockDef[i].ref_no = next++;
    EntBlockNum = next;
}

// Works breadth first, with the table serving as its own queue: the drawing's insertions go in as
// roots, then each node in turn appends the insertions of its definition. A parent therefore
// always has a lower index than its children.
void TJwwData::MakeBlockTree() {
    EntBlockTree.clear();
    EntBlockTreeN = 0;
    MarkUsedBlockDefs({});
    const std::int32_t inserts =
        std::min<std::int32_t>(EntBlockN, static_cast<std::int32_t>(EntBlock.size()));
    if (inserts <= 0) return;

    // Without a matching definition defno is -1; the node stays in the tree as a leaf with no name
    // filled in.
    auto resolve = [&](TEntJwwBlockTree& node) {
        node.defno = FindBlockDef(node.no);
        if (node.defno >= 0) node.name = EntBlockDef[node.defno].strName;
    };
    EntBlockTree.reserve(static_cast<std::size_t>(inserts));
    for (std::int32_t j = 0; j < inserts; ++j) {
        const TEntJwwBlock& b = EntBlock[j];
        TEntJwwBlockTree node;
        node.att = b.att;
        node.level = 0;
        node.parent = -1;
        node.no = b.nNumber;
        node.x = b.DPKijunTen_x;
        node.y = b.DPKijunTen_y;
        // r1 to r4 are the rows of rotation times scale. Turned by 90 degrees with scales 2 and 1
        // they are 0, -1, 2, 0, so in such a block at (10, 20) a nested insertion at (3, 0) lands
        // at (10, 26).
        const double c = std::cos(b.radKaitenKaku), sn = std::sin(b.radKaitenKaku);
        node.r1 = c * b.dBairitsuX;
        node.r2 = -sn * b.dBairitsuY;
        node.r3 = sn * b.dBairitsuX;
        node.r4 = c * b.dBairitsuY;
        resolve(node);
        EntBlockTree.push_back(std::move(node));
    }
    // Level by level; a node whose definition already encloses it is not expanded again.
    auto enclosedBy = [&](std::size_t k, std::int32_t defno) {
        for (std::int32_t p = EntBlockTree[k].parent; p >= 0; p = EntBlockTree[p].parent)
            if (EntBlockTree[p].defno == defno) return true;
        return false;
    };
    std::size_t treeBytes = 0;
    for (const auto& node : EntBlockTree)
        treeBytes += sizeof node + node.name.size() * sizeof(char16_t);
    // The roots are all in the table already, whatever their number; these limits only hold back
    // nested nodes.
    auto roomLeft = [&] { return EntBlockTree.size() < kMaxTreeNodes && treeBytes < kMaxTreeBytes; };
    for (std::size_t k = 0; k < EntBlockTree.size() && roomLeft(); ++k) {
        const std::int32_t defno = EntBlockTree[k].defno;
        if (defno < 0 || enclosedBy(k, defno)) continue;
        const TEntJwwBlockDef& def = EntBlockDef[defno];
        const std::int32_t nested =
            std::min<std::int32_t>(def.mBlockN, static_cast<std::int32_t>(def.mBlock.size()));
        for (std::int32_t l = 0; l < nested && roomLeft(); ++l) {
            // Taken anew for each child, since the push_back below can move the table's memory.
            const TEntJwwBlockTree P = EntBlockTree[k];
            const TEntJwwBlock& b = def.mBlock[l];
            TEntJwwBlockTree node;
            node.att = def.att;
            node.level = P.level + 1;
            node.parent = static_cast<std::int32_t>(k);
            node.no = b.nNumber;
            node.x = P.x + P.r1 * b.DPKijunTen_x + P.r2 * b.DPKijunTen_y;
            node.y = P.y + P.r3 * b.DPKijunTen_x + P.r4 * b.DPKijunTen_y;
            const double c = std::cos(b.radKaitenKaku), sn = std::sin(b.radKaitenKaku);
            const double c11 = c * b.dBairitsuX, c12 = -sn * b.dBairitsuY, c21 = sn * b.dBairitsuX,
                         c22 = c * b.dBairitsuY;
            // The parent's matrix goes on the left, so the child's own turn and scale apply first
            // and the parent's after them.
            node.r1 = P.r1 * c11 + P.r2 * c21;
            node.r2 = P.r1 * c12 + P.r2 * c22;
            node.r3 = P.r3 * c11 + P.r4 * c21;
            node.r4 = P.r3 * c12 + P.r4 * c22;
            resolve(node);
            treeBytes += sizeof node + node.name.size() * sizeof(char16_t);
            EntBlockTree.push_back(std::move(node));
        }
    }
    EntBlockTreeN = static_cast<std::int32_t>(EntBlockTree.size());
}

// Gives the number an insertion or definition is written with: ref_no for a definition in use, the
// unchanged number for one not in use, and 0 where no definition has it.
std::uint32_t TJwwData::ChangeBlockNo(std::uint32_t n) const {
    const std::int32_t d = FindBlockDef(n);
    if (d < 0) return 0;
    const TEntJwwBlockDef& def = EntBlockDef[d];
    return def.ref_flag ? static_cast<std::uint32_t>(def.ref_no) : n;
}

} // namespace tintora
