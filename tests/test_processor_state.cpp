// The "CPU " and "FPU " chunk bodies of a processor in motion: saved, restored into a fresh
// machine of another model, saved again, and the bytes pinned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "fpu.h"
#include "fpu_test_support.h"
#include "newcpu.h"
#include "options.h"
#include "savestate.h"
#include "support.h"

namespace {

using namespace fpu_test;

// The body a save answers in a new buffer, taken over; empty when the model has no such chunk.
std::vector<uint8_t> saved_body(uint8_t *(*save)(size_t *, uint8_t *))
{
    size_t n = 0;
    uint8_t *p = save(&n, nullptr);
    std::vector<uint8_t> v(p, p + n);
    std::free(p);
    return v;
}

uint32_t crc_of(const std::vector<uint8_t> &b) { return crc32_block(b.data(), static_cast<uint32_t>(b.size())); }

struct motion_case {
    const char *name;
    int cpu;              // the model that runs and saves
    const char *start;    // the loop it runs
    int steps;
    int fresh_cpu;        // the model of the machine restored into
    size_t cpu_length;
    uint32_t cpu_crc;
    size_t fpu_length;    // 0: no "FPU " chunk
    uint32_t fpu_crc;
};

const motion_case motion_cases[] = {
    {"68000", 0, "start000", 777, 4, 90, 0x9FAA5EB5u, 0, 0},
    {"68020/881", 3, "start_fpu", 555, 0, 114, 0x0CEC6D47u, 100, 0x194EAFCFu},
    {"68040", 4, "start_fpu", 666, 1, 114, 0xCCAD6226u, 100, 0xD1E8E0AEu},
};

// A processor running its loop (in user mode, so both stack pointers are its own, and with
// the 68020's control registers set) saves its chunks; a fresh machine of another model
// restores them in file order and, once the reset that completes a restore has run, saves
// the same bytes.
TEST(ProcessorState, AProcessorInMotionSavesRestoresIntoAFreshOneAndSavesTheSameBytes)
{
    const guest_image image = load_guest_image("cpu_state_motion");
    ASSERT_FALSE(image.bytes.empty());
    for (const motion_case &c : motion_cases) {
        SCOPED_TRACE(c.name);
        fpu_machine(c.cpu, 0x0700);
        copy_to_guest(image, CODE);
        flat_cpu_set_pc(&m68k, image.labels.at(c.start));
        current_prefs.cpu_24bit_addressing = pending_prefs.cpu_24bit_addressing = c.cpu < 4;
        if (c.cpu >= 2) {
            m68k.dfc = 5;
            m68k.sfc = 1;
            m68k.vbr = 0x00000800;
            cpu_core.caar = 0x00012340;
            cpu_core.cacr = 0x00000001;
            m68k.msp = 0x00280000;
        }
        for (int i = 0; i < c.steps; i++)
            step();
        // Still in its loop: no exception was taken on the way.
        ASSERT_GE(guest_pc(&m68k), image.labels.at(c.start));
        ASSERT_LT(guest_pc(&m68k), CODE + image.bytes.size());
        ASSERT_NE(dreg(&m68k, 0), 0u);
        const std::vector<uint8_t> cpu_body = saved_body(cpu_state_save);
        const std::vector<uint8_t> fpu_body = saved_body(fpu_state_save);
        EXPECT_EQ(cpu_body.size(), c.cpu_length);
        EXPECT_EQ(crc_of(cpu_body), c.cpu_crc) << std::hex << crc_of(cpu_body);
        EXPECT_EQ(fpu_body.size(), c.fpu_length);
        if (c.fpu_length != 0) {
            EXPECT_EQ(crc_of(fpu_body), c.fpu_crc) << std::hex << crc_of(fpu_body);
        }

        fpu_machine(c.fresh_cpu, 0x2700);
        copy_to_guest(image, CODE);   // the memory, which chunks of its own carry
        for (double &f : m68k.fp_regs)
            f = -1.25;
        m68k.fpcr = 0x20;
        current_prefs.cpu_24bit_addressing = pending_prefs.cpu_24bit_addressing = 0;
        {
            LogCapture quiet;
            ASSERT_EQ(cpu_state_restore(cpu_body.data(), cpu_body.size()),
                      cpu_body.data() + cpu_body.size());
            if (!fpu_body.empty()) {
                ASSERT_EQ(fpu_state_restore(fpu_body.data(), fpu_body.size()),
                          fpu_body.data() + fpu_body.size());
            }
            state_mode = STATE_MODE_RESTORING;
            cpu_reset();
            state_mode = STATE_MODE_IDLE;
        }
        EXPECT_EQ(current_prefs.cpu_type, c.cpu);
        EXPECT_EQ(saved_body(cpu_state_save), cpu_body);
        EXPECT_EQ(saved_body(fpu_state_save), fpu_body);
        // The restored machine runs on in its loop.
        step();
        EXPECT_GE(guest_pc(&m68k), image.labels.at(c.start));
        EXPECT_LT(guest_pc(&m68k), CODE + image.bytes.size());
    }
}

}   // namespace
