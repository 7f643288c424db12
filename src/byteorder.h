// Guest (big-endian) byte order helpers. Every multi-byte access to guest memory, ROM images
// and state chunks goes through these; odd addresses are legal, so never cast to a wider type.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t get_be16(const void *p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}

inline uint32_t get_be32(const void *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline void put_be16(void *p, uint32_t v)
{
    uint16_t w = __builtin_bswap16(static_cast<uint16_t>(v));
    std::memcpy(p, &w, 2);
}

inline void put_be32(void *p, uint32_t v)
{
    uint32_t w = __builtin_bswap32(v);
    std::memcpy(p, &w, 4);
}
