// The integer workload compiled by gcc for the 68020 (bit fields, 32-bit multiply and divide,
// scaled indexing) runs on the 68020 and 68040 tables and writes the same words as its host
// build.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdint.h>

#include "guest_workload.h"

namespace host_reference {
#include "guest/workload_int.c"
}

namespace {

using namespace guest_workload;

const char *const image = "workload_int";

TEST(WorkloadIntImage, HoldsTheInstructionsItExercises)
{
    const wanted cases[] = {
        {"a bit-field extract", "^bfext[su] "},
        {"a bit-field insert", "^bfins "},
        {"a find first one", "^bfffo "},
        {"a 32-bit signed multiply", "^mulsl [^,]*,%d[0-7]$"},
        {"a 64-bit signed product", "^mulsl [^,]*,%d[0-7],%d[0-7]$"},
        {"a 64-bit unsigned product", "^mulul [^,]*,%d[0-7],%d[0-7]$"},
        {"a signed divide with remainder", "^divsll [^,]*,(%d[0-7]),(?!\\1$)"},
        {"an unsigned divide with remainder", "^divull [^,]*,(%d[0-7]),(?!\\1$)"},
        {"an unsigned divide, quotient only", "^divull [^,]*,(%d[0-7]),\\1$"},
        {"a signed divide, quotient only", "^divsll [^,]*,(%d[0-7]),\\1$"},
        {"an index scaled by 4", ":l:4\\)"},
        {"a base-suppressed (table-address) index", "^[a-z]+ @\\("},
    };
    expect_instructions(image, cases);
    // Soft float: not one coprocessor instruction.
    std::vector<dis_line> fpu = matching(workload_disassembly(image), "^f[a-z]+ ");
    EXPECT_TRUE(fpu.empty()) << fpu[0].text;
}

TEST(WorkloadIntImage, StartsAtTheOriginAndEndsBelowTheOutput)
{
    expect_layout(image);
}

class WorkloadIntRun : public testing::TestWithParam<int> {};

TEST_P(WorkloadIntRun, EndsAndWritesTheHostReference)
{
    ASSERT_TRUE(run_workload(image, GetParam()));
    uint32_t want[WORKLOAD_INT_WORDS];
    host_reference::workload_run(want);
    for (int i = 0; i < WORKLOAD_INT_WORDS; i++)
        EXPECT_EQ(ram_long(OUTPUT + 4 * static_cast<uint32_t>(i)), want[i]) << "word " << i;
    EXPECT_EQ(ram_long(OUTPUT + 4 * WORKLOAD_INT_WORDS), 0u) << "written past the output";
}

INSTANTIATE_TEST_SUITE_P(Tables, WorkloadIntRun, testing::Values(2, 4),
                         [](const testing::TestParamInfo<int> &i) {
                             return i.param == 2 ? std::string("op_table_020") : std::string("op_table_040");
                         });

} // namespace
