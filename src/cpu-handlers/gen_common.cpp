/*
 * Turns decoded instruction records into the text fragments from which handler bodies are
 * assembled. The operand_layout constructor combines ext_length and reg_expr to place each
 * operand, while the naming functions map mnemonics to helper calls as strings. Those strings pass
 * through format, which ends the program rather than return incomplete text. Nothing here keeps
 * state between calls.
 */
#include "gen_common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// The whole text, however long: generated code is never cut short.
std::string format(const char *fmt, ...)
{
    // The measuring pass uses up ap, so the writing pass needs its own copy, taken before the
    // first vsnprintf.
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    int length = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (length < 0) {
        va_end(again);
        std::fprintf(stderr, "gencpu: cannot format \"%s\"\n", fmt);
        std::exit(1);
    }
    // The extra byte holds the terminator vsnprintf writes; the resize below drops it again.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, again);
    va_end(again);
    out.resize(static_cast<size_t>(length));
    return out;
}

const char *const size_names[3] = {"SZ_B", "SZ_W", "SZ_L"};

int ext_length(int mode, int size)
{
    switch (mode) {
    case Ad16: case Ad8r: case absw: case PC16: case PC8r: case ImmW: return 2;
    case absl: case ImmL: return 4;
    // A byte immediate still fills a whole extension word, so only a long takes 4 bytes.
    case Immd: return size == 2 ? 4 : 2;
    default: return 0;
    }
}

bool is_memory(int mode)
{
    // Relies on the decoder numbering its memory modes contiguously from Aind to PC8r.
    return mode >= Aind && mode <= PC8r;
}

std::string reg_expr(int shift)
{
    if (shift == 0)
        return "(opcode & 7)";
    if (shift == 9)
        return "((opcode >> 9) & 7)";
    return "";
}

operand_layout::operand_layout(const instr &rec)
{
    sz = rec.size;
    // Offsets start past the opcode word. A long Immd source with an Ad16 destination gives
    // src.off 2, dst.off 6 and len 8.
    int off = 2;
    if (rec.has_source) {
        src = {static_cast<int>(rec.source_mode), sz, off, reg_expr(rec.source_shift)};
        off += ext_length(rec.source_mode, sz);
    }
    if (rec.has_dest) {
        dst = {static_cast<int>(rec.dest_mode), sz, off, reg_expr(rec.dest_shift)};
        off += ext_length(rec.dest_mode, sz);
    }
    len = off;
}

std::string handler_comment(uint32_t opcode, const instr &rec)
{
    return format("    // %s, group %04x\n", mnemonic_text(rec.mnemonic_id), opcode);
}

const char *alu_call_format(int mnemonic)
{
    switch (mnemonic) {
    case M_ADD: return "alu_add<%s>(regs, %s, %s)";
    case M_SUB: return "alu_sub<%s>(regs, %s, %s)";
    case M_AND: return "alu_logic<LOGIC_AND, %s>(regs, %s, %s)";
    case M_OR: return "alu_logic<LOGIC_OR, %s>(regs, %s, %s)";
    case M_EOR: return "alu_logic<LOGIC_EOR, %s>(regs, %s, %s)";
    case M_CMP: case M_CMPM: return "alu_cmp<%s>(regs, %s, %s)";
    case M_ADDX: return "alu_addx<%s>(regs, %s, %s)";
    case M_SUBX: return "alu_subx<%s>(regs, %s, %s)";
    // The BCD operations are byte-only: the size name is skipped.
    case M_ABCD: return "alu_abcd(regs, %.0s%s, %s)";
    case M_SBCD: return "alu_sbcd(regs, %.0s%s, %s)";
    default: return nullptr;
    }
}

std::string shift_function(int mnemonic, int size)
{
    bool memory = mnemonic >= M_ASRW;
    // Both mnemonic runs must keep the order of the tables below: index 3 yields SHIFT_LS with
    // left true.
    int k = memory ? mnemonic - M_ASRW : mnemonic - M_ASR;
    static const char *const kinds[] = {"SHIFT_AS", "SHIFT_AS", "SHIFT_LS", "SHIFT_LS",
                                        "SHIFT_RO", "SHIFT_RO", "SHIFT_ROX", "SHIFT_ROX"};
    // ASR ASL LSR LSL ROL ROR ROXL ROXR: left for ASL, LSL, ROL, ROXL.
    static const bool lefts[] = {false, true, false, true, true, false, true, false};
    return format("alu_shift<%s, %s, %s>", kinds[k], lefts[k] ? "true" : "false", size_names[size]);
}

const char *bit_op_name(int mnemonic)
{
    static const char *const ops[] = {"BIT_TST", "BIT_CHG", "BIT_CLR", "BIT_SET"};
    // Unchecked index: the caller must pass one of the four mnemonics, numbered consecutively from
    // M_BTST.
    return ops[mnemonic - M_BTST];
}
