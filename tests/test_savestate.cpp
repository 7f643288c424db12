/*
 * Checks how machine state is turned into bytes and back, and how restore, rewind and slot
 * requests end when they cannot be carried out. The encoding tests work on local buffers: writers
 * advance a pointer, readers carry a position, an end and an overrun flag, and one description
 * function drives both saving and restoring. The StateRestore tests instead act on the global
 * state_mode and read the outcome from it and from the captured log. That mode outlives a test, so
 * it has to be idle again at the end: the last test checks it without setting it first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <zlib.h>

#include "main.h"
#include "savestate.h"
#include "support.h"

namespace {

TEST(StateValues, WritersStoreBigEndianAndReadersGiveTheValuesBack)
{
    uint8_t buf[64];
    uint8_t *p = buf;
    state_put_u8(&p, 0x1AB);   // only the low byte counts
    state_put_u16(&p, 0x1234);
    state_put_u32(&p, 0x89ABCDEF);
    state_put_u64(&p, 0x0102030405060708ull);
    state_put_string(&p, "Kick");
    state_put_string(&p, "");
    // Each writer moves p past what it stored, so the distance is the encoded size: 21 bytes here.
    // A string costs its length plus a zero byte, 5 for "Kick" and 1 for the empty one.
    ASSERT_EQ(p - buf, 1 + 2 + 4 + 8 + 5 + 1);
    const uint8_t expect[] = {0xAB, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8,
                              'K',  'i',  'c',  'k',  0,    0};
    EXPECT_EQ(std::memcmp(buf, expect, sizeof expect), 0);

    // The reader is bounded to the bytes written, so ending with pos equal to end and no overrun
    // shows that both sides agree on every width.
    state_reader r = state_reader_make(buf, static_cast<size_t>(p - buf));
    EXPECT_EQ(state_get_u8(&r), 0xAB);
    EXPECT_EQ(state_get_u16(&r), 0x1234);
    EXPECT_EQ(state_get_u32(&r), 0x89ABCDEFu);
    EXPECT_EQ(state_get_u64(&r), 0x0102030405060708ull);
    char s[16];
    state_get_string(&r, s, sizeof s);
    EXPECT_STREQ(s, "Kick");
    state_get_string(&r, s, sizeof s);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(r.overrun, 0);
    EXPECT_EQ(r.pos, r.end);
}

// One description walked both ways: fields keep what their registers hold, a value goes
// where the description says, unassigned bytes are zeros, and a saved-only run is passed over
// by the restore (nothing stored, its restore steps not run) before the next field is read.
struct sample_record {
    uint16_t masked = 0;
    int16_t signed_word = 0;
    uint32_t pointer = 0;
    uint8_t byte = 0;
    uint16_t saved_only = 0;
    uint32_t through_step = 0;
    int steps = 0;
};

// The order of calls is the byte layout, independent of the member order in the record: saved_only
// is written before pointer. Reordering or resizing a call changes the format in both directions
// at once.
void describe_sample(state_io &io, sample_record &r)
{
    // The mask applies on the restore only: 0xFFFF is saved whole as FF FF and comes back as
    // 0x7FFF.
    io.u16(r.masked, 0x7FFF);
    io.u16(r.signed_word, 0xFFFE);
    io.zeros(3);
    io.saved_only([&r](state_io &inner) {
        inner.u16(r.saved_only);
        // The 100 stands apart from the single step counted below, so a restore that wrongly ran
        // this block would show as 101 instead of 1.
        if (inner.restoring())
            r.steps += 100;
    });
    io.u32(r.pointer, ~1u);
    io.u8(r.byte);
    io.saved_u16([] { return 0xBEEF; });
    // A save writes the argument, 0x1234 * 2 = 0x2468. A restore returns the value read instead,
    // which is halved below to 0x1234. The guard keeps a save from changing the record.
    const uint32_t v = io.value_u16(r.through_step * 2);
    if (io.restoring()) {
        r.through_step = v / 2;
        r.steps++;
    }
}

TEST(StateValues, ADescriptionSavesAndRestoresTheSameFields)
{
    sample_record saved{0xFFFF, -16, 0x00012345, 0xA5, 0x4321, 0x1234, 0};
    uint8_t buf[32];
    size_t length = 0;
    EXPECT_EQ(state_save_body(buf, &length, [&saved](state_io &io) { describe_sample(io, saved); }), buf);
    const uint8_t expect[] = {0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0x43, 0x21, 0x00, 0x01,
                              0x23, 0x45, 0xA5, 0xBE, 0xEF, 0x24, 0x68};
    ASSERT_EQ(length, sizeof expect);
    EXPECT_EQ(std::memcmp(buf, expect, sizeof expect), 0);
    EXPECT_EQ(saved.steps, 0) << "no restore step runs on a save";

    sample_record back;
    // A value that is neither the default 0 nor the 0x4321 in the body, so either kind of
    // overwrite would be noticed.
    back.saved_only = 7;
    // On success the return value points just past the body, where a following chunk could be
    // read; a size mismatch gives nullptr instead.
    EXPECT_EQ(state_restore_body("TEST", buf, length, sizeof expect, [&back](state_io &io) { describe_sample(io, back); }),
              buf + length);
    EXPECT_EQ(back.masked, 0x7FFF);
    EXPECT_EQ(back.signed_word, -16);
    EXPECT_EQ(back.pointer, 0x00012344u);
    EXPECT_EQ(back.byte, 0xA5);
    EXPECT_EQ(back.saved_only, 7) << "a saved-only field is not restored";
    EXPECT_EQ(back.through_step, 0x1234u);
    EXPECT_EQ(back.steps, 1) << "only the restore step outside the saved-only run";

    // A body not of its size restores nothing.
    sample_record untouched;
    LogCapture log;
    EXPECT_EQ(state_restore_body("TEST", buf, length - 1, sizeof expect,
                                 [&untouched](state_io &io) { describe_sample(io, untouched); }),
              nullptr);
    EXPECT_EQ(untouched.masked, 0);
    EXPECT_EQ(untouched.steps, 0);
    EXPECT_NE(log.text().find("State chunk TEST is 17 bytes, 18 expected: not restored"), std::string::npos);
}

// Each read works on an exact-size heap block, so an over-read shows in the sanitizer build.
struct short_case {
    size_t len;
    int which;   // 1: u8, 2: u16, 4: u32, 8: u64
};

TEST(StateValues, AReadThatDoesNotFitAnswersZeroAndMarksTheOverrun)
{
    // Each length is too short for its read, by a single byte in {0, 1}, {1, 2}, {3, 4} and {7,
    // 8}.
    const short_case cases[] = {{0, 1}, {1, 2}, {3, 4}, {0, 4}, {7, 8}, {4, 8}};
    for (const auto &c : cases) {
        // malloc(0) may return null, so an empty case still gets one byte. The sanitizer cannot
        // catch a read of that byte, but the 0xFF fill makes it show as a nonzero value.
        uint8_t *block = static_cast<uint8_t *>(std::malloc(c.len == 0 ? 1 : c.len));
        std::memset(block, 0xFF, c.len == 0 ? 1 : c.len);
        state_reader r = state_reader_make(block, c.len);
        uint64_t v = c.which == 1 ? state_get_u8(&r) : c.which == 2 ? state_get_u16(&r)
                     : c.which == 4 ? state_get_u32(&r) : state_get_u64(&r);
        EXPECT_EQ(v, 0u) << c.len << "/" << c.which;
        EXPECT_EQ(r.overrun, 1);
        EXPECT_EQ(r.pos, block) << "nothing is consumed";
        std::free(block);
    }
}

TEST(StateValues, ATextWithoutItsZeroByteIsAnOverrun)
{
    uint8_t *block = static_cast<uint8_t *>(std::malloc(4));
    std::memcpy(block, "abcd", 4);
    state_reader r = state_reader_make(block, 4);
    // Starts non-empty, so the empty result proves that the failed read itself terminated the
    // output.
    char s[8] = "x";
    state_get_string(&r, s, sizeof s);
    EXPECT_STREQ(s, "");
    EXPECT_EQ(r.overrun, 1);
    std::free(block);
}

TEST(StateValues, ALongTextIsCutToTheOutputButConsumedWhole)
{
    const uint8_t body[] = {'a', 'b', 'c', 'd', 'e', 0, 0x42};
    state_reader r = state_reader_make(body, sizeof body);
    // Room for three characters and the terminator. The reader still skips all six bytes of the
    // text, so the next read gives 0x42 and not 'd'.
    char s[4];
    state_get_string(&r, s, sizeof s);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(state_get_u8(&r), 0x42);
    EXPECT_EQ(r.overrun, 0);
}

TEST(StateValues, Crc32IsZlibs)
{
    const char text[] = "123456789";
    EXPECT_EQ(crc32_block(text, 9), 0xCBF43926u);   // the standard check value
    uint8_t block[1000];
    for (int i = 0; i < 1000; i++)
        block[i] = static_cast<uint8_t>(i * 13);
    EXPECT_EQ(crc32_block(block, sizeof block), static_cast<uint32_t>(crc32(0, block, sizeof block)));
    EXPECT_EQ(crc32_block(block, 0), 0u);
}

// A restore that cannot be done reports why, leaves the state mode idle (so the reset step
// that called it goes on as a plain reset) and requests nothing further.
TEST(StateRestore, AFileThatCannotBeRestoredLeavesAPlainReset)
{
    // Must be a writable array: mkstemp replaces the X's in place, and bad then holds the real
    // name. The missing path is built from it afterwards for that reason.
    char bad[] = "/tmp/orvo-state-XXXXXX";
    int fd = mkstemp(bad);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "not a state file", 16), 16);
    close(fd);
    std::string missing = std::string(bad) + "-missing";
    struct Case {
        const char *name;
        const char *message;
    } cases[] = {
        {missing.c_str(), "Cannot open state file "},
        {bad, "not restored: state files are not part of this build"},
        {"", "No state file named"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emulator.quit_state = QUIT_STATE_RUNNING;
        // Set again for every case, since the previous call left the mode idle and the check below
        // would otherwise pass without the restore doing anything.
        state_mode = STATE_MODE_RESTORING;
        LogCapture log;
        savestate_restore_file(c.name);
        EXPECT_EQ(state_mode, STATE_MODE_IDLE);
        EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        EXPECT_EQ(savestate_load_ram(0, nullptr, 0), 0u);
    }
    unlink(bad);
}

TEST(StateRestore, ARewindWithoutACaptureLeavesAPlainReset)
{
    state_mode = STATE_MODE_REWINDING;
    LogCapture log;
    savestate_restore_capture();
    EXPECT_EQ(state_mode, STATE_MODE_IDLE);
    EXPECT_NE(log.text().find("No rewind capture"), std::string::npos);
    // With no capture the request is dropped at once, so the mode does not become
    // STATE_MODE_REWIND_REQUESTED.
    savestate_request_rewind(1);
    EXPECT_EQ(state_mode, STATE_MODE_IDLE) << "no capture to go back to";
}

// Each pair is the mode before the close and the mode expected after it. Requests that have not
// started yet must survive, or closing would silently cancel them.
TEST(StateRestore, CloseEndsOnlyARestoreOrRewind)
{
    const uint32_t modes[][2] = {{STATE_MODE_IDLE, STATE_MODE_IDLE},
                                 {STATE_MODE_RESTORING, STATE_MODE_IDLE},
                                 {STATE_MODE_REWINDING, STATE_MODE_IDLE},
                                 {STATE_MODE_RESTORE_REQUESTED, STATE_MODE_RESTORE_REQUESTED},
                                 {STATE_MODE_REWIND_REQUESTED, STATE_MODE_REWIND_REQUESTED}};
    for (const auto &m : modes) {
        state_mode = m[0];
        savestate_close();
        EXPECT_EQ(state_mode, m[1]);
    }
    // The last pair leaves a rewind request in the global, which would carry over into later tests
    // in the same process.
    state_mode = STATE_MODE_IDLE;
}

// The second argument selects saving (1) or restoring (0). Comparing the whole log, not searching
// it, also proves that the out-of-range slots 10 and -1 print nothing.
TEST(StateRestore, QuickSlotsSayStateFilesAreNotPartOfThisBuild)
{
    LogCapture log;
    savestate_quick_slot(3, 1);
    savestate_quick_slot(9, 0);
    savestate_quick_slot(10, 1);
    savestate_quick_slot(-1, 0);
    EXPECT_EQ(log.text(), "State slot 3 not saved: state files are not part of this build\n"
                          "State slot 9 not restored: state files are not part of this build\n");
    EXPECT_EQ(state_mode, STATE_MODE_IDLE);
}

}  // namespace
