/*
 * Checks the emulated address space: which bank serves each 64 KB slot, how banks answer reads,
 * writes, range checks and pointer translations, and how the table is laid out again when settings
 * change. Apart from one death test on map_bank_range, the tests build on the MemoryMap fixture:
 * they change settings, rebuild, then go through get_long, put_long and their kin or look into
 * bank_table itself. RAM sizes are set in pending_prefs and reach the table with a rebuild, while
 * map_bank_slot, map_bank_range and set_overlay change slots at once. The table tests and the CPU
 * path and route tests share apply_settings, so they see the same order of steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "autoconf.h"
#include "cia.h"
#include "cpu-handlers/cpu_ops.h"
#include "custom.h"
#include "rtc.h"
#include "kickrep.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "memory_fixture.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "support.h"

namespace {

// Counts occurrences of the needle, not lines: the search resumes one character after the start of
// each hit, so two hits on one line count twice. Needles that end in a newline tie the count to
// whole message ends.
int count_lines(const std::string &s, const std::string &needle)
{
    int n = 0;
    for (size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1))
        n++;
    return n;
}

// ---- Where each area answers ----

struct mirror_case {
    const char *what;
    uint32_t bogomem;
    int addr24;
    uint32_t write_at;
    uint32_t read_at;
    bool same;   // the read sees the written long
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a parameter
// instead of its raw bytes.
void PrintTo(const mirror_case &c, std::ostream *os)
{
    *os << c.what;
}

// Each parameter runs as a test of its own with a newly built fixture, so a long written by one
// case cannot satisfy the next.
class MemoryMirrors : public MemoryMap, public ::testing::WithParamInterface<mirror_case> {};

TEST_P(MemoryMirrors, WriteAtOneAddressIsSeenOrNotAtAnother)
{
    const mirror_case &c = GetParam();
    // Both settings must be in place before rebuild, which lays out the table from them.
    current_prefs.cpu_24bit_addressing = c.addr24;
    pending_prefs.bogomem_size = c.bogomem;
    rebuild();
    put_long(c.write_at, 0xCAFEF00D);
    if (c.same)
        EXPECT_EQ(get_long(c.read_at), 0xCAFEF00Du) << c.what;
    else
        EXPECT_NE(get_long(c.read_at), 0xCAFEF00Du) << c.what;
}

// 512 KB is 0x80000, so 0x080004 is 0x000004 one repeat further on. With 24-bit addressing the top
// byte is dropped, which turns 0xFF000100 into 0x000100. The last long of 1.5 MB slow RAM is
// 0xC00000 + 0x180000 - 4 = 0xD7FFFC. The lambda names cases by index because test names may not
// contain the spaces and punctuation of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryMirrors,
    ::testing::Values(
        mirror_case{"512 KB chip RAM repeats at 512 KB", 0, 1, 0x000004, 0x080004, true},
        mirror_case{"512 KB chip RAM repeats at 1 MB", 0, 1, 0x000004, 0x100004, true},
        mirror_case{"512 KB chip RAM repeats at 1.5 MB", 0, 1, 0x180004, 0x000004, true},
        mirror_case{"chip RAM area ends at 2 MB", 0, 1, 0x000004, 0x200004, false},
        mirror_case{"24-bit: chip RAM in the second 16 MB", 0, 1, 0x000100, 0x01000100, true},
        mirror_case{"24-bit: chip RAM in the last 16 MB", 0, 1, 0x000100, 0xFF000100, true},
        mirror_case{"24-bit off: no repeat at 16 MB", 0, 0, 0x000100, 0x01000100, false},
        mirror_case{"slow RAM at 0xC00000", 0x80000, 1, 0xC00010, 0xC00010, true},
        mirror_case{"24-bit: slow RAM at 0x01C00000", 0x80000, 1, 0xC00010, 0x01C00010, true},
        mirror_case{"24-bit: slow RAM at 0xFFC00000", 0x80000, 1, 0xC00010, 0xFFC00010, true},
        mirror_case{"24-bit off: slow RAM not at 0x01C00000", 0x80000, 0, 0xC00010, 0x01C00010, false},
        mirror_case{"1.5 MB slow RAM: second MB is its own", 0x180000, 1, 0xC00020, 0xD00020, false},
        mirror_case{"1.5 MB slow RAM: last long", 0x180000, 1, 0xD7FFFC, 0xD7FFFC, true},
        mirror_case{"slow RAM is not chip RAM", 0x80000, 1, 0xC00010, 0x000010, false}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

struct bank_case {
    uint32_t addr;
    mem_bank *bank;
};

TEST_F(MemoryMap, EachAreaIsServedByItsBank)
{
    // 24-bit addressing off: with it on, chip RAM repeats over 0x07000000 as well.
    current_prefs.cpu_24bit_addressing = 0;
    pending_prefs.bogomem_size = 0x80000;
    pending_prefs.a3000mem_size = 0x100000;
    rebuild();
    // Areas are probed at their edges. Slow RAM of 0x80000 bytes ends at 0xC7FFFF, so 0xC80000
    // already belongs to the custom registers, and board RAM of 0x100000 bytes ends at 0x070FFFFF,
    // with 0x07100000 unmapped behind it.
    const std::vector<bank_case> cases = {
        {0x000000, &chip_ram_bank},     {0x1FFFFF, &chip_ram_bank},
        {0x200000, &unmapped_bank},     {0xA00000, &cia_regs_bank},
        {0xBFE001, &cia_regs_bank},     {0xC00000, &slow_ram_bank},
        {0xC7FFFF, &slow_ram_bank},     {0xC80000, &custom_reg_bank},
        {0xDFF000, &custom_reg_bank},   {0xDC0000, &rtc_bank},
        {0xE80000, &autoconfig_bank},   {0xE00000, &unmapped_bank},
        {0xF00000, &rtarea_rom_bank},   {0xF10000, &unmapped_bank},
        {0xF80000, &rom_bank},          {0xFFFFFF, &rom_bank},
        {0x07000000, &board_ram_bank},  {0x070FFFFF, &board_ram_bank},
        {0x07100000, &unmapped_bank},   {0x10000000, &unmapped_bank},
        {0xE9000000, &unmapped_bank},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get_bank(c.addr), c.bank) << std::hex << c.addr;
}

TEST_F(MemoryMap, SlowRamOfTwoMegabytesIsMappedOnlyUpTo1_75MB)
{
    // 2 MB from 0xC00000 would reach 0xDFFFFF and bury the clock and the custom registers. The
    // mapping stops before 0xDC0000, which is 0x1C0000 bytes or 1.75 MB.
    pending_prefs.bogomem_size = 0x200000;
    rebuild();
    EXPECT_EQ(get_bank(0xDB0000), &slow_ram_bank);
    EXPECT_EQ(get_bank(0xDC0000), &rtc_bank);
    EXPECT_EQ(get_bank(0xDD0000), &custom_reg_bank);
}

TEST_F(MemoryMap, SlowRamOf1_5MBIsDistinctMemoryThroughout)
{
    pending_prefs.bogomem_size = 0x180000;
    rebuild();
    ASSERT_EQ(mem.slow_ram_allocated, 0x180000u);
    // Each of the 24 slots gets its own address as its value. All writes come before the first
    // read, so if two slots shared storage, the later write would show up in the earlier slot.
    for (uint32_t a = 0xC00000; a < 0xD80000; a += 0x10000)
        put_long(a, a);
    for (uint32_t a = 0xC00000; a < 0xD80000; a += 0x10000)
        EXPECT_EQ(get_long(a), a) << std::hex << a;
    EXPECT_EQ(get_bank(0xD80000), &custom_reg_bank);
    EXPECT_EQ(slow_ram_bank.check(0xD7FFFC, 4), 1);
    // Five bytes from 0xD7FFFC end one byte beyond the area, while four end exactly at its last
    // byte.
    EXPECT_EQ(slow_ram_bank.check(0xD7FFFC, 5), 0);
}

TEST_F(MemoryMap, CheckAnswersWhetherTheRangeLiesInTheStorage)
{
    // 0x7FFF0 + 16 is 0x80000, exactly the end of 512 KB, and one byte more fails even though
    // reads there would repeat from the start of chip RAM. The size 0xFFFFFFFF must be refused too
    // and not wrap around to a small end address. Register banks have no storage, so their check
    // gives 0.
    EXPECT_EQ(chip_ram_bank.check(0x7FFF0, 16), 1);
    EXPECT_EQ(chip_ram_bank.check(0x7FFF0, 17), 0);
    EXPECT_EQ(chip_ram_bank.check(0x0, 0xFFFFFFFFu), 0);
    EXPECT_EQ(rom_bank.check(0xFFFFFC, 4), 1);
    EXPECT_EQ(rom_bank.check(0xFFFFFC, 8), 0);
    EXPECT_EQ(custom_reg_bank.check(0xDFF000, 2), 0);
}

TEST_F(MemoryMap, AccessesAtTheLastByteOfAnAreaStayInsideItsBlock)
{
    // A long at the last byte reads three bytes of padding; the sanitizer build checks it.
    put_byte(0x7FFFF, 0xAB);
    EXPECT_EQ(get_long(0x7FFFF) >> 24, 0xABu);
    uint8_t *p = get_host_pointer(0x7FFFF);
    // Copying HOST_BLOCK_GUARD + 1 bytes from the last byte of chip RAM touches that byte and the
    // whole guard behind it, which must be readable host memory.
    uint8_t pad[HOST_BLOCK_GUARD + 1];
    std::memcpy(pad, p, sizeof pad);
    EXPECT_EQ(pad[0], 0xAB);
    // Only the top byte is compared, because the rest of the word or long comes from beyond the
    // area's last byte.
    EXPECT_EQ(get_word(0xFFFFFF) >> 8, mem.rom_image[0x7FFFF]);
    EXPECT_EQ(get_long(0xF0FFFF) >> 24, rtarea[0xFFFF]);
}

TEST_F(MemoryMap, CycleExactChipBankIsUsedForCycleExact68020Settings)
{
    // Both settings are needed for the cycle-exact bank: with cpu_type back at 0 and
    // cpu_cycle_exact still on, the ordinary chip RAM bank returns.
    current_prefs.cpu_cycle_exact = 1;
    current_prefs.cpu_type = 2;
    rebuild();
    EXPECT_EQ(get_bank(0x000000), &chip_ram_ce_bank);
    put_word(0x1000, 0x1234);
    EXPECT_EQ(get_word(0x1000), 0x1234u);
    current_prefs.cpu_type = 0;
    rebuild();
    EXPECT_EQ(get_bank(0x000000), &chip_ram_bank);
}

TEST_F(MemoryMap, BoardRamAnswersAt0x07000000)
{
    current_prefs.cpu_24bit_addressing = 0;
    pending_prefs.a3000mem_size = 0x100000;
    rebuild();
    // The first and the last long of 1 MB are both written before either is read, so a wrong mask
    // that folded them together would be noticed.
    put_long(0x07000000, 0x11223344);
    put_long(0x070FFFFC, 0x55667788);
    EXPECT_EQ(get_long(0x07000000), 0x11223344u);
    EXPECT_EQ(get_long(0x070FFFFC), 0x55667788u);
}

// ---- The whole table ----

struct table_case {
    const char *what;
    int addr24;
    // The first three are sizes in bytes. maprom is not a size but the guest address where the
    // writable view of the Kickstart is mapped, and 0 leaves the view out.
    uint32_t chipmem, bogomem, a3000mem, maprom;
    int cpu_type, cycle_exact;
    int overlay;   // -1: as the rebuild leaves it, else set_overlay's argument
    // Expected text of describe_bank_table(), or null in the list for the CPU path tests, which do
    // not read it.
    const char *table;
};

// The case's settings applied with a rebuild, as a reset does, then its overlay.
void apply_settings(const table_case &c)
{
    current_prefs.cpu_24bit_addressing = c.addr24;
    pending_prefs.chipmem_size = c.chipmem;
    pending_prefs.bogomem_size = c.bogomem;
    pending_prefs.a3000mem_size = c.a3000mem;
    current_prefs.maprom = c.maprom;
    current_prefs.cpu_type = c.cpu_type;
    current_prefs.cpu_cycle_exact = c.cycle_exact;
    memory_rebuild();
    // The overlay has to follow the rebuild, because a rebuild puts chip RAM back at address 0.
    // The table test relies on this: its third case expects chip RAM there straight after the case
    // with the ROM overlay.
    if (c.overlay >= 0)
        set_overlay(c.overlay);
}

TEST_F(MemoryMap, WholeBankTableForEachConfiguration)
{
    // The numbers are slots, the upper 16 bits of an address. Slow RAM of 0x80000 bytes takes 8
    // slots, 00C0-00C7, and 0x180000 bytes take 24, 00C0-00D7. Chip RAM fills 32 slots even at 512
    // KB because it repeats, and 64 slots at 4 MB. A maprom view is 8 slots long, but from
    // 0xFFFC0000 only four are left, FFFC-FFFF. With 24-bit addressing the remaining 255 pages of
    // 256 slots equal the first and shrink to one line.
    const std::vector<table_case> cases = {
        {"512 KB chip RAM, 24-bit", 1, 0x80000, 0, 0, 0, 0, 0, -1,
         "0000-001F chip\n"
         "0020-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 -\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "pages 01-FF as page 00\n"},
        {"ROM overlay at 0", 1, 0x80000, 0, 0, 0, 0, 0, 0,
         "0000-001F rom\n"
         "0020-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 -\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "pages 01-FF as page 00\n"},
        {"32-bit, slow, board RAM, maprom", 0, 0x80000, 0x80000, 0x100000, 0x200000, 0, 0, -1,
         "0000-001F chip\n"
         "0020-0027 maprom\n"
         "0028-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00C7 slow\n"
         "00C8-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 -\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "0100-06FF -\n"
         "0700-070F board\n"
         "0710-FFFF -\n"},
        {"2 MB chip, 1.5 MB slow, cycle-exact 68020", 1, 0x200000, 0x180000, 0, 0, 2, 1, -1,
         "0000-001F chip-ce\n"
         "0020-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00D7 slow\n"
         "00D8-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 -\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "pages 01-FF as page 00\n"},
        {"4 MB chip, 2 MB slow and board, maprom at the top", 0, 0x400000, 0x200000, 0x200000, 0xFFFC0000, 4, 0, -1,
         "0000-003F chip\n"
         "0040-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00DB slow\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 -\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "0100-06FF -\n"
         "0700-071F board\n"
         "0720-FFFB -\n"
         "FFFC-FFFF maprom\n"},
    };
    // The cases run one after another on the same map, so a slot left over from the previous
    // configuration would also show as a difference.
    for (const auto &c : cases) {
        apply_settings(c);
        EXPECT_EQ(describe_bank_table(), c.table) << c.what;
    }
}

// ---- The CPU's plain path ----

// Fills a RAM area with a pattern that differs from byte to byte and from area to area.
void fill_area(uint8_t *area, uint32_t size, uint32_t seed)
{
    // The unsigned product wraps modulo 2^32 by definition, and the cast keeps bits 13 to 20 of
    // the sum.
    for (uint32_t i = 0; i < size; i++)
        area[i] = static_cast<uint8_t>((i * 2654435761u + seed) >> 13);
}

// Whether the CPU's accesses (cpu_ops.h bank_access) reach a slot without its bank's functions,
// by the slot's bank: the RAM areas for reads and writes, the Kickstart and the extended ROM for
// reads, the writable view of the Kickstart for both, nothing else.
bool plain_reads_expected(const mem_bank *b)
{
    // Banks are told apart by their address, not their contents. chip_ram_ce_bank is not listed,
    // so with a cycle-exact 68020 chip RAM goes through its bank's functions while slow RAM stays
    // plain.
    return b == &chip_ram_bank || b == &slow_ram_bank || b == &board_ram_bank || b == &rom_bank ||
           b == &rom_writable_bank || b == &ext_rom_bank;
}
// The two ROM banks that allow plain reads are missing here: their writes have to reach the bank's
// functions, which ignore and log them or, in write-once mode, store them.
bool plain_writes_expected(const mem_bank *b)
{
    return b == &chip_ram_bank || b == &slow_ram_bank || b == &board_ram_bank || b == &rom_writable_bank;
}

// Every slot of the table has plain pointers exactly where its bank is plain memory, and through
// them the CPU reads and writes the bytes that the bank's functions read and write, at the
// slot's ends (longs and words running on into the next slot) and inside it, odd addresses too.
void expect_plain_path_as_the_banks(const char *what)
{
    int mismatches = 0;
    // One wrong range could fail in thousands of slots, so the walk ends once five mismatches are
    // counted. The limit is tested between slots only, and a single slot may go past it.
    for (int slot = 0; slot < BANK_SLOTS && mismatches < 5; slot++) {
        const mem_bank *b = bank_table[slot];
        // A null pointer sends the CPU to the bank's functions. Reads and writes are separate, so
        // a ROM slot can be plain for reads only.
        bool reads = bank_map.plain_read[slot] != nullptr, writes = bank_map.plain_write[slot] != nullptr;
        if (reads != plain_reads_expected(b) || writes != plain_writes_expected(b)) {
            ADD_FAILURE() << what << ": slot " << std::hex << slot << " plain reads " << reads << ", writes " << writes;
            mismatches++;
        }
        // Without plain pointers there is nothing to compare, and leaving here keeps the accesses
        // below away from the chip registers and the clock.
        if (!reads && !writes)
            continue;
        // A long at 0xFFFC is the last that fits in a slot. From 0xFFFD to 0xFFFF longs run into
        // the next slot, and at 0xFFFF words do too.
        for (uint32_t off : {0x0u, 0x1u, 0x2u, 0x7FFFu, 0x8000u, 0xFFFCu, 0xFFFDu, 0xFFFEu, 0xFFFFu}) {
            // The shift binds tighter than the OR, and the cast comes first so that slots from
            // 0x8000 up do not shift into the sign bit of an int.
            uint32_t a = static_cast<uint32_t>(slot) << 16 | off;
            if (reads && (bank_access::read_long(a) != get_long(a) || bank_access::read_word(a) != get_word(a) ||
                          bank_access::read_byte(a) != get_byte(a))) {
                ADD_FAILURE() << what << ": read at " << std::hex << a;
                mismatches++;
            }
            if (!writes)
                continue;
            // Writes go through the CPU's path and are read back through the bank. The word and
            // the byte lie within the first two bytes of the long, so putting back this one long
            // undoes all three writes. That matters because repeats and mirrors visit the same
            // storage again under other slots.
            uint32_t before = get_long(a);
            bank_access::write_long(a, 0x8BADF00D);
            bool long_ok = get_long(a) == 0x8BADF00D;
            bank_access::write_word(a, 0x1234);
            bool word_ok = get_word(a) == 0x1234;
            bank_access::write_byte(a, 0xA5);
            bool byte_ok = get_byte(a) == 0xA5;
            put_long(a, before);
            if (!long_ok || !word_ok || !byte_ok) {
                ADD_FAILURE() << what << ": write at " << std::hex << a;
                mismatches++;
            }
        }
    }
}

// The configurations that the CPU's paths through the table are checked in.
const std::vector<table_case> cpu_path_configurations = {
    {"512 KB chip RAM, 24-bit", 1, 0x80000, 0, 0, 0, 0, 0, -1, nullptr},
    {"ROM overlay at 0", 1, 0x80000, 0, 0, 0, 0, 0, 0, nullptr},
    {"overlay back to chip RAM", 1, 0x80000, 0, 0, 0, 0, 0, 1, nullptr},
    {"32-bit, slow, board RAM, maprom", 0, 0x80000, 0x80000, 0x100000, 0x200000, 0, 0, -1, nullptr},
    {"2 MB chip, 1.5 MB slow, cycle-exact 68020", 1, 0x200000, 0x180000, 0, 0, 2, 1, -1, nullptr},
    {"1 MB chip, 1.5 MB slow, 68000", 1, 0x100000, 0x180000, 0, 0, 0, 0, -1, nullptr},
    {"4 MB chip, 2 MB slow and board, maprom at the top", 0, 0x400000, 0x200000, 0x200000, 0xFFFC0000, 4, 0, -1, nullptr},
    {"1 MB chip, 1.5 MB slow, maprom in the CIAs' range", 1, 0x100000, 0x180000, 0, 0xA80000, 0, 0, -1, nullptr},
    {"4 MB chip under the overlay, 32-bit, board RAM", 0, 0x400000, 0x80000, 0x100000, 0x200000, 4, 0, 0, nullptr},
};

TEST_F(MemoryMap, CpuReachesPlainMemoryAsTheBanksDoInEveryConfiguration)
{
    for (const auto &c : cpu_path_configurations) {
        apply_settings(c);
        // The fill comes after the settings are applied, since a rebuild may allocate new storage.
        // With varied bytes a wrong offset gives a different value, which memory full of zeros
        // would hide. Chip RAM needs no null check because a rebuild without it ends the run,
        // whereas slow and board RAM are absent at size 0.
        fill_area(mem.chip_ram, mem.chip_ram_allocated, 1);
        if (mem.slow_ram != nullptr)
            fill_area(mem.slow_ram, mem.slow_ram_allocated, 2);
        if (mem.board_ram != nullptr)
            fill_area(mem.board_ram, mem.board_ram_allocated, 3);
        expect_plain_path_as_the_banks(c.what);
    }
}

// ---- The cycle-exact 68000's routes ----

// The route the cycle-exact 68000 takes by the full 32-bit address, whatever is mapped there:
// chip RAM's 2 MB and 0xC00000-0xDFFFFF over the chip bus, 0xA00000-0xBFFFFF to the CIAs'
// bank, everything else (every 24-bit mirror too) as other memory.
bus_route route_by_address(uint32_t a)
{
    if (a <= 0x1FFFFFu || (a >= 0xC00000u && a <= 0xDFFFFFu))
        return bus_route::chip_bus;
    if (a >= 0xA00000u && a <= 0xBFFFFFu)
        return bus_route::cia;
    return bus_route::other;
}

// In every configuration, the overlay's ROM, slow RAM, the battery clock, a maprom view in the
// CIAs' range, large chip RAM and the mirrors included, each slot keeps that route.
TEST_F(MemoryMap, EverySlotTakesTheRouteOfItsFullAddressInEveryConfiguration)
{
    for (const auto &c : cpu_path_configurations) {
        apply_settings(c);
        int mismatches = 0;
        for (int slot = 0; slot < BANK_SLOTS && mismatches < 5; slot++) {
            uint32_t a = static_cast<uint32_t>(slot) << 16;
            // The first and the last byte of the slot are both compared with the route of its
            // first address. This is enough because the range limits in route_by_address fall on
            // slot boundaries.
            if (bus_route_at(a) != route_by_address(a) || bus_route_at(a | 0xFFFF) != route_by_address(a)) {
                ADD_FAILURE() << c.what << ": slot " << std::hex << slot << " route "
                              << static_cast<int>(bus_route_at(a));
                mismatches++;
            }
        }
    }
}

// The routes are the ranges', not the banks': a bank mapped anywhere takes the route of where it
// is mapped, and a whole-table fill leaves the routes alone.
TEST_F(MemoryMap, MappingABankLeavesTheRouteOfItsSlots)
{
    // The second argument is a slot number and the third a count of slots, so this covers 0x300000
    // to 0x31FFFF.
    map_bank_range(&chip_ram_bank, 0x30, 2, 0);
    map_bank_slot(0xA4, &rom_bank);
    map_bank_slot(0xE0, &custom_reg_bank);
    EXPECT_EQ(bus_route_at(0x300000), bus_route::other);
    EXPECT_EQ(bus_route_at(0xA40000), bus_route::cia);
    EXPECT_EQ(bus_route_at(0xE00000), bus_route::other);
    fill_unmapped();
    EXPECT_EQ(bus_route_at(0x000000), bus_route::chip_bus);
    EXPECT_EQ(bus_route_at(0xBF0000), bus_route::cia);
    EXPECT_EQ(bus_route_at(0xDF0000), bus_route::chip_bus);
}

TEST_F(MemoryMap, CpuReadsFollowTheKickstartThroughTheWriteOnceMode)
{
    mem.a1000_boot_rom = static_cast<uint8_t *>(host_alloc(65536, "boot"));
    ASSERT_NE(mem.a1000_boot_rom, nullptr);
    mem.a1000_boot_rom_size = 65536;
    fill_area(mem.a1000_boot_rom, 65536, 4);
    // Installing puts the ROM area into write-once mode. Reads stay plain, but the slots must have
    // no plain write pointer, or writes would bypass the function that stores the Kickstart and
    // watches for the locking write.
    boot_rom_a1000_install();
    expect_plain_path_as_the_banks("write-once mode");
    // 0xF90010 is 0x10010 bytes into the ROM area. The boot ROM is 64 KB, so it repeats and the
    // read lands at offset 0x10.
    EXPECT_EQ(bank_access::read_long(0xF90010), get_be32(mem.a1000_boot_rom + 0x10)) << "the boot ROM repeats";

    // The guest writes its Kickstart above 0xFC0000, then a write below locks it.
    for (uint32_t a = 0xFC0000; a < 0x1000000; a += 4)
        bank_access::write_long(a, a * 3);
    bank_access::write_long(0xF80000, 0);
    EXPECT_EQ(mem.rom_write_once, 0u);
    expect_plain_path_as_the_banks("locked");
    // After the lock the 256 KB written from 0xFC0000 answer from 0xF80000 as well. 0xF90010 is
    // 0x10010 into the lower half and matches 0xFD0010 in the upper, hence that address times 3.
    // The CPU's plain pointers must have followed the change, or the boot ROM would still be read.
    EXPECT_EQ(bank_access::read_long(0xF90010), 0xFD0010u * 3) << "the written Kickstart answers in both halves";
    EXPECT_EQ(bank_access::read_long(0xFD0010), 0xFD0010u * 3);

    boot_rom_a1000_install();
    EXPECT_EQ(bank_access::read_long(0xF90010), get_be32(mem.a1000_boot_rom + 0x10)) << "the boot ROM again";
}

TEST_F(MemoryMap, SlotsMappedToOtherBanksOrCopiesOfAPlainBankUseTheirFunctions)
{
    // Both are static because a lambda without captures can use them and still convert to the
    // plain function pointer in wget.
    static uint32_t reads;
    static mem_bank counting;
    counting = chip_ram_bank;
    counting.wget = [](uint32_t a) { reads++; return chip_ram_bank.wget(a); };
    map_bank_slot(3, &counting);
    // Zeroed after the mapping, so that only the CPU's read below is counted.
    reads = 0;
    bank_access::read_word(0x30000);
    EXPECT_EQ(reads, 1u) << "a copy of the chip RAM bank is not plain";
    EXPECT_EQ(bank_map.plain_read[3], nullptr);
    map_bank_slot(3, &chip_ram_bank);
    // Slot 3 starts at 0x30000, and its plain pointer is the host address of that byte. Mapping
    // the real bank again must bring the pointer back, not just the table entry.
    EXPECT_EQ(bank_map.plain_read[3], mem.chip_ram + 0x30000);
    fill_unmapped();
    EXPECT_EQ(bank_map.plain_read[0], nullptr);
    EXPECT_EQ(bank_map.plain_write[0], nullptr);
}

// ---- map_bank_range ----

TEST_F(MemoryMap, MappingNearTheTopOfTheSpaceStopsAtTheLastSlot)
{
    // 0xFFFC + 8 passes the end of the table by four slots, so only 0xFFFC to 0xFFFF may be
    // written, and the slot below must keep its bank.
    map_bank_range(&chip_ram_bank, 0xFFFC, 8, 0);
    for (int i = 0xFFFC; i < BANK_SLOTS; i++)
        EXPECT_EQ(bank_table[i], &chip_ram_bank);
    EXPECT_EQ(bank_table[0xFFFB], &rom_bank) << "24-bit mirror of 0xFB0000";
}

TEST_F(MemoryMap, MaprowAtTheTopOfTheSpaceIsClippedToTheTable)
{
    // The 512 KB view would end 256 KB above the 32-bit space. The slots that do exist must still
    // be mapped.
    current_prefs.maprom = 0xFFFC0000;
    rebuild();
    EXPECT_EQ(get_bank(0xFFFF0000), &rom_writable_bank);
}

TEST_F(MemoryMap, A24BitRangeCrossing16MBOnlyWritesInsideTheTable)
{
    current_prefs.cpu_24bit_addressing = 1;
    // Slots 0xF8 to 0x107 cross the first 16 MB. Repeated in every 16 MB, the last copy starts at
    // 0xFFF8 and would run to 0x10007, so it has to be cut at 0xFFFF.
    map_bank_range(&slow_ram_bank, 0xF8, 0x10, 0);
    EXPECT_EQ(bank_table[0xFFFF], &slow_ram_bank);
    EXPECT_EQ(bank_table[0x0100 + 0xF8], &slow_ram_bank);
}

// A bank of a component of the test's own, registered in place of the chipset's.
mem_bank test_bank_a = unmapped_bank;
mem_bank test_bank_b = unmapped_bank;
// Holds what slot 0 contained when the registered function ran, which is how the test sees the
// order of the steps.
mem_bank *seen_at_zero;

// A step registered as a function does its own mapping during the rebuild. It looks at slot 0
// first and then takes 0x200000 to 0x21FFFF.
void map_test_bank_b()
{
    seen_at_zero = bank_table[0];
    map_bank_range(&test_bank_b, 0x20, 2, 0);
}

TEST_F(MemoryMap, RegisteredStepsMapInTheirOrderAndARegistrationReplacesTheLast)
{
    // The CIA step comes before slow RAM, which covers what it maps at 0xC00000.
    pending_prefs.bogomem_size = 0x80000;
    // The range covers 0xC00000 to 0xCFFFFF. Slow RAM of 0x80000 bytes is mapped later and takes
    // the first 8 slots, which leaves 0xC80000 to 0xCFFFFF to the test bank. The custom registers,
    // which otherwise answer there, begin at 0xD00000.
    memory_map_register(map_step::cia_regs, &test_bank_a, 0xC0, 0x10);
    // The cartridge step comes last: chip RAM is in place when it runs.
    memory_map_register(map_step::cartridge, &test_bank_b, 0x30, 1);
    memory_map_register(map_step::cartridge, map_test_bank_b);
    // Cleared before the rebuild, so a bank found here afterwards proves that the function ran in
    // this rebuild.
    seen_at_zero = nullptr;
    rebuild();
    EXPECT_EQ(get_bank(0xA00000), &unmapped_bank) << "the CIAs' range gave way to the new one";
    EXPECT_EQ(get_bank(0xC00000), &slow_ram_bank);
    EXPECT_EQ(get_bank(0xC80000), &test_bank_a);
    EXPECT_EQ(get_bank(0xCF0000), &test_bank_a);
    EXPECT_EQ(get_bank(0xD00000), &custom_reg_bank);
    EXPECT_EQ(seen_at_zero, &chip_ram_bank);
    EXPECT_EQ(get_bank(0x200000), &test_bank_b);
    EXPECT_EQ(get_bank(0x210000), &test_bank_b);
    EXPECT_EQ(get_bank(0x300000), &unmapped_bank) << "the function replaced the fixed range";
    EXPECT_EQ(bus_route_at(0xA00000), bus_route::other) << "the CIAs' route went with their range";
    EXPECT_EQ(bus_route_at(0xC80000), bus_route::other) << "the range registered without a route";
    // Restores the chipset's own steps. The rebuild must then bring back the CIAs' range and both
    // routes and leave nothing of the cartridge step at 0x200000.
    register_memory_banks();
    rebuild();
    EXPECT_EQ(get_bank(0xA00000), &cia_regs_bank);
    EXPECT_EQ(get_bank(0x200000), &unmapped_bank);
    EXPECT_EQ(bus_route_at(0xA00000), bus_route::cia);
    EXPECT_EQ(bus_route_at(0xC80000), bus_route::chip_bus);
}

TEST(BankMappingDeathTest, RealSizeBeyondTheRangeIsABrokenMapping)
{
    // Two slots hold 0x20000 bytes, less than the real size of 0x30000, and the call ends the
    // process. The message prints its numbers in hexadecimal without a prefix.
    EXPECT_EXIT(map_bank_range(&chip_ram_bank, 0x10, 2, 0x30000), ::testing::ExitedWithCode(EXIT_FAILURE_RUN),
                "Broken mapping, size=2, realsize=30000\nStart is 10\nReducing memory sizes, especially "
                "chipmem, may fix this problem\nInternal error; file .*memory.cpp, line [0-9]+");
}

// ---- Unmapped space ----

struct unmapped_case {
    int cpu_type;
    char op;   // 'l', 'w', 'b'
    uint32_t addr;
    uint32_t expect;
};

TEST_F(MemoryMap, UnmappedReadsFloatThePrefetchWordOnlyOn68000And68010)
{
    // The word read is the one last prefetched. A long repeats it, and a byte takes its high half
    // at an even address, 0x4E, and its low half at an odd one, 0x71. From cpu_type 2 up the
    // result is 0.
    m68k.prefetch_ext = 0x4E71;
    const std::vector<unmapped_case> cases = {
        {0, 'w', 0x300000, 0x4E71},     {0, 'l', 0x300000, 0x4E714E71},
        {0, 'b', 0x300000, 0x4E},       {0, 'b', 0x300001, 0x71},
        {1, 'w', 0x300002, 0x4E71},     {1, 'b', 0x300003, 0x71},
        {2, 'w', 0x300000, 0},          {2, 'l', 0x300000, 0},
        {2, 'b', 0x300001, 0},          {4, 'w', 0x300000, 0},
    };
    for (const auto &c : cases) {
        // No rebuild is needed here, because the unmapped bank looks at the CPU type on each read.
        current_prefs.cpu_type = c.cpu_type;
        uint32_t v = c.op == 'l' ? get_long(c.addr) : c.op == 'w' ? get_word(c.addr) : get_byte(c.addr);
        EXPECT_EQ(v, c.expect) << "cpu " << c.cpu_type << " " << c.op << " " << std::hex << c.addr;
    }
}

TEST_F(MemoryMap, UnmappedWritesAreIgnoredAndCheckFails)
{
    put_long(0x300000, 0x12345678);
    // With this CPU type an unmapped read gives 0, not the prefetch word, so a value that had been
    // stored would stand out.
    current_prefs.cpu_type = 2;
    EXPECT_EQ(get_long(0x300000), 0u);
    EXPECT_EQ(unmapped_bank.check(0x300000, 2), 0);
}

TEST_F(MemoryMap, UnmappedAccessMessagesNeedTheSettingAndStopAfterTwenty)
{
    LogCapture cap;
    get_word(0x300000);
    EXPECT_EQ(cap.text(), "") << "nothing is logged with log_illegal_mem off";
    current_prefs.log_illegal_mem = 1;
    get_long(0x300000);
    get_word(0x300002);
    get_byte(0x300003);
    put_long(0x300004, 1);
    put_word(0x300006, 1);
    put_byte(0x300007, 1);
    unmapped_bank.check(0x300008, 4);
    std::string t = cap.text();
    EXPECT_NE(t.find("Illegal lget at 00300000\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal wget at 00300002\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal bget at 00300003\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal lput at 00300004\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal wput at 00300006\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal bput at 00300007\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal check at 00300008\n"), std::string::npos);
    // Seven messages are out already, one per kind of access, and these 13 make 20. The count is
    // shared by reads, writes and checks. The read made while logging was off must not have used
    // up a message, or only 19 would appear.
    for (int i = 0; i < 13; i++)
        get_word(0x400000 + static_cast<uint32_t>(i) * 2);
    EXPECT_EQ(count_lines(cap.text(), "Illegal "), 20);
    get_word(0x500000);   // the 21st
    put_long(0x500000, 0);
    t = cap.text();
    EXPECT_EQ(count_lines(t, "Illegal "), 20);
    EXPECT_EQ(t.find("00500000"), std::string::npos);
}

// ---- Kickstart ROM banks ----

TEST_F(MemoryMap, RomWritesAreIgnoredAndLoggedEveryTime)
{
    current_prefs.log_illegal_mem = 1;
    unmapped.illegal_access_count = 20;   // the unmapped cap does not apply to ROM writes
    uint32_t before = get_long(0xF80000);
    LogCapture cap;
    put_long(0xF80000, 0xDEADBEEF);
    put_word(0xF80000, 0xDEAD);
    put_byte(0xF80001, 0xAD);
    put_long(0xF80000, 0xDEADBEEF);
    EXPECT_EQ(get_long(0xF80000), before);
    std::string t = cap.text();
    // Two of the four writes are longs to the same address, and each must leave its own line.
    EXPECT_EQ(count_lines(t, "Illegal kickmem lput at 00f80000\n"), 2);
    EXPECT_EQ(count_lines(t, "Illegal kickmem wput at 00f80000\n"), 1);
    EXPECT_EQ(count_lines(t, "Illegal kickmem bput at 00f80001\n"), 1);
}

TEST_F(MemoryMap, WriteOnceModeStoresAboveFC0000AndEndsOnALowerWrite)
{
    // The A1000 boot state: boot ROM visible, the guest writes its Kickstart to 0xFC0000.
    std::memset(mem.rom_image, 0, ROM_SPACE_SIZE);
    put_be32(mem.rom_image + 0, 0xB0070000);
    // With this mask reads see only the first 64 KB of the image, while writes from 0xFC0000 up go
    // to its upper half: 0xFC0000 is offset 0x40000 and 0xFFFFFF is offset 0x7FFFF. That is why
    // the boot ROM stays visible while the Kickstart is being written.
    mem.rom_mask = 0xFFFF;
    mem.rom_write_once = 1;
    put_long(0xFC0000, 0x11114EF9);
    // This word is taken as the Kickstart version when the memory is locked.
    put_word(0xFC000C, 0x0022);
    put_byte(0xFFFFFF, 0x5A);
    EXPECT_EQ(get_be32(mem.rom_image + 0x40000), 0x11114EF9u);
    EXPECT_EQ(mem.rom_image[0x7FFFF], 0x5A);
    EXPECT_EQ(get_long(0xF80000), 0xB0070000u) << "reads still see the boot ROM";
    EXPECT_EQ(mem.rom_write_once, 1u);

    put_long(0xF80000, 0x99999999);   // locks the memory
    EXPECT_EQ(mem.rom_write_once, 0u);
    EXPECT_EQ(mem.kickstart_version, 0x0022);
    EXPECT_EQ(get_long(0xF80000), 0x11114EF9u) << "the written Kickstart answers in both halves";
    EXPECT_EQ(get_long(0xFC0000), 0x11114EF9u);
    // 0xFBFFFF is the end of the lower half and answers with the byte written at 0xFFFFFF.
    EXPECT_EQ(get_byte(0xFBFFFF), 0x5Au);

    put_long(0xFC0000, 0);   // an ordinary ROM again
    EXPECT_EQ(get_long(0xFC0000), 0x11114EF9u);
}

TEST_F(MemoryMap, MaprowViewIsWritableAndChangesTheRom)
{
    current_prefs.maprom = 0x00200000;
    rebuild();
    EXPECT_EQ(get_bank(0x200000), &rom_writable_bank);
    EXPECT_EQ(get_bank(0x27FFFF), &rom_writable_bank);
    EXPECT_EQ(get_bank(0x280000), &unmapped_bank);
    EXPECT_EQ(get_long(0x200004), get_long(0xF80004));
    // The view and the ROM area share one storage. Writes through the view change what 0xF80000
    // returns, although writes at 0xF80000 itself are ignored.
    put_long(0x200100, 0x01020304);
    put_word(0x200104, 0x0506);
    put_byte(0x200106, 0x07);
    EXPECT_EQ(get_long(0xF80100), 0x01020304u);
    EXPECT_EQ(get_word(0xF80104), 0x0506u);
    EXPECT_EQ(get_byte(0xF80106), 0x07u);
}

TEST_F(MemoryMap, ExtendedRomWritesAreIgnoredAndLogged)
{
    uint8_t *img = static_cast<uint8_t *>(host_alloc(262144, "t"));
    img[0] = 0x42;
    mem.ext_rom_image = img;
    mem.ext_rom_size = 262144;
    // The mask is the size minus one, which works because 262144 is a power of two. The image
    // fills the four slots 0xF0 to 0xF3, taking over 0xF00000 from the rtarea bank.
    mem.ext_rom_mask = 262143;
    map_bank_range(&ext_rom_bank, 0xF0, 4, 0);
    current_prefs.log_illegal_mem = 1;
    LogCapture cap;
    put_byte(0xF00000, 0);
    put_word(0xF00000, 0);
    put_long(0xF00000, 0);
    EXPECT_EQ(get_byte(0xF00000), 0x42u);
    // Stored after the mapping and still seen, so the bank reads the image itself and not a copy.
    img[0x3FFFF] = 0x24;
    EXPECT_EQ(get_byte(0xF3FFFF), 0x24u);
    std::string t = cap.text();
    EXPECT_NE(t.find("Illegal extendedkickmem bput at 00f00000\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal extendedkickmem wput at 00f00000\n"), std::string::npos);
    EXPECT_NE(t.find("Illegal extendedkickmem lput at 00f00000\n"), std::string::npos);
}

// ---- Overlay and the PC ----

TEST_F(MemoryMap, OverlaySwitchesAddressZeroAndRetranslatesThePc)
{
    put_long(0, 0x01010101);
    // The guest's PC is m68k.pc plus the distance from pc_host_base to pc_host. Both pointers
    // start equal, so the PC is exactly 0x20.
    m68k.pc = 0x20;
    m68k.pc_host = m68k.pc_host_base = mem.chip_ram + 0x20;
    set_overlay(0);
    EXPECT_EQ(get_bank(0), &rom_bank);
    EXPECT_EQ(get_bank(0x1FFFFF), &rom_bank);
    EXPECT_EQ(get_long(0), KICKREP_INITIAL_SSP);
    EXPECT_EQ(m68k.pc_host, mem.rom_image + 0x20);
    EXPECT_EQ(m68k.pc_host_base, m68k.pc_host);
    m68k.pc_host += 4;   // the CPU ran on two words
    set_overlay(1);
    EXPECT_EQ(get_long(0), 0x01010101u);
    // set_overlay must add the 4 bytes already run to m68k.pc before it translates into the new
    // bank. Otherwise execution would fall back to 0x20.
    EXPECT_EQ(m68k.pc, 0x24u);
    EXPECT_EQ(m68k.pc_host, mem.chip_ram + 0x24);
}

TEST_F(MemoryMap, OverlayLeavesThePcAloneWhileAStateIsRestored)
{
    m68k.pc = 0x20;
    m68k.pc_host = m68k.pc_host_base = mem.chip_ram + 0x20;
    // In this mode and in the rewinding mode below, pc_host must keep pointing into chip RAM and
    // not be translated into the ROM.
    state_mode = STATE_MODE_RESTORING;
    set_overlay(0);
    EXPECT_EQ(m68k.pc_host, mem.chip_ram + 0x20);
    state_mode = STATE_MODE_REWINDING;
    set_overlay(0);
    EXPECT_EQ(m68k.pc_host, mem.chip_ram + 0x20);
    // The mode is a global, so it is put back for the tests that follow.
    state_mode = 0;
}

TEST_F(MemoryMap, LargeChipRamWidensTheOverlayArea)
{
    pending_prefs.chipmem_size = 0x400000;
    rebuild();
    EXPECT_EQ(get_bank(0x3F0000), &chip_ram_bank);
    // The overlay covers all of chip RAM, here 64 slots instead of 32, so slot 0x3F turns to ROM
    // while 0x400000 stays unmapped.
    set_overlay(0);
    EXPECT_EQ(get_bank(0x3F0000), &rom_bank);
    EXPECT_EQ(get_bank(0x400000), &unmapped_bank);
}

// ---- RAM areas over resets ----

TEST_F(MemoryMap, RebuildKeepsRamOfUnchangedSizeButForcesAColdStart)
{
    put_long(0x100, 0xABCDEF01);
    // A cold start is forced by clearing the long at address 4, so a nonzero value here reveals
    // whether that happened.
    put_long(4, 0x00000676);
    rebuild();
    EXPECT_EQ(get_long(0x100), 0xABCDEF01u);
    pending_prefs.bogomem_size = 0x80000;
    rebuild();
    EXPECT_EQ(get_long(4), 0u) << "a new slow RAM size makes the next start cold";
    put_long(4, 0x676);
    force_cold_boot();
    EXPECT_EQ(get_long(4), 0u);
}

TEST_F(MemoryMap, StateInfoAndRestoreNotes)
{
    pending_prefs.bogomem_size = 0x40000;
    rebuild();
    uint32_t size = 0;
    EXPECT_EQ(chip_ram_state_info(&size), mem.chip_ram);
    EXPECT_EQ(size, 0x80000u);
    EXPECT_EQ(slow_ram_state_info(&size), mem.slow_ram);
    EXPECT_EQ(size, 0x40000u);
    // A restore note puts the size into pending_prefs and the position into mem. The storage takes
    // the new size with the rebuild further down.
    note_chip_ram_restore(0x100000, 1234);
    note_slow_ram_restore(0x80000, 5678);
    EXPECT_EQ(pending_prefs.chipmem_size, 0x100000u);
    EXPECT_EQ(pending_prefs.bogomem_size, 0x80000u);
    EXPECT_EQ(mem.chip_restore_pos, 1234u);
    EXPECT_EQ(mem.slow_restore_pos, 5678u);
    rebuild();
    EXPECT_EQ(mem.chip_ram_allocated, 0x100000u);
    EXPECT_EQ(mem.slow_ram_allocated, 0x80000u);
}

TEST_F(MemoryMap, SlowRamThatCannotBeAllocatedIsLeftOut)
{
    // The 1.5 MB request exceeds this 1 MB limit. Unlike missing chip RAM, which ends the run,
    // this is only logged: the pointer stays null, the size is 0 and the custom registers answer
    // at 0xC00000.
    mem.host_alloc_limit = 0x100000;
    pending_prefs.bogomem_size = 0x180000;
    LogCapture cap;
    rebuild();
    EXPECT_NE(cap.text().find("Out of memory for bogomem.\n"), std::string::npos);
    EXPECT_EQ(mem.slow_ram, nullptr);
    EXPECT_EQ(mem.slow_ram_allocated, 0u);
    EXPECT_EQ(get_bank(0xC00000), &custom_reg_bank);
}

TEST_F(MemoryMap, BoardRamThatCannotBeAllocatedIsLeftOut)
{
    // With 24-bit addressing on, chip RAM would repeat at 0x07000000 and the address would not be
    // unmapped.
    current_prefs.cpu_24bit_addressing = 0;
    mem.host_alloc_limit = 0x100000;
    pending_prefs.a3000mem_size = 0x200000;
    LogCapture cap;
    rebuild();
    EXPECT_NE(cap.text().find("Out of memory for a3000mem.\n"), std::string::npos);
    EXPECT_EQ(get_bank(0x07000000), &unmapped_bank);
}

TEST_F(MemoryMap, ReleaseFreesEverythingAndUnmapsTheTable)
{
    pending_prefs.bogomem_size = 0x80000;
    rebuild();
    memory_release();
    EXPECT_EQ(mem.chip_ram, nullptr);
    EXPECT_EQ(mem.slow_ram, nullptr);
    EXPECT_EQ(mem.rom_image, nullptr);
    // Table entries must not go on leading to storage that has been freed, so chip RAM, slow RAM
    // and ROM addresses all have to end up unmapped.
    for (uint32_t a : {0x0u, 0xC00000u, 0xF80000u})
        EXPECT_EQ(get_bank(a), &unmapped_bank);
}

TEST_F(MemoryMap, OverlayWithoutChipRamMapsNothingAtAddressZero)
{
    memory_release();
    // Asks for chip RAM at address 0 when there is none. The request must not map a bank whose
    // storage is null.
    set_overlay(1);
    EXPECT_EQ(get_bank(0), &unmapped_bank);
    current_prefs.cpu_type = 2;
    EXPECT_EQ(get_long(0), 0u);
}

// GoogleTest runs suites whose names end in DeathTest before the others.
class MemoryMapDeathTest : public MemoryMap {};

TEST_F(MemoryMapDeathTest, ChipRamThatCannotBeAllocatedEndsTheRunWithExitCode1)
{
    mem.host_alloc_limit = 0x40000;
    pending_prefs.chipmem_size = 0x100000;
    EXPECT_EXIT(memory_rebuild(), ::testing::ExitedWithCode(EXIT_FAILURE_RUN),
                "Fatal error: out of memory for chipmem.\n");
}

TEST_F(MemoryMapDeathTest, NoChipRamAtAllEndsTheRunWithExitCode1)
{
    // A size of zero is as fatal as a failed allocation, because the rest of the map counts on
    // chip RAM being there.
    pending_prefs.chipmem_size = 0;
    EXPECT_EXIT(memory_rebuild(), ::testing::ExitedWithCode(EXIT_FAILURE_RUN), "chipmem");
}

// ---- Translations into memory without storage ----

TEST_F(MemoryMap, BadTranslationsRaiseAFaultLogTheFirstThreeAndResetAfterAThousand)
{
    current_prefs.cpu_type = 2;
    m68k.pc = 0x1000;
    m68k.pc_host = m68k.pc_host_base = mem.chip_ram + 0x1000;
    LogCapture cap;
    for (int i = 0; i < 3; i++) {
        // Cleared on each pass, so that every bad translation has to raise the flag itself.
        m68k.special_flags = 0;
        // The caller still gets a usable pointer. 0xE00000 has offset 0 in its PC block, so the
        // fallback is the start of the ROM image.
        EXPECT_EQ(get_host_pointer(0xE00000), mem.rom_image);
        EXPECT_EQ(m68k.special_flags & RUN_LOOP_BREAK, RUN_LOOP_BREAK);
    }
    std::string t = cap.text();
    EXPECT_EQ(count_lines(t, "Your Amiga program just did something terribly stupid"), 3);
    EXPECT_NE(t.find("0xe00000 PC=0x1000"), std::string::npos);
    EXPECT_NE(t.find("00DFFFE0 "), std::string::npos) << "memory lines from the address - 32";
    EXPECT_NE(t.find("00000FE0 "), std::string::npos) << "memory lines from the PC - 32";

    m68k.special_flags = 0;
    size_t before = cap.text().size();
    // The fallback keeps the address's offset in its PC block.
    EXPECT_EQ(custom_reg_bank.xlate(0xDFF000), mem.rom_image + (0xDFF000 & (PC_BLOCK_SIZE - 1)));
    EXPECT_EQ(cap.text().size(), before) << "the fourth logs nothing";
    EXPECT_EQ(m68k.special_flags & RUN_LOOP_BREAK, RUN_LOOP_BREAK);
    EXPECT_EQ(m68k.fault_kind, 1);
    EXPECT_EQ(m68k.fault_address, 0xDFF000u);
    EXPECT_EQ(m68k.fault_pc, 0x1000u);

    // Brings the count to exactly 1000 without a reset. The next call asks for one, starts the
    // count again at 0 and raises no fault, which is why the flags and fault_kind are cleared
    // first.
    while (unmapped.bad_translation_count < 1000)
        bad_translation(0xE00000);
    m68k.special_flags = 0;
    m68k.fault_kind = 0;
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
    bad_translation(0xE00000);   // the 1001st
    EXPECT_EQ(emulator.quit_state, RESET_REQUESTED);
    EXPECT_EQ(unmapped.bad_translation_count, 0u);
    EXPECT_EQ(m68k.special_flags & RUN_LOOP_BREAK, 0u);
    EXPECT_EQ(m68k.fault_kind, 0);
}

TEST_F(MemoryMap, BadTranslationDoesNothingOnACompatible68000OrWhileQuitting)
{
    current_prefs.cpu_type = 0;
    current_prefs.cpu_compatible = 1;
    // On this CPU setting the call only returns the fallback pointer, with no count, flag or
    // fault.
    EXPECT_EQ(bad_translation(0xE00000), mem.rom_image);
    EXPECT_EQ(unmapped.bad_translation_count, 0u);
    EXPECT_EQ(m68k.special_flags, 0u);
    current_prefs.cpu_compatible = 0;
    emulator.quit_state = QUIT_REQUESTED;
    bad_translation(0xE00000);
    EXPECT_EQ(unmapped.bad_translation_count, 0u);
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST_F(MemoryMap, RebuildStartsTheBadTranslationCountAgain)
{
    current_prefs.cpu_type = 2;
    LogCapture cap;
    for (int i = 0; i < 5; i++)
        bad_translation(0xE00000);
    rebuild();
    EXPECT_EQ(unmapped.bad_translation_count, 0u);
    bad_translation(0xE00000);
    // Five calls log three times, and after the rebuild the count starts at 0, so the next call
    // logs again: 3 + 1 = 4.
    EXPECT_EQ(count_lines(cap.text(), "terribly stupid"), 4);
}

}  // namespace
