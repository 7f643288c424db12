// The generated handler families: the prefetch and cycle-exact families' handlers are the
// same text as when the digests below were last taken. A change to a family's generated text
// made on purpose changes its digest with it; any other change of the generator that moves a
// digest is a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// FNV-1a over the text of every insn_HHHH<suffix> function of the sixteen files named by
// file_format (one per opcode line), in file and line order.
uint64_t family_digest(const char *file_format, const char *suffix, int &functions)
{
    uint64_t h = 0xcbf29ce484222325u;
    functions = 0;
    std::string marker = std::string(suffix) + "(";
    for (int line = 0; line < 16; line++) {
        char name[64];
        std::snprintf(name, sizeof name, file_format, line);
        std::ifstream in(std::string(ORVO_BINARY_DIR) + name);
        EXPECT_TRUE(in.good()) << name;
        std::string l;
        bool inside = false;
        while (std::getline(in, l)) {
            if (!inside && l.rfind("uint32_t insn_", 0) == 0 && l.find(marker) != std::string::npos) {
                inside = true;
                functions++;
            }
            if (!inside)
                continue;
            l += '\n';
            for (unsigned char c : l) {
                h ^= c;
                h *= 0x100000001b3u;
            }
            if (l == "}\n")
                inside = false;
        }
    }
    return h;
}

TEST(PrefetchFamily, GeneratedHandlersUnchanged)
{
    int functions = 0;
    uint64_t digest = family_digest("/cpu-handlers/handlers_%x.cpp", "_pf", functions);
    EXPECT_EQ(functions, 1567);
    // The family with STOP leaving no stopped state while a trace is due, the odd-address
    // tests of operands that are only written (MOVE and MOVEM to memory, PEA and LINK pushes)
    // raising their fault as a write, and every access made through the access policy P and
    // the shared prefetch pair steps (prefetch_take, prefetch_close, prefetch_refill,
    // prefetch_jump).
    EXPECT_EQ(digest, 0x28e5c31b93d59adcu);
}

TEST(CycleExactFamily, GeneratedHandlersUnchanged)
{
    int functions = 0;
    uint64_t digest = family_digest("/cpu-handlers/handlers_ce_%x.cpp", "_ce", functions);
    EXPECT_EQ(functions, 1567);
    // Every access made through the access policy C and the shared prefetch pair steps.
    EXPECT_EQ(digest, 0x58c5e6a54d3aee3cu);
}

} // namespace
