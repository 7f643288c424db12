// The debugger's copper recording and masks as the chipset uses them.
#include <gtest/gtest.h>

#include "debug.h"

namespace {

TEST(CopperRecording, EachFrameFillsOneBufferAndTheFlipKeepsThePreviousFrame)
{
    // The recording buffers outlive a single test, so this flip starts an empty frame and the
    // count of 2 below comes from these two calls alone.
    copper_record_flip();
    copper_debug_record(0x1000, 10, 20);
    copper_debug_record(0x1004, 12, 20);
    ASSERT_EQ(copper_record_current()->count, 2);
    EXPECT_EQ(copper_record_current()->entries[1].address, 0x1004u);
    EXPECT_EQ(copper_record_current()->entries[1].hpos, 12);
    EXPECT_EQ(copper_record_current()->entries[1].vpos, 20);

    copper_record_flip();
    EXPECT_EQ(copper_record_current()->count, 0) << "the new frame starts empty";
    ASSERT_EQ(copper_record_previous()->count, 2);
    EXPECT_EQ(copper_record_previous()->entries[0].address, 0x1000u);
    copper_debug_record(0x2000, 1, 2);
    // After this second flip the previous frame is the one-entry one; a count of 2 here would mean
    // the older frame was still showing.
    copper_record_flip();
    EXPECT_EQ(copper_record_previous()->count, 1);
    EXPECT_EQ(copper_record_previous()->entries[0].address, 0x2000u);
}

TEST(CopperRecording, AFullBufferKeepsItsFirstEntries)
{
    copper_record_flip();
    // Each entry's hpos is its own index, so if the ten surplus calls overwrote the last slot it
    // would hold COPPER_RECORD_ENTRIES + 9.
    for (int i = 0; i < COPPER_RECORD_ENTRIES + 10; i++)
        copper_debug_record(static_cast<uint32_t>(4 * i), i, 0);
    EXPECT_EQ(copper_record_current()->count, COPPER_RECORD_ENTRIES);
    EXPECT_EQ(copper_record_current()->entries[COPPER_RECORD_ENTRIES - 1].hpos,
              COPPER_RECORD_ENTRIES - 1);
}

// Reads the global without setting it, so no earlier test in the same process may change these
// fields.
TEST(DebuggerMasks, StartWithEverythingShownAndRecordingOff)
{
    EXPECT_EQ(debugger.copper_recording, 0);
    EXPECT_EQ(debugger.sprite_enable_mask, 0xFFu);
    EXPECT_EQ(debugger.channel_enable_mask, 0xFu);
}

} // namespace
