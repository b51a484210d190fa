// The least any whole-file conversion costs here: the file read in the codec's blocks into
// fresh memory the size of the file (allocated as the codec's tables are), then written out
// again in blocks, with nothing decoded. bench/run.sh sets it beside cat to show how much of
// a conversion's time the machine itself claims.
// Usage: tintora-bench-floor IN OUT

#include <algorithm>
#include <cstdio>
#include <exception>

#include "JwwStream.h"
#include "JwwTable.h"

int main(int argc, char** argv) {
    using namespace tintora;
    if (argc != 3) {
        std::fprintf(stderr, "usage: tintora-bench-floor IN OUT\n");
        return 2;
    }
    try {
        TFileStream in(argv[1], TFileStream::Mode::Read);
        TJwwTable<unsigned char> held;
        held.reserve(static_cast<std::size_t>(in.BytesLeft()));
        unsigned char block[TFileStream::kBufferSize];
        for (std::size_t got; (got = in.Read(block, sizeof block)) > 0;)
            held.insert(held.end(), block, block + got);
        TFileStream out(argv[2], TFileStream::Mode::Create);
        for (std::size_t at = 0; at < held.size(); at += sizeof block) {
            out.Write(held.data() + at, std::min(sizeof block, held.size() - at));
        }
        out.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tintora-bench-floor: %s\n", e.what());
        return 1;
    }
    return 0;
}
