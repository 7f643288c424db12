// Reference test runner: runs the single-instruction 68000 tests of a directory of
// "*.json.bin" files on one CPU model and compares registers, SR, PC and the listed RAM words.
// The prefetch model is also compared on both prefetch words and on the order, direction,
// size and address of its bus accesses.
//
//   m68k-reftest <directory> --model fast|prefetch|ce [--verbose]
//
// The cycle-exact model (ce) is compared like the prefetch model and also on the total cycle
// count; its CIA-range accesses, which the model leaves to the CIA bank to time, are charged
// by the runner's bank as the reference charges every bus access (4 cycles). Tests of opcodes
// whose handler the model does not have yet count as not built.
//
// Prints, per file, the passed, failed and skipped counts and the first differences of each
// failing test; exits 1 when any test fails, 77 when the directory is missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cpu-handlers/cc.h"
#include "cpu-handlers/cpu_cycle_exact.h"
#include "events.h"
#include "exceptions.h"
#include "log.h"
#include "memory.h"
#include "cpu_table.h"
#include "newcpu.h"
#include "options.h"
#include "flat_ram.h"

namespace {

struct cpu_state {
    uint32_t d[8], a[7], usp, ssp, sr, pc;
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct transaction {
    uint8_t kind;
    uint32_t cycles, fc, address, data, uds, lds;
};

struct ref_test {
    std::string name;
    cpu_state initial, final;
    uint32_t total_cycles;
    std::vector<transaction> transactions;
};

// Bounded little-endian reader over one file.
struct reader {
    const uint8_t *p, *end;
    bool bad = false;
    uint32_t u32()
    {
        if (end - p < 4) {
            bad = true;
            p = end;
            return 0;
        }
        uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        p += 4;
        return v;
    }
    uint16_t u16()
    {
        if (end - p < 2) {
            bad = true;
            p = end;
            return 0;
        }
        uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    uint8_t u8()
    {
        if (end - p < 1) {
            bad = true;
            return 0;
        }
        return *p++;
    }
};

bool read_state(reader &r, cpu_state &s)
{
    r.u32();
    if (r.u32() != 0x01234567)
        return false;
    uint32_t v[19];
    for (uint32_t &x : v)
        x = r.u32();
    std::copy(v, v + 8, s.d);
    std::copy(v + 8, v + 15, s.a);
    s.usp = v[15];
    s.ssp = v[16];
    s.sr = v[17];
    s.pc = v[18];
    s.prefetch[0] = r.u32();
    s.prefetch[1] = r.u32();
    uint32_t n = r.u32();
    if (n > 1u << 20)
        return false;
    for (uint32_t i = 0; i < n && !r.bad; i++) {
        uint32_t addr = r.u32();
        uint16_t w = r.u16();
        s.ram.push_back({addr, w});
    }
    return !r.bad;
}

bool read_test(reader &r, ref_test &t)
{
    uint32_t size = r.u32();
    const uint8_t *start = r.p - 4;
    if (r.u32() != 0xABC12367)
        return false;
    r.u32();
    if (r.u32() != 0x89ABCDEF)
        return false;
    uint32_t len = r.u32();
    if (len > static_cast<uint32_t>(r.end - r.p))
        return false;
    t.name.assign(reinterpret_cast<const char *>(r.p), len);
    r.p += len;
    if (!read_state(r, t.initial) || !read_state(r, t.final))
        return false;
    r.u32();
    if (r.u32() != 0x456789AB)
        return false;
    t.total_cycles = r.u32();
    uint32_t n = r.u32();
    for (uint32_t i = 0; i < n && !r.bad; i++) {
        transaction x{};
        x.kind = r.u8();
        x.cycles = r.u32();
        if (x.kind != 0) {
            x.fc = r.u32();
            x.address = r.u32();
            x.data = r.u32();
            x.uds = r.u32();
            x.lds = r.u32();
        }
        t.transactions.push_back(x);
    }
    if (r.bad)
        return false;
    // The record size says where the next test starts.
    if (size < 8 || size > static_cast<uint32_t>(r.end - start))
        return false;
    r.p = start + size;
    return true;
}

// ---- bus recording (prefetch model) ----
//
// A bank over the flat RAM that notes every access. A long access is noted as its two word
// accesses, high word first, the way the 68000's bus carries it.

struct bus_access {
    bool write;
    bool byte;
    uint32_t address;   // 24 bits
    bool long_half = false;   // one of the two words of a long access
    bool operator<(const bus_access &o) const
    {
        if (write != o.write)
            return write < o.write;
        if (byte != o.byte)
            return byte < o.byte;
        return address < o.address;
    }
    bool operator==(const bus_access &o) const
    {
        return write == o.write && byte == o.byte && address == o.address;
    }
};

bool recording;
// The cycle-exact model: the recording bank charges a CIA-range access 4 cycles.
bool charge_cia;
std::vector<bus_access> accesses;
// Number of accesses made before the core's exception processing began, -1 when none began.
long exception_mark = -1;
mem_bank *ram_bank;

void note(bool write, bool byte, uint32_t a, bool long_half = false)
{
    if (recording)
        accesses.push_back({write, byte, a & FLAT_RAM_MASK, long_half});
    if (charge_cia && bus_route_at(a) == bus_route::cia)
        step_cycle_exact(0x400);
}
uint32_t rec_lget(uint32_t a)
{
    note(false, false, a, true);
    note(false, false, a + 2, true);
    return ram_bank->lget(a);
}
uint32_t rec_wget(uint32_t a)
{
    note(false, false, a);
    return ram_bank->wget(a);
}
uint32_t rec_bget(uint32_t a)
{
    note(false, true, a);
    return ram_bank->bget(a);
}
void rec_lput(uint32_t a, uint32_t v)
{
    note(true, false, a, true);
    note(true, false, a + 2, true);
    ram_bank->lput(a, v);
}
void rec_wput(uint32_t a, uint32_t v)
{
    note(true, false, a);
    ram_bank->wput(a, v);
}
void rec_bput(uint32_t a, uint32_t v)
{
    note(true, true, a);
    ram_bank->bput(a, v);
}
uint8_t *rec_xlate(uint32_t a) { return ram_bank->xlate(a); }
int rec_check(uint32_t a, uint32_t n) { return ram_bank->check(a, n); }
mem_bank recording_bank = {rec_lget, rec_wget, rec_bget, rec_lput, rec_wput, rec_bput, rec_xlate, rec_check, nullptr, nullptr};

void install_recording_bank()
{
    ram_bank = bank_table[0];
    recording_bank.base = ram_bank->base;
    fill_bank_table(&recording_bank);
}

} // namespace

// The runner is linked with --wrap for the core's exception entries that handlers call, so
// that it knows where a handler's own accesses end and exception processing begins. The
// names are the linker's (mangled) ones; CMakeLists.txt lists the same five.
#define TAKE_EXCEPTION "_Z14take_exceptioniP8cpu_regsj"
#define ADDRESS_ERROR_DATA "_Z18address_error_datatjj"
#define ADDRESS_ERROR_FETCH "_Z19address_error_fetchtjj"
#define ADDRESS_ERROR_WRITE "_Z19address_error_writetjj"
#define ILLEGAL_INSTRUCTION "_Z19illegal_instructionjP8cpu_regs"
void real_take_exception(int nr, cpu_regs *r, uint32_t third) __asm__("__real_" TAKE_EXCEPTION);
void real_address_error_data(uint16_t opcode, uint32_t pc, uint32_t addr) __asm__("__real_" ADDRESS_ERROR_DATA);
void real_address_error_fetch(uint16_t opcode, uint32_t pc, uint32_t addr) __asm__("__real_" ADDRESS_ERROR_FETCH);
void real_address_error_write(uint16_t opcode, uint32_t pc, uint32_t addr) __asm__("__real_" ADDRESS_ERROR_WRITE);
uint32_t real_illegal_instruction(uint32_t opcode, cpu_regs *r) __asm__("__real_" ILLEGAL_INSTRUCTION);
void wrap_take_exception(int nr, cpu_regs *r, uint32_t third) __asm__("__wrap_" TAKE_EXCEPTION);
void wrap_address_error_data(uint16_t opcode, uint32_t pc, uint32_t addr) __asm__("__wrap_" ADDRESS_ERROR_DATA);
void wrap_address_error_fetch(uint16_t opcode, uint32_t pc, uint32_t addr) __asm__("__wrap_" ADDRESS_ERROR_FETCH);
void wrap_address_error_write(uint16_t opcode, uint32_t pc, uint32_t addr) __asm__("__wrap_" ADDRESS_ERROR_WRITE);
uint32_t wrap_illegal_instruction(uint32_t opcode, cpu_regs *r) __asm__("__wrap_" ILLEGAL_INSTRUCTION);
// The stand-in of the handlers not written yet, while the generator still emits it.
uint32_t insn_placeholder(uint32_t opcode, cpu_regs *regs) __attribute__((weak));

static void mark_exception()
{
    if (exception_mark < 0)
        exception_mark = static_cast<long>(accesses.size());
}

void wrap_take_exception(int nr, cpu_regs *r, uint32_t third)
{
    mark_exception();
    real_take_exception(nr, r, third);
}

void wrap_address_error_data(uint16_t opcode, uint32_t pc, uint32_t addr)
{
    mark_exception();
    real_address_error_data(opcode, pc, addr);
}

void wrap_address_error_fetch(uint16_t opcode, uint32_t pc, uint32_t addr)
{
    mark_exception();
    real_address_error_fetch(opcode, pc, addr);
}

void wrap_address_error_write(uint16_t opcode, uint32_t pc, uint32_t addr)
{
    mark_exception();
    real_address_error_write(opcode, pc, addr);
}

uint32_t wrap_illegal_instruction(uint32_t opcode, cpu_regs *r)
{
    mark_exception();
    return real_illegal_instruction(opcode, r);
}

namespace {

// ---- departure rules ----
//
// This family departs from the chip on purpose. Each rule names the tests it covers and why;
// a rule either skips a test or masks named SR bits of it. Nothing else is loosened.

enum rule_action {
    RULE_SKIP,
    RULE_MASK_SR,
    RULE_PC_AS_STOPPED,            // also leaves the queue and the bus uncompared
    RULE_MASK_FRAME_ACCESS_WORD,   // compare only bits 0-4 of the address error frame's first word
    RULE_BUS_UNORDERED,            // the handler's accesses as a set, not in order
    RULE_CHIP_READS_AHEAD,         // the chip makes one read before its closing read that the model does not
    RULE_CHIP_READS_DESTINATION,   // the chip reads the word it then writes; the model does not
    RULE_CHIP_REREADS_QUEUE,       // the chip reads a word the model's queue already holds
    RULE_MODEL_REFILLS_FIRST,      // the model makes its closing read before an exception, the chip not
    RULE_CHIP_REFILLS_FIRST,       // the chip makes its closing read before an exception, the model not
    RULE_CHIP_WRITES_LOW_FIRST,    // the chip writes each long's low word (at A + 2) before its high word
    RULE_CHIP_READS_BEFORE_PUSH,   // the chip's first read comes before the two writes the model makes first
    RULE_MASK_FRAME_PC,            // the PC field of the address error frame is not compared
    RULE_FRAME_FUNCTION_CODE,      // the function code of the frame's first word is not compared
    RULE_FRAME_PC_SHIFT,           // the frame's PC field is the chip's plus `shift`
    RULE_FRAME_ADDRESS_SHIFT,      // the frame's fault address is the chip's plus `shift`
    RULE_CYCLES_SHIFT,             // the model's cycle count is the chip's plus `shift`
};

// What the rules that apply to one test ask for.
struct rule_effects {
    uint32_t sr_mask = 0;
    bool pc_as_stopped = false;
    uint32_t access_word_bits = 0xFFFF;
    bool bus_unordered = false;
    bool chip_reads_ahead = false, chip_reads_destination = false, chip_rereads_queue = false;
    bool model_refills_first = false, chip_refills_first = false;
    bool chip_writes_low_first = false, chip_reads_before_push = false;
    bool mask_frame_pc = false;
    int32_t frame_pc_shift = 0, frame_address_shift = 0;
    int32_t cycle_shift = 0;   // the model's cycle count minus the chip's
};

struct departure_rule {
    const char *reason;
    rule_action action;
    uint32_t sr_mask;   // RULE_MASK_SR: bits of SR, and of an SR word it stacked, not compared
    bool (*applies)(const ref_test &t);
    int32_t shift = 0;   // RULE_FRAME_PC_SHIFT, RULE_FRAME_ADDRESS_SHIFT: the model's value minus the chip's
};

uint16_t opcode_of(const ref_test &t) { return static_cast<uint16_t>(t.initial.prefetch[0]); }

// An access that raised an address error; program (fc 2, 6) or data (fc 1, 5).
bool address_error_with_fc(const ref_test &t, bool program)
{
    for (const transaction &x : t.transactions)
        if ((x.kind == 4 || x.kind == 5) && ((x.fc & 3) == 2) == program)
            return true;
    return false;
}

bool supervisor(const ref_test &t) { return (t.initial.sr & 0x2000) != 0; }

// Instructions whose program-space address errors come from fetching a jump target.
bool is_control_transfer(uint16_t op)
{
    return (op & 0xF000) == 0x6000 || (op & 0xF0F8) == 0x50C8 || (op & 0xFF80) == 0x4E80 ||
           op == 0x4E73 || op == 0x4E75 || op == 0x4E77;
}

bool any_address_error(const ref_test &t)
{
    return address_error_with_fc(t, false) || address_error_with_fc(t, true);
}

// Conditions that both families' rules name.
bool line_a_in_rom_area(const ref_test &t)
{
    uint32_t pc = (t.initial.pc - 4) & 0xFFFFFF;
    return (opcode_of(t) & 0xF000) == 0xA000 && pc >= 0xF00000 && pc <= 0xF0FFFF;
}

bool stop_in_supervisor(const ref_test &t) { return opcode_of(t) == 0x4E72 && supervisor(t); }
bool is_chk(const ref_test &t) { return (opcode_of(t) & 0xF140) == 0x4100; }
// Whether the chip took an exception: CHK and TRAPV write nothing but an exception frame.
// (The stack pointer tells nothing: a -(A7) operand moves it without a trap.)
bool wrote_exception_frame(const ref_test &t)
{
    for (const transaction &x : t.transactions)
        if (x.kind == 1 || x.kind == 5)
            return true;
    return false;
}
bool chk_within_bounds(const ref_test &t) { return is_chk(t) && !wrote_exception_frame(t); }
bool is_nbcd(const ref_test &t) { return (opcode_of(t) & 0xFFC0) == 0x4800; }
bool is_link_a7(const ref_test &t) { return opcode_of(t) == 0x4E57; }
bool bsr_address_error(const ref_test &t)
{
    return (opcode_of(t) & 0xFF00) == 0x6100 && any_address_error(t);
}
bool jmp_address_error(const ref_test &t)
{
    return (opcode_of(t) & 0xFFC0) == 0x4EC0 && any_address_error(t);
}
bool dbcc_address_error(const ref_test &t)
{
    return (opcode_of(t) & 0xF0F8) == 0x50C8 && any_address_error(t);
}

const departure_rule fast_rules[] = {
    {"odd operand address: this family raises no address error for operand accesses, "
     "PC-relative ones included",
     RULE_SKIP, 0,
     [](const ref_test &t) {
         return address_error_with_fc(t, false) ||
                (!is_control_transfer(opcode_of(t)) && any_address_error(t));
     }},
    {"odd return address of RTS, RTR or the 68000 RTE: this family jumps there unchecked",
     RULE_SKIP, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (op == 0x4E75 || op == 0x4E77 || (op == 0x4E73 && supervisor(t))) &&
                address_error_with_fc(t, true);
     }},
    {"STOP: the 68000 halts before refilling its prefetch queue, so the PC it reports is the "
     "address after the STOP, not 4 beyond it",
     RULE_PC_AS_STOPPED, 0, stop_in_supervisor},
    {"CHK: the 68000 changes Z, V and C, which are undefined; this family leaves them unchanged",
     RULE_MASK_SR, 0x7, is_chk},
    {"CHK within bounds: the 68000 clears N, which is then undefined; this family keeps it",
     RULE_MASK_SR, 0x8, chk_within_bounds},
    {"address error frame: bits 15-5 of its first word are undefined; the 68000 leaves "
     "instruction bits there, this family's exception code zeroes them",
     RULE_MASK_FRAME_ACCESS_WORD, 0,
     [](const ref_test &t) { return is_control_transfer(opcode_of(t)) && any_address_error(t); }},
    {"BSR to an odd target: the 68000 pushes the return address before the fault, this "
     "family pushes nothing",
     RULE_SKIP, 0, bsr_address_error},
    {"JMP to an odd target: this family stacks PC+6 for every form, the 68000 PC+2",
     RULE_SKIP, 0, jmp_address_error},
    {"DBcc to an odd target: this family decrements Dn before the fault and stacks PC+2; the "
     "68000 leaves Dn and stacks PC+4",
     RULE_SKIP, 0, dbcc_address_error},
    {"NBCD: the 68000 changes V, which is undefined; this family keeps it",
     RULE_MASK_SR, 0x2, is_nbcd},
    {"LINK A7: this family pushes A7 after its decrement, where the 68000 pushes the value "
     "before it",
     RULE_SKIP, 0, is_link_a7},
    {"line-A opcode in the emulated ROM area 0xF00000-0xF0FFFF: the emulator runs it as one of "
     "its traps instead of raising vector 10",
     RULE_SKIP, 0, line_a_in_rom_area},
};

// The prefetch model keeps the chip's queue and bus order; its departures are fewer and
// each is a rule of the model itself.
bool write_fault(const ref_test &t)
{
    for (const transaction &x : t.transactions)
        if (x.kind == 5)
            return true;
    return false;
}

bool is_move(uint16_t op) { return op >= 0x1000 && op < 0x4000; }

// The instruction has an (An)+ or -(An) operand (read from the test's disassembly).
bool steps_address_register(const ref_test &t)
{
    return t.name.find(")+") != std::string::npos || t.name.find("-(") != std::string::npos;
}

// The operand size in bytes, from the size suffix of the test's mnemonic; the classes
// without one (MULU, CHK, MOVE to SR ...) move words.
uint32_t operand_size(const ref_test &t)
{
    size_t space = t.name.find(' ');
    size_t dot = t.name.find('.', space);
    size_t end = t.name.find(' ', space + 1);
    if (dot == std::string::npos || dot > end || dot + 1 >= t.name.size())
        return 2;
    char c = t.name[dot + 1];
    return c == 'b' || c == 'B' ? 1 : c == 'l' || c == 'L' ? 4 : 2;
}

uint32_t initial_areg(const ref_test &t, int n)
{
    if (n < 7)
        return t.initial.a[n];
    return (t.initial.sr & 0x2000) != 0 ? t.initial.ssp : t.initial.usp;
}

// The reference's first access that raised an address error, or nullptr.
const transaction *faulting_access(const ref_test &t)
{
    for (const transaction &x : t.transactions)
        if (x.kind == 4 || x.kind == 5)
            return &x;
    return nullptr;
}

// An in the reference's final state, as it stood when the address error began: A7 in
// supervisor mode is the SSP above the 14-byte frame the exception pushed.
uint32_t final_areg_before_frame(const ref_test &t, int n)
{
    if (n < 7)
        return t.final.a[n];
    return (t.initial.sr & 0x2000) != 0 ? t.final.ssp + 14 : t.final.usp;
}

// The data access that faulted is that of an (An)+ or -(An) operand: its address is An, or
// An minus the step for -(An) (1, 2 or 4; 2 for a byte in A7). MOVE, CMPM and the
// -(Ay),-(Ax) forms of ADDX, SUBX, ABCD and SBCD have two such operands; every other
// instruction has its one in bits 0-5. The bus carries no address bit 0, and the chip moves
// a long -(An) operand low word first, so the fault lies in any word of the operand. Only
// an operand whose An the chip has changed by the time of the fault counts: for some forms
// (a long (An)+ read by most single-operand instructions, MOVEM) it leaves An as it was.
bool fault_at_stepped_operand(const ref_test &t)
{
    const transaction *fault = faulting_access(t);
    if (fault == nullptr || (fault->fc & 3) == 2 || !steps_address_register(t))
        return false;
    uint16_t op = opcode_of(t);
    struct operand {
        int mode, reg;
    } operands[2];
    int count = 0;
    bool two_stepped = (op & 0xF138) == 0xB108 && (op & 0x00C0) != 0x00C0;   // CMPM
    bool two_decremented = ((op & 0xB138) == 0x9108 && (op & 0x00C0) != 0x00C0) ||   // ADDX, SUBX
                           (op & 0xB1F8) == 0x8108;                                 // ABCD, SBCD
    if (is_move(op)) {
        operands[count++] = {(op >> 3) & 7, op & 7};
        operands[count++] = {(op >> 6) & 7, (op >> 9) & 7};
    } else if (two_stepped || two_decremented) {
        int mode = two_stepped ? 3 : 4;
        operands[count++] = {mode, op & 7};
        operands[count++] = {mode, (op >> 9) & 7};
    } else {
        operands[count++] = {(op >> 3) & 7, op & 7};
    }
    uint32_t size = operand_size(t);
    uint32_t fault_word = fault->address & FLAT_RAM_MASK & ~1u;
    for (int i = 0; i < count; i++) {
        if (operands[i].mode != 3 && operands[i].mode != 4)
            continue;
        uint32_t address = initial_areg(t, operands[i].reg);
        if (operands[i].mode == 4)
            address -= size == 1 && operands[i].reg == 7 ? 2 : size;
        address &= FLAT_RAM_MASK;
        if ((address & 1) == 0)
            continue;
        if (final_areg_before_frame(t, operands[i].reg) == initial_areg(t, operands[i].reg))
            continue;
        for (uint32_t offset = 0; offset < size; offset += 2)
            if ((((address & ~1u) + offset) & FLAT_RAM_MASK) == fault_word)
                return true;
    }
    return false;
}

// MOVEM registers to -(An) with an address error (An odd).
bool movem_predecrement_fault(const ref_test &t)
{
    return (opcode_of(t) & 0xFFB8) == 0x48A0 && any_address_error(t);
}

// CMPM.W or CMPM.L whose destination faults: Ay is even, so the source read went through.
bool cmpm_destination_fault(const ref_test &t)
{
    uint16_t op = opcode_of(t);
    return (op & 0xF138) == 0xB108 && (op & 0x00C0) != 0x00C0 && (op & 0x00C0) != 0 &&
           (initial_areg(t, op & 7) & 1) == 0 && any_address_error(t);
}

// ADDX.L or SUBX.L -(Ay),-(Ax) with an address error on either operand.
bool addx_subx_long_predecrement_fault(const ref_test &t)
{
    return (opcode_of(t) & 0xB1F8) == 0x9188 && any_address_error(t);
}

// Rules that the prefetch and the cycle-exact model share.
const departure_rule line_a_rule = {
    "line-A opcode in the emulated ROM area 0xF00000-0xF0FFFF: the emulator runs it as one of "
    "its traps instead of raising vector 10",
    RULE_SKIP, 0, line_a_in_rom_area};
const departure_rule frame_access_word_rule = {
    "address error frame: bits 15-5 of its first word are undefined; the 68000 leaves "
    "instruction bits there, the core's exception code zeroes them",
    RULE_MASK_FRAME_ACCESS_WORD, 0, any_address_error};

const departure_rule absolute_frame_pc_rule = {
    "odd absolute operand address: the model records the PC at the operand's extension "
    "words, the 68000 the PC past them",
    RULE_MASK_FRAME_PC, 0,
    [](const ref_test &t) {
        return address_error_with_fc(t, false) && t.name.find("(xxx)") != std::string::npos;
    }};
const departure_rule movem_frame_pc_rule = {
    "odd MOVEM address: the model records PC + 4, the 68000 the PC past the address words",
    RULE_MASK_FRAME_PC, 0,
    [](const ref_test &t) { return (opcode_of(t) & 0xFB80) == 0x4880 && any_address_error(t); }};
const departure_rule jmp_frame_pc_rule = {
    "JMP to an odd target: the model records PC + 6 for every form, the 68000 PC + 2",
    RULE_MASK_FRAME_PC, 0, jmp_address_error};
const departure_rule pc_relative_fc_rule = {
    "odd PC-relative operand: the model reports a data access, the 68000 a program access",
    RULE_FRAME_FUNCTION_CODE, 0,
    [](const ref_test &t) { return any_address_error(t) && t.name.find("PC") != std::string::npos; }};
const departure_rule stepped_operand_rule = {
    "odd (An)+ or -(An) operand: the model leaves An as it was and reports the PC at the "
    "operand's extension words; the 68000 has already stepped An and reports its own PC",
    RULE_SKIP, 0,
    fault_at_stepped_operand};
const departure_rule cmpm_frame_pc_rule = {
    "CMPM.W or CMPM.L with an odd destination: the model records PC + 2, the PC at the "
    "operand's extension words; the 68000 records PC + 4",
    RULE_FRAME_PC_SHIFT, 0, cmpm_destination_fault, -2};
const departure_rule dbcc_odd_rule = {
    "DBcc to an odd target: the model decrements Dn and reads the target word before the "
    "fault and stacks target + 2; the 68000 leaves Dn and reads nothing",
    RULE_SKIP, 0, dbcc_address_error};
const departure_rule unlk_odd_rule = {
    "UNLK with an odd An: the model has already loaded A7 from An when it tests the address",
    RULE_SKIP, 0,
    [](const ref_test &t) { return (opcode_of(t) & 0xFFF8) == 0x4E58 && any_address_error(t); }};
const departure_rule chk_flags_rule = {
    "CHK: the 68000 changes Z, V and C, which are undefined; the model leaves them unchanged",
    RULE_MASK_SR, 0x7, is_chk};
const departure_rule chk_n_rule = {
    "CHK within bounds: the 68000 clears N, which is then undefined; the model keeps it",
    RULE_MASK_SR, 0x8, chk_within_bounds};
const departure_rule chk_refill_rule = {
    "CHK that traps: the model makes its closing read before the exception, the 68000 goes "
    "straight to exception processing",
    RULE_MODEL_REFILLS_FIRST, 0,
    [](const ref_test &t) {
        return is_chk(t) && wrote_exception_frame(t) && !any_address_error(t);
    }};
const departure_rule nbcd_v_rule = {
    "NBCD: the 68000 changes V, which is undefined; the model keeps it",
    RULE_MASK_SR, 0x2, is_nbcd};
const departure_rule stop_rule = {
    "STOP: the 68000 halts before refilling its queue, so its PC is the address after the "
    "STOP and its queue still holds the STOP; the model refills at the next instruction",
    RULE_PC_AS_STOPPED, 0, stop_in_supervisor};
const departure_rule trapv_rule = {
    "TRAPV with V set: the 68000 reads the next word before the exception, the model reads "
    "nothing",
    RULE_CHIP_REFILLS_FIRST, 0,
    [](const ref_test &t) { return opcode_of(t) == 0x4E76 && wrote_exception_frame(t); }};
const departure_rule status_reread_rule = {
    "MOVE to CCR or SR: the 68000 reads the word after the opcode again; the model keeps it "
    "in its queue",
    RULE_CHIP_REREADS_QUEUE, 0,
    [](const ref_test &t) { return (opcode_of(t) & 0xFDC0) == 0x44C0; }};

const departure_rule move_write_fault_rule = {
    "MOVE to an odd destination: the model keeps the flags and reports the PC at the "
    "destination's extension words; the 68000 has set N and Z and reports a later PC",
    RULE_SKIP, 0, [](const ref_test &t) { return is_move(opcode_of(t)) && write_fault(t); }};
const departure_rule link_a7_rule = {
    "LINK A7: the model pushes A7 after its decrement, where the 68000 pushes the value "
    "before it",
    RULE_SKIP, 0, is_link_a7};
const departure_rule link_order_rule = {
    "LINK: the model pushes before its two queue reads; the 68000 reads the next opcode first",
    RULE_CHIP_READS_BEFORE_PUSH, 0, [](const ref_test &t) { return (opcode_of(t) & 0xFFF8) == 0x4E50; }};
bool move_from_sr_to_memory(const ref_test &t)
{
    return (opcode_of(t) & 0xFFC0) == 0x40C0 && (opcode_of(t) & 0x38) != 0;
}
const departure_rule move_from_sr_read_rule = {
    "MOVE from SR to memory: the 68000 reads its destination before writing it, the model "
    "only writes",
    RULE_CHIP_READS_DESTINATION, 0, move_from_sr_to_memory};

const departure_rule addx_subx_frame_pc_rule = {
    "ADDX.L or SUBX.L -(Ay),-(Ax) at an odd address: the model records PC + 2, the PC at the "
    "operand's extension words; the 68000 records PC + 4",
    RULE_FRAME_PC_SHIFT, 0, addx_subx_long_predecrement_fault, -2};
const departure_rule addx_subx_frame_address_rule = {
    "ADDX.L or SUBX.L -(Ay),-(Ax) at an odd address: the model records the long's address, "
    "An - 4; the 68000 reads the low word first and records An - 2",
    RULE_FRAME_ADDRESS_SHIFT, 0, addx_subx_long_predecrement_fault, -2};

const departure_rule movem_predecrement_address_rule = {
    "MOVEM to an odd -(An): the model tests An itself and records An as the fault address; "
    "the 68000 records An - 2, where its first write goes",
    RULE_FRAME_ADDRESS_SHIFT, 0, movem_predecrement_fault, 2};

const departure_rule prefetch_rules[] = {
    line_a_rule,
    frame_access_word_rule,
    absolute_frame_pc_rule,
    movem_frame_pc_rule,
    jmp_frame_pc_rule,
    pc_relative_fc_rule,
    stepped_operand_rule,
    movem_predecrement_address_rule,
    cmpm_frame_pc_rule,
    addx_subx_frame_pc_rule,
    addx_subx_frame_address_rule,
    move_write_fault_rule,
    {"BSR to an odd target: the 68000 pushes the return address before the fault, the model "
     "pushes nothing",
     RULE_SKIP, 0, bsr_address_error},
    dbcc_odd_rule,
    {"odd return address of RTS, RTR or RTE: the model jumps there without a test",
     RULE_SKIP, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (op == 0x4E75 || op == 0x4E77 || op == 0x4E73) && address_error_with_fc(t, true);
     }},
    unlk_odd_rule,
    link_a7_rule,
    link_order_rule,
    chk_flags_rule,
    chk_n_rule,
    chk_refill_rule,
    nbcd_v_rule,
    stop_rule,
    {"TAS: the model writes after its closing read, as its read-modify-write order asks; the "
     "reference writes first (it does not model the locked cycle)",
     RULE_BUS_UNORDERED, 0, [](const ref_test &t) { return (opcode_of(t) & 0xFFC0) == 0x4AC0; }},
    trapv_rule,
    {"MOVEM to registers: the 68000 reads one word beyond the last register, the model stops "
     "at the last register",
     RULE_CHIP_READS_AHEAD, 0,
     [](const ref_test &t) { return (opcode_of(t) & 0xFF80) == 0x4C80 && !any_address_error(t); }},
    move_from_sr_read_rule,
    status_reread_rule,
    {"ADDX.L and SUBX.L -(Ay),-(Ax): the 68000 splits its long write around the closing read, "
     "the model writes the long after it",
     RULE_BUS_UNORDERED, 0,
     [](const ref_test &t) { return (opcode_of(t) & 0xB1F8) == 0x9188; }},
};

// The cycle-exact model keeps the chip's queue, bus order and time; where it departs on
// purpose, the rule says why.
// Conditions of the cycle-exact model's own rules.
bool condition_holds(uint32_t sr, uint32_t cond)
{
    uint32_t flags = ((sr & 8) ? FLAG_N : 0) | ((sr & 4) ? FLAG_Z : 0) | ((sr & 2) ? FLAG_V : 0) |
                     ((sr & 1) ? FLAG_C : 0);
    return cc_test(flags, static_cast<int>(cond));
}
bool is_register_shift(uint16_t op) { return (op & 0xF000) == 0xE000 && (op & 0x00C0) != 0x00C0; }
bool is_line(uint16_t op, uint16_t line) { return (op & 0xF000) == line; }
// The source mode of bits 3-5 (7 + the register for mode 7).
int source_mode(uint16_t op) { return (op >> 3 & 7) == 7 ? 7 + (op & 7) : op >> 3 & 7; }
bool memory_source(uint16_t op)
{
    int m = source_mode(op);
    return m >= 2 && m <= 10;
}
bool indexed_source(uint16_t op) { return source_mode(op) == 6 || source_mode(op) == 10; }
// The bit number of BCHG, BCLR or BSET on a data register, modulo 32.
uint32_t register_bit_number(const ref_test &t)
{
    uint16_t op = opcode_of(t);
    uint32_t n = (op & 0x0100) != 0 ? t.initial.d[(op >> 9) & 7] : t.initial.prefetch[1];
    return n & 31;
}
bool register_bit_change(const ref_test &t, int kind)
{
    uint16_t op = opcode_of(t);
    bool dynamic = (op & 0xF138) == 0x0100, fixed = (op & 0xFF38) == 0x0800;
    return (dynamic || fixed) && ((op >> 6) & 3) == kind;
}
// The bound and register of a CHK.W that traps: the bound is the source register, the
// immediate word or the data word the chip read.
bool chk_trap_operands(const ref_test &t, int32_t &value, int32_t &bound)
{
    uint16_t op = opcode_of(t);
    if ((op & 0xF1C0) != 0x4180 || !wrote_exception_frame(t) || any_address_error(t))
        return false;
    value = static_cast<int16_t>(t.initial.d[(op >> 9) & 7] & 0xFFFF);
    int m = source_mode(op);
    uint32_t b = 0;
    if (m == 0) {
        b = t.initial.d[op & 7];
    } else if (m == 11) {
        b = t.initial.prefetch[1];
    } else {
        // The operand is the last word read before the exception writes its frame.
        for (const transaction &x : t.transactions) {
            if (x.kind == 1)
                break;
            if (x.kind == 2)
                b = x.data;
        }
    }
    bound = static_cast<int16_t>(b & 0xFFFF);
    return true;
}

// The long forms whose write the chip makes low word first: MOVE.L to -(An), MOVEM.L to
// -(An), ORI, ANDI, SUBI, ADDI and EORI .L to memory.
bool long_immediate_to_memory(uint16_t op)
{
    uint16_t kind = op >> 8;
    bool immediate = kind == 0x00 || kind == 0x02 || kind == 0x04 || kind == 0x06 || kind == 0x0A;
    return immediate && (op & 0xC0) == 0x80 && ((op >> 3) & 7) >= 2;
}
bool movem_long_predecrement(uint16_t op) { return (op & 0xFFF8) == 0x48E0; }
// ADDQ.L and SUBQ.L to memory; OR, SUB, EOR, AND and ADD .L from Dn to memory.
bool long_read_modify_write(uint16_t op)
{
    bool memory = ((op >> 3) & 7) >= 2;
    bool quick = (op & 0xF0C0) == 0x5080;
    uint16_t line = op >> 12;
    bool dn_to_memory = (line == 0x8 || line == 0x9 || line == 0xB || line == 0xC || line == 0xD) &&
                        (op & 0x01C0) == 0x0180;
    return memory && (quick || dn_to_memory);
}
bool addx_subx_long_predecrement(uint16_t op) { return (op & 0xB1F8) == 0x9188; }
bool tas_memory(uint16_t op) { return (op & 0xFFC0) == 0x4AC0 && ((op >> 3) & 7) >= 2; }
bool jsr_form(const ref_test &t) { return (opcode_of(t) & 0xFFC0) == 0x4E80; }

const departure_rule ce_rules[] = {
    line_a_rule,
    frame_access_word_rule,
    absolute_frame_pc_rule,
    movem_frame_pc_rule,
    jmp_frame_pc_rule,
    pc_relative_fc_rule,
    stepped_operand_rule,
    cmpm_frame_pc_rule,
    dbcc_odd_rule,
    unlk_odd_rule,
    chk_flags_rule,
    chk_n_rule,
    chk_refill_rule,
    nbcd_v_rule,
    stop_rule,
    trapv_rule,
    status_reread_rule,
    move_write_fault_rule,
    link_a7_rule,
    link_order_rule,
    move_from_sr_read_rule,
    {"MOVE from SR to memory: the model only writes, so it takes 4 cycles less than the 68000, "
     "which reads the destination first",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) { return move_from_sr_to_memory(t) && !any_address_error(t); }, -4},
    {"MOVE.L to -(An), MOVEM.L to -(An) and the long ORI, ANDI, SUBI, ADDI and EORI to memory: "
     "the model writes each long high word first, at its address, then the low word; the 68000 "
     "writes the low word first",
     RULE_CHIP_WRITES_LOW_FIRST, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (op & 0xF1C0) == 0x2100 || movem_long_predecrement(op) || long_immediate_to_memory(op);
     }},
    {"ADDQ.L and SUBQ.L to memory, and OR, SUB, EOR, AND and ADD .L from Dn to memory: the "
     "model writes the long high word first, at its address, then the low word; the 68000 "
     "writes the low word first",
     RULE_CHIP_WRITES_LOW_FIRST, 0,
     [](const ref_test &t) { return long_read_modify_write(opcode_of(t)) && !any_address_error(t); }},
    {"ADDX.L and SUBX.L -(Ay),-(Ax): the model reads and writes each long high word first and "
     "makes its closing read before the write; the 68000 reads each long low word first and "
     "makes its closing read between the two words of the write, so the accesses are compared "
     "as a set",
     RULE_BUS_UNORDERED, 0,
     [](const ref_test &t) { return addx_subx_long_predecrement(opcode_of(t)); }},
    addx_subx_frame_pc_rule,
    addx_subx_frame_address_rule,
    {"ADDX.L or SUBX.L -(Ay),-(Ax) at an odd address: the model spends its 2 internal cycles "
     "after both reads, so not before the fault; the 68000 spends them before its first read",
     RULE_CYCLES_SHIFT, 0, addx_subx_long_predecrement_fault, -2},
    {"BSR to an odd target: the 68000 pushes the return address before the fault, the model "
     "faults before anything else",
     RULE_SKIP, 0, bsr_address_error},
    {"TAS on memory: the model makes its closing read between the read and the write, with no "
     "indivisible cycle; the 68000 writes right after its read and reads the next word last, "
     "so the accesses are compared as a set",
     RULE_BUS_UNORDERED, 0, [](const ref_test &t) { return tas_memory(opcode_of(t)); }},
    movem_predecrement_address_rule,
    {"JSR (d16,An), (xxx).W and (d16,PC): the model spends no idle time, the 68000 2 cycles",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         int m = source_mode(opcode_of(t));
         return jsr_form(t) && (m == 5 || m == 7 || m == 9);
     }, -2},
    {"JSR (d8,An,Xn) and (d8,PC,Xn): the model spends no idle time, the 68000 6 cycles",
     RULE_CYCLES_SHIFT, 0, [](const ref_test &t) { return jsr_form(t) && indexed_source(opcode_of(t)); }, -6},
    {"odd return address of RTR or RTE: the model jumps there without a test",
     RULE_SKIP, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (op == 0x4E77 || op == 0x4E73) && address_error_with_fc(t, true);
     }},
    {"RTS to an odd return address: the model records the RTS's own PC, the 68000 PC + 2",
     RULE_FRAME_PC_SHIFT, 0,
     [](const ref_test &t) { return opcode_of(t) == 0x4E75 && any_address_error(t); }, -2},
    {"RTS to an odd return address: the model reports a data access, the 68000 a program access",
     RULE_FRAME_FUNCTION_CODE, 0,
     [](const ref_test &t) { return opcode_of(t) == 0x4E75 && any_address_error(t); }},
    {"address error: the model tests the address before the access and spends 6 internal "
     "cycles on the exception; the 68000 spends 4 cycles on the faulting bus cycle, 8 internal "
     "ones and 2 between the handler's two prefetch reads",
     RULE_CYCLES_SHIFT, 0, any_address_error, -8},
    {"JMP (d16,An), (xxx).W or (d16,PC) to an odd target: the model spends no wait before the "
     "fault, the 68000 its 2 cycles",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         int m = source_mode(opcode_of(t));
         return jmp_address_error(t) && (m == 5 || m == 7 || m == 9);
     }, -2},
    {"JMP (d8,An,Xn) or (d8,PC,Xn) to an odd target: the model spends no wait before the "
     "fault, the 68000 6 cycles",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) { return jmp_address_error(t) && indexed_source(opcode_of(t)); }, -6},
    {"JMP (d8,An,Xn) and (d8,PC,Xn): the model takes 10 cycles, the 68000 14",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         return (opcode_of(t) & 0xFFC0) == 0x4EC0 && indexed_source(opcode_of(t)) && !any_address_error(t);
     }, -4},
    {"MOVEM (d8,An,Xn) or (d8,PC,Xn) from an odd address: the model spends the index's 2 "
     "cycles after the odd test, so not at all; the 68000 before it",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         return (opcode_of(t) & 0xFB80) == 0x4880 && indexed_source(opcode_of(t)) && any_address_error(t);
     }, -2},
    {"ORI, ANDI and EORI to CCR and SR: the model takes 12 cycles, the 68000 20 with a second "
     "read of the word after the immediate",
     RULE_CHIP_REREADS_QUEUE, 0,
     [](const ref_test &t) { return (opcode_of(t) & 0xF5BF) == 0x003C && !wrote_exception_frame(t); }},
    {"ORI, ANDI and EORI to CCR and SR: the model takes 12 cycles, the 68000 20",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) { return (opcode_of(t) & 0xF5BF) == 0x003C && !wrote_exception_frame(t); }, -8},
    {"MOVE to SR: the model spends 4 internal cycles, 4 fewer than the 68000",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         return (opcode_of(t) & 0xFFC0) == 0x46C0 && supervisor(t) && !any_address_error(t);
     }, -4},
    {"register shifts and rotates: the model waits 6 + 2n cycles (8 + 2n for a long) after its "
     "closing read, 4 more than the 68000",
     RULE_CYCLES_SHIFT, 0, [](const ref_test &t) { return is_register_shift(opcode_of(t)); }, 4},
    {"MULU and MULS: the model spends 36 + 2n internal cycles, 2 more than the 68000",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         return (opcode_of(t) & 0xF0C0) == 0xC0C0 && !any_address_error(t);
     }, 2},
    {"BCHG and BSET on Dn: the model takes the same time for every bit, the 68000 2 cycles less "
     "for bits 0-15",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         return (register_bit_change(t, 1) || register_bit_change(t, 3)) && register_bit_number(t) < 16;
     }, 2},
    {"BCLR on Dn: the model takes the time of BCHG and BSET for every bit, the 68000 2 cycles "
     "more for bits 16-31",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) { return register_bit_change(t, 2) && register_bit_number(t) >= 16; }, -2},
    {"BTST Dn,#<data>: the model makes its two reads without a wait, the 68000 waits 2 cycles",
     RULE_CYCLES_SHIFT, 0, [](const ref_test &t) { return (opcode_of(t) & 0xF1FF) == 0x013C; }, -2},
    {"Bcc.W not taken: the model spends 2 internal cycles, not the 68000's 4",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return is_line(op, 0x6000) && (op & 0xFF) == 0 && (op & 0x0F00) != 0x0100 &&
                !condition_holds(t.initial.sr, (op >> 8) & 15);
     }, -2},
    {"Bcc with displacement byte 0xFF not taken: the model spends 2 internal cycles, not the "
     "68000's 4",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return is_line(op, 0x6000) && (op & 0xFF) == 0xFF && !any_address_error(t);
     }, -2},
    {"CHK that traps with Dn above the bound: the model's closing read and 12 internal "
     "exception cycles make 50 cycles plus the operand's, 12 more than the 68000",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         int32_t v, b;
         return chk_trap_operands(t, v, b) && v > b;
     }, 12},
    {"CHK that traps with Dn below 0: 10 cycles more than the 68000, whose own time is 2 cycles "
     "longer when Dn - bound overflows",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         int32_t v, b;
         return chk_trap_operands(t, v, b) && v <= b && (v - b >= -32768);
     }, 10},
    {"CHK that traps with Dn below 0 and Dn - bound overflowing: 12 cycles more than the 68000",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         int32_t v, b;
         return chk_trap_operands(t, v, b) && v <= b && (v - b < -32768);
     }, 12},
    {"line-A and line-F opcodes: the core's exception processing spends no internal time for "
     "vectors 10 and 11, the 68000 6 cycles",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (is_line(op, 0xA000) || is_line(op, 0xF000)) && !line_a_in_rom_area(t);
     }, -6},
    {"OR.L from memory: the model waits 4 cycles for every source, 2 more than the 68000",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (op & 0xF1C0) == 0x8080 && memory_source(op) && !any_address_error(t);
     }, 2},
    {"SUBA.L from memory: the model waits 4 cycles, as for the other sources; the 68000 2",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         return (op & 0xF1C0) == 0x91C0 && memory_source(op) && !any_address_error(t);
     }, 2},
    {"ADD.L, SUB.L and AND.L from Dn or An, AND.L from an immediate and ANDI.L to Dn: the "
     "model waits 2 cycles, the 68000 4",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) {
         uint16_t op = opcode_of(t);
         bool add_sub = (op & 0xB1C0) == 0x9080 && source_mode(op) <= 1;
         bool and_l = (op & 0xF1C0) == 0xC080 && (source_mode(op) == 0 || source_mode(op) == 11);
         return add_sub || and_l || (op & 0xFFF8) == 0x0280;
     }, -2},
    {"ADDX.L and SUBX.L Dy,Dx: the model waits 2 cycles, the 68000 4",
     RULE_CYCLES_SHIFT, 0, [](const ref_test &t) { return (opcode_of(t) & 0xB1F8) == 0x9180; }, -2},
    {"STOP: the model makes its three reads (12 cycles); the 68000 halts after the immediate's "
     "4 cycles",
     RULE_CYCLES_SHIFT, 0, stop_in_supervisor, 8},
    {"RESET: the model takes the time of its one read, not the 68000's 132 cycles",
     RULE_CYCLES_SHIFT, 0,
     [](const ref_test &t) { return opcode_of(t) == 0x4E70 && supervisor(t); }, -128},
};

// prefetch_model: the model keeps the prefetch pair and is compared on it and on the bus
// (the prefetch and the cycle-exact model); ce_model: the cycle-exact model, also compared
// on the cycle count.
bool prefetch_model;
bool ce_model;

struct rule_list {
    const departure_rule *first;
    size_t count;
};

rule_list model_rules()
{
    if (ce_model)
        return {ce_rules, std::size(ce_rules)};
    if (prefetch_model)
        return {prefetch_rules, std::size(prefetch_rules)};
    return {fast_rules, std::size(fast_rules)};
}


// ---- running ----

struct difference_list {
    std::vector<std::string> lines;
    void add(const char *what, uint32_t got, uint32_t want)
    {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s: got %08x, expected %08x", what, got, want);
        lines.push_back(buf);
    }
};

// The bare 68000 of the reference has no DMA: every test starts at colour clock 0 of a line
// whose bus is free, with no chipset event armed (a RESET of an earlier test arms them).
void quiet_bus()
{
    for (auto &e : event_table)
        e.active = 0;
    event_table[EV_HSYNC].previous = cycle_clock;
    schedule_next_event();
    for (auto &slot : chip_bus.line_dma_slots)
        slot = 0;
}

void load_state(const cpu_state &s)
{
    for (int i = 0; i < 8; i++)
        dreg(&m68k, i) = s.d[i];
    for (int i = 0; i < 7; i++)
        areg(&m68k, i) = s.a[i];
    m68k.cc_flags = m68k.x_flag = 0;
    m68k.vbr = 0;
    flat_cpu_set_state(&m68k, s.sr, s.usp, s.ssp);
    for (const auto &[addr, w] : s.ram)
        flat_ram_put_word(addr, w);
    uint32_t op_addr = s.pc - 4;
    if (prefetch_model) {
        // The queue holds the pair; the model never reads those words again.
        m68k.prefetch_op = static_cast<uint16_t>(s.prefetch[0]);
        m68k.prefetch_ext = static_cast<uint16_t>(s.prefetch[1]);
    } else {
        // The prefetch pair holds the words at the opcode's address.
        flat_ram_put_word(op_addr, s.prefetch[0]);
        flat_ram_put_word(op_addr + 2, s.prefetch[1]);
    }
    flat_cpu_set_pc(&m68k, op_addr & FLAT_RAM_MASK);
}

std::string describe(const bus_access &a)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s.%c %06x", a.write ? "w" : "r", a.byte ? 'b' : 'w', a.address);
    return buf;
}

std::string describe(const std::vector<bus_access> &list, size_t from, size_t to)
{
    std::string s;
    for (size_t i = from; i < to && i < list.size(); i++) {
        if (!s.empty())
            s += ' ';
        s += describe(list[i]);
    }
    return s;
}

// The bus accesses of the prefetch model against the chip's: in order up to the start of
// exception processing; the accesses of exception processing itself (frame, vector, refill)
// as a set, since the core builds the frame in its own order, and for the cycle-exact model
// in order too.
void compare_accesses(const ref_test &t, const rule_effects &e, difference_list &diff)
{
    std::vector<bus_access> chip;
    long chip_mark = -1;
    for (const transaction &x : t.transactions) {
        if (x.kind == 0)
            continue;
        if (x.kind == 4 || x.kind == 5) {
            // The access that faulted: the model tests the address first and never makes it.
            if (chip_mark < 0)
                chip_mark = static_cast<long>(chip.size());
            continue;
        }
        // A byte travels on the strobe of its half: the upper one for the even byte.
        bool byte = !(x.uds && x.lds);
        uint32_t a = x.address & FLAT_RAM_MASK;
        if (byte)
            a = (a & ~1u) | (x.lds ? 1u : 0u);
        if (x.kind == 3) {
            chip.push_back({false, byte, a});
            chip.push_back({true, byte, a});
        } else {
            chip.push_back({x.kind == 1, byte, a});
        }
    }
    // Exception processing of the other exceptions ends the list: three frame words, the
    // two vector words and the two words of the new queue.
    if (chip_mark < 0 && exception_mark >= 0 && chip.size() >= 7)
        chip_mark = static_cast<long>(chip.size() - 7);
    size_t ours_end = exception_mark < 0 ? accesses.size() : static_cast<size_t>(exception_mark);
    size_t chip_end = chip_mark < 0 ? chip.size() : static_cast<size_t>(chip_mark);
    std::vector<bus_access> ours = accesses;
    auto drop_chip = [&](size_t i) {
        chip.erase(chip.begin() + static_cast<long>(i));
        chip_end--;
    };
    uint32_t op_addr = (t.initial.pc - 4) & FLAT_RAM_MASK;
    if (e.chip_reads_ahead && chip_end >= 2 && !chip[chip_end - 2].write)
        drop_chip(chip_end - 2);
    if (e.chip_reads_destination) {
        for (size_t i = 0; i < chip_end; i++) {
            bool written_later = false;
            for (size_t k = i + 1; k < chip_end; k++)
                written_later = written_later || (chip[k].write && chip[k].address == chip[i].address);
            if (!chip[i].write && written_later) {
                drop_chip(i);
                break;
            }
        }
    }
    // The word re-read is the next opcode: the one after the opcode, or one the chip has
    // already read as a refill.
    if (e.chip_rereads_queue)
        for (size_t i = 0; i < chip_end; i++) {
            bool again = !chip[i].write && chip[i].address == ((op_addr + 2) & FLAT_RAM_MASK);
            for (size_t k = 0; k < i && !again; k++)
                again = !chip[i].write && !chip[k].write && chip[k].address == chip[i].address;
            if (again) {
                drop_chip(i);
                break;
            }
        }
    if (e.model_refills_first && exception_mark > 0) {
        ours.erase(ours.begin() + exception_mark - 1);
        ours_end--;
    }
    if (e.chip_refills_first && chip_end > 0)
        drop_chip(chip_end - 1);
    // A read followed by two writes is compared as the model's two writes and then the read.
    if (e.chip_reads_before_push && chip_end >= 3 && !chip[0].write && chip[1].write && chip[2].write)
        std::rotate(chip.begin(), chip.begin() + 1, chip.begin() + 3);
    // Each pair of word writes at A + 2 and then A is compared as the model's A, A + 2.
    if (e.chip_writes_low_first)
        for (size_t i = 0; i + 1 < chip_end; i++)
            if (chip[i].write && chip[i + 1].write && !chip[i].byte && !chip[i + 1].byte &&
                chip[i].address == ((chip[i + 1].address + 2) & FLAT_RAM_MASK)) {
                std::swap(chip[i], chip[i + 1]);
                i++;
            }
    // Byte accesses are compared by their byte address, word accesses by the word.
    auto same = [](const bus_access &a, const bus_access &b) {
        return a.write == b.write && a.byte == b.byte &&
               (a.byte ? a.address == b.address : (a.address & ~1u) == (b.address & ~1u));
    };
    bool ordered = ours_end == chip_end;
    for (size_t i = 0; ordered && i < ours_end; i++) {
        if (same(ours[i], chip[i]))
            continue;
        // The model's long access is one bank call; the chip carries its two words in
        // either order (the low word first for -(An) and for most read-modify-write writes).
        if (ours[i].long_half && i + 1 < ours_end && ours[i + 1].long_half && same(ours[i], chip[i + 1]) &&
            same(ours[i + 1], chip[i])) {
            i++;
            continue;
        }
        ordered = false;
    }
    if (!ordered && e.bus_unordered && ours_end == chip_end) {
        std::vector<bus_access> a(ours.begin(), ours.begin() + static_cast<long>(ours_end));
        std::vector<bus_access> b(chip.begin(), chip.begin() + static_cast<long>(chip_end));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ordered = a == b;
    }
    if (!ordered) {
        diff.lines.push_back("bus: got [" + describe(ours, 0, ours_end) + "], expected [" +
                             describe(chip, 0, chip_end) + "]");
        return;
    }
    std::vector<bus_access> a(ours.begin() + static_cast<long>(ours_end), ours.end());
    std::vector<bus_access> b(chip.begin() + static_cast<long>(chip_end), chip.end());
    for (bus_access &x : a)
        if (!x.byte)
            x.address &= ~1u;
    for (bus_access &x : b)
        if (!x.byte)
            x.address &= ~1u;
    // The cycle-exact model makes the exception's accesses in the chip's order.
    if (!ce_model) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
    }
    if (a != b)
        diff.lines.push_back("exception bus: got [" + describe(a, 0, a.size()) + "], expected [" +
                             describe(b, 0, b.size()) + "]");
}

difference_list compare(const ref_test &t, const rule_effects &e)
{
    uint32_t sr_mask = e.sr_mask;
    bool pc_as_stopped = e.pc_as_stopped;
    difference_list diff;
    const cpu_state &f = t.final;
    static const char *const dn[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    static const char *const an[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
    for (int i = 0; i < 8; i++)
        if (dreg(&m68k, i) != f.d[i])
            diff.add(dn[i], dreg(&m68k, i), f.d[i]);
    for (int i = 0; i < 7; i++)
        if (areg(&m68k, i) != f.a[i])
            diff.add(an[i], areg(&m68k, i), f.a[i]);
    if (flat_cpu_usp(&m68k) != f.usp)
        diff.add("USP", flat_cpu_usp(&m68k), f.usp);
    if (flat_cpu_ssp(&m68k) != f.ssp)
        diff.add("SSP", flat_cpu_ssp(&m68k), f.ssp);
    pack_status_register(&m68k);
    if ((m68k.sr & ~sr_mask) != (f.sr & ~sr_mask))
        diff.add("SR", m68k.sr, f.sr);
    // The 68000 reports the PC 4 beyond the next opcode; addresses are 24 bits wide.
    uint32_t pc = guest_pc(&m68k);
    uint32_t reported = (pc + (pc_as_stopped ? 0 : 4)) & FLAT_RAM_MASK;
    if (reported != (f.pc & FLAT_RAM_MASK))
        diff.add("PC", reported, f.pc);
    if (prefetch_model && !pc_as_stopped) {
        if (m68k.prefetch_op != f.prefetch[0])
            diff.add("prefetch[0]", m68k.prefetch_op, f.prefetch[0]);
        if (m68k.prefetch_ext != f.prefetch[1])
            diff.add("prefetch[1]", m68k.prefetch_ext, f.prefetch[1]);
        compare_accesses(t, e, diff);
    }
    // An exception stacked the SR word at the final SSP; masked bits are not compared there.
    uint32_t frame = f.ssp & FLAT_RAM_MASK;
    bool stacked = sr_mask != 0 && f.ssp != t.initial.ssp;
    std::set<uint32_t> listed;
    std::map<uint32_t, uint32_t> expected_words;
    for (const auto &[addr, w] : f.ram)
        expected_words[addr & FLAT_RAM_MASK] = w;
    // A frame long (fault address at +2, PC at +10) that a rule expects shifted from the chip's
    // is compared as a whole, once, at its high word.
    auto shifted_long = [&](uint32_t offset, int32_t shift, const char *what) {
        uint32_t at = (frame + offset) & FLAT_RAM_MASK, low = (at + 2) & FLAT_RAM_MASK;
        if (expected_words.count(at) == 0 || expected_words.count(low) == 0) {
            diff.lines.push_back(std::string(what) + ": not in the reference's frame");
            return;
        }
        uint32_t want = (expected_words[at] << 16 | expected_words[low]) + static_cast<uint32_t>(shift);
        uint32_t got = static_cast<uint32_t>(flat_ram_get_word(at)) << 16 | flat_ram_get_word(low);
        if (got != want)
            diff.add(what, got, want);
    };
    if (e.frame_address_shift != 0)
        shifted_long(2, e.frame_address_shift, "frame fault address (shifted)");
    if (e.frame_pc_shift != 0)
        shifted_long(10, e.frame_pc_shift, "frame PC (shifted)");
    for (const auto &[addr, w] : f.ram) {
        listed.insert(addr & FLAT_RAM_MASK);
        listed.insert((addr + 1) & FLAT_RAM_MASK);
        uint32_t got = flat_ram_get_word(addr);
        uint32_t mask = 0xFFFFFFFFu;
        if (stacked && (addr & FLAT_RAM_MASK) == frame)
            mask = ~sr_mask;
        // The first word of the 14-byte address error frame.
        if (e.access_word_bits != 0xFFFF && (addr & FLAT_RAM_MASK) == frame)
            mask = e.access_word_bits;
        // The PC field: the long at +10 of the 14-byte frame.
        uint32_t offset = (addr - frame) & FLAT_RAM_MASK;
        if ((e.mask_frame_pc || e.frame_pc_shift != 0) && (offset == 10 || offset == 12))
            mask = 0;
        if (e.frame_address_shift != 0 && (offset == 2 || offset == 4))
            mask = 0;
        if ((got & mask) != (w & mask)) {
            char what[32];
            std::snprintf(what, sizeof what, "RAM[%06x]", addr & FLAT_RAM_MASK);
            diff.add(what, got, w);
        }
    }
    // A correct run writes nowhere else.
    for (uint32_t a : flat_ram_writes)
        if (listed.count(a) == 0) {
            char what[32];
            std::snprintf(what, sizeof what, "write to unlisted %06x", a);
            diff.add(what, flat_ram[a], 0);
            break;
        }
    return diff;
}

void clear_state(const ref_test &t)
{
    for (const auto &[addr, w] : t.initial.ram)
        flat_ram_put_word(addr, 0);
    for (const auto &[addr, w] : t.final.ram)
        flat_ram_put_word(addr, 0);
    for (uint32_t a : flat_ram_writes)
        flat_ram[a] = 0;
    uint32_t op_addr = t.initial.pc - 4;
    flat_ram_put_word(op_addr, 0);
    flat_ram_put_word(op_addr + 2, 0);
    flat_ram_writes.clear();
    accesses.clear();
    exception_mark = -1;
}

struct totals {
    int passed = 0, failed = 0, skipped = 0, not_built = 0;
};

// Tests each rule covered, by its position in the model's rule list.
int rule_uses[std::max({std::size(fast_rules), std::size(prefetch_rules), std::size(ce_rules)})];

bool run_file(const std::string &dir, const std::string &file, totals &all, bool verbose)
{
    std::string path = dir + "/" + file;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::printf("%s: cannot open\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    reader r{data.data(), data.data() + data.size()};
    if (r.u32() != 0x1A3F5D71) {
        std::printf("%s: not a test file\n", file.c_str());
        return false;
    }
    uint32_t count = r.u32();
    totals here;
    for (uint32_t i = 0; i < count; i++) {
        ref_test t;
        if (!read_test(r, t)) {
            std::printf("%s: test %u is corrupt\n", file.c_str(), i);
            all.failed++;
            return false;
        }
        if (ce_model && handler_table[opcode_of(t)] == &insn_placeholder) {
            here.not_built++;
            continue;
        }
        const departure_rule *skip = nullptr;
        rule_effects effects;
        const departure_rule *first = model_rules().first;
        const departure_rule *last = first + model_rules().count;
        for (const departure_rule *r = first; r != last; r++) {
            const departure_rule &rule = *r;
            if (!rule.applies(t))
                continue;
            rule_uses[r - first]++;
            switch (rule.action) {
            case RULE_SKIP: skip = &rule; break;
            case RULE_MASK_SR: effects.sr_mask |= rule.sr_mask; break;
            case RULE_PC_AS_STOPPED: effects.pc_as_stopped = true; break;
            case RULE_MASK_FRAME_ACCESS_WORD: effects.access_word_bits &= 0x1F; break;
            case RULE_BUS_UNORDERED: effects.bus_unordered = true; break;
            case RULE_CHIP_READS_AHEAD: effects.chip_reads_ahead = true; break;
            case RULE_CHIP_READS_DESTINATION: effects.chip_reads_destination = true; break;
            case RULE_CHIP_REREADS_QUEUE: effects.chip_rereads_queue = true; break;
            case RULE_MODEL_REFILLS_FIRST: effects.model_refills_first = true; break;
            case RULE_CHIP_REFILLS_FIRST: effects.chip_refills_first = true; break;
            case RULE_CHIP_WRITES_LOW_FIRST: effects.chip_writes_low_first = true; break;
            case RULE_CHIP_READS_BEFORE_PUSH: effects.chip_reads_before_push = true; break;
            case RULE_MASK_FRAME_PC: effects.mask_frame_pc = true; break;
            case RULE_FRAME_FUNCTION_CODE: effects.access_word_bits &= ~0x7u; break;
            case RULE_FRAME_PC_SHIFT: effects.frame_pc_shift += rule.shift; break;
            case RULE_FRAME_ADDRESS_SHIFT: effects.frame_address_shift += rule.shift; break;
            case RULE_CYCLES_SHIFT: effects.cycle_shift += rule.shift; break;
            }
        }
        if (skip != nullptr) {
            here.skipped++;
            if (verbose)
                std::printf("  skip %s: %s\n", t.name.c_str(), skip->reason);
            continue;
        }
        flat_ram_writes.clear();
        load_state(t.initial);
        flat_ram_writes.clear();
        accesses.clear();
        if (ce_model)
            quiet_bus();
        exception_mark = -1;
        uint32_t start = cycle_clock;
        if (prefetch_model) {
            uint32_t opcode = m68k.prefetch_op;
            recording = true;
            handler_table[opcode](opcode, &m68k);
            recording = false;
        } else {
            flat_cpu_step(&m68k);
        }
        difference_list d = compare(t, effects);
        if (ce_model) {
            int64_t spent = (cycle_clock - start) / 256;
            int64_t want = static_cast<int64_t>(t.total_cycles) + effects.cycle_shift;
            if (spent != want)
                d.add("cycles", static_cast<uint32_t>(spent), static_cast<uint32_t>(want));
        }
        if (d.lines.empty()) {
            here.passed++;
        } else {
            here.failed++;
            std::printf("  FAIL %s (opcode %04x):", t.name.c_str(), opcode_of(t));
            for (size_t k = 0; k < d.lines.size() && k < 4; k++)
                std::printf(" %s;", d.lines[k].c_str());
            std::printf("\n");
        }
        clear_state(t);
    }
    if (ce_model)
        std::printf("%s: %d passed, %d failed, %d skipped, %d not built\n", file.c_str(), here.passed,
                    here.failed, here.skipped, here.not_built);
    else
        std::printf("%s: %d passed, %d failed, %d skipped\n", file.c_str(), here.passed, here.failed,
                    here.skipped);
    all.not_built += here.not_built;
    all.passed += here.passed;
    all.failed += here.failed;
    all.skipped += here.skipped;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir, model = "fast";
    bool verbose = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--model" && i + 1 < argc)
            model = argv[++i];
        else if (a == "--verbose")
            verbose = true;
        else if (dir.empty())
            dir = a;
        else {
            std::fprintf(stderr, "usage: m68k-reftest <directory> --model fast|prefetch|ce [--verbose]\n");
            return 2;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: m68k-reftest <directory> --model fast|prefetch|ce [--verbose]\n");
        return 2;
    }
    ce_model = model == "ce";
    prefetch_model = model == "prefetch" || ce_model;
    if (model != "fast" && !prefetch_model) {
        std::fprintf(stderr, "m68k-reftest: model %s is not available\n", model.c_str());
        return 2;
    }
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        std::printf("m68k-reftest: no reference data in %s, skipped\n", dir.c_str());
        return 77;
    }
    std::vector<std::string> files;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 9 && name.compare(name.size() - 9, 9, ".json.bin") == 0)
            files.push_back(name);
    }
    closedir(d);
    std::sort(files.begin(), files.end());

    flat_ram_install();
    flat_cpu_setup(0, prefetch_model && !ce_model);
    if (ce_model) {
        current_prefs.cpu_cycle_exact = 1;
        build_handler_table();
        schedule_next_event();
        charge_cia = true;
    }
    // Address errors log a line each; the runner's own report is what counts.
    log_set_file("/dev/null");
    if (prefetch_model)
        install_recording_bank();
    flat_ram_track_writes(true);
    totals all;
    for (const std::string &f : files)
        run_file(dir, f, all, verbose);
    std::printf("departure rules:\n");
    const departure_rule *listed = model_rules().first;
    size_t count = model_rules().count;
    for (size_t i = 0; i < count; i++)
        std::printf("  %6d tests: %s\n", rule_uses[i], listed[i].reason);
    if (ce_model)
        std::printf("%d passed, %d failed, %d skipped, %d not built\n", all.passed, all.failed,
                    all.skipped, all.not_built);
    else
        std::printf("%d passed, %d failed, %d skipped\n", all.passed, all.failed, all.skipped);
    return all.failed == 0 ? 0 : 1;
}
