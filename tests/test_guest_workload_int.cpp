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

const disassembly &int_dis()
{
    static const disassembly d = read_disassembly(guest_file("workload_int.dis"));
    return d;
}

struct wanted {
    const char *what;
    const char *pattern;
};

TEST(WorkloadIntImage, HoldsTheInstructionsItExercises)
{
    ASSERT_FALSE(int_dis().lines.empty()) << guest_file("workload_int.dis");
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
    for (const wanted &c : cases)
        EXPECT_FALSE(matching(int_dis(), c.pattern).empty()) << "no " << c.what << " (" << c.pattern << ")";
    // Soft float: not one coprocessor instruction.
    EXPECT_TRUE(matching(int_dis(), "^f[a-z]+ ").empty()) << matching(int_dis(), "^f[a-z]+ ")[0].text;
}

TEST(WorkloadIntImage, StartsAtTheOriginAndEndsBelowTheOutput)
{
    ASSERT_EQ(int_dis().symbols.count("_start"), 1u);
    EXPECT_EQ(int_dis().symbols.at("_start"), ORIGIN);
    EXPECT_EQ(int_dis().symbols.count("workload_done"), 1u);
    std::vector<uint8_t> image = read_file(guest_file("workload_int.bin"));
    ASSERT_FALSE(image.empty());
    // The zeroed data follows the image; the stack grows down from above the output.
    EXPECT_LT(ORIGIN + image.size() + 0x1000, OUTPUT);
}

class WorkloadIntRun : public testing::TestWithParam<int> {};

TEST_P(WorkloadIntRun, EndsAndWritesTheHostReference)
{
    std::vector<uint8_t> image = read_file(guest_file("workload_int.bin"));
    ASSERT_FALSE(image.empty());
    run_result r = run_image(image, GetParam(), int_dis().symbols.at("workload_done"));
    ASSERT_TRUE(r.finished) << describe(r, int_dis());
    EXPECT_EQ(areg(&regs, 7), STACK);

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
