// The generated handler families: the prefetch family's handlers are the same text as when
// the two 68000 back ends came to share their operand steps. A change to the prefetch family
// made on purpose changes the digest below with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// FNV-1a over the text of every insn_HHHH_pf function, in file and line order.
uint64_t prefetch_family_digest(int &functions)
{
    uint64_t h = 0xcbf29ce484222325u;
    functions = 0;
    for (int line = 0; line < 16; line++) {
        char name[64];
        std::snprintf(name, sizeof name, "/cpu-handlers/handlers_%x.cpp", line);
        std::ifstream in(std::string(ORVO_BINARY_DIR) + name);
        EXPECT_TRUE(in.good()) << name;
        std::string l;
        bool inside = false;
        while (std::getline(in, l)) {
            if (!inside && l.rfind("uint32_t insn_", 0) == 0 && l.find("_pf(") != std::string::npos) {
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
    uint64_t digest = prefetch_family_digest(functions);
    EXPECT_EQ(functions, 1567);
    // The family with STOP leaving no stopped state while a trace is due, and the odd-address
    // tests of operands that are only written (MOVE and MOVEM to memory, PEA and LINK pushes)
    // raising their fault as a write.
    EXPECT_EQ(digest, 0xa8c0eddc24c6b72eu);
}

} // namespace
