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

const char *const image = "workload_fp";

TEST(WorkloadFpImage, HoldsTheFpuInstructionsItExercises)
{
    const wanted cases[] = {
        {"an add", "^fadd[a-z] "},         {"a subtract", "^fsub[a-z] "},
        {"a multiply", "^fmul[a-z] "},     {"a divide", "^fdiv[a-z] "},
        {"a square root", "^fsqrt[a-z] "}, {"an absolute value", "^fabs[a-z] "},
        {"a compare", "^fcmp[a-z] "},      {"a conditional branch", "^fb[a-z]+ "},
        {"a truncation", "^fintrz[a-z] "}, {"a move of a long integer", "^fmovel "},
        {"a move of a double", "^fmoved "},
    };
    expect_instructions(image, cases);
}

TEST(WorkloadFpImage, StartsAtTheOriginAndEndsBelowTheOutput)
{
    expect_layout(image);
}

class WorkloadFpRun : public testing::TestWithParam<int> {};

TEST_P(WorkloadFpRun, EndsAndWritesTheHostDoubles)
{
    uint64_t want[WORKLOAD_FP_WORDS];
    host_reference::workload_run(want);
    ASSERT_TRUE(run_workload(image, GetParam()));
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
