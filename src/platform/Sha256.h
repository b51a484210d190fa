#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tintora {

// SHA-256, for fingerprints of embedded images in document dumps.
class TSha256 {
public:
    TSha256();
    void Update(const void* data, std::size_t n);
    std::string HexDigest(); // finishes the hash

private:
    void Block(const unsigned char* p);
    std::uint32_t h_[8];
    unsigned char buf_[64];
    std::size_t bufLen_ = 0;
    std::uint64_t total_ = 0;
};

} // namespace tintora
