#pragma once

// Little-endian scalars on a byte stream. Reads past the end give zeros (the caller
// decides where a short read is an error); writes throw through the stream.

#include <cstdint>
#include <cstring>

#include "JwwStream.h"

namespace tintora::bin {

inline std::size_t ReadBytes(TByteStream& s, void* buf, std::size_t n) {
    std::size_t got = s.Read(buf, n);
    if (got < n) std::memset(static_cast<unsigned char*>(buf) + got, 0, n - got);
    return got;
}

template <class T> inline T Read(TByteStream& s) {
    T v;
    ReadBytes(s, &v, sizeof v);
    return v;
}

// Reads a value and tells whether any byte of it was there.
template <class T> inline bool ReadAny(TByteStream& s, T& v) {
    return ReadBytes(s, &v, sizeof v) > 0;
}

template <class T> inline void Write(TByteStream& s, T v) {
    s.Write(&v, sizeof v);
}

inline void ReadI32(TByteStream& s, std::int32_t& v) {
    v = Read<std::int32_t>(s);
}
inline void ReadF64(TByteStream& s, double& v) {
    v = Read<double>(s);
}
inline void WriteI32(TByteStream& s, std::int32_t v) {
    Write(s, v);
}
inline void WriteU32(TByteStream& s, std::uint32_t v) {
    Write(s, v);
}
inline void WriteU16(TByteStream& s, std::uint16_t v) {
    Write(s, v);
}
inline void WriteF64(TByteStream& s, double v) {
    Write(s, v);
}

} // namespace tintora::bin
