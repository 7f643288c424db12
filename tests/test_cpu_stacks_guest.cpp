// The 68020's and 68040's interrupt and master stacks in the whole machine: TRAP #0 taken
// with M set stacks its frame on the master stack and leaves M set, the handler's RTE and the
// clearing of M afterwards find both stacks where they were; a level-1 interrupt taken with
// M set leaves its frame on the master stack and a throwaway frame on the interrupt stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "guest_boot.h"
#include "guest_machine.h"
#include "main.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

// What the guest saw at one stage: SR (its system byte), A7, MSP and ISP, the format word at 6(A7) and (in the
// interrupt handler) the format word of the frame on the master stack.
struct stage_state {
    uint32_t sr, a7, msp, isp, format, master_format;
    bool operator==(const stage_state &o) const
    {
        return sr == o.sr && a7 == o.a7 && msp == o.msp && isp == o.isp && format == o.format &&
               master_format == o.master_format;
    }
};

std::ostream &operator<<(std::ostream &os, const stage_state &s)
{
    return os << std::hex << "SR " << s.sr << " A7 " << s.a7 << " MSP " << s.msp << " ISP " << s.isp
              << " format " << s.format << " master format " << s.master_format << std::dec;
}

constexpr uint32_t ANY = 0xFFFFFFFF;   // a word the stage does not look at

TEST(CpuStacksGuest, ExceptionsWithTheMasterBitKeepBothStacks)
{
    const struct {
        const char *model;
        int32_t cpu_type;
        bool compatible;
    } models[] = {
        {"68020 fast", 2, false},
        {"68020 prefetch", 2, true},
        {"68040", 4, false},
    };
    // Interrupt stack 0x6000, master stack 0x8000; a four-word frame on either.
    const stage_state expected[] = {
        {0x3700, 0x7FF8, 0x7FF8, 0x6000, 0x0080, ANY},   // 1: TRAP #0's handler, still on the master stack
        {0x3700, 0x8000, 0x8000, 0x6000, ANY, ANY},      // 2: after its RTE
        {0x2700, 0x6000, 0x8000, 0x6000, ANY, ANY},      // 3: M cleared
        {0x2100, 0x5FF8, 0x7FF8, 0x5FF8, 0x1064, 0x0064}, // 4: level-1 handler, on the interrupt stack
        {0x3000, 0x8000, 0x8000, 0x6000, ANY, ANY},      // 5: after its RTE, on the master stack again
        {0x2000, 0x6000, 0x8000, 0x6000, ANY, ANY},      // 6: M cleared
    };
    for (const auto &m : models) {
        SCOPED_TRACE(m.model);
        LogCapture log;
        std::vector<stage_state> seen;
        guest_report = [&](cpu_regs *r) {
            // A stage out of order (the program started again after a lost stack) ends the run.
            if (dreg(r, 0) != seen.size() + 1) {
                request_quit();
                return;
            }
            stage_state s = {dreg(r, 1) & 0xFF00, dreg(r, 2), dreg(r, 3), dreg(r, 4), dreg(r, 5), dreg(r, 6)};
            if (expected[seen.size()].format == ANY)
                s.format = ANY;
            if (expected[seen.size()].master_format == ANY)
                s.master_format = ANY;
            seen.push_back(s);
            if (seen.size() == std::size(expected))
                request_quit();
        };
        boot_guest_rom("master_stack", [&](prefs_record &p) {
            p.cpu_type = m.cpu_type;
            p.cpu_compatible = m.compatible;
            p.cpu_24bit_addressing = m.cpu_type < 4;
        });
        guest_report = nullptr;
        EXPECT_EQ(seen.size(), std::size(expected)) << log.text().substr(0, 2000);
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_EQ(seen[i], expected[i]) << "stage " << i + 1;
    }
}

}   // namespace
