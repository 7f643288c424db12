// The run loops and the CPU main loop, driven by small handlers written into handler_table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include "rom_maker.h"

#include <string>
#include <vector>

#include "cpu_ea.h"
#include "cpu_test_support.h"
#include "custom.h"
#include "debug.h"
#include "exceptions.h"
#include "host_timer.h"
#include "line_handler.h"
#include "main.h"
#include "support.h"

namespace {

constexpr uint16_t OP_NOP = 0x4E71;
constexpr uint16_t OP_QUIT = 0x4AFC;   // ends the run: quit request and break
constexpr uint16_t OP_BREAK = 0x4AFB;  // break only
constexpr uint16_t OP_STOP = 0x4E72;
constexpr uint16_t OP_TO_020 = 0x4AFA; // switches the CPU model to a 68020

uint32_t nop_time = 1234;
int unexpected_count;

void next_instruction(cpu_regs *r, int bytes)
{
    r->pc_host += bytes;
    if (current_prefs.cpu_compatible || current_prefs.cpu_cycle_exact)
        load_prefetch_words(r);
}

uint32_t op_nop(uint32_t, cpu_regs *r)
{
    next_instruction(r, 2);
    return nop_time;
}

uint32_t op_quit(uint32_t, cpu_regs *r)
{
    next_instruction(r, 2);
    emulator.quit_state = QUIT_NOW;
    r->special_flags |= RUN_LOOP_BREAK;
    return 8;
}

uint32_t op_break(uint32_t, cpu_regs *r)
{
    next_instruction(r, 2);
    r->special_flags |= RUN_LOOP_BREAK;
    return 8;
}

uint32_t op_stop(uint32_t, cpu_regs *r)
{
    next_instruction(r, 4);
    r->is_stopped = 1;
    r->special_flags |= CPU_STOPPED;
    return 4;
}

uint32_t op_to_020(uint32_t, cpu_regs *r)
{
    next_instruction(r, 2);
    current_prefs.cpu_type = 2;
    return 0;
}

uint32_t op_unexpected(uint32_t, cpu_regs *r)
{
    unexpected_count++;
    r->special_flags |= RUN_LOOP_BREAK;
    emulator.quit_state = QUIT_NOW;
    return 0;
}

// A program of opcodes at 0x1000 and the handlers for them.
void load_program(const std::vector<uint16_t> &ops, uint32_t at = 0x1000)
{
    for (auto &h : handler_table)
        h = op_unexpected;
    handler_table[OP_NOP] = op_nop;
    handler_table[OP_QUIT] = op_quit;
    handler_table[OP_BREAK] = op_break;
    handler_table[OP_STOP] = op_stop;
    handler_table[OP_TO_020] = op_to_020;
    for (size_t i = 0; i < ops.size(); i++)
        poke16(at + 2 * static_cast<uint32_t>(i), ops[i]);
    unexpected_count = 0;
    nop_time = 1234;
    load_prefetch_words(&m68k);
}

// An old (already mature) request of the given level, or none for -1.
void request_level(int level)
{
    static const uint16_t bit_of_level[7] = {0, 0x0004, 0x0008, 0x0020, 0x0080, 0x0800, 0x2000};
    for (auto &m : irq_dma.irq_pending)
        m.set = 0;
    irq_dma.intena = level > 0 ? INTF_INTEN | bit_of_level[level] : 0;
    irq_dma.intreq = level > 0 ? bit_of_level[level] : 0;
}

void prepare(int cpu_type = 2, bool compatible = false, bool cycle_exact = false)
{
    reset_test_cpu(cpu_type, 0x1000, compatible, cycle_exact);
    areg(&m68k, 7) = 0x8000;
    reset_main_loop_state();
    cpu_core.cycle_count_mask = 0xFFFFFFFF;
    cpu_core.cycle_count_fixed = 0;
}

TEST(RunLoop, FixedCpuSpeedReplacesEveryTime)
{
    const struct {
        int speed;
        uint32_t expect;
    } cases[] = {{100, 6 * 100}, {0, 5 * 1234 + 8}, {-1, 5 * 1234 + 8}};
    for (const auto &c : cases) {
        prepare();
        load_program({OP_NOP, OP_NOP, OP_NOP, OP_NOP, OP_NOP, OP_QUIT});
        current_prefs.cpu_speed = c.speed;
        m68k_go(1);
        EXPECT_EQ(cycle_clock, c.expect) << c.speed;
        EXPECT_EQ(guest_pc(&m68k), 0x100Cu);
        EXPECT_EQ(cpu_loop.cpu_loop_depth, 0u);
        EXPECT_EQ(unexpected_count, 0);
    }
}

std::vector<std::pair<int, uint32_t>> event_log;

void copper_event()
{
    event_log.push_back({EV_COPPER, cycle_clock});
    event_table[EV_COPPER].active = 0;
    schedule_next_event();
}

void cia_event()
{
    event_log.push_back({EV_CIA, cycle_clock});
    event_table[EV_CIA].active = 0;
    schedule_next_event();
}

TEST(RunLoop, EventsInsideOneInstructionRunAtTheirDueTimes)
{
    prepare();
    load_program({OP_NOP, OP_BREAK});
    nop_time = 200;
    event_log.clear();
    event_table[EV_CIA] = {1, 150, 0, cia_event};
    event_table[EV_COPPER] = {1, 100, 0, copper_event};
    schedule_next_event();
    run_loop_fast();
    ASSERT_EQ(event_log.size(), 2u);
    EXPECT_EQ(event_log[0], (std::pair<int, uint32_t>{EV_COPPER, 100}));
    EXPECT_EQ(event_log[1], (std::pair<int, uint32_t>{EV_CIA, 150}));
    EXPECT_EQ(cycle_clock, 208u);
}

// A horizontal sync every 4096 units that counts lines and breaks after break_line.
uint32_t break_line;

void line_event()
{
    beam.vpos++;
    event_table[EV_HSYNC].due += 4096;
    schedule_next_event();
    if (beam.vpos == break_line)
        m68k.special_flags |= RUN_LOOP_BREAK;
}

void start_lines(uint32_t lines)
{
    beam.vpos = 0;
    cpu_loop.stop_last_vpos = 0;
    cpu_loop.stop_sleep_count = 0;
    break_line = lines;
    event_table[EV_HSYNC] = {1, 4096, 0, line_event};
    schedule_next_event();
}

TEST(RunLoop, StoppedCpuSleepsEveryCpuIdlePlusOneLines)
{
    const struct {
        int idle, speed;
        uint32_t sleeps;
    } cases[] = {{2, 100, 10}, {2, 0, 0}, {0, 100, 0}, {1, -1, 15}};
    for (const auto &c : cases) {
        prepare();
        load_program({OP_STOP, 0x2000});
        current_prefs.cpu_idle = c.idle;
        current_prefs.cpu_speed = c.speed;
        start_lines(30);
        uint32_t sleeps = cpu_loop.idle_sleep_count;
        run_loop_fast();
        EXPECT_EQ(cpu_loop.idle_sleep_count - sleeps, c.sleeps) << c.idle << " " << c.speed;
        EXPECT_EQ(beam.vpos, 30u);
        // The break leaves the loop at once; the CPU stays stopped.
        EXPECT_TRUE(m68k.special_flags & CPU_STOPPED);
        EXPECT_EQ(m68k.is_stopped, 1);
        EXPECT_FALSE(m68k.special_flags & RUN_LOOP_BREAK);
        EXPECT_EQ(unexpected_count, 0);
    }
}

TEST(RunLoop, InterruptsAreTakenAboveTheMaskOnly)
{
    const struct {
        int level;
        uint32_t mask;
        bool taken;
    } cases[] = {{3, 2, true}, {3, 3, false}, {3, 5, false}, {6, 0, true}, {-1, 0, false}};
    for (const auto &c : cases) {
        prepare();
        load_program({OP_NOP, OP_BREAK});
        poke32(4 * (24 + static_cast<uint32_t>(c.level > 0 ? c.level : 0)), 0x3000);
        poke16(0x3000, OP_BREAK);
        m68k.imask = c.mask;
        request_level(c.level);
        m68k.special_flags = INTERRUPT_CHECK;
        run_loop_fast();
        if (c.taken) {
            EXPECT_EQ(guest_pc(&m68k), 0x3002u) << c.level << "/" << c.mask;
            EXPECT_EQ(m68k.imask, static_cast<uint32_t>(c.level));
            EXPECT_EQ(areg(&m68k, 7), 0x8000u - 8);
        } else {
            EXPECT_EQ(guest_pc(&m68k), 0x1004u) << c.level << "/" << c.mask;
            EXPECT_EQ(m68k.imask, c.mask);
            EXPECT_FALSE(m68k.special_flags & INTERRUPT_CHECK);
        }
    }
}

TEST(RunLoop, InterruptEndsStopOnlyAboveTheMask)
{
    for (uint32_t mask : {3u, 2u}) {
        prepare();
        load_program({OP_STOP, 0x2000, OP_BREAK});
        poke32(4 * 27, 0x3000);
        poke16(0x3000, OP_BREAK);
        m68k.imask = mask;
        request_level(3);
        m68k.special_flags = INTERRUPT_CHECK;
        start_lines(5);
        run_loop_fast();
        if (mask == 3) {
            EXPECT_EQ(m68k.is_stopped, 1);
            EXPECT_EQ(beam.vpos, 5u);   // stayed stopped until the break
        } else {
            EXPECT_EQ(m68k.is_stopped, 0);
            EXPECT_EQ(guest_pc(&m68k), 0x3002u);
        }
    }
}

void far_hsync()
{
    event_table[EV_HSYNC].due += 1000000;
    schedule_next_event();
}

TEST(RunLoop, LastLineHoldsTimeUntilTheDeadline)
{
    const struct {
        const char *what;
        int32_t deadline_from_now;
        bool advances;
        bool rebased;
    } cases[] = {
        {"ahead of the deadline: dropped", 500000, false, false},
        {"past the deadline: added", -1000, true, false},
        {"deadline more than a second ahead: re-based and dropped", 5000000, false, true},
        {"deadline more than a second behind: re-based and added", -5000000, true, true},
    };
    for (const auto &c : cases) {
        prepare();
        load_program({OP_NOP, OP_BREAK});
        nop_time = 100;
        event_table[EV_HSYNC] = {1, 50, 0, far_hsync};   // due inside the first instruction
        schedule_next_event();
        pacing.frame_last_line_flag = 1;
        uint32_t set = host_clock_now() + static_cast<uint32_t>(c.deadline_from_now);
        pacing.frame_deadline = set;
        run_loop_fast();
        // The second instruction (8 units) ends before the horizontal sync and always counts.
        EXPECT_EQ(cycle_clock, c.advances ? 108u : 8u) << c.what;
        EXPECT_EQ(pacing.frame_deadline != set, c.rebased) << c.what;
    }
    pacing.frame_last_line_flag = 0;
}

// The blitter holds the CPU (BLTPRI: special_flags 0x200 with blitter DMA on) until a CIA
// event at 10000 ends the blit. A quit, reset or break waiting to be acted on ends the wait
// at once; with none the CPU waits in steps of 2048 units as before.
uint32_t blit_end_at;
void blit_end_event()
{
    blit_end_at = cycle_clock;
    m68k.special_flags &= ~CPU_WAITS_FOR_BLITTER;
    event_table[EV_CIA].active = 0;
    schedule_next_event();
}

TEST(RunLoop, BlitterWaitGivesWayToAPendingRequest)
{
    const struct {
        const char *what;
        int32_t quit;
        uint32_t flags, asked;
        uint32_t clock, pc;
    } cases[] = {
        {"no request: waits for the blit's end", QUIT_STATE_RUNNING, 0, 0, 1234 + 5 * 2048 + 8, 0x1004},
        {"quit asked", QUIT_REQUESTED, 0, 0, 1234 + 8, 0x1004},
        {"reset to be acted on", RESET_NOW, 0, 0, 1234 + 8, 0x1004},
        {"break key", QUIT_STATE_RUNNING, 0, RUN_LOOP_BREAK, 1234, 0x1002},
        {"break bit", QUIT_STATE_RUNNING, RUN_LOOP_BREAK, 0, 1234, 0x1002},
    };
    for (const auto &c : cases) {
        prepare();
        load_program({OP_NOP, OP_BREAK});
        event_table[EV_CIA] = {1, 10000, 0, blit_end_event};
        schedule_next_event();
        irq_dma.dmacon = DMAF_DMAEN | DMAF_BLTEN | DMAF_BLTPRI;
        m68k.special_flags = CPU_WAITS_FOR_BLITTER | c.flags;
        emulator.quit_state = c.quit;
        cpu_loop.special_flag_requests = c.asked;
        run_loop_fast();
        EXPECT_EQ(cycle_clock, c.clock) << c.what;
        EXPECT_EQ(guest_pc(&m68k), c.pc) << c.what;
        EXPECT_EQ(unexpected_count, 0) << c.what;
        irq_dma.dmacon = 0;
        emulator.quit_state = QUIT_STATE_RUNNING;
    }
}

// A horizontal sync due on the frame's last line, which ends the frame the way a quit does
// (quit_state 1 and the break bit).
void frame_end_quit()
{
    emulator.quit_state = QUIT_NOW;
    m68k.special_flags |= RUN_LOOP_BREAK;
    event_table[EV_HSYNC].due += 1000000;
    schedule_next_event();
}

// A CPU that waits (stopped, halted, held by the blitter) on the last line of a frame at
// maximum speed, with the host 100 ms ahead of the frame's deadline: the host sleeps until the
// deadline instead of the wait spinning on the hold, then the frame ends.
TEST(RunLoop, WaitsOnTheLastLineHoldSleepUntilTheDeadline)
{
    const struct {
        const char *what;
        std::vector<uint16_t> program;
        uint32_t flags;
    } cases[] = {
        {"stopped", {OP_STOP, 0x2000}, 0},
        {"halted", {OP_NOP}, CPU_HALTED},
        {"held by the blitter", {OP_NOP}, CPU_WAITS_FOR_BLITTER},
    };
    for (const auto &c : cases) {
        prepare();
        load_program(c.program);
        nop_time = 100;
        irq_dma.dmacon = DMAF_DMAEN | DMAF_BLTEN | DMAF_BLTPRI;
        m68k.special_flags = c.flags;
        event_table[EV_HSYNC] = {1, 1000, 0, frame_end_quit};
        schedule_next_event();
        pacing.frame_last_line_flag = 1;
        pacing.frame_deadline = host_clock_now() + host_timer.timebase_hz / 10;
        HostTimeSpent spent;
        run_loop_fast();
        EXPECT_EQ(emulator.quit_state, QUIT_NOW) << c.what;
        EXPECT_GE(spent.wall_seconds(), 0.095) << c.what;
        EXPECT_LT(spent.cpu_seconds(), 0.04) << "spun on the hold: " << c.what;
        EXPECT_EQ(unexpected_count, 0) << c.what;
        irq_dma.dmacon = 0;
        pacing.frame_last_line_flag = 0;
        emulator.quit_state = QUIT_STATE_RUNNING;
    }
}

// The lines of start_lines, the last of which acts on a quit as a frame end does.
void line_event_then_quit()
{
    line_event();
    if (beam.vpos == break_line)
        emulator.quit_state = QUIT_NOW;
}

// A halted CPU runs no instruction and takes no interrupt; the chipset's lines go on until the
// frame end's request leaves the main loop.
TEST(MainLoop, HaltedCpuRunsNothingUntilTheFrameEnd)
{
    prepare(0);
    load_program({OP_NOP, OP_QUIT});
    poke32(4 * 27, 0x3000);
    poke16(0x3000, OP_QUIT);
    request_level(3);
    m68k.imask = 0;
    m68k.special_flags = CPU_HALTED | INTERRUPT_CHECK;
    start_lines(5);
    event_table[EV_HSYNC].handler = line_event_then_quit;
    m68k_go(1);
    EXPECT_EQ(unexpected_count, 0);
    EXPECT_EQ(guest_pc(&m68k), 0x1000u) << "an instruction ran";
    EXPECT_EQ(m68k.imask, 0u) << "the interrupt was taken";
    EXPECT_EQ(beam.vpos, 5u);
    EXPECT_TRUE(m68k.special_flags & CPU_HALTED) << "only a reset ends the halt";
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST(RunLoop, CycleExactLoopLeavesWhenTheModelChanges)
{
    prepare(0, true, true);
    load_program({OP_NOP, OP_TO_020, OP_QUIT});
    handler_table[OP_QUIT] = op_unexpected;   // must not be reached in this loop
    run_loop_cycle_exact_000();
    EXPECT_EQ(unexpected_count, 0);
    EXPECT_EQ(guest_pc(&m68k), 0x1004u);
    // Handler results are ignored: the time is that of the prefetch loads' granted chip-bus
    // reads (4 cycles each).
    EXPECT_EQ(cycle_clock, 6 * 0x400u);

    // Through the main loop it continues in the loop the new settings select.
    prepare(0, true, true);
    load_program({OP_NOP, OP_TO_020, OP_NOP, OP_QUIT});
    m68k_go(1);
    EXPECT_EQ(unexpected_count, 0);
    EXPECT_EQ(guest_pc(&m68k), 0x1008u);
    // The 68020 loop adds handler times; the 68000 loop's prefetch loads read the chip bus.
    EXPECT_EQ(cycle_clock, 1234u + 8u + 10 * 0x400u);
}

TEST(RunLoop, PrefetchLoopsTakeTheirOpcodes)
{
    // 68000 prefetch loop: opcode from prefetch_op.
    prepare(0, true);
    load_program({OP_NOP, OP_QUIT});
    m68k_go(1);
    EXPECT_EQ(guest_pc(&m68k), 0x1004u);
    EXPECT_EQ(unexpected_count, 0);
    // 68020 compatible loop: opcodes through the bank, with a prefetched long.
    prepare(2, true);
    load_program({OP_NOP, OP_NOP, OP_NOP, OP_QUIT});
    m68k_go(1);
    EXPECT_EQ(guest_pc(&m68k), 0x1008u);
    EXPECT_EQ(unexpected_count, 0);
    EXPECT_EQ(cycle_clock, 3u * 1234u + 8u);
}

// A request for the debugger from either source. This build has none: the break key's request
// ends the run the way an acted-on quit does, the debugger hotkey's (or a start in the
// debugger) leaves the machine running on to the program's own quit; the first request says
// why, and only the first.
TEST(MainLoop, DebuggerRequestsWithoutDebuggerEndTheRunOnlyFromTheBreakKey)
{
    static void (*request)();
    const struct {
        const char *source;
        void (*request)();
        uint32_t end_pc;   // where the run stopped
    } cases[] = {
        {"break key", debugger_break_key, 0x1002},
        {"break key again", debugger_break_key, 0x1002},
        {"debugger hotkey", debugger_activate, 0x1006},
        {"debugger hotkey again", debugger_activate, 0x1006},
    };
    LogCapture log;
    for (const auto &c : cases) {
        prepare();
        load_program({OP_NOP, OP_NOP, OP_QUIT});
        request = c.request;
        handler_table[OP_NOP] = [](uint32_t, cpu_regs *r) -> uint32_t {
            r->pc_host += 2;
            if (guest_pc(r) == 0x1002)
                request();
            return 4;
        };
        m68k_go(1);
        EXPECT_EQ(guest_pc(&m68k), c.end_pc) << c.source;
        EXPECT_EQ(emulator.quit_state, QUIT_NOW) << c.source;
        EXPECT_EQ(cpu_loop.cpu_loop_depth, 0u) << c.source;
        EXPECT_EQ(static_cast<int>(debugger.debugger_on), 0) << c.source;
        EXPECT_FALSE(debugger_break_quit_pending()) << c.source << ": the quit was taken";
        EXPECT_EQ(cpu_loop.special_flag_requests.load(), 0u) << c.source;
        EXPECT_EQ(unexpected_count, 0) << c.source;
    }
    std::string text = log.text();
    const std::string message = "The built-in debugger is not part of this build.\n";
    size_t first = text.find(message);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(message, first + 1), std::string::npos) << "logged twice: " << text;
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST(MainLoop, DebuggerActivateRequestsTheBreak)
{
    prepare();
    debugger_activate();
    // Handed over through the request word, never by a write to special_flags itself.
    EXPECT_EQ(cpu_loop.special_flag_requests.load(), RUN_LOOP_BREAK);
    EXPECT_EQ(m68k.special_flags, 0u);
    EXPECT_NE(static_cast<int>(debugger.debugger_on), 0);
    // The run loop takes it at the next instruction.
    load_program({OP_NOP, OP_NOP});
    run_loop_fast();
    EXPECT_EQ(guest_pc(&m68k), 0x1002u);
    EXPECT_EQ(cpu_loop.special_flag_requests.load(), 0u);
    EXPECT_FALSE(m68k.special_flags & RUN_LOOP_BREAK);
    EXPECT_EQ(unexpected_count, 0);
    debugger.debugger_on = 0;
}

// While the loop sets and clears the interrupt bit of special_flags with plain updates after
// every instruction, another thread asks for a break over and over, the way the break handler
// does. Every request must end the run loop, and at the instruction after the one that saw it.
std::atomic<uint32_t> requests_made;
uint32_t requests_seen;
bool request_seen_before;
int late_breaks;

uint32_t op_set_int(uint32_t, cpu_regs *r)
{
    // The PC stays: the loop runs this one instruction until the break.
    r->special_flags |= INTERRUPT_CHECK;
    if (requests_made.load() == requests_seen + 1) {
        if (request_seen_before) {
            late_breaks++;
            r->special_flags |= RUN_LOOP_BREAK;
        }
        request_seen_before = true;
    }
    return 4;
}

TEST(RunLoop, BreakRequestIsNeverLostToAConcurrentFlagUpdate)
{
    constexpr uint32_t rounds = 20000;
    prepare();
    load_program({OP_NOP});
    handler_table[OP_NOP] = op_set_int;
    request_level(-1);   // the interrupt pass clears the bit again
    requests_made = 0;
    std::atomic<uint32_t> armed{0};
    std::thread requester([&] {
        for (uint32_t i = 1; i <= rounds; i++) {
            while (armed.load() != i)
                std::this_thread::yield();
            debugger_activate();
            requests_made.store(i);
        }
    });
    for (requests_seen = 0; requests_seen < rounds; requests_seen++) {
        request_seen_before = false;
        armed.store(requests_seen + 1);
        run_loop_fast();
    }
    requester.join();
    EXPECT_EQ(late_breaks, 0) << "requests not taken at the next instruction";
    EXPECT_EQ(cpu_loop.special_flag_requests.load(), 0u);
    EXPECT_FALSE(m68k.special_flags & RUN_LOOP_BREAK);
    debugger.debugger_on = 0;
}

// The reset step runs the real memory rebuild, so this test gives the machine 512 KB of chip
// RAM and a Kickstart image of its own whose reset vector points at OP_QUIT.
TEST(MainLoop, HardResetClearsChipRam)
{
    TempDir dir;
    bytes rom = make_rom(262144, 7);
    set_be32(rom, 0, 0x00007000);
    set_be32(rom, 4, 0x00F80010);
    rom[0x10] = OP_QUIT >> 8;
    rom[0x11] = OP_QUIT & 0xFF;
    set_rom_sum(rom);
    std::string path = dir.file("kick.rom");
    write_plain(path, rom);
    for (int32_t q : {HARD_RESET_NOW, RESET_NOW}) {
        prepare(0);
        load_program({});
        current_prefs.chipmem_size = pending_prefs.chipmem_size = 0x80000;
        std::snprintf(pending_prefs.kickstart_rom_file, sizeof pending_prefs.kickstart_rom_file, "%s",
                      path.c_str());
        LogCapture log;
        register_memory_banks();
        memory_setup();
        memory_rebuild();
        ASSERT_NE(mem.chip_ram, nullptr);
        std::memset(mem.chip_ram, 0xAA, mem.chip_ram_allocated);
        emulator.quit_state = q;
        m68k_go(1);
        std::string text = log.text();
        size_t first = text.find("chipmem cleared\n");
        if (q == HARD_RESET_NOW) {
            EXPECT_NE(first, std::string::npos);
            EXPECT_EQ(text.find("chipmem cleared\n", first + 1), std::string::npos);
            EXPECT_EQ(std::count(mem.chip_ram, mem.chip_ram + mem.chip_ram_allocated, 0), mem.chip_ram_allocated);
        } else {
            EXPECT_EQ(first, std::string::npos);
            EXPECT_EQ(mem.chip_ram[0], 0xAA);
            EXPECT_EQ(mem.chip_ram[mem.chip_ram_allocated - 1], 0xAA);
        }
        EXPECT_EQ(areg(&m68k, 7), 0x7000u);   // the reset ran
        EXPECT_EQ(guest_pc(&m68k), 0xF80012u);
        memory_release();
    }
}

TEST(MainLoop, PendingFaultTakesBusError)
{
    prepare(0);
    load_program({OP_NOP, OP_QUIT});
    poke32(4 * 2, 0x3000);
    poke16(0x3000, OP_QUIT);
    m68k.fault_kind = 1;
    m68k.fault_pc = 0x1234;
    m68k.fault_address = 0x00DFF000;
    m68k.isp = 0x8000;
    // What an earlier fault left in the record must not reach this frame.
    exceptions.address_error_info = {1, 1, 0x11111111, 0x22222222, 0xBEEF};
    LogCapture log;
    m68k_go(1);
    EXPECT_EQ(guest_pc(&m68k), 0x3002u);
    EXPECT_EQ(peek16(0x8000 - 14), 0x15u);   // data read in supervisor mode
    EXPECT_EQ(peek32(0x8000 - 14 + 2), 0x00DFF000u);
    EXPECT_EQ(peek16(0x8000 - 14 + 6), 0u);   // no opcode for a pending fault
    EXPECT_EQ(peek32(0x8000 - 14 + 10), 0x1234u);
    EXPECT_EQ(m68k.fault_kind, 0);
}

TEST(MainLoop, OddStackForcesReboot)
{
    prepare(0);
    load_program({OP_QUIT});
    m68k.fault_kind = 1;
    m68k.isp = 0x8001;
    LogCapture log;
    m68k_go(1);
    EXPECT_NE(log.text().find("double bus error or corrupted stack, forcing reboot..\n"), std::string::npos);
    EXPECT_EQ(m68k.fault_kind, 0);
    EXPECT_EQ(guest_pc(&m68k), 0x1002u);   // no exception taken
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST(MainLoopDeathTest, NotReentrant)
{
    prepare();
    cpu_loop.cpu_loop_depth = 1;
    EXPECT_EXIT(m68k_go(1), testing::ExitedWithCode(1), "Bug! m68k_go is not reentrant.");
    cpu_loop.cpu_loop_depth = 0;
    EXPECT_EXIT(m68k_go(0), testing::ExitedWithCode(1), "Internal error; file");
}

TEST(RunLoop, TraceExceptionFollowsTheNextInstruction)
{
    prepare(0);
    load_program({OP_NOP, OP_NOP, OP_BREAK});
    poke32(4 * 9, 0x3000);
    poke16(0x3000, OP_BREAK);
    m68k.sr = 0xA700;
    m68k.s = 1;
    m68k.imask = 7;
    unpack_status_register(&m68k);   // T1 on: trace flag
    run_loop_fast();
    EXPECT_EQ(guest_pc(&m68k), 0x3002u);
    EXPECT_EQ(exceptions.trace_pc, 0x1002u);
    EXPECT_EQ(peek32(0x8000 - 4), 0x1004u);   // stacked PC: after the second instruction
    EXPECT_EQ(m68k.t1, 0);
}

}   // namespace
