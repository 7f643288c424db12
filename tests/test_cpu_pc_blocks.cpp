// Guest code never makes the CPU read its instruction stream outside the host block that
// the PC was translated from: relative branches and straight-line execution that leave a
// block go through the banks again (mirror, next bank or bad translation). Runs on the real
// memory map (512 KB chip RAM, the ROM, the ROM area, unmapped space) with every op table;
// the sanitizer build catches any read outside a block.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "autoconf.h"
#include "byteorder.h"
#include "cpu_ea.h"
#include "cpu_test_support.h"
#include "events.h"
#include "host/log.h"
#include "memory.h"
#include "memory_fixture.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

struct cpu_model {
    const char *name;
    int cpu_type;
    bool compatible;
    bool addr24;
};

// Every op table, and each run loop that serves one (the 68010 and 68020 compatible settings
// run the generic handlers in the loop that fetches opcodes through the banks).
constexpr cpu_model models[] = {
    {"68000", 0, false, true},          {"68000 prefetch", 0, true, true},
    {"68010", 1, false, true},          {"68010 compatible", 1, true, true},
    {"68020", 2, false, false},         {"68EC020 compatible", 2, true, true},
    {"68020/881", 3, false, false},     {"68040", 4, false, false},
};

void PrintTo(const cpu_model &m, std::ostream *os) { *os << m.name; }

constexpr uint32_t SSP = 0x7F000;

// What the guest ended in; each is a marker loop "MOVEQ #k,D0; BRA.S *".
enum outcome { ARRIVED, BUS_ERROR, ADDRESS_ERROR, ANY };
constexpr uint32_t BUS_ERROR_HANDLER = 0x700, ADDRESS_ERROR_HANDLER = 0x740, OTHER_HANDLER = 0x780;
constexpr uint32_t D0_ARRIVED = 0x11, D0_BUS_ERROR = 0xFFFFFFBE, D0_ADDRESS_ERROR = 0xFFFFFFAE;

// Writes words at a mapped guest address through its host pointer (the ROM is read-only to
// the guest, not to the test).
void put_code(uint32_t addr, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        put_be16(get_host_pointer(addr), w);
        addr += 2;
    }
}

void put_marker(uint32_t addr, uint8_t d0) { put_code(addr, {static_cast<uint16_t>(0x7000 | d0), 0x60FE}); }

// The host blocks the CPU may run from in this map.
bool inside(const uint8_t *p, const uint8_t *base, uint32_t size) { return base != nullptr && p >= base && p < base + size; }
bool block_is_real()
{
    const uint8_t *s = m68k.pc_block_start, *e = m68k.pc_block_end;
    for (auto [base, size] : {std::pair<const uint8_t *, uint32_t>{mem.chip_ram, mem.chip_ram_allocated},
                              {mem.rom_image, ROM_SPACE_SIZE}, {rtarea, RTAREA_SIZE}}) {
        if (inside(s, base, size) && inside(e - 1, base, size))
            return m68k.pc_host >= s && m68k.pc_host < e;
    }
    return false;
}

void stop_slice()
{
    event_table[EV_DISK].active = 0;
    m68k.special_flags |= RUN_LOOP_BREAK;
}

// A fresh machine with the model's settings and table; the CPU in supervisor mode with mask 7.
// The tables are built only when asked: the handler table of the last build for the same
// model serves otherwise.
void start_machine(const cpu_model &m, bool build_tables = true)
{
    reset_machine_globals();
    for (prefs_record *p : {&current_prefs, &pending_prefs}) {
        p->cpu_type = m.cpu_type;
        p->cpu_compatible = m.compatible;
        p->cpu_24bit_addressing = m.addr24;
        p->cpu_speed = 1;   // every instruction one unit: the clock counts them
    }
    rtarea_build();
    register_memory_banks();
    memory_setup();
    memory_rebuild();
    if (build_tables)
        cpu_init();
    m68k.address_mask = m.addr24 ? 0x00FFFFFF : 0xFFFFFFFF;
    m68k.s = 1;
    m68k.imask = 7;
    areg(&m68k, 7) = m68k.isp = SSP;
    reset_main_loop_state();
    cycle_clock = 0;
    // The slots keep their real handlers (random code reaches the CIAs, whose accesses run
    // due events), but only the slice's own slot is armed.
    setup_event_table();
    event_table[EV_HSYNC].active = 0;
    event_table[EV_DISK].handler = stop_slice;
}

// Runs the guest from pc for a given number of instructions through the main loop, which
// takes the bus errors of bad translations.
void run_from(uint32_t pc, uint32_t instructions)
{
    set_pc(&m68k, pc);
    load_prefetch_words(&m68k);
    event_table[EV_DISK].handler = [] {
        stop_slice();
        emulator.quit_state = QUIT_NOW;
    };
    event_table[EV_DISK].active = 1;
    event_table[EV_DISK].due = cycle_clock + instructions;
    schedule_next_event();
    m68k_go(1);
}

struct escape_case {
    const char *name;
    uint32_t start;
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> code;
    uint32_t marker;          // where ARRIVED ends (its chip RAM or ROM address)
    uint32_t arrived_pc;      // guest PC of the marker's loop as the guest reaches it
    outcome on24, on32;       // with 24-bit and with 32-bit addressing
    outcome on_000;           // on the 68000 and 68010 tables, when it differs
};

constexpr uint16_t NOP = 0x4E71;

const escape_case escape_cases[] = {
    {"BRA.W from the last long of chip RAM into its mirror", 0x7FFFC, {{0x7FFFC, {0x6000, 0x0402}}},
     0x400, 0x80402, ARRIVED, ARRIVED, ANY},
    {"straight on off the end of chip RAM into its mirror", 0x7FFF8, {{0x7FFF8, {NOP, NOP, NOP, NOP}}},
     0x0, 0x80002, ARRIVED, ARRIVED, ANY},
    {"BRA.W backwards out of a mirror of chip RAM", 0x80060, {{0x60, {0x6000, 0xFF8E}}},
     0x7FFF0, 0x7FFF2, ARRIVED, ARRIVED, ANY},
    {"NOPs off 0xFFFFFF", 0xFFFFF8, {{0xFFFFF8, {NOP, NOP, NOP, NOP}}},
     0x0, 0x1000002, ARRIVED, BUS_ERROR, ANY},
    {"BRA.S below 0xF80000", 0xF80000, {{0xF80000, {0x60FC}}}, 0, 0, BUS_ERROR, BUS_ERROR, ANY},
    {"BSR.L by 0x40000100", 0x1000, {{0x1000, {0x61FF, 0x4000, 0x0100}}},
     0x1102, 0x40001104, ARRIVED, BUS_ERROR, ANY},
    {"BRA.W past the ROM's end", 0xFFFFF0, {{0xFFFFF0, {0x6000, 0x020E}}},
     0x200, 0x1000202, ARRIVED, BUS_ERROR, ANY},
    {"DBF below address 0", 0x100, {{0x100, {0x51C9, 0xFE00}}},
     0xFFFF02, 0xFFFFFF04, ARRIVED, BUS_ERROR, ANY},
    {"BEQ.L from the ROM into chip RAM", 0xF80100, {{0xF80100, {0x67FF, 0xFF08, 0x03FE}}},
     0x500, 0x502, ARRIVED, ARRIVED, ADDRESS_ERROR},
    {"NOPs off the end of the ROM area", 0xF0FFF8, {{0xF0FFF8, {NOP, NOP, NOP, NOP}}},
     0, 0, BUS_ERROR, BUS_ERROR, ANY},
};

TEST(PcBlocks, EscapesFromABlockStayInsideTheMemoryMapOnEveryTable)
{
    LogCapture log;
    for (const cpu_model &m : models) {
        for (const escape_case &c : escape_cases) {
            SCOPED_TRACE(std::string(m.name) + ": " + c.name);
            start_machine(m, &c == &escape_cases[0]);
            put_be32(mem.chip_ram + 8, BUS_ERROR_HANDLER);
            put_be32(mem.chip_ram + 12, ADDRESS_ERROR_HANDLER);
            for (uint32_t v = 4; v < 64; v++)
                put_be32(mem.chip_ram + 4 * v, v == 2 ? BUS_ERROR_HANDLER : v == 3 ? ADDRESS_ERROR_HANDLER : OTHER_HANDLER);
            put_marker(BUS_ERROR_HANDLER, 0xBE);
            put_marker(ADDRESS_ERROR_HANDLER, 0xAE);
            put_marker(OTHER_HANDLER, 0x77);
            for (const auto &[addr, words] : c.code)
                for (size_t i = 0; i < words.size(); i++)
                    put_code(addr + 2 * static_cast<uint32_t>(i), {words[i]});
            if (c.on24 == ARRIVED || c.on32 == ARRIVED)
                put_marker(c.marker, D0_ARRIVED);
            dreg(&m68k, 1) = 5;
            m68k.cc_flags = FLAG_Z;

            run_from(c.start, 200);

            EXPECT_TRUE(block_is_real()) << "pc_host outside a host block";
            outcome want = current_prefs.cpu_24bit_addressing ? c.on24 : c.on32;
            if (m.cpu_type < 2 && c.on_000 != ANY)
                want = c.on_000;
            // The 68000 prefetch model raises no bus error for code in memory without storage:
            // it reads the instruction words through the banks.
            if (m.cpu_type == 0 && m.compatible && want == BUS_ERROR)
                want = ANY;
            if (want == ARRIVED) {
                EXPECT_EQ(dreg(&m68k, 0), D0_ARRIVED);
                EXPECT_EQ(guest_pc(&m68k), c.arrived_pc);
            } else if (want == BUS_ERROR) {
                EXPECT_EQ(dreg(&m68k, 0), D0_BUS_ERROR);
                EXPECT_EQ(guest_pc(&m68k), BUS_ERROR_HANDLER + 2);
            } else if (want == ADDRESS_ERROR) {
                EXPECT_EQ(dreg(&m68k, 0), D0_ADDRESS_ERROR);
                EXPECT_EQ(guest_pc(&m68k), ADDRESS_ERROR_HANDLER + 2);
            }
            memory_release();
        }
    }
}

// ---- random code through the real memory map ----

// xorshift: the run is the same on every build.
struct random_source {
    uint32_t x;
    uint32_t next()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

random_source rng{0x13A13A};

// A guest address in one of the map's regions: chip RAM (and its mirror), the ROM, the ROM
// area, or memory without storage; a third of them within 32 bytes of a PC block's edge.
uint32_t random_address()
{
    static constexpr struct { uint32_t base, size; } regions[] = {
        {0x000000, 0x80000}, {0x080000, 0x80000}, {0xF80000, 0x80000}, {0xF00000, 0x10000},
        {0xE00000, 0x80000}, {0xDFF000, 0x1000}, {0x200000, 0x100000},
    };
    const auto &r = regions[rng.below(std::size(regions))];
    uint32_t off = rng.below(r.size);
    if (rng.below(3) == 0)
        off = (off & ~(PC_BLOCK_SIZE - 1)) + (rng.below(2) ? PC_BLOCK_SIZE - 2 - rng.below(32) : rng.below(32));
    return (r.base + off) & ~1u;
}

// A stream of instructions heavy in relative branches of every size (and some absolute
// jumps, returns and plain random words), written over a block of host memory.
void fill_with_random_code(uint8_t *p, uint32_t size, bool code_in_rom)
{
    uint32_t i = 0;
    auto emit = [&](uint32_t w) {
        if (i + 2 > size)
            return;
        // The built-in ROM's service call, A-line traps of the ROM area and MOVEC's 68020
        // test only mean something for real Kickstart code; ROM and area words avoid them.
        if (code_in_rom && (w == 0xFF0D || (w & 0xF000) == 0xA000 || w == 0x4E7B))
            w = 0x4E71;
        put_be16(p + i, static_cast<uint16_t>(w));
        i += 2;
    };
    while (i + 2 <= size) {
        uint32_t k = rng.below(100);
        uint32_t cc = rng.below(16) << 8;
        if (k < 25) {
            emit(0x6000 | cc | rng.below(256));   // byte form (or .W/.L by its 0x00/0xFF)
        } else if (k < 35) {
            emit(0x6000 | cc);
            emit(rng.next() & 0xFFFF);
        } else if (k < 40) {
            emit(0x60FF | cc);
            uint32_t d = rng.below(2) ? rng.next() : (rng.next() & 0x3FFFF) - 0x20000;
            emit(d >> 16);
            emit(d & 0xFFFF);
        } else if (k < 50) {
            emit(0x50C8 | cc | rng.below(8));
            emit(rng.below(2) ? (rng.next() & 0xFFFF) : (0x10000 - 2 - rng.below(64)) & 0xFFFF);
        } else if (k < 55) {
            emit(rng.below(2) ? 0x4EF9 : 0x4EB9);   // JMP or JSR abs.L
            uint32_t a = random_address();
            emit(a >> 16);
            emit(a & 0xFFFF);
        } else if (k < 58) {
            emit(0x4E75);   // RTS to whatever the stack holds
        } else if (k < 78) {
            emit(0x4E71);
        } else {
            emit(rng.next() & 0xFFFF);
        }
    }
}

uint64_t executed;
uint64_t outside_block;
cpuop_func real_handlers[65536];

// Every instruction passes here on its way to the model's own handler.
uint32_t counting_handler(uint32_t opcode, cpu_regs *r)
{
    executed++;
    if (!block_is_real())
        outside_block++;
    return real_handlers[opcode](opcode, r);
}

// Where the run goes next, as after a reset: a fresh PC in the map, supervisor mode, a sane
// stack and VBR, no stop or halt.
void restart_somewhere()
{
    m68k.fault_kind = 0;
    m68k.special_flags &= ~(CPU_STOPPED | RUN_LOOP_BREAK | CPU_HALTED);
    m68k.is_stopped = 0;
    emulator.quit_state = QUIT_STATE_RUNNING;
    if (rng.below(8) == 0) {
        m68k.vbr = 0;
        areg(&m68k, 7) = m68k.isp = SSP;
    }
    set_pc(&m68k, random_address());
    load_prefetch_words(&m68k);
}

void run_model_loop(const cpu_model &m)
{
    if (m.cpu_type == 0 && m.compatible)
        run_loop_prefetch_000();
    else if (m.compatible)
        run_loop_prefetch_020();
    else
        run_loop_fast();
}

class PcBlocksRandom : public ::testing::TestWithParam<cpu_model> {};

TEST_P(PcBlocksRandom, TenMillionRandomInstructionsNeverReadOutsideABlock)
{
    const cpu_model &m = GetParam();
    FILE *sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    FILE *saved_log = log_file;
    log_file = sink;

    start_machine(m);
    rng.x = 0x13A13A + static_cast<uint32_t>(m.cpu_type * 2 + m.compatible);
    fill_with_random_code(mem.chip_ram, mem.chip_ram_allocated, false);
    fill_with_random_code(mem.rom_image, ROM_SPACE_SIZE, true);
    fill_with_random_code(rtarea, RTAREA_SIZE, true);
    for (uint32_t v = 0; v < 256; v++)
        put_be32(mem.chip_ram + 4 * v, random_address());
    for (cpuop_func &h : handler_table) {
        real_handlers[&h - handler_table] = h;
        h = counting_handler;
    }
    executed = outside_block = 0;

    constexpr uint64_t TOTAL = 10'000'000;
    constexpr uint32_t SLICE = 4096;
    restart_somewhere();
    while (executed < TOTAL) {
        event_table[EV_DISK].handler = stop_slice;
        event_table[EV_DISK].active = 1;
        event_table[EV_DISK].due = cycle_clock + SLICE;
        schedule_next_event();
        run_model_loop(m);
        restart_somewhere();
    }

    log_file = saved_log;
    std::fclose(sink);
    EXPECT_GE(executed, TOTAL);
    EXPECT_EQ(outside_block, 0u);
    memory_release();
}

INSTANTIATE_TEST_SUITE_P(EveryTable, PcBlocksRandom, ::testing::ValuesIn(models),
                         [](const testing::TestParamInfo<cpu_model> &info) {
                             std::string n;
                             for (const char *c = info.param.name; *c; c++)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

}  // namespace
