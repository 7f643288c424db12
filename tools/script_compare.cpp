/*
 * Generates random test programs for an emulated Amiga, runs each one and compares two runs report
 * by report. make_script_program drives the generator, which fills chip RAM, a work table and a
 * list of 8-byte script steps in the ROM image, drawing from one seeded stream. run_script forks,
 * and the child boots the image through run_in_process, where record_report stores the machine's
 * state at each report and the hooks count frames; the result comes back over a pipe. The
 * callbacks reach their run through the global context, so a process handles one run at a time.
 * compare_script_runs then finds the first differing report, and the functions that blank or cut
 * steps and copper moves let a program be reduced without renumbering what is left.
 */
#include "script_compare.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "blitter.h"
#include "byteorder.h"
#include "custom.h"
#include "drawing.h"
#include "guest_machine.h"
#include "host_drivers.h"
#include "line_handler.h"
#include "main.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "shortcuts.h"
#include "sprites.h"

namespace {

// ---- The program ----------------------------------------------------------------------------

// Where the runner finds its tables in the ROM image (0xF80000 at offset 0).
constexpr uint32_t WORK_TABLE_OFFSET = 0x30000;
// Each entry is a register word and a value word, so the table takes 0x400 bytes from
// WORK_TABLE_OFFSET.
constexpr uint32_t WORK_ENTRIES = 256;
constexpr uint32_t SCRIPT_OFFSET = SCRIPT_STEPS_OFFSET;
// Steps stop below this offset, and make_script_program puts an OP_END word exactly here. It has
// to stay clear of the checksum long at 0x7FFE8.
constexpr uint32_t SCRIPT_END_OFFSET = 0x7FF00;

// Chip RAM as the programs use it.
constexpr uint32_t CHIP_SIZE = 0x80000;
// The lists fill 0x8000 to 0xBFFF and the sprites 0xC000 to 0xFFFF without a gap, and fill_chip's
// random data starts at 0x10000. Enlarging a list or a sprite means moving what follows it.
constexpr uint32_t COPPER_LISTS = 0x8000;   // four lists of 0x1000 bytes
constexpr uint32_t COPPER_LIST_BYTES = 0x1000;
constexpr int COPPER_LIST_COUNT = 4;
constexpr uint32_t SPRITE_DATA = 0xC000;    // eight sprites of 0x800 bytes
constexpr uint32_t SPRITE_BYTES = 0x800;
// Blit pointers, plane pointers and the routines' addresses start here; blits of the sizes
// and modulos below stay between 0xF000 and 0x6D000 whatever is written while they run.
constexpr uint32_t AREA_START = 0x24000;
// Exclusive: the highest pointer area_pointer gives is 0x57FFE.
constexpr uint32_t AREA_END = 0x58000;

// The reads of the wait for a blit's end before the next blit starts (about 11 frames).
constexpr uint16_t LONG_POLL = 0xFFFF;

// The numbers are stored in the ROM image as the first word of a step and also index the name
// table in describe_script_step, so a new operation needs a name at the same position there. A
// step is this word, a 16-bit argument and a 32-bit value, all big-endian.
enum script_op : uint16_t {
    OP_END = 0,
    OP_WRITE_WORD = 1,
    OP_WRITE_LONG = 2,
    OP_CHIP_WORD = 3,
    OP_CHIP_BYTE = 4,
    OP_WAIT_BEAM = 5,
    OP_POLL_BLITTER = 6,
    OP_CALL = 7,
    OP_RESET = 8,
    OP_SR = 9,
    OP_READ = 10,
    OP_READ_KEEP = 11,
    OP_READ_BYTE = 12,
};

constexpr uint32_t CHIPSET_OCS = 0, CHIPSET_ECS = 3, CHIPSET_AGA_MASK = 7;
// Register n of a CIA is at its base plus 0x100 * n: register 13 is 0xBFED01 on CIA-A and 0xBFDD00
// on CIA-B.
constexpr uint32_t CIA_A = 0xBFE001, CIA_B = 0xBFD000;

// A small generator whose sequence is the same on every host (no library distributions).
struct random_source {
    // A xorshift state of zero would give zeros for good; the constant added to the seed keeps
    // seed 0 away from that.
    uint64_t s;
    explicit random_source(uint32_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    // Xorshift steps on the 64-bit state, then a multiplication of which the upper 32 bits are
    // returned. The product is not fed back into the state.
    uint32_t next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return static_cast<uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // With n of 0 the result is 0 and nothing is drawn from the stream; otherwise one number is
    // used up.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
    // Both ends are included, and hi must not be below lo. range(-8, 8) takes below(17), 0 to 16,
    // and gives -8 to 8.
    int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint32_t>(hi - lo + 1))); }
    // Uses one draw whatever the percentage, so changing a percentage does not in itself shift the
    // draws that follow.
    bool chance(int percent) { return below(100) < static_cast<uint32_t>(percent); }
};

// Builds the program in p, which it holds by reference and which must outlive it. Every choice
// comes from r in turn, so an added or removed draw changes all that a seed generates after it.
// fill_chip has to run before the actions: chip_write picks its targets from the sprite and copper
// records made there.
struct generator {
    random_source r;
    script_program &p;
    // Offset in the ROM image of the next step. Steps are numbered from 1, so step n sits at
    // SCRIPT_OFFSET + 8 * (n - 1).
    uint32_t script_at = SCRIPT_OFFSET;
    // What the copper lists hold: the offsets of their MOVEs' data words, and the registers
    // they write.
    std::vector<uint32_t> move_data[COPPER_LIST_COUNT];
    // Runs parallel to move_data: entry i is the register whose data word is at move_data[k][i].
    std::vector<uint16_t> move_reg[COPPER_LIST_COUNT];
    // Each sprite's first line and height in its data (height 0: none).
    uint32_t sprite_start[8] = {}, sprite_height[8] = {};
    // The wide programs: their chipset, the last line the beam waits reach, and whether a
    // copper list starts blits.
    const bool wide;
    // These defaults stay for the programs that are not wide; 0x137 is 311, the last line of a
    // 312-line PAL frame.
    bool aga = false;
    uint32_t last_line = 0x137;
    bool copper_blits = false;

    // program.kind must be set before this runs, because wide is taken from it once. For a program
    // that is not wide the machine fields of p stay as they were.
    generator(uint32_t seed, script_program &program)
        : r(seed), p(program), wide(program.kind == SCRIPT_WIDE)
    {
        if (!wide)
            return;
        // The machine from a stream of its own, so that the rest of the program does not
        // depend on how it is drawn.
        random_source m(seed ^ 0x5EEDC0DEu);
        static const uint32_t chipsets[] = {CHIPSET_OCS, CHIPSET_ECS, CHIPSET_AGA_MASK};
        p.chipset = chipsets[m.below(3)];
        p.ntsc = m.chance(30);
        static const uint32_t sizes[] = {0x80000, 0x100000, 0x200000};
        // An OCS machine gets 512 KB without a draw; the others get 512 KB, 1 MB or 2 MB. The
        // skipped draw has no effect elsewhere since m is used only here.
        p.chip_size = p.chipset == CHIPSET_OCS ? 0x80000 : sizes[m.below(3)];
        aga = p.chipset == CHIPSET_AGA_MASK;
        last_line = p.ntsc ? 0x104 : 0x137;
    }

    // Asks for 16 bytes, the step about to be written and one more slot, so the last step written
    // ends at least 8 bytes before SCRIPT_END_OFFSET.
    bool room() const { return script_at + 16 <= SCRIPT_END_OFFSET; }
    // Appends one step. Once the script is full the step is dropped without a sign to the caller,
    // while the draws that made it have already been taken. The argument is cut to 16 bits, so
    // addresses and longs have to go in the value.
    void emit(script_op op, uint32_t arg, uint32_t value)
    {
        if (!room())
            return;
        put_be16(p.rom.data() + script_at, op);
        put_be16(p.rom.data() + script_at + 2, static_cast<uint16_t>(arg));
        put_be32(p.rom.data() + script_at + 4, value);
        script_at += 8;
    }
    void write_word(uint32_t reg, uint32_t v) { emit(OP_WRITE_WORD, reg, v & 0xFFFF); }
    void write_long(uint32_t reg, uint32_t v) { emit(OP_WRITE_LONG, reg, v); }

    // An even address from 0x24000 to 0x57FFE. Where the two halves of a pointer come from
    // separate calls, the high word is 2 to 5 and the low word any even number, so the pair can
    // lie anywhere from 0x20000 to 0x5FFFE.
    uint32_t area_pointer() { return (AREA_START + r.below(AREA_END - AREA_START)) & ~1u; }
    // Clearing bit 0 rounds down, also for negative numbers: -7 becomes -8. With an even limit the
    // result therefore stays within it. The mask leaves the 16-bit register form, 0xFFF8 for -8.
    uint32_t small_modulo(int limit) { return static_cast<uint32_t>(r.range(-limit, limit) & ~1) & 0xFFFF; }
    uint32_t beam_position()
    {
        uint32_t v = r.chance(85) ? static_cast<uint32_t>(r.range(0x20, static_cast<int>(std::min(last_line, 0x12Fu))))
                                  : r.below(last_line + 1);
        return (v << 8) | r.below(0xE3);
    }

    // ---- Values of the display registers: sensible ones mostly, odd ones sometimes. ------

    uint32_t bplcon0()
    {
        // Zero to six planes. Hires is tried only with up to four planes and HAM only with five or
        // six, the counts for which those modes are meant; dual playfield is added regardless of
        // both.
        uint32_t planes = r.below(7);
        uint32_t v = 0x0200;
        if (r.chance(20) && planes <= 4)
            v |= 0x8000;   // hires
        else if (r.chance(10) && planes >= 5)
            v |= 0x0800;   // HAM
        if (r.chance(15))
            v |= 0x0400;   // dual playfield
        v |= planes << 12;
        if (!wide)
            return v;
        if (r.chance(20))
            v = (v & ~0x7010u) | (aga && r.chance(60) ? 0x0010 | (r.below(2) << 12) : r.below(8) << 12);   // 7 or 8
        static const struct { uint16_t bit; uint8_t percent; } extra[] = {
            {0x0004, 10},   // LACE
            {0x0040, 10},   // SHRES
            {0x0001, 10},   // ECSENA
            {0x0002, 3},    // ERSY
            {0x0008, 3},    // LPEN
            {0x0020, 3},    // BYPASS
            {0x0080, 3},    // UHRES
            {0x0100, 5},    // GAUD
        };
        // The bits are drawn independently, so several can be set together.
        for (const auto &e : extra)
            if (r.chance(e.percent))
                v |= e.bit;
        return v;
    }

    // ---- The wide programs' registers ------------------------------------------------------

    uint32_t audio_value(uint32_t reg)
    {
        // The low four bits select the register within a channel's block of 16 bytes: 0x0B6 gives
        // 6, the period of channel 1. Periods mostly start at 124, about the shortest that audio
        // DMA can serve, and volumes mostly stay in 0 to 64.
        switch (reg & 0xE) {
        case 0x0: return area_pointer() >> 16;
        case 0x2: return area_pointer() & 0xFFFF;
        case 0x4: return static_cast<uint32_t>(r.chance(90) ? r.range(1, 2000) : r.range(0, 0xFFFF));
        case 0x6: return static_cast<uint32_t>(r.chance(90) ? r.range(124, 1500) : r.range(0, 123));
        case 0x8: return r.chance(90) ? r.below(65) : r.below(0x10000);
        default: return r.below(0x10000);
        }
    }
    uint32_t beamcon0()
    {
        // Not the programmable beam (VARBEAMEN, VARVBEN): its counters are not set up.
        uint32_t v = r.below(0x10000) & (r.chance(70) ? 0x000Fu : 0x2F5Fu);
        // The PAL bit agrees with the machine's video standard in 85 of 100 cases and contradicts
        // it in the rest. Both masks above leave bit 5 clear, so it is decided here alone.
        bool pal = r.chance(85) ? !p.ntsc : p.ntsc;
        return v | (pal ? 0x20 : 0);
    }
    uint32_t wide_value(uint32_t reg)
    {
        switch (reg) {
        case 0x02A: return (r.chance(50) ? 0x8000 : 0) | (r.chance(20) ? r.below(8) : 0);   // VPOSW
        case 0x02E: return r.chance(70) ? 2 : 0;                                              // COPCON
        case 0x098: return r.below(0x10000);                                                  // CLXCON
        case 0x09E: return (r.chance(50) ? 0x8000 : 0) | r.below(0x100);                     // ADKCON
        case 0x106: return r.below(0x10000) & (r.chance(60) ? 0xFE3Fu : 0xFFFFu);            // BPLCON3
        case 0x10C: return r.chance(50) ? r.below(0x100) << 8 : r.below(0x10000);            // BPLCON4
        case 0x10E: return r.below(0x10000);                                                  // CLXCON2
        case 0x1DC: return beamcon0();
        case 0x1E4: return r.chance(50) ? 0x2100 : r.below(0x10000) & 0x3F3F;                // DIWHIGH
        case 0x1FC: return r.below(16) | (r.chance(10) ? 0x4000 : 0) | (r.chance(10) ? 0x8000 : 0);   // FMODE
        default: break;
        }
        if (reg >= 0x0A0 && reg < 0x0E0)
            return audio_value(reg);
        return r.below(0x10000);   // BPLxDAT and the rest
    }
    // A register of the wide programs: those of the display (with AGA's), the beam, audio and
    // collisions.
    uint32_t wide_register()
    {
        static const uint16_t regs[] = {0x02A, 0x02E, 0x098, 0x09E, 0x106, 0x10C, 0x10E, 0x1DC, 0x1E4, 0x1FC,
                                        0x110, 0x110, 0x110, 0x112, 0x114, 0x11E, 0x0F8, 0x0FA, 0x0FC, 0x0FE};
        // The draw covers the 20 table entries and six more numbers that fall through to the audio
        // registers. 0x110 is listed three times, so it comes up in 3 of 26 draws.
        uint32_t n = r.below(sizeof regs / sizeof regs[0] + 6);
        if (n < sizeof regs / sizeof regs[0])
            return regs[n];
        // One of four channels and one of its six registers, 0x0A0 to 0x0DA.
        return 0x0A0 + 0x10 * r.below(4) + 2 * r.below(6);
    }

    uint32_t display_value(uint32_t reg)
    {
        // Wide programs take the values of these registers from wide_value. The others, among them
        // the window, the colours and the sprites, share the cases below with the first kind of
        // program.
        if (wide && (reg < 0x08E || reg == 0x098 || reg == 0x09E || (reg >= 0x0A0 && reg < 0x0E0) || reg == 0x106 ||
                     (reg >= 0x10C && reg < 0x120) || reg >= 0x1C0))
            return wide_value(reg);
        switch (reg) {
        case 0x100: return bplcon0();
        case 0x102: return r.below(0x100);
        case 0x104: return r.below(0x80);
        case 0x108:
        case 0x10A: return small_modulo(r.chance(70) ? 8 : 80);
        // The window's first line is in the high byte and its left edge in the low byte.
        case 0x08E: return (static_cast<uint32_t>(r.range(0x1C, 0x50)) << 8) | static_cast<uint32_t>(r.range(0x40, 0xA0));
        case 0x090: return (static_cast<uint32_t>(r.range(0x00, 0x40)) << 8) | static_cast<uint32_t>(r.range(0x90, 0xE0));
        // Seven times in ten one of 0x38, 0x30 and 0x28, as the stop below is one of 0xD0, 0xC8
        // and 0xC0; otherwise any even position in the range.
        case 0x092: return r.chance(70) ? 0x38 - 8 * r.below(3) : r.range(0x10, 0x70) & 0xFE;
        case 0x094: return r.chance(70) ? 0xD0 - 8 * r.below(3) : r.range(0x80, 0xE0) & 0xFE;
        default: break;
        }
        if (reg >= 0x180 && reg < 0x1C0)
            return r.below(0x1000);
        // Bit 1 of the register number tells the low word of a pointer from the high word. Each
        // half is drawn by itself, so a single write leaves a pointer made of an old and a new
        // half.
        if (reg >= 0x0E0 && reg < 0x100)
            return (reg & 2) ? area_pointer() & 0xFFFF : area_pointer() >> 16;
        // Four bytes of registers per sprite, and always that sprite's own data: 0x12A is the low
        // half of sprite 2 and gives 0xC000 + 2 * 0x800 = 0xD000. The high half is 0 because the
        // sprite data lies below 0x10000.
        if (reg >= 0x120 && reg < 0x140)
            return (reg & 2) ? SPRITE_DATA + SPRITE_BYTES * ((reg - 0x120) >> 2) : 0;
        if (reg >= 0x140 && reg < 0x180) {
            // Eight bytes of registers per sprite: position, control and two data words. The mask
            // 0x87 on the control word keeps the attach bit, the ninth bits of the start and stop
            // lines and the lowest bit of the horizontal position.
            switch (reg & 6) {
            case 0: return (static_cast<uint32_t>(r.range(0x20, 0xFF)) << 8) | static_cast<uint32_t>(r.range(0x30, 0xD0));
            case 2: return (static_cast<uint32_t>(r.range(0x20, 0xFF)) << 8) | (r.below(0x100) & 0x87);
            default: return r.below(0x10000);
            }
        }
        return r.below(0x10000);
    }
    // A register the display reads while it draws.
    uint32_t display_register()
    {
        static const uint16_t regs[] = {0x100, 0x102, 0x104, 0x108, 0x10A, 0x08E, 0x090, 0x092, 0x094,
                                        0x0E0, 0x0E2, 0x0E4, 0x0E6, 0x0E8, 0x0EA, 0x0EC, 0x0EE, 0x0F0,
                                        0x0F2, 0x0F4, 0x0F6};
        if (wide && r.chance(25))
            return wide_register();
        // The eight numbers past the table's 21 entries choose a colour register instead, 8 draws
        // in 29.
        uint32_t n = r.below(sizeof regs / sizeof regs[0] + 8);
        if (n < sizeof regs / sizeof regs[0])
            return regs[n];
        return 0x180 + 2 * r.below(32);
    }
    uint32_t sprite_register() { return 0x140 + 2 * r.below(32); }

    // ---- Chip RAM --------------------------------------------------------------------------

    void copper_list(int k)
    {
        uint32_t at = COPPER_LISTS + COPPER_LIST_BYTES * static_cast<uint32_t>(k);
        // Keeps 8 bytes back so that the closing wait always fits within the list.
        const uint32_t end = at + COPPER_LIST_BYTES - 8;
        auto put = [&](uint32_t a, uint32_t b) {
            if (at + 4 > end)
                return;
            put_be16(p.chip.data() + at, static_cast<uint16_t>(a));
            put_be16(p.chip.data() + at + 2, static_cast<uint16_t>(b));
            at += 4;
        };
        auto move = [&](uint32_t reg, uint32_t v) {
            if (at + 4 > end)
                return;
            // The script may change the values of the display's registers in the list; not
            // those of jumps, DMA and interrupts, so that the copper stays on its lists.
            if (reg >= 0x08E && reg != 0x096 && reg != 0x09A && reg != 0x09C) {
                // Taken before put moves on, so at + 2 is the data word of this MOVE. The check
                // above is the same as put's, so that a MOVE that was not written is not recorded.
                move_data[k].push_back(at + 2);
                move_reg[k].push_back(static_cast<uint16_t>(reg));
            }
            put(reg, v);
        };
        // The frame's pointers.
        for (uint32_t reg = 0x0E0; reg < (wide ? 0x100u : 0x0F8u); reg += 4) {
            // One draw supplies both halves, so the pointers a list loads lie between AREA_START
            // and AREA_END.
            uint32_t a = area_pointer();
            move(reg, a >> 16);
            move(reg + 2, a & 0xFFFF);
        }
        for (uint32_t s = 0; s < 8; s++) {
            if (!r.chance(60))
                continue;
            // A sprite left out gets no pointer from this list and goes on from where its pointer
            // stands.
            move(0x120 + 4 * s, 0);
            move(0x122 + 4 * s, SPRITE_DATA + SPRITE_BYTES * s);
        }
        // The line the list has reached. It only grows, so that the waits come in the order in
        // which the beam meets them.
        uint32_t v = static_cast<uint32_t>(r.range(0x10, 0x30));
        int n = r.range(10, 120);
        for (int i = 0; i < n && at + 16 < end; i++) {
            if (wide && r.chance(15)) {
                uint32_t what = r.below(100);
                if (what < 30) {
                    // A loop: COP2LC at its start, a few moves and horizontal waits, then a
                    // SKIP that ends it at a later line and the COPJMP2 back. The beam's
                    // line ends it (or the frame's end, where the copper starts again).
                    uint32_t until = v + static_cast<uint32_t>(r.range(1, 12));
                    if (until > 0xFF || at + 40 > end)
                        break;
                    // The two MOVEs to COP2LC take 8 bytes, so the loop starts right after them:
                    // with at at 0x8100 it is 0x8108, and COPJMP2 comes back there without loading
                    // the address again.
                    uint32_t loop = at + 8;
                    move(0x084, loop >> 16);
                    move(0x086, loop & 0xFFFF);
                    for (int j = r.range(1, 4); j > 0; j--) {
                        if (r.chance(30)) {
                            // The mask 0x80FE leaves the line out of the comparison, so this waits
                            // for a colour clock on whatever line the loop is on. Its top bit
                            // means that the blitter is not waited for.
                            put((r.below(0x72) << 1) | 1, 0x80FE);
                        } else {
                            // display_register can give 0x02A or 0x02E in a wide program. Both are
                            // below 0x08E, where the copper's writes are restricted, so a colour
                            // takes their place.
                            uint32_t reg = r.chance(70) ? 0x180 + 2 * r.below(32) : display_register();
                            if (reg < 0x08E)
                                reg = 0x180;
                            move(reg, display_value(reg));
                        }
                    }
                    put((until << 8) | (r.below(0x72) << 1) | 1, 0xFFFF);
                    move(0x08A, 0);
                    // The beam is at this line when the loop ends, so the waits that follow count
                    // on from it.
                    v = until;
                } else if (what < 55) {
                    // A blit: the wait for the blitter's end, then its registers and
                    // BLTSIZE (copper writes there need COPCON's danger bit).
                    if (at + 80 > end)
                        break;
                    // Tells record_report not to take a busy blitter for a stuck one, since a list
                    // may have started another blit during the script's wait. The space test above
                    // covers the 18 instructions of 4 bytes that follow, so BLTSIZE is not cut off
                    // from its registers.
                    copper_blits = true;
                    put(0x0001, 0x7FFE);
                    // Bit 0 stays clear, so a blit from a list is never a line. Its sizes are
                    // smaller than those of the script's own blits.
                    uint32_t con1 = (r.below(16) << 12) | (r.chance(30) ? 2 : 0);
                    if (r.chance(15))
                        con1 |= (r.chance(50) ? 0x08 : 0x10) | (r.chance(50) ? 0x04 : 0);
                    move(0x040, (r.below(16) << 12) | (r.below(16) << 8) | r.below(256));
                    move(0x042, con1);
                    move(0x044, r.chance(70) ? 0xFFFF : r.below(0x10000));
                    move(0x046, r.chance(70) ? 0xFFFF : r.below(0x10000));
                    for (uint32_t reg = 0x048; reg <= 0x054; reg += 4) {
                        uint32_t a = area_pointer();
                        move(reg, a >> 16);
                        move(reg + 2, a & 0xFFFF);
                    }
                    for (uint32_t reg = 0x060; reg <= 0x066; reg += 2)
                        move(reg, r.chance(50) ? 0 : small_modulo(80));
                    // Last of the blit's registers because writing it starts the blit. Lines go
                    // above bit 6 and words below: 3 lines of 5 words are 0xC5. Registers below
                    // 0x08E are not recorded by move, so chip_write leaves these values alone.
                    move(0x058, (static_cast<uint32_t>(r.range(1, 32)) << 6) | static_cast<uint32_t>(r.range(1, 16)));
                } else {
                    uint32_t reg = wide_register();
                    if (reg < 0x08E)
                        reg = 0x1FC;
                    move(reg, display_value(reg));
                }
                continue;
            }
            uint32_t what = r.below(100);
            if (what < 30) {
                // Mostly short steps, sometimes up to 39 lines. A copper wait compares eight bits
                // of the line, so the list ends when the line passes 0xFF instead of wrapping to a
                // line already gone.
                v += r.below(r.chance(80) ? 6 : 40);
                if (v > 0xFF)
                    break;
                uint32_t h = r.below(0x72) << 1;
                // Clearing the top bit of the mask makes the wait last until the blitter has
                // finished as well. A skip takes the same words with bit 0 of the second one set.
                uint32_t second = r.chance(10) ? 0x7FFE : 0xFFFE;   // some wait for the blitter
                if (r.chance(8))
                    second |= 1;                                   // a skip
                put((v << 8) | h | 1, second);
            } else if (what < 60) {
                uint32_t reg = 0x180 + 2 * r.below(32);
                move(reg, display_value(reg));
            } else if (what < 80) {
                uint32_t reg = display_register();
                move(reg, display_value(reg));
            } else if (what < 92) {
                uint32_t reg = sprite_register();
                move(reg, display_value(reg));
            } else if (what < 95) {
                move(0x09C, 0x8010);   // COPER
            } else if (what < 97) {
                // Bitplane, sprite or blitter DMA, set in 7 of 10 cases and cleared in the others.
                // Copper DMA is not among them, so a list does not switch itself off this way.
                static const uint16_t bits[] = {0x0100, 0x0020, 0x0040};
                move(0x096, (r.chance(70) ? 0x8000 : 0) | bits[r.below(3)]);
            } else if (k + 1 < COPPER_LIST_COUNT) {
                // On to a later list (never back, so that no list loops).
                uint32_t to = COPPER_LISTS + COPPER_LIST_BYTES * static_cast<uint32_t>(r.range(k + 1, COPPER_LIST_COUNT - 1));
                move(0x084, to >> 16);
                move(0x086, to & 0xFFFF);
                // Half of the time only COP2LC is loaded and this list goes on. After the jump
                // nothing more is generated, as the copper would not get there.
                if (r.chance(50)) {
                    move(0x08A, 0);
                    break;
                }
            }
        }
        at = std::min(at, end);
        // A wait for a position the beam does not reach, which holds the copper until the next
        // frame restarts it. script_copper_moves looks for this long as the end of a list.
        put_be32(p.chip.data() + at, 0xFFFFFFFE);
    }

    void sprite_data(uint32_t s)
    {
        // Writes up to three uses of the sprite one below the other: two control words, then two
        // data words per line, with a zero long after the last use to end the sprite.
        uint32_t at = SPRITE_DATA + SPRITE_BYTES * s;
        const uint32_t end = at + SPRITE_BYTES - 8;
        uint32_t v = static_cast<uint32_t>(r.range(0x20, 0x60));
        for (int use = 0; use < 3 && v < 0x120; use++) {
            uint32_t height = static_cast<uint32_t>(r.range(1, 40));
            if (at + 4 + 4 * height > end)
                break;
            uint32_t h = static_cast<uint32_t>(r.range(0x40, 0x1C0));
            uint32_t stop = v + height;
            // Start and stop lines have nine bits; the eighth bits from below go in the words'
            // high bytes and bit 8 of each here, in bits 2 and 1. With start 0xE8 and height 0x20
            // the stop is 0x108, and an even horizontal position gives 0x0802.
            uint32_t ctl = ((stop & 0xFF) << 8) | ((v >> 6) & 4) | ((stop >> 7) & 2) | (h & 1);
            if ((s & 1) && r.chance(20))
                ctl |= 0x80;   // attached
            // Only the first use is recorded; chip_write aims at its lines.
            if (use == 0) {
                sprite_start[s] = v;
                sprite_height[s] = height;
            }
            put_be16(p.chip.data() + at, static_cast<uint16_t>(((v & 0xFF) << 8) | (h >> 1)));
            put_be16(p.chip.data() + at + 2, static_cast<uint16_t>(ctl));
            at += 4;
            for (uint32_t i = 0; i < height; i++, at += 4)
                put_be32(p.chip.data() + at, r.next());
            // At least one line stays free between two uses, since the sprite's DMA needs it to
            // fetch the next control words.
            v = stop + static_cast<uint32_t>(r.range(1, 30));
        }
        put_be32(p.chip.data() + at, 0);
    }

    void fill_chip()
    {
        // The image is 512 KB even for machines with more chip RAM. Below the copper lists it
        // stays zero, and the random data from 0x10000 up gives blits, planes and audio something
        // to read.
        p.chip.assign(CHIP_SIZE, 0);
        for (uint32_t a = 0x10000; a < CHIP_SIZE; a += 4)
            put_be32(p.chip.data() + a, r.next());
        for (int k = 0; k < COPPER_LIST_COUNT; k++)
            copper_list(k);
        for (uint32_t s = 0; s < 8; s++)
            sprite_data(s);
    }

    // A register write of the handler's table or of a blit in progress: a blitter register
    // with a value that keeps the blit within its area, or a display register.
    std::pair<uint32_t, uint32_t> blitter_register_value()
    {
        if (wide && r.chance(12)) {
            // ECS's BLTCON0L and the big blit's height (in the bounds of BLTSIZE's; not
            // BLTSIZH, which starts a blit of the last height written: 32768 lines after the
            // chipset's reset).
            if (r.chance(50))
                return {0x05A, r.below(256)};
            return {0x05C, static_cast<uint32_t>(r.range(1, 128))};
        }
        // BLTSIZE is not in the table, so a write chosen here changes a blit's registers but does
        // not start one.
        static const uint16_t regs[] = {0x040, 0x042, 0x044, 0x046, 0x048, 0x04A, 0x04C, 0x04E, 0x050, 0x052,
                                        0x054, 0x056, 0x060, 0x062, 0x064, 0x066, 0x070, 0x072, 0x074};
        uint32_t reg = regs[r.below(sizeof regs / sizeof regs[0])];
        uint32_t v = r.below(0x10000);
        if (reg >= 0x048 && reg <= 0x056)
            v = (reg & 2) ? area_pointer() & 0xFFFF : area_pointer() >> 16;
        else if (reg >= 0x060 && reg <= 0x066)
            v = small_modulo(256);
        else if (reg == 0x042 && r.chance(50))
            v &= ~1u;   // area mode
        return {reg, v};
    }

    void work_table()
    {
        // Of the entries about 30 in 100 are blitter registers, 14 sprite registers (a fifth of
        // the remaining 70) and 56 display registers, half of these taken straight from the
        // colours.
        for (uint32_t i = 0; i < WORK_ENTRIES; i++) {
            uint32_t reg, v;
            if (r.chance(30)) {
                std::tie(reg, v) = blitter_register_value();
            } else if (r.chance(20)) {
                reg = sprite_register();
                v = display_value(reg);
            } else {
                reg = r.chance(50) ? 0x180 + 2 * r.below(32) : display_register();
                v = display_value(reg);
            }
            put_be16(p.rom.data() + WORK_TABLE_OFFSET + 4 * i, static_cast<uint16_t>(reg));
            put_be16(p.rom.data() + WORK_TABLE_OFFSET + 4 * i + 2, static_cast<uint16_t>(v));
        }
    }

    // ---- Script actions --------------------------------------------------------------------

    void wait_beam() { emit(OP_WAIT_BEAM, r.chance(80) ? 4000 : r.range(1, 200), beam_position()); }
    void poll_blitter() { emit(OP_POLL_BLITTER, r.chance(80) ? 3000 : r.range(1, 100), 0); }
    void call_routine()
    {
        // The argument packs both choices: routine 3 at place 2 is 14. The low word of the value
        // counts 8-byte units from 0x20000, so that an address in the area fits in 16 bits: offset
        // 0x10 gives 0x810, which is 0x24080, and the largest is 0x6FFF.
        uint32_t routine = r.below(5), place = r.below(3);
        uint32_t count = static_cast<uint32_t>(r.range(0, 63));
        uint32_t offset = r.below((AREA_END - AREA_START) / 8);
        emit(OP_CALL, routine * 4 + place, (count << 16) | ((AREA_START - 0x20000) / 8 + offset));
    }
    void short_pause()
    {
        switch (r.below(4)) {
        case 0: break;
        case 1: call_routine(); break;
        case 2: emit(OP_WAIT_BEAM, r.range(1, 40), 0x1FFFF); break;
        default: emit(read_op(), 0x002, r.below(20)); break;
        }
    }
    // The wide programs keep what they read.
    script_op read_op() const { return wide ? OP_READ_KEEP : OP_READ; }

    void display_setup()
    {
        // Writes the whole set of display registers at once, so that later single changes start
        // from a usable picture. Six plane pointers are always written, and the two more only in
        // wide programs.
        write_word(0x100, bplcon0());
        for (uint32_t reg : {0x102u, 0x104u, 0x108u, 0x10Au, 0x08Eu, 0x090u, 0x092u, 0x094u})
            write_word(reg, display_value(reg));
        for (uint32_t reg = 0x0E0; reg < 0x0F8; reg += 4)
            write_long(reg, area_pointer());
        for (uint32_t i = 0; i < 8; i++)
            write_word(0x180 + 2 * r.below(32), r.below(0x1000));
        if (!wide)
            return;
        for (uint32_t reg = 0x0F8; reg < 0x100; reg += 4)
            write_long(reg, area_pointer());
        for (uint32_t reg : {0x106u, 0x10Cu, 0x1E4u, 0x1FCu, 0x098u, 0x10Eu})
            if (r.chance(60))
                write_word(reg, wide_value(reg));
        if (r.chance(30))
            write_word(0x1DC, beamcon0());
    }

    // An audio channel's pointer, length, period and volume; its DMA on now and then.
    void audio_channel()
    {
        // Channel n has its registers at 0x0A0 + 0x10 * n. The loop below covers length, period
        // and volume.
        uint32_t base = 0x0A0 + 0x10 * r.below(4);
        write_long(base, area_pointer());
        for (uint32_t reg = base + 4; reg <= base + 8; reg += 2)
            write_word(reg, audio_value(reg));
        if (r.chance(20))
            write_word(base + 0xA, r.below(0x10000));   // AUDxDAT: the channel without DMA
        // The channel's number is also its DMA bit. For channel 2 the base is 0x0C0, and 0x8204
        // sets its bit together with the master enable.
        if (r.chance(50))
            write_word(0x096, 0x8200 | (1u << ((base - 0x0A0) >> 4)));
    }

    // A CIA register: the timers, the time of day, the serial data, the interrupt mask and
    // the control registers (not the ports: the overlay, the drives and the keyboard's lines
    // stay as they are).
    void cia_write()
    {
        bool b = r.chance(50);
        // Registers 0 to 3, the ports and their directions, are absent; 13, 14 and 15 are listed
        // twice to come up more often.
        static const uint8_t regs[] = {4, 5, 6, 7, 8, 9, 10, 12, 13, 13, 14, 14, 15, 15};
        uint32_t reg = regs[r.below(sizeof regs)];
        uint32_t v = r.below(256);
        // The high byte of a timer stays below 0x40, and often below 4, so that timers run out
        // within the short time of a program.
        if (reg == 5 || reg == 7)
            v = r.chance(30) ? r.below(4) : r.below(0x40);
        else if (reg == 13)
            v = (r.chance(60) ? 0x80 : 0) | r.below(32);
        else if (reg == 14 || reg == 15)
            v &= b || reg == 15 ? ~0x06u : ~0x46u;   // no timer output on PB6/PB7; CIA-A's serial port in
        // Uses the byte write meant for chip RAM, with the data in the argument and the CIA
        // register's address in the value.
        emit(OP_CHIP_BYTE, v, (b ? CIA_B : CIA_A) + 0x100 * reg);
    }
    // A CIA timer started with its interrupt on.
    void cia_timer()
    {
        bool b = r.chance(50);
        uint32_t base = b ? CIA_B : CIA_A;
        bool timer_b = r.chance(50);
        uint32_t latch = static_cast<uint32_t>(r.chance(80) ? r.range(0x100, 0x3000) : r.range(1, 0xFFFF));
        // Low byte first: writing the high byte of a stopped timer loads the latch into it, and in
        // one-shot mode starts it, so the low byte has to be in place by then.
        emit(OP_CHIP_BYTE, latch & 0xFF, base + 0x100 * (timer_b ? 6 : 4));
        emit(OP_CHIP_BYTE, latch >> 8, base + 0x100 * (timer_b ? 7 : 5));
        // Bit 7 means that the bits given are switched on; bit 0 is timer A and bit 1 timer B. Now
        // and then the time-of-day alarm, bit 2, is allowed as well.
        emit(OP_CHIP_BYTE, 0x80 | (timer_b ? 2 : 1) | (r.chance(20) ? 4 : 0), base + 0xD00);
        uint32_t control = 0x11 | (r.chance(20) ? 0x08 : 0);   // START, LOAD, one-shot now and then
        if (timer_b && r.chance(20))
            control |= 0x40;   // timer B counts timer A's underflows
        emit(OP_CHIP_BYTE, control, base + 0x100 * (timer_b ? 15 : 14));
        // CIA-A raises the PORTS interrupt, bit 3, and CIA-B raises EXTER, bit 13. Without this
        // bit in INTENA the timer's interrupt would not reach the processor.
        write_word(0x09A, 0x8000 | (b ? 0x2000 : 0x0008));
    }
    void wide_read()
    {
        if (r.chance(40)) {
            bool b = r.chance(50);
            emit(OP_READ_BYTE, r.below(4), (b ? CIA_B : CIA_A) + 0x100 * r.below(16));
            return;
        }
        // 0x00E is listed twice to be read more often. Reading CLXDAT clears it, as reading a
        // CIA's interrupt register does, so these reads change the machine's state too.
        static const uint16_t regs[] = {0x000, 0x002, 0x004, 0x006, 0x00E, 0x00E, 0x010, 0x01C, 0x01E, 0x07C};
        emit(OP_READ_KEEP, regs[r.below(sizeof regs / sizeof regs[0])], r.below(8));
    }

    void start_copper()
    {
        // Sets the first copper address; the strobe of COPJMP1 then makes the copper jump at once.
        // Without it the new list begins with the next frame.
        write_long(0x080, COPPER_LISTS + COPPER_LIST_BYTES * r.below(COPPER_LIST_COUNT));
        if (r.chance(70))
            write_word(0x088, 0);
    }

    void machine_setup()
    {
        // The display registers and the copper's address are written before DMA is switched on, so
        // that DMA does not start from whatever the registers held. reset runs the same sequence
        // again.
        display_setup();
        start_copper();
        write_word(0x096, 0x8000 | 0x0200 | (r.chance(90) ? 0x0100 : 0) | (r.chance(90) ? 0x0080 : 0) |
                              (r.chance(90) ? 0x0040 : 0) | (r.chance(70) ? 0x0020 : 0));
        if (r.chance(70)) {
            write_word(0x09A, 0xC000 | (r.chance(80) ? 0x0020 : 0) | (r.chance(40) ? 0x0040 : 0) |
                                  (r.chance(30) ? 0x0010 : 0) | (r.chance(30) ? 0x0004 : 0));
            // Supervisor mode with interrupt level 0, without which the interrupts just enabled
            // could stay masked in the processor.
            emit(OP_SR, 0x2000, 0);
        }
        if (!wide)
            return;
        for (int i = r.range(0, 4); i > 0; i--)
            audio_channel();
        for (int i = r.range(0, 2); i > 0; i--)
            cia_timer();
        if (r.chance(50))
            write_word(0x02E, wide_value(0x02E));
        if (r.chance(50))
            write_word(0x09A, 0xC000 | (r.below(0x4000) & 0x3FFF));
    }

    void dmacon_change()
    {
        static const uint16_t bits[] = {0x0100, 0x0080, 0x0040, 0x0020, 0x0400, 0x0200};
        uint32_t v = 0;
        int n = r.range(1, 3);
        // The sixth bit, the master enable, can be drawn only one time in five, as clearing it
        // stops all DMA. The same bit may be drawn twice, so n is the most that change and not the
        // exact number.
        for (int i = 0; i < n; i++)
            v |= bits[r.below(r.chance(80) ? 5 : 6)];
        if (wide && r.chance(30))
            v |= r.below(16);   // audio
        write_word(0x096, (r.chance(65) ? 0x8000 : 0) | v);
    }

    void blit_registers_running()
    {
        // Registers written while the blit runs: BLTCON0 right after BLTSIZE now and then.
        int n = r.chance(40) ? r.range(1, 4) : 0;
        for (int i = 0; i < n; i++) {
            if (r.chance(60))
                short_pause();
            uint32_t reg, v;
            std::tie(reg, v) = blitter_register_value();
            // Replaces the chosen write by one to BLTCON0 with any value, which changes channels,
            // shift and logic function in the middle of a blit.
            if (r.chance(30)) {
                reg = 0x040;
                v = r.below(0x10000);
            }
            write_word(reg, v);
        }
    }

    void area_blit()
    {
        if (r.chance(60))
            emit(OP_POLL_BLITTER, LONG_POLL, 0);
        // The wait above is left out in 4 of 10 cases, so these registers may be written while the
        // blit before is still running.
        uint32_t channels = r.below(16);
        uint32_t con0 = (r.below(16) << 12) | (channels << 8) | r.below(256);
        uint32_t con1 = (r.below(16) << 12);
        if (r.chance(30))
            con1 |= 2;   // descending
        if (r.chance(15))
            con1 |= (r.chance(50) ? 0x08 : 0x10) | (r.chance(50) ? 0x04 : 0);   // fill
        write_word(0x040, con0);
        write_word(0x042, con1);
        write_long(0x044, r.chance(60) ? 0xFFFFFFFF : r.next());
        for (uint32_t reg : {0x048u, 0x04Cu, 0x050u, 0x054u})
            write_long(reg, area_pointer());
        for (uint32_t reg : {0x060u, 0x062u, 0x064u, 0x066u})
            write_word(reg, r.chance(50) ? 0 : small_modulo(r.chance(70) ? 80 : 256));
        for (uint32_t reg : {0x070u, 0x072u, 0x074u})
            if (r.chance(50))
                write_word(reg, r.below(0x10000));
        // The limits keep a blit near its pointers: 128 lines of 40 words with a modulo of 256
        // bytes move a pointer by 128 * (80 + 256) = 0xA800 bytes. Raising one of them calls for
        // new bounds on the area as well.
        uint32_t h = static_cast<uint32_t>(r.chance(80) ? r.range(1, 64) : r.range(1, 128));
        uint32_t w = static_cast<uint32_t>(r.chance(80) ? r.range(1, 20) : r.range(1, 40));
        if (wide && r.chance(30)) {
            // ECS's BLTCON0L, and the big blit's registers (BLTSIZH starts it).
            if (r.chance(50))
                write_word(0x05A, r.below(256));
            // The height has to come first, because the write of the width to BLTSIZH starts the
            // blit with the height last stored.
            write_word(0x05C, h);
            write_word(0x05E, w);
        } else {
            write_word(0x058, (h << 6) | w);
        }
        blit_registers_running();
    }

    void line_blit()
    {
        if (r.chance(60))
            emit(OP_POLL_BLITTER, LONG_POLL, 0);
        int dx = r.range(0, 200), dy = r.range(0, 200);
        // The blitter draws along the longer side, so only the larger and the smaller distance
        // count here. The octant is drawn separately and does not depend on which of dx and dy was
        // larger.
        int dmax = std::max(dx, dy), dmin = std::min(dx, dy);
        uint32_t octant = r.below(8);
        // Bits 2 to 4 of BLTCON1 for each octant; the eight codes are all different.
        static const uint32_t octant_code[8] = {0x10, 0x00, 0x0C, 0x1C, 0x14, 0x08, 0x04, 0x18};
        uint32_t start = area_pointer();
        uint32_t width = 40 * static_cast<uint32_t>(r.range(1, 4));
        // The starting error term. For dx 100 and dy 30 it is 120 - 200 = -80, so the sign bit
        // 0x40 goes into BLTCON1, and BLTAPT's low word gets 0xFFB0.
        int32_t a = 4 * dmin - 2 * dmax;
        uint32_t con1 = octant_code[octant] | 1 | (a < 0 ? 0x40 : 0) | (r.chance(25) ? 2 : 0) | (r.below(16) << 12);
        // The start pixel's place in its word is in the top four bits. 0x0B00 enables channels A,
        // C and D, the set a line needs, and 0xCA is the usual logic function for drawing one.
        uint32_t con0 = (r.below(16) << 12) | 0x0B00 | (r.chance(60) ? 0xCA : r.below(256));
        if (r.chance(10))
            con0 = (con0 & ~0x0F00u) | (r.below(16) << 8);   // odd channel sets too
        write_word(0x040, con0);
        write_word(0x042, con1);
        write_long(0x044, r.chance(80) ? 0xFFFFFFFF : r.next());
        // The line's single pixel, which the blitter shifts into place; the next write is the
        // pattern it is drawn with.
        write_word(0x074, 0x8000);
        write_word(0x072, r.chance(60) ? 0xFFFF : r.below(0x10000));
        write_long(0x050, static_cast<uint32_t>(a) & 0xFFFF);
        // The error steps: 4 * dmin while the line keeps to its row or column, 4 * (dmin - dmax)
        // when it also moves sideways. With 100 and 30 these are 120 and -280, written as 0x0078
        // and 0xFEE8.
        write_word(0x062, (4 * dmin) & 0xFFFF);
        write_word(0x064, (4 * (dmin - dmax)) & 0xFFFF);
        write_long(0x048, start);
        write_long(0x054, start);
        write_word(0x060, width);
        write_word(0x066, width);
        // One line of the blit per pixel and a width of 2, as line mode requires. A longer side of
        // 100 gives 101 pixels: (101 << 6) | 2 = 0x1942.
        write_word(0x058, (static_cast<uint32_t>(dmax + 1) << 6) | 2);
        blit_registers_running();
    }

    void chip_write()
    {
        if (r.chance(70))
            wait_beam();
        uint32_t what = r.below(10);
        if (what < 5) {
            uint32_t a = area_pointer();
            if (r.chance(30))
                emit(OP_CHIP_BYTE, r.below(256), a | r.below(2));
            else
                emit(OP_CHIP_WORD, r.below(0x10000), a);
        } else if (what < 8) {
            // Sprite data: mostly the words of a line the sprite shows, written near that
            // line's sprite slots.
            uint32_t s = r.below(8);
            // Any of the first 64 words, so control words can be hit too and the sprite may change
            // its place or height.
            uint32_t at = SPRITE_DATA + SPRITE_BYTES * s + 2 * r.below(64);
            if (sprite_height[s] != 0 && r.chance(70)) {
                uint32_t line = r.below(sprite_height[s]);
                emit(OP_WAIT_BEAM, 4000, ((sprite_start[s] + line) << 8) | static_cast<uint32_t>(r.range(0x08, 0x40)));
                at = SPRITE_DATA + SPRITE_BYTES * s + 4 + 4 * line + 2 * r.below(2);
            }
            emit(OP_CHIP_WORD, r.below(0x10000), at);
        } else {
            int k = static_cast<int>(r.below(COPPER_LIST_COUNT));
            if (move_data[k].empty())
                return;
            uint32_t i = r.below(static_cast<uint32_t>(move_data[k].size()));
            // Only the data word of a MOVE changes and its value suits the register, so the list
            // keeps its structure while the copper may be running through it.
            emit(OP_CHIP_WORD, display_value(move_reg[k][i]), move_data[k][i]);
        }
    }

    void interrupts()
    {
        switch (r.below(4)) {
        case 0:
            // Without bit 15 the bits given are switched off. 0x0074 covers the software, copper,
            // vertical blank and blitter interrupts, which are the ones the programs that are not
            // wide use.
            write_word(0x09A, (r.chance(60) ? 0x8000 : 0) | 0x4000 * r.below(2) |
                                  ((wide ? 0x3FFFu : 0x0074u) & r.next()));
            break;
        case 1:
            if (wide)
                write_word(0x09C, 0x8000 | (1u << r.below(14)));
            else
                write_word(0x09C, 0x8000 | (r.chance(50) ? 0x0004 : 0x0010));
            break;
        case 2:
            write_word(0x09A, 0xC000 | ((wide ? 0x3FFFu : 0x0074u) & r.next()));
            emit(OP_SR, 0x2000, 0);
            break;
        default: {
            // 0x2000 is listed twice, so half of these steps let every level through; 0x2300 holds
            // back levels 1 to 3 and 0x2700 all but level 7.
            static const uint16_t masks[] = {0x2000, 0x2000, 0x2300, 0x2700};
            emit(OP_SR, masks[r.below(4)], 0);
            break;
        }
        }
    }

    void reset()
    {
        // One time in five nothing is set up afterwards, and the script goes on with the chipset
        // as RESET left it.
        emit(OP_RESET, 0, 0);
        if (r.chance(80))
            machine_setup();
    }

    // A step of the wide programs: one of the first generator's mostly, otherwise a write of
    // the registers it never wrote, a CIA's, an audio channel, a read kept.
    void wide_action()
    {
        // The limits are in thousandths and cumulative: 650 is the share of action, and the next
        // 100 go to a wide register.
        uint32_t what = r.below(1000);
        if (what < 650) {
            action();
        } else if (what < 750) {
            if (r.chance(60))
                wait_beam();
            uint32_t reg = wide_register();
            write_word(reg, wide_value(reg));
        } else if (what < 800) {
            cia_write();
        } else if (what < 820) {
            cia_timer();
        } else if (what < 950) {
            if (r.chance(40))
                wait_beam();
            wide_read();
        } else {
            audio_channel();
        }
    }

    void action()
    {
        // Cumulative limits in thousandths, so the width of a range is its frequency: 290 to 400
        // makes area blits 11 steps in 100. Moving one limit changes the shares on both sides of
        // it. One action can emit many script steps.
        uint32_t what = r.below(1000);
        if (what < 150) {
            if (r.chance(60))
                wait_beam();
            uint32_t reg = display_register();
            write_word(reg, display_value(reg));
        } else if (what < 200) {
            if (r.chance(50))
                wait_beam();
            uint32_t reg = r.chance(80) ? sprite_register() : 0x120 + 2 * r.below(16);
            write_word(reg, display_value(reg));
        } else if (what < 230) {
            start_copper();
        } else if (what < 290) {
            dmacon_change();
        } else if (what < 400) {
            area_blit();
        } else if (what < 470) {
            line_blit();
        } else if (what < 570) {
            chip_write();
        } else if (what < 640) {
            wait_beam();
        } else if (what < 740) {
            call_routine();
        } else if (what < 780) {
            poll_blitter();
        } else if (what < 810) {
            static const uint16_t regs[] = {0x002, 0x006, 0x01C, 0x01E, 0x004};
            emit(read_op(), regs[r.below(5)], r.below(40));
        } else if (what < 820) {
            // RESET, often with a blit running.
            if (r.chance(50))
                r.chance(50) ? area_blit() : line_blit();
            if (r.chance(50))
                short_pause();
            reset();
        } else if (what < 900) {
            interrupts();
        } else if (what < 930) {
            display_setup();
        } else {
            // Colour changes mid-line.
            wait_beam();
            for (int i = r.range(1, 4); i > 0; i--)
                write_word(0x180 + 2 * r.below(32), r.below(0x1000));
        }
    }
};

// ---- The runs -------------------------------------------------------------------------------

constexpr int FRAME_WIDTH = SCRIPT_FRAME_WIDTH, FRAME_HEIGHT = SCRIPT_FRAME_HEIGHT;

// Takes the bytes eight at a time in the host's byte order, so hashes can be compared only between
// runs on the same kind of host. A tail shorter than 8 bytes is left out.
uint64_t hash_bytes(const uint8_t *p, size_t n)
{
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return h;
}

// What the callbacks need of the current run. program and run are borrowed from run_in_process,
// and frame is the buffer the emulator draws into.
struct run_context {
    const script_program *program;
    script_run *run;
    uint32_t frame_limit;
    int capture_report;
    std::vector<uint32_t> frame;
    // hashed_drawn is the value of drawn when frame_hash was made. It starts at a number drawn
    // does not begin with, so the first report always hashes the frame.
    uint32_t frames = 0, drawn = 0, hashed_drawn = ~0u;
    uint64_t frame_hash = 0;
    bool started = false;
};
// The hooks are plain functions without an argument for their own data, so they find the run here.
run_context *context;

// The host's own functions, valid once record_report has put its hooks in their place; the hooks
// pass each call on to them.
void (*saved_poll_events)();
void (*saved_unlock)(host_display_record *);

// Stands in for the host's event poll and counts its calls as frames. At the limit it marks the
// run as hung and asks the machine to stop, unless the script has already ended. Frames before the
// start report are not counted, since the hook is not yet in place.
void count_frame()
{
    run_context &c = *context;
    c.frames++;
    if (c.frames >= c.frame_limit && !c.run->hang && !c.run->ended) {
        c.run->hang = true;
        request_quit();
    }
    saved_poll_events();
}

// Stands in for the display's unlock. The count tells record_report whether the picture may have
// changed since it was last hashed.
void count_drawn(host_display_record *d)
{
    context->drawn++;
    saved_unlock(d);
}

// Called with the guest's registers at each report; D0 holds the step, or a marker from 0xFFFF0000
// up. Everything before the start marker is ignored. After the end, a fault or a hang no more
// reports are taken, even if the machine runs on for a while before it stops.
void record_report(cpu_regs *regs)
{
    run_context &c = *context;
    script_run &run = *c.run;
    uint32_t step = dreg(regs, 0);
    if (!c.started) {
        if (step != 0xFFFF0000u)
            return;
        c.started = true;
        // The program's chip RAM replaces whatever was in the first 512 KB up to now, and only
        // from here on are frames counted.
        std::memcpy(mem.chip_ram, c.program->chip.data(), std::min<size_t>(c.program->chip.size(), CHIP_SIZE));
        saved_poll_events = host_graphics.poll_events;
        host_graphics.poll_events = count_frame;
        saved_unlock = host_display.unlock_display;
        host_display.unlock_display = count_drawn;
        return;
    }
    if (run.ended || run.fault || run.hang)
        return;
    // Several reports often fall within one frame, so the hash of the picture is reused until
    // another one has been drawn.
    if (c.drawn != c.hashed_drawn) {
        c.hashed_drawn = c.drawn;
        c.frame_hash = hash_bytes(reinterpret_cast<const uint8_t *>(c.frame.data()), c.frame.size() * 4);
    }
    script_report rep;
    rep.step = step;
    rep.frame = c.frames;
    rep.line = beam.vpos;
    rep.hpos = static_cast<uint32_t>(current_hpos());
    rep.frame_hash = c.frame_hash;
    // Covers all the chip RAM of the machine, while the capture below holds the first 512 KB. A
    // difference higher up shows in the hash but not in describe_capture_difference.
    rep.chip_hash = hash_bytes(mem.chip_ram, c.program->chip_size);
    rep.blit_state = static_cast<uint32_t>(blt.blitter_state);
    rep.blit_zero = blt.blitter_zero_flag;
    rep.bltcon0 = blt.bltcon0;
    rep.bltcon1 = blt.bltcon1;
    rep.bltapt = blt.bltapt;
    rep.bltbpt = blt.bltbpt;
    rep.bltcpt = blt.bltcpt;
    rep.bltdpt = blt.bltdpt;
    rep.afwm = blit_info.afwm;
    rep.alwm = blit_info.alwm;
    rep.adat = blit_info.adat;
    rep.bdat = blit_info.bdat;
    rep.cdat = blit_info.cdat;
    rep.vsize = static_cast<uint32_t>(blit_info.vblitsize);
    rep.hsize = static_cast<uint32_t>(blit_info.hblitsize);
    rep.amod = blit_info.amod;
    rep.bmod = blit_info.bmod;
    rep.cmod = blit_info.cmod;
    rep.dmod = blit_info.dmod;
    for (int i = 0; i < 16; i++)
        rep.cpu[i] = regs->regs[i];
    // Has to come before sr is read: it brings the status register up to date from the separately
    // held parts.
    pack_status_register(regs);
    rep.sr = regs->sr;
    rep.pc = guest_pc(regs);
    rep.clxdat = spr.clxdat;
    // The index of the report about to be added, counted from 0 and without the start marker;
    // capture_report uses the same count.
    int index = static_cast<int>(run.reports.size());
    run.reports.push_back(rep);
    if (index == c.capture_report) {
        run.chip_at_capture.assign(mem.chip_ram, mem.chip_ram + CHIP_SIZE);
        run.frame_at_capture = c.frame;
    }
    // A blit still busy with blitter DMA on after the long wait for its end: that wait
    // outlasts any blit the programs start many times over.
    const uint32_t at = SCRIPT_OFFSET + 8 * (step - 1);
    // For the end markers the offset wraps round and means nothing, so entry is read only after
    // the tests of step and at in the condition below.
    const uint8_t *entry = c.program->rom.data() + at;
    if (!c.program->copper_blits && step >= 1 && step < 0x10000 && at + 8 <= SCRIPT_END_OFFSET &&
        get_be16(entry) == OP_POLL_BLITTER &&
        get_be16(entry + 2) == LONG_POLL && blt.blitter_state != BLT_idle &&
        (irq_dma.dmacon & 0x0240) == 0x0240 && run.stuck_report < 0)
        run.stuck_report = index;
    // The end and fault markers are stored as reports too, so two runs are also compared in their
    // final state.
    if (step == 0xFFFFFFFFu || step == 0xFFFFFFFEu) {
        run.ended = step == 0xFFFFFFFFu;
        run.fault = step == 0xFFFFFFFEu;
        request_quit();
    }
}

std::string hex(uint64_t v)
{
    char b[24];
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
    return b;
}

}   // namespace

script_program make_script_program(uint32_t seed, int steps, script_kind kind)
{
    script_program p;
    // The kind is set before the generator is made, which reads it in its constructor. Without a
    // ROM image the program comes back with rom empty, and run_in_process then returns at once.
    p.seed = seed;
    p.kind = kind;
    p.rom = guest_rom_image("script_runner");
    if (p.rom.empty())
        return p;
    generator g(seed, p);
    g.fill_chip();
    g.work_table();
    g.machine_setup();
    // steps counts actions, not script steps: a blit alone writes more than a dozen. Generation
    // stops early when the script area is full.
    for (int i = 0; i < steps && g.room(); i++) {
        if (g.wide)
            g.wide_action();
        else
            g.action();
    }
    // Dropped by emit if the script is full; the word at SCRIPT_END_OFFSET is written in either
    // case.
    g.emit(OP_END, 0, 0);
    put_be16(p.rom.data() + SCRIPT_END_OFFSET, OP_END);
    p.copper_blits = g.copper_blits;
    return p;
}

std::string describe_script_step(const script_program &program, uint32_t step)
{
    static const char *const ops[] = {"end",  "write.w", "write.l", "chip.w", "chip.b",    "wait beam", "poll blitter",
                                      "call", "reset",   "sr",      "read",   "read kept", "read byte"};
    // Steps count from 1, as in the reports: step 3 is 16 bytes after SCRIPT_OFFSET. Step 0 and
    // numbers past the image give an empty text, and an operation without a name shows as a
    // question mark.
    const uint32_t at = SCRIPT_OFFSET + 8 * (step - 1);
    if (step == 0 || at + 8 > program.rom.size())
        return {};
    const uint8_t *e = program.rom.data() + at;
    uint32_t op = get_be16(e);
    char b[80];
    std::snprintf(b, sizeof b, "%s 0x%x 0x%x", op < sizeof ops / sizeof ops[0] ? ops[op] : "?", get_be16(e + 2),
                  get_be32(e + 4));
    return b;
}

void script_step_to_nothing(script_program &program, uint32_t step)
{
    const uint32_t at = SCRIPT_OFFSET + 8 * (step - 1);
    if (step == 0 || at + 8 > SCRIPT_END_OFFSET)
        return;
    // A read of 0x002 takes the step's place instead of removing it, so the steps after it keep
    // their numbers and a report can still be matched to its step. The program is changed in
    // place.
    put_be16(program.rom.data() + at, OP_READ);
    put_be16(program.rom.data() + at + 2, 0x002);
    put_be32(program.rom.data() + at + 4, 0);
}

void script_end_at(script_program &program, uint32_t step)
{
    // Only the operation word is overwritten; the steps behind it stay in the image but are not
    // reached in sequence.
    const uint32_t at = SCRIPT_OFFSET + 8 * (step - 1);
    if (step != 0 && at + 8 <= SCRIPT_END_OFFSET)
        put_be16(program.rom.data() + at, OP_END);
}

std::vector<uint32_t> script_copper_moves(const script_program &program)
{
    std::vector<uint32_t> moves;
    for (int k = 0; k < COPPER_LIST_COUNT; k++) {
        const uint32_t start = COPPER_LISTS + COPPER_LIST_BYTES * static_cast<uint32_t>(k);
        for (uint32_t at = start; at + 4 <= start + COPPER_LIST_BYTES && at + 4 <= program.chip.size(); at += 4) {
            // An even first word is a MOVE, and an odd one a wait or a skip. MOVEs to 0x1FE are
            // passed over because script_copper_move_to_nothing has already blanked them. The
            // results are offsets into chip, in the order of the lists.
            uint16_t first = get_be16(program.chip.data() + at);
            if (first == 0xFFFF && get_be16(program.chip.data() + at + 2) == 0xFFFE)
                break;
            if ((first & 1) == 0 && first != 0x1FE)
                moves.push_back(at);
        }
    }
    return moves;
}

void script_copper_move_to_nothing(script_program &program, uint32_t offset)
{
    // Changes the register and keeps the data word, so the list has the same length and the copper
    // still takes an instruction's time here. The offset should be one from script_copper_moves,
    // as the function does not check that a MOVE is there.
    if (offset + 4 <= program.chip.size())
        put_be16(program.chip.data() + offset, 0x1FE);
}

std::string describe_copper_instruction(const script_program &program, uint32_t offset)
{
    if (offset + 4 > program.chip.size())
        return {};
    char b[40];
    std::snprintf(b, sizeof b, "0x%x 0x%x", get_be16(program.chip.data() + offset),
                  get_be16(program.chip.data() + offset + 2));
    return b;
}

std::string describe_script_machine(const script_program &program)
{
    const char *chipset = program.chipset == CHIPSET_OCS ? "OCS" : program.chipset == CHIPSET_AGA_MASK ? "AGA"
                          : program.chipset == CHIPSET_ECS                                           ? "ECS"
                                                                                                     : "ECS Agnus";
    char b[64];
    std::snprintf(b, sizeof b, "%s %s %uK", chipset, program.ntsc ? "NTSC" : "PAL", program.chip_size >> 10);
    return b;
}

// Runs the program in this process (see run_script).
static script_run run_in_process(const script_program &program, int machine, bool shortcuts_off, uint32_t frame_limit,
                          int capture_report)
{
    // Boots the image with the hooks in place and collects the reports. If the start marker never
    // comes, the result has no reports and neither ended nor hang is set here.
    script_run run;
    if (program.rom.empty())
        return run;

    run_context c;
    c.program = &program;
    c.run = &run;
    c.frame_limit = frame_limit;
    c.capture_report = capture_report;
    c.frame.assign(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT, 0);
    // Set before guest_report, because record_report uses it from its first call.
    context = &c;
    guest_report = record_report;

    char rom_path[] = "/tmp/orvo-script-XXXXXX";
    int fd = mkstemp(rom_path);
    if (fd < 0)
        return run;
    // mkstemp is only needed for a file name of its own; the run works with the path, and the file
    // is removed at the end.
    close(fd);
    prefs_record defaults;
    prefs_set_defaults(&defaults, 0);
    // The one setting that differs between the two runs of a comparison. It is put back to false
    // below, together with the warp mode.
    set_speed_shortcuts_off(shortcuts_off);
    pacing.warp_mode = 1;
    auto t0 = std::chrono::steady_clock::now();
    run_guest_machine_image(
        program.rom, rom_path, defaults,
        [machine, &program](prefs_record &p) {
            p.cpu_speed = -1;
            p.gfx_framerate = 1;
            p.gfx_linemode = 0;
            p.bogomem_size = 0x80000;
            guest_machine_prefs(p, machine);
            // These come after guest_machine_prefs so that the chipset, video standard and memory
            // drawn for the program win over those of the chosen machine.
            if (program.kind == SCRIPT_WIDE) {
                p.chipset = program.chipset;
                p.ntsc = program.ntsc;
                p.chipmem_size = program.chip_size;
                p.collision_level = 3;   // every collision
            }
        },
        [&c](int) { draw_into_test_frame(c.frame.data(), FRAME_WIDTH, FRAME_HEIGHT); });
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The saved functions exist only if the start report came; without this test, pointers that
    // were never saved would be installed.
    if (c.started) {
        host_graphics.poll_events = saved_poll_events;
        host_display.unlock_display = saved_unlock;
    }
    release_test_frame();
    pacing.warp_mode = 0;
    set_speed_shortcuts_off(false);
    guest_report = nullptr;
    context = nullptr;
    unlink(rom_path);
    run.frames = c.frames;
    return run;
}

namespace {

// Repeats the call because write may take only part of the data, as a pipe does with large blocks.
// Zero bytes succeed at once, which is the case of a run without a capture.
bool write_all(int fd, const void *data, size_t n)
{
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// An end of the pipe before n bytes counts as a failure: the child stopped before it had sent
// everything.
bool read_all(int fd, void *data, size_t n)
{
    char *p = static_cast<char *>(data);
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

constexpr unsigned RUN_SECONDS = 120;

// The record of a run as it crosses the pipe.
struct run_header {
    // Sent as raw memory, which works because both ends are the same program after a fork.
    // frame_pixels counts pixels of 4 bytes, not bytes.
    uint64_t reports, chip_bytes, frame_pixels;
    int32_t ended, hang, fault, stuck_report;
    uint32_t frames;
    double seconds;
};

}   // namespace

script_run run_script(const script_program &program, int machine, bool shortcuts_off, uint32_t frame_limit,
                      int capture_report)
{
    // Each run in a process of its own, forked from one that has run no machine: a machine
    // run leaves state behind that the next run in the same process starts from.
    script_run run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    // Empties the output buffers before the fork, otherwise the child would hold a copy of the
    // pending text and could print it a second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (pid == 0) {
        close(fds[0]);
        // A run whose emulated time stops (no frame limit can end it) ends here.
        alarm(RUN_SECONDS);
        // The child's result lives in its own memory, so the header goes through the pipe first
        // with the sizes, then the three arrays in the order in which the parent reads them.
        script_run r = run_in_process(program, machine, shortcuts_off, frame_limit, capture_report);
        run_header h = {r.reports.size(), r.chip_at_capture.size(), r.frame_at_capture.size(), r.ended, r.hang,
                        r.fault, r.stuck_report, r.frames, r.seconds};
        bool ok = write_all(fds[1], &h, sizeof h) &&
                  write_all(fds[1], r.reports.data(), r.reports.size() * sizeof(script_report)) &&
                  write_all(fds[1], r.chip_at_capture.data(), r.chip_at_capture.size()) &&
                  write_all(fds[1], r.frame_at_capture.data(), r.frame_at_capture.size() * 4);
        // Leaves without the exit handlers and static destructors, which belong to the parent's
        // copy of the program.
        _exit(ok ? 0 : 1);
    }
    // With its own copy of the write end open, the parent would never see the end of the pipe and
    // would wait forever for a child that had died.
    close(fds[1]);
    run_header h;
    if (read_all(fds[0], &h, sizeof h)) {
        run.reports.resize(h.reports);
        run.chip_at_capture.resize(h.chip_bytes);
        run.frame_at_capture.resize(h.frame_pixels);
        if (read_all(fds[0], run.reports.data(), h.reports * sizeof(script_report)) &&
            read_all(fds[0], run.chip_at_capture.data(), h.chip_bytes) &&
            read_all(fds[0], run.frame_at_capture.data(), h.frame_pixels * 4)) {
            // Copied only when all the arrays have arrived, so a run that broke off in between is
            // not marked as ended.
            run.ended = h.ended;
            run.hang = h.hang;
            run.fault = h.fault;
            run.stuck_report = h.stuck_report;
            run.frames = h.frames;
            run.seconds = h.seconds;
        }
    }
    close(fds[0]);
    // Waiting comes after reading: the data can be larger than the pipe holds, and the child could
    // not finish while nobody empties it.
    int status = 0;
    waitpid(pid, &status, 0);
    // The alarm ends the child by a signal and so counts as a hang. So does a crash of the child
    // by any other signal.
    if (WIFSIGNALED(status))
        run.hang = true;
    return run;
}

std::string compare_script_runs(const script_run &on, const script_run &off, int *first_report)
{
    // Returns an empty text if the runs agree, else a description of the first difference, with
    // the value of on before that of off. The frame total, the time taken and stuck_report are not
    // compared.
    if (first_report)
        *first_report = -1;
    size_t n = std::min(on.reports.size(), off.reports.size());
    for (size_t i = 0; i < n; i++) {
        const script_report &a = on.reports[i], &b = off.reports[i];
        std::string d;
        // Adds a field to the text only if its values differ, so one message lists every
        // difference of the report.
        auto field = [&](const char *name, uint64_t x, uint64_t y) {
            if (x != y)
                d += std::string(d.empty() ? "" : ", ") + name + " " + hex(x) + " / " + hex(y);
        };
        field("step", a.step, b.step);
        field("frame hash", a.frame_hash, b.frame_hash);
        field("chip RAM hash", a.chip_hash, b.chip_hash);
        field("blitter state", a.blit_state, b.blit_state);
        field("BZERO", a.blit_zero, b.blit_zero);
        field("BLTCON0", a.bltcon0, b.bltcon0);
        field("BLTCON1", a.bltcon1, b.bltcon1);
        field("BLTAPT", a.bltapt, b.bltapt);
        field("BLTBPT", a.bltbpt, b.bltbpt);
        field("BLTCPT", a.bltcpt, b.bltcpt);
        field("BLTDPT", a.bltdpt, b.bltdpt);
        field("BLTAFWM", a.afwm, b.afwm);
        field("BLTALWM", a.alwm, b.alwm);
        field("BLTADAT", a.adat, b.adat);
        field("BLTBDAT", a.bdat, b.bdat);
        field("BLTCDAT", a.cdat, b.cdat);
        field("height", a.vsize, b.vsize);
        field("width", a.hsize, b.hsize);
        // The cast keeps a negative modulo to 32 bits: -2 is shown as 0xfffffffe and not with 16
        // digits.
        field("BLTAMOD", static_cast<uint32_t>(a.amod), static_cast<uint32_t>(b.amod));
        field("BLTBMOD", static_cast<uint32_t>(a.bmod), static_cast<uint32_t>(b.bmod));
        field("BLTCMOD", static_cast<uint32_t>(a.cmod), static_cast<uint32_t>(b.cmod));
        field("BLTDMOD", static_cast<uint32_t>(a.dmod), static_cast<uint32_t>(b.dmod));
        field("frame", a.frame, b.frame);
        field("line", a.line, b.line);
        field("colour clock", a.hpos, b.hpos);
        static const char *const cpu_names[16] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                                  "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};
        for (int r = 0; r < 16; r++)
            field(cpu_names[r], a.cpu[r], b.cpu[r]);
        field("SR", a.sr, b.sr);
        field("PC", a.pc, b.pc);
        field("CLXDAT", a.clxdat, b.clxdat);
        if (!d.empty()) {
            if (first_report)
                *first_report = static_cast<int>(i);
            char head[96];
            // The step is printed as a signed number, so the end marker appears as -1 and the
            // fault marker as -2.
            std::snprintf(head, sizeof head, "report %zu (step %d, frame %u line 0x%x hpos 0x%x): ", i,
                          static_cast<int32_t>(a.step), a.frame, a.line, a.hpos);
            return head + d;
        }
    }
    // Reached when all the reports both runs have are equal. What is left is that one run went on
    // longer or that they stopped for different reasons; first_report is then the number of common
    // reports, one past the last of them.
    if (on.reports.size() != off.reports.size() || on.ended != off.ended || on.hang != off.hang ||
        on.fault != off.fault) {
        if (first_report)
            *first_report = static_cast<int>(n);
        char b[160];
        std::snprintf(b, sizeof b, "report %zu: %zu reports / %zu, %s / %s", n, on.reports.size(), off.reports.size(),
                      on.ended ? "ended" : on.hang ? "hang" : on.fault ? "fault" : "stopped",
                      off.ended ? "ended" : off.hang ? "hang" : off.fault ? "fault" : "stopped");
        return b;
    }
    return {};
}

std::string describe_capture_difference(const script_run &on, const script_run &off)
{
    std::string d;
    char b[200];
    // A run that did not get as far as the captured report has an empty capture, and then this
    // part is skipped.
    if (on.chip_at_capture.size() == CHIP_SIZE && off.chip_at_capture.size() == CHIP_SIZE) {
        uint32_t first = 0, last = 0, count = 0;
        for (uint32_t a = 0; a < CHIP_SIZE; a += 2) {
            if (get_be16(on.chip_at_capture.data() + a) == get_be16(off.chip_at_capture.data() + a))
                continue;
            if (count++ == 0)
                first = a;
            last = a;
        }
        if (count != 0) {
            std::snprintf(b, sizeof b, "chip RAM: %u words differ from 0x%x to 0x%x (first 0x%04x / 0x%04x)", count,
                          first, last, get_be16(on.chip_at_capture.data() + first),
                          get_be16(off.chip_at_capture.data() + first));
            d += b;
        }
    }
    if (!on.frame_at_capture.empty() && on.frame_at_capture.size() == off.frame_at_capture.size()) {
        size_t count = 0, first = 0;
        int rows = 0, last_row = -1;
        for (size_t i = 0; i < on.frame_at_capture.size(); i++) {
            if (on.frame_at_capture[i] == off.frame_at_capture[i])
                continue;
            if (count++ == 0)
                first = i;
            // Pixels are visited row by row, so a row is counted once, at its first differing
            // pixel.
            if (static_cast<int>(i / FRAME_WIDTH) != last_row) {
                last_row = static_cast<int>(i / FRAME_WIDTH);
                rows++;
            }
        }
        if (count != 0) {
            // The index splits into row and column by the frame's width: 2 * FRAME_WIDTH + 5 is x
            // 5 in row 2. The separator appears only if the chip RAM part has already written
            // something.
            std::snprintf(b, sizeof b, "%sframe: %zu pixels differ in %d rows, the first at x %zu row %zu", d.empty() ? "" : "; ",
                          count, rows, first % FRAME_WIDTH, first / FRAME_WIDTH);
            d += b;
        }
    }
    return d;
}
