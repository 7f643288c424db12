// Condition-code layout of the CPU register record. N, Z, V and C sit where a PowerPC
// condition register keeps them, so handlers store a whole flag image with one mask;
// X lives apart in bit 21 of x_flag. Readers test only these bits.
#pragma once
#include <cstdint>

constexpr uint32_t FLAG_N = 1u << 31;
constexpr uint32_t FLAG_Z = 1u << 29;
constexpr uint32_t FLAG_V = 1u << 22;
constexpr uint32_t FLAG_C = 1u << 21;
constexpr uint32_t FLAG_X = 1u << 21;   // in x_flag
constexpr uint32_t FLAG_NZVC = FLAG_N | FLAG_Z | FLAG_V | FLAG_C;
// cc_flags & CC_CLEAR_NZVC clears the four flags and keeps the don't-care bits.
constexpr uint32_t CC_CLEAR_NZVC = 0x5F9FFFFFu;
