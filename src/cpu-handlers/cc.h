// The sixteen condition tests of Bcc, DBcc, Scc and TRAPcc, on the flag image in cc_flags
// (N, Z, V, C at their machdep/m68k.h positions). X plays no part.
#pragma once
#include <cstdint>

#include "machdep/m68k.h"

inline bool cc_test(uint32_t cc_flags, int cond)
{
    bool n = (cc_flags & FLAG_N) != 0;
    bool z = (cc_flags & FLAG_Z) != 0;
    bool v = (cc_flags & FLAG_V) != 0;
    bool c = (cc_flags & FLAG_C) != 0;
    switch (cond & 15) {
    case 0: return true;            // T
    case 1: return false;           // F
    case 2: return !c && !z;        // HI
    case 3: return c || z;          // LS
    case 4: return !c;              // CC
    case 5: return c;               // CS
    case 6: return !z;              // NE
    case 7: return z;               // EQ
    case 8: return !v;              // VC
    case 9: return v;               // VS
    case 10: return !n;             // PL
    case 11: return n;              // MI
    case 12: return n == v;         // GE
    case 13: return n != v;         // LT
    case 14: return n == v && !z;   // GT
    default: return n != v || z;    // LE
    }
}
