// The numeric workload compiled by gcc for the 68020 and 68881 (double arithmetic,
// conversions, comparisons, small iterations) runs on the 68020+FPU and 68040 tables and
// writes the bit patterns of the same doubles as its host build, which uses SSE doubles.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdint.h>

#include "guest_workload.h"

namespace host_reference {
#include "guest/workload_fp.c"
}

namespace {

using namespace guest_workload;

const disassembly &fp_dis()
{
    static const disassembly d = read_disassembly(guest_file("workload_fp.dis"));
    return d;
}

struct wanted {
    const char *what;
    const char *pattern;
};

TEST(WorkloadFpImage, HoldsTheFpuInstructionsItExercises)
{
    ASSERT_FALSE(fp_dis().lines.empty()) << guest_file("workload_fp.dis");
    const wanted cases[] = {
        {"an add", "^fadd[a-z] "},         {"a subtract", "^fsub[a-z] "},
        {"a multiply", "^fmul[a-z] "},     {"a divide", "^fdiv[a-z] "},
        {"a square root", "^fsqrt[a-z] "}, {"an absolute value", "^fabs[a-z] "},
        {"a compare", "^fcmp[a-z] "},      {"a conditional branch", "^fb[a-z]+ "},
        {"a truncation", "^fintrz[a-z] "}, {"a move of a long integer", "^fmovel "},
        {"a move of a double", "^fmoved "},
    };
    for (const wanted &c : cases)
        EXPECT_FALSE(matching(fp_dis(), c.pattern).empty()) << "no " << c.what << " (" << c.pattern << ")";
}

TEST(WorkloadFpImage, StartsAtTheOriginAndEndsBelowTheOutput)
{
    ASSERT_EQ(fp_dis().symbols.count("_start"), 1u);
    EXPECT_EQ(fp_dis().symbols.at("_start"), ORIGIN);
    EXPECT_EQ(fp_dis().symbols.count("workload_done"), 1u);
    std::vector<uint8_t> image = read_file(guest_file("workload_fp.bin"));
    ASSERT_FALSE(image.empty());
    EXPECT_LT(ORIGIN + image.size() + 0x1000, OUTPUT);
}

class WorkloadFpRun : public testing::TestWithParam<int> {};

TEST_P(WorkloadFpRun, EndsAndWritesTheHostDoubles)
{
    uint64_t want[WORKLOAD_FP_WORDS];
    host_reference::workload_run(want);

    std::vector<uint8_t> image = read_file(guest_file("workload_fp.bin"));
    ASSERT_FALSE(image.empty());
    run_result r = run_image(image, GetParam(), fp_dis().symbols.at("workload_done"));
    ASSERT_TRUE(r.finished) << describe(r, fp_dis());
    EXPECT_EQ(areg(&regs, 7), STACK);
    for (int i = 0; i < WORKLOAD_FP_WORDS; i++) {
        uint32_t a = OUTPUT + 8 * static_cast<uint32_t>(i);
        uint64_t got = (uint64_t{ram_long(a)} << 32) | ram_long(a + 4);
        EXPECT_EQ(got, want[i]) << "word " << i << std::hex << ": 0x" << got << " against 0x" << want[i];
    }
    EXPECT_EQ(ram_long(OUTPUT + 8 * WORKLOAD_FP_WORDS), 0u) << "written past the output";
}

INSTANTIATE_TEST_SUITE_P(Tables, WorkloadFpRun, testing::Values(3, 4),
                         [](const testing::TestParamInfo<int> &i) {
                             return i.param == 3 ? std::string("op_table_020_fpu") : std::string("op_table_040");
                         });

} // namespace
