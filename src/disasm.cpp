// Disassembler and register dump.
// Entry points: disasm_lines, disasm_to_fields and disasm_operand (the debugger's
// listings), dump_registers (the memory-fault report).
#include "disasm.h"

#include <cstdarg>
#include <cstring>

#include "cpu-handlers/cc.h"
#include "cpu_ea.h"
#include "cpu_table.h"
#include "custom.h"
#include "fpu.h"
#include "memory.h"
#include "newcpu.h"
#include "options.h"
#include "readcpu.h"

// Turns guest code into text by reading words at the guest PC plus disasm_offset, a shared cursor
// that moves forward with every word or long taken. decode_one places the cursor on an address,
// looks the opcode up in the instruction table and appends mnemonic, size and operands to a
// text_sink; operands must be printed in instruction order, since printing one consumes its
// extension words. The listing functions add the raw words and branch results, and dump_registers
// ends with a one-line listing at the PC. Effective addresses use the registers as they stand now.
uint32_t disasm_offset;

namespace {

// Indexed by the 68000 condition number, the same number that disasm_lines hands to cc_test, so
// the order is fixed.
const char *const condition_names[16] = {"T",  "F",  "HI", "LS", "CC", "CS", "NE", "EQ",
                                         "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
// Indexed by the record's size; entry 3, for unsized instructions, is blanks of equal width.
const char *const size_suffixes[4] = {".B ", ".W ", ".L ", "   "};

// Where a text goes: a bounded buffer that already holds a string, or else a stream.
struct text_sink {
    FILE *out;
    char *buf;
    size_t cap;

    // Appends at the terminator, so buf must hold a terminated string before the first call. Text
    // that does not fit is cut off and stays terminated; a full buffer is left as it is.
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, format);
        if (buf != nullptr) {
            size_t used = std::strlen(buf);
            if (used + 1 < cap)
                std::vsnprintf(buf + used, cap - used, format, ap);
        } else {
            std::vfprintf(out, format, ap);
        }
        va_end(ap);
    }
};

uint32_t current_pc()
{
    return guest_pc(&m68k);
}

uint32_t next_word()
{
    uint32_t w = peek_word(current_pc() + disasm_offset) & 0xFFFF;
    disasm_offset += 2;
    return w;
}

uint32_t next_long()
{
    uint32_t l = peek_long(current_pc() + disasm_offset);
    disasm_offset += 4;
    return l;
}

// Indexed operand from its extension word; base_text names the base ("A3" or "PC").
void indexed_operand(text_sink &t, const char *base_text, uint32_t base)
{
    // Example: 0x2C04 gives D2, long, scale 4 and, as bit 8 is clear, the brief form with
    // displacement 4: "(A3, D2.L*4, $04)".
    uint32_t ext = next_word();
    char kind = (ext & 0x8000) ? 'A' : 'D';
    int index_reg = static_cast<int>((ext >> 12) & 7);
    char width = (ext & 0x800) ? 'L' : 'W';
    int scale = 1 << ((ext >> 9) & 3);
    uint32_t index = m68k.regs[(ext & 0x8000 ? 8 : 0) + index_reg];
    // A word index is sign-extended before scaling: 0xFFFF at scale 4 becomes -4, not 0x3FFFC.
    if (width == 'W')
        index = sext16(index);
    index *= static_cast<uint32_t>(scale);

    if ((ext & 0x100) == 0) {
        uint32_t disp = sext8(ext);
        t.add("(%s, %c%d.%c*%d, $%02x) == $%08x", base_text, kind, index_reg, width, scale, disp,
              base + disp + index);
        return;
    }
    // Full format: base suppression, base and outer displacements, memory indirection.
    bool base_suppressed = (ext & 0x80) != 0;
    if (base_suppressed)
        base = 0;
    uint32_t bd = 0;
    // The base displacement precedes the outer one in the instruction stream, so it has to be read
    // first. Sizes other than 2 and 3 consume no words and leave it 0.
    switch ((ext >> 4) & 3) {
    case 2: bd = sext16(next_word()); break;
    case 3: bd = next_long(); break;
    default: break;
    }
    uint32_t od = 0;
    switch (ext & 3) {
    case 2: od = sext16(next_word()); break;
    case 3: od = next_long(); break;
    default: break;
    }
    // With base 0x1000, bd 0x10, index 8 and od 4: no indirection gives 0x1018; with bit 2 set the
    // pointer is read at 0x1010 and 12 is added; otherwise it is read at 0x1018 and 4 is added.
    uint32_t addr;
    if ((ext & 3) == 0)
        addr = base + bd + index;
    else if (ext & 4)
        addr = peek_long(base + bd) + index + od;
    else
        addr = peek_long(base + bd + index) + od;
    t.add("(%s%s%c%d.%c*%d+%d)+%d == $%08x", base_suppressed ? "" : base_text,
          base_suppressed ? "" : ", ", kind, index_reg, width, scale, static_cast<int32_t>(bd),
          static_cast<int32_t>(od), addr);
}

// Returns the value of an immediate, sign-extended for ImmB, ImmW and ImmQ, and 0 for other modes;
// decode_one builds branch targets from it. field is a register number, except for ImmQ, where it
// is the value itself. size matters to Immd alone.
uint32_t operand_text(text_sink &t, uint32_t field, int mode, int size)
{
    int reg = static_cast<int>(field & 7);
    switch (mode) {
    case Dreg:
        t.add("D%d", reg);
        return 0;
    case Areg:
        t.add("A%d", reg);
        return 0;
    case Aind:
        t.add("(A%d)", reg);
        return 0;
    case Aipi:
        t.add("(A%d)+", reg);
        return 0;
    case Apdi:
        t.add("-(A%d)", reg);
        return 0;
    case Ad16: {
        uint32_t disp = next_word();
        t.add("(A%d,$%04x) == $%08x", reg, disp, areg(&m68k, reg) + sext16(disp));
        return 0;
    }
    case Ad8r: {
        char base_text[4] = {'A', static_cast<char>('0' + reg), '\0', '\0'};
        indexed_operand(t, base_text, areg(&m68k, reg));
        return 0;
    }
    case absw:
        t.add("$%08x", sext16(next_word()));
        return 0;
    case absl:
        t.add("$%08x", next_long());
        return 0;
    case PC16: {
        // Taken before next_word moves the cursor, because PC-relative addresses count from the
        // extension word: at 0x1002 with displacement 0x10 the operand is 0x1012.
        uint32_t at = current_pc() + disasm_offset;
        uint32_t disp = next_word();
        t.add("(PC,$%04x) == $%08x", disp, at + sext16(disp));
        return 0;
    }
    case PC8r:
        indexed_operand(t, "PC", current_pc() + disasm_offset);
        return 0;
    case Immd:
        switch (size) {
        case 0: {
            // A byte immediate still occupies a whole word; the low half is the value.
            uint32_t v = next_word() & 0xFF;
            t.add("#$%02x", v);
            return v;
        }
        case 1: {
            uint32_t v = next_word();
            t.add("#$%04x", v);
            return v;
        }
        default: {
            uint32_t v = next_long();
            t.add("#$%08x", v);
            return v;
        }
        }
    case ImmB: {
        uint32_t v = sext8(next_word());
        t.add("#$%02x", v & 0xFF);
        return v;
    }
    case ImmW: {
        uint32_t w = next_word();
        t.add("#$%04x", w);
        return sext16(w);
    }
    case ImmL: {
        uint32_t v = next_long();
        t.add("#$%08x", v);
        return v;
    }
    case ImmQ: {
        // Comes out of the opcode through field, so the cursor does not move.
        uint32_t v = sext8(field);
        t.add("#$%08x", v);
        return v;
    }
    default:
        return 0;
    }
}

// One decoded instruction: its text, where it ends and what a conditional line adds.
struct decoded_instr {
    char text[DISASM_TEXT_SIZE];
    uint32_t next;
    bool conditional;   // the mnemonic had "cc"
    // Meaningful only when conditional is set.
    int condition;
    bool is_bsr;
    // Address where the last operand's extension words begin, plus that operand's value; a real
    // destination only for branches.
    uint32_t target;
};

// A report can come before the CPU set-up has decoded the instruction set: decodes it then.
static void ensure_instr_table()
{
    if (instr_table == nullptr) {
        parse_instr_definitions();
        merge_shared_handlers();
    }
}

void decode_one(uint32_t addr, decoded_instr &d)
{
    // May wrap: with the PC at 0x1000 and addr 0xF00 it is 0xFFFFFF00, and adding the PC gives
    // 0xF00 again.
    disasm_offset = addr - current_pc();
    d.text[0] = '\0';
    text_sink t{nullptr, d.text, sizeof d.text};
    uint32_t opcode = next_word();
    ensure_instr_table();
    const instr *rec = &instr_table[opcode];
    // An opcode routed to the illegal handler is shown under the record of 0x4AFC, the ILLEGAL
    // instruction, whatever its own entry says.
    if (handler_table[opcode] == illegal_table_entry)
        rec = &instr_table[0x4AFC];

    const char *name = mnemonic_text(rec->mnemonic_id);
    const char *cc = std::strstr(name, "cc");
    d.conditional = cc != nullptr;
    d.condition = static_cast<int>(rec->condition);
    d.is_bsr = (opcode & 0xFF00) == 0x6100;
    d.target = 0;
    if (cc != nullptr) {
        // For a name DBcc, condition 7 gives DBEQ and condition 0 gives DBT.
        const char *cond = condition_names[rec->condition & 15];
        // A one-letter condition ends the mnemonic there.
        t.add("%.*s%s%s", static_cast<int>(cc - name), name, cond, cond[1] ? cc + 2 : "");
    } else {
        t.add("%s", name);
    }
    t.add("%s", size_suffixes[rec->size]);

    if (rec->has_source) {
        // A short branch at 0x1000 has start 0x1002, so displacement -2 yields target 0x1000.
        uint32_t start = current_pc() + disasm_offset;
        uint32_t v = operand_text(t, rec->source_value, rec->source_mode, rec->size);
        d.target = start + v;
        if (rec->has_dest) {
            t.add(",");
            start = current_pc() + disasm_offset;
            v = operand_text(t, rec->dest_value, rec->dest_mode, rec->size);
            // Replaces the source's target: a decrement-and-branch has its counter register first
            // and the displacement second.
            d.target = start + v;
        }
    }
    d.next = current_pc() + disasm_offset;
}

} // namespace

// The caller must have set disasm_offset, which this advances. A non-null buf takes precedence
// over out, needs DISASM_TEXT_SIZE bytes and must already hold a string, as the operand is
// appended.
uint32_t disasm_operand(FILE *out, uint32_t, uint32_t field, int mode, int size, char *buf)
{
    text_sink t{out, buf, static_cast<size_t>(DISASM_TEXT_SIZE)};
    return operand_text(t, field, mode, size);
}

void disasm_to_fields(char *words, char *text, uint32_t addr, uint32_t *next)
{
    decoded_instr d;
    decode_one(addr, d);
    if (words != nullptr) {
        words[0] = '\0';
        text_sink w{nullptr, words, static_cast<size_t>(DISASM_WORDS_SIZE)};
        // Counts the words consumed and peeks them again from addr, leaving the cursor alone.
        uint32_t n = (d.next - addr) / 2;
        for (uint32_t k = 0; k < n; k++)
            w.add("%04x ", peek_word(addr + 2 * k) & 0xFFFF);
    }
    std::snprintf(text, DISASM_TEXT_SIZE, "%s", d.text);
    if (next != nullptr)
        *next = d.next;
}

void disasm_lines(FILE *out, uint32_t addr, uint32_t *next, int count)
{
    if (out == nullptr)
        out = stdout;
    for (int i = 0; i < count; i++) {
        decoded_instr d;
        decode_one(addr, d);
        std::fprintf(out, "%08x ", addr);
        uint32_t nwords = (d.next - addr) / 2;
        for (uint32_t k = 0; k < nwords; k++)
            std::fprintf(out, "%04x ", peek_word(addr + 2 * k) & 0xFFFF);
        // Pads the word column to five entries so the texts line up; longer instructions push
        // theirs right.
        for (; nwords < 5; nwords++)
            std::fputs("     ", out);
        std::fputs(d.text, out);
        if (d.conditional) {
            // Judged by the current flags, so it tells whether the condition would hold if the
            // instruction ran now.
            std::fprintf(out, " == %08x (%s)", d.target,
                         cc_test(m68k.cc_flags, d.condition) ? "TRUE" : "FALSE");
        } else if (d.is_bsr) {
            std::fprintf(out, " == %08x", d.target);
        }
        std::fputc('\n', out);
        addr = d.next;
    }
    if (next != nullptr)
        *next = addr;
}

void dump_registers(FILE *out, uint32_t *next_pc)
{
    if (out == nullptr)
        out = stdout;
    cpu_regs *r = &m68k;
    for (int i = 0; i < 8; i++)
        std::fprintf(out, "D%d: %08x %s", i, dreg(r, i), (i == 3 || i == 7) ? "\n" : "");
    for (int i = 0; i < 8; i++)
        std::fprintf(out, "A%d: %08x %s", i, areg(r, i), (i == 3 || i == 7) ? "\n" : "");

    // The active stack pointer lives in A7, so it is first stored in the slot its mode selects;
    // otherwise the line below would print a stale value. This writes to the CPU state.
    if (!r->s)
        r->usp = areg(r, 7);
    else if (r->m)
        r->msp = areg(r, 7);
    else
        r->isp = areg(r, 7);
    std::fprintf(out, "USP=%08x ISP=%08x MSP=%08x VBR=%08x\n", r->usp, r->isp, r->msp, r->vbr);
    std::fprintf(out, "T=%d%d S=%d M=%d X=%d N=%d Z=%d V=%d C=%d IMASK=%d\n", r->t1 != 0,
                 r->t0 != 0, r->s != 0, r->m != 0, (r->x_flag & FLAG_X) != 0,
                 (r->cc_flags & FLAG_N) != 0, (r->cc_flags & FLAG_Z) != 0,
                 (r->cc_flags & FLAG_V) != 0, (r->cc_flags & FLAG_C) != 0,
                 static_cast<int>(r->imask));

    if (current_prefs.cpu_type >= 2) {
        for (int i = 0; i < 8; i++)
            std::fprintf(out, "FP%d: %g %s", i, r->fp_regs[i], (i == 3 || i == 7) ? "\n" : "");
        uint32_t fpsr = fpu_status_word(r);
        std::fprintf(out, "N=%d Z=%d I=%d NAN=%d\n", (fpsr >> 27) & 1, (fpsr >> 26) & 1,
                     (fpsr >> 25) & 1, (fpsr >> 24) & 1);
    }
    if (current_prefs.cpu_compatible) {
        // The mnemonic lookups below index the table before disasm_lines would have built it.
        ensure_instr_table();
        // Both prefetched words are looked up as opcodes, so an extension word gets the mnemonic
        // that its bits happen to match.
        std::fprintf(out, "prefetch %04x (%s) %04x (%s)\n", r->prefetch_ext,
                     mnemonic_text(instr_table[r->prefetch_ext].mnemonic_id), r->prefetch_op,
                     mnemonic_text(instr_table[r->prefetch_op].mnemonic_id));
    }
    uint32_t next;
    disasm_lines(out, guest_pc(r), &next, 1);
    if (next_pc != nullptr) {
        *next_pc = next;
        std::fprintf(out, "next PC: %08x\n", next);
    }
}
