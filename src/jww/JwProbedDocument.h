#pragma once

#include <filesystem>

#include "JwwStream.h"

namespace tintora {

// What the documents that are only probed (JWS, JWC, JWK) share: their header record, the
// last error, and FileHeaderIn, which resets the document with the kind's DataInit and runs
// the kind's header reader (ReadHeader, which may throw EJwwIOError) on the opened file.
template <class Derived, class Header> class TJwProbedDocument {
public:
    Header Enthd;

    void DataInit() { Enthd = Header{}; }
    // Does not throw; on false, LastError() says why the header was refused.
    bool FileHeaderIn(const std::filesystem::path& FName) {
        Derived& self = static_cast<Derived&>(*this);
        self.DataInit();
        return ReadFileWith(FName, lastError_, [&](TByteStream& f) { return self.ReadHeader(f); });
    }
    const TJwwError& LastError() const { return lastError_; }

private:
    TJwwError lastError_;
};

} // namespace tintora
