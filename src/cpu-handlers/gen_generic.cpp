// Back end of the generic handler family of the 68000, 68010, 68020 and 68040 tables: one
// straight-line handler per group leader, calling the inline helpers of cpu_ops.h, with its
// cycle figure as a constant. From the 68020 on, indexed operands take the full extension
// formats and move pc_host as they are decoded.
#include <string>

#include "gen_backend.h"
#include "gen_common.h"

// Ends up ahead of the emitted handlers. The emitted bodies name their memory accessor just as A,
// in calls such as A::ext_word and in template arguments such as mem_read<A, SZ_W>, so the alias
// has to be declared before the first of them.
const char *const generic_prologue =
    "#include \"cpu-handlers/cpu_ops.h\"\n"
    "#include \"cpu_muldiv.h\"\n"
    "#include \"exceptions.h\"\n\n"
    "namespace {\nusing A = fast_access;\n}\n\n";

namespace {

// Cost of one access of the operand machinery.
int access_cost(int size)
{
    // Size codes are 0 for a byte, 1 for a word and 2 for a long. A long costs twice as much as
    // the smaller sizes: 8 cycles against 4.
    return size == 2 ? 8 : 4;
}

// +2 for -(An) and the indexed modes, +4 for a byte immediate's single word.
int mode_extra(int mode, int size)
{
    if (mode == Apdi || mode == Ad8r || mode == PC8r)
        return 2;
    if (mode == Immd && size == 0)
        return 4;
    return 0;
}

// Built for a single opcode by generic_write. run() picks one of the gen_ methods, which appends
// lines of C++ to b and closes with finish(), where the text and the figure go into out. The
// inherited operand_layout supplies src, dst, len and sz. rec and out are held by reference and
// must outlive the object. A gen_ method that returns false may have left lines in b, so its
// output must be dropped.
struct generator : operand_layout {
    uint32_t opcode;
    const instr &rec;
    int level;
    handler_code &out;
    body_builder b;

    generator(uint32_t op, const instr &r, int lv, handler_code &o)
        : operand_layout(r), opcode(op), rec(r), level(lv), out(o)
    {
    }

    // Bytes that pc_host has been moved over by full-extension operands so far: the offsets
    // of later words and the final step are taken from there.
    int consumed = 0;

    const char *szn() const { return size_names[sz]; }

    // Below level 2 an indexed operand has a fixed one-word extension and is decoded like the
    // others, without moving pc_host.
    bool full_mode(int mode) const { return level >= 2 && (mode == Ad8r || mode == PC8r); }

    // The expression of an operand's address or value. Calls must follow the order of the
    // emitted code, since a full-extension operand moves pc_host.
    std::string operand_call(const char *fn, const operand &o)
    {
        // Builds the text of one helper call and also updates consumed, so calling it twice for
        // the same operand, or out of emission order, gives later operands wrong offsets.
        const char *mode = amode_names[o.mode];
        if (full_mode(o.mode))
            mode = o.mode == Ad8r ? "Ad8rFull" : "PC8rFull";
        // The printed offset is relative to where pc_host stands when the call runs. With a
        // full-extension source at offset 2, consumed becomes 4, and a destination word at offset
        // 4 is then printed as offset 0. A mode without a register prints 0 as a placeholder.
        std::string e = format("%s<A, %s, %s>(regs, %s, %d)", fn, mode, size_names[o.size],
                               o.reg.empty() ? "0" : o.reg.c_str(), o.off - consumed);
        if (full_mode(o.mode)) {
            // Counts the operand's first extension word and what precedes it. Further displacement
            // words are known only at run time, and the emitted helper has to step over those
            // itself.
            consumed = o.off + 2;
            out.full_extension = true;
        }
        return e;
    }
    std::string read_expr(const operand &o) { return operand_call("operand_read", o); }
    std::string addr_expr(const operand &o) { return operand_call("ea_address", o); }

    // What is left of an instruction of `length` bytes after the words consumed so far.
    int rest(int length) const { return length - consumed; }

    // Moves pc_host past the rest of an instruction of `length` bytes.
    void step_past(int length, const char *indent = "")
    {
        // For a 4-byte instruction whose indexed operand consumed 4 bytes, nothing is left and no
        // line is emitted. Without such an operand the emitted step is the whole 4. consumed is
        // not changed here, so the same step can be emitted on two separate paths of one handler.
        if (rest(length) != 0)
            b.line(format("%sregs->pc_host += %d;", indent, rest(length)));
    }

    // Has to be emitted before code that changes registers, memory or pc_host: in user mode the
    // handler then takes exception 8 with the instruction not yet begun. The early return reports
    // the figure passed in.
    void privilege_check(int figure)
    {
        out.privileged = 1;
        b.line("if (!regs->s) {");
        b.line(format("    take_exception(8, regs, 0);"));
        b.line(format("    return cycles(%d);", figure));
        b.line("}");
    }

    // Must be the last call of a gen_ method, because b.text is copied here and lines added later
    // would be lost. A length of 0 means that the emitted code deals with pc_host itself, as
    // branches, jumps and handlers that step before an exception do.
    void finish(int figure, int length)
    {
        if (length != 0)
            step_past(length);
        b.line(format("return cycles(%d);", figure));
        out.figure = figure;
        out.body = b.text;
    }

    // Figure of the base rule for the operand part of an instruction.
    int operand_time(const operand &o, int accesses) const
    {
        // Pass 1 for an operand that is read or written and 2 for one that is read and written
        // back. A long -(An) that is modified costs 2 + 2 * 8 = 18.
        int t = mode_extra(o.mode, o.size);
        if (is_memory(o.mode))
            t += accesses * access_cost(o.size);
        return t;
    }

    // Four cycles for each instruction word: len is in bytes, so a 4-byte instruction starts at 8.
    int base_words() const { return 2 * len; }

    // The three-bit field is looked up when the handler runs, not when it is generated, so one
    // handler can serve opcodes that differ in this field.
    std::string quick() const { return "static_cast<uint32_t>(quick_imm_table[(opcode >> 9) & 7])"; }

    // Source value of a two-operand instruction.
    std::string source_value(const operand &o)
    {
        if (o.mode == ImmQ)
            return quick();
        return read_expr(o);
    }

    bool gen_move();
    bool gen_arith();
    bool gen_extended();
    bool gen_unary();
    bool gen_shift();
    bool gen_bit();
    bool gen_muldiv();
    bool gen_flow();
    bool gen_system();
    bool gen_misc();
    bool gen_movem();
    bool gen_020();
    bool gen_bitfield();
    bool run();
};

bool generator::gen_move()
{
    // MOVEQ arrives as a MOVE with a quick source. Its data is the low opcode byte, sign-extended
    // to the whole register: 0x70FF puts 0xFFFFFFFF into D0.
    if (rec.mnemonic_id == M_MOVE && rec.source_mode == ImmQ) {
        b.line("uint32_t v = sext8(opcode);");
        b.line("dreg(regs, (opcode >> 9) & 7) = v;");
        b.line("flags_nz<SZ_L>(regs, v);");
        finish(4, 2);
        return true;
    }
    // The source is read before the destination address is formed. This matches the order of the
    // operand calls here, and an (An)+ source has stepped its register by the time the destination
    // uses it.
    b.line("uint32_t v = " + read_expr(src) + ";");
    int fig = base_words() + operand_time(src, 1);
    // An address register is written whole and the flags stay as they were. A word of 0x8000
    // becomes 0xFFFF8000.
    if (rec.mnemonic_id == M_MOVEA) {
        b.line(format("areg(regs, %s) = sext<%s>(v);", dst.reg.c_str(), szn()));
        finish(fig, len);
        return true;
    }
    if (dst.mode == Dreg) {
        b.line(format("set_dreg<%s>(regs, %s, v);", szn(), dst.reg.c_str()));
    } else {
        // The write adds one access to the figure. MOVE.L (A0)+,(A1) comes to 4 for the opcode
        // word, 8 for the read and 8 for the write, 20 in total.
        b.line(format("mem_write<A, %s>(%s, v);", szn(), addr_expr(dst).c_str()));
        // The destination's -(An) costs nothing extra.
        fig += access_cost(sz) + (dst.mode == Ad8r ? 2 : 0);
    }
    // Flags are taken from the value moved, at the operation size, after the store has been made.
    b.line(format("flags_nz<%s>(regs, v);", szn()));
    finish(fig, len);
    return true;
}

// ADD, SUB, AND, OR, EOR, CMP and their address, immediate and quick forms.
bool generator::gen_arith()
{
    int m = rec.mnemonic_id;
    int fig = base_words();
    // A quick value sits in the opcode itself, so it adds no operand time.
    if (src.mode != ImmQ)
        fig += operand_time(src, 1);
    if (dst.mode == Areg) {
        // ADDA, SUBA, CMPA, ADDQ/SUBQ to An: whole register, flags unchanged except CMPA.
        std::string s = src.mode == ImmQ ? quick() : format("sext<%s>(%s)", szn(), read_expr(src).c_str());
        // The source is evaluated into s before an is used. For ADDA.L (A0)+,A0 the register is
        // first stepped by 4 and then has the value read added to it.
        b.line("uint32_t s = " + s + ";");
        b.line(format("uint32_t &an = areg(regs, %s);", dst.reg.c_str()));
        // A word source has been sign-extended by now, so the operation is a long one for both
        // sizes, CMPA included.
        if (m == M_ADDA)
            b.line("an += s;");
        else if (m == M_SUBA)
            b.line("an -= s;");
        else if (m == M_CMPA)
            b.line("alu_cmp<SZ_L>(regs, s, an);");
        else
            return false;
        finish(fig, len);
        return true;
    }
    // Yields a printf-style format for the operation's call, or null for a mnemonic it does not
    // know, in which case the opcode is refused.
    const char *fn = alu_call_format(m);
    if (fn == nullptr)
        return false;
    // This is program text, not a value: it names the emitted variables s and d, so both have to
    // be declared in the handler before the line that contains it.
    std::string op = format(fn, szn(), "s", "d");
    b.line("uint32_t s = " + source_value(src) + ";");
    if (dst.mode == Dreg) {
        // The operand is cut to the operation size before it reaches the ALU helper. set_dreg is
        // given the size as well, for storing the result back.
        b.line(format("uint32_t d = dreg(regs, %s) & size_mask<%s>();", dst.reg.c_str(), szn()));
        // A compare is run just for its flags and its result is not stored.
        if (m == M_CMP)
            b.line(op + ";");
        else
            b.line(format("set_dreg<%s>(regs, %s, %s);", szn(), dst.reg.c_str(), op.c_str()));
    } else if (is_memory(dst.mode)) {
        // The address is formed once and kept in a. Using the address expression again for the
        // write would step an (An)+ or -(An) register twice.
        b.line("uint32_t a = " + addr_expr(dst) + ";");
        b.line(format("uint32_t d = mem_read<A, %s>(a);", szn()));
        if (m == M_CMP) {
            b.line(op + ";");
            fig += operand_time(dst, 1);
        } else {
            b.line(format("mem_write<A, %s>(a, %s);", szn(), op.c_str()));
            // Read and write back count as two accesses. ADD.L D0,-(A1) comes to 4 + 2 + 2 * 8 =
            // 22, while the compare above pays for a single access.
            fig += operand_time(dst, 2);
        }
    } else {
        return false;
    }
    finish(fig, len);
    return true;
}

// ADDX, SUBX, ABCD, SBCD, CMPM: register pairs or -(Ay),-(Ax) / (Ay)+,(Ax)+.
bool generator::gen_extended()
{
    // Both operands are either data registers or memory through address registers, so testing the
    // source mode settles the shape of the handler.
    int m = rec.mnemonic_id;
    const char *fn = alu_call_format(m);
    if (fn == nullptr)
        return false;
    std::string op = format(fn, szn(), "s", "d");
    bool bcd = m == M_ABCD || m == M_SBCD;
    // The register form has a flat figure of 4, whatever the size.
    if (src.mode == Dreg) {
        b.line(format("uint32_t s = dreg(regs, %s) & size_mask<%s>();", src.reg.c_str(), szn()));
        b.line(format("uint32_t d = dreg(regs, %s) & size_mask<%s>();", dst.reg.c_str(), szn()));
        b.line(format("set_dreg<%s>(regs, %s, %s);", szn(), dst.reg.c_str(), op.c_str()));
        finish(4, 2);
        return true;
    }
    // The source address steps first, then the destination's, which matters when both name the
    // same register. ADDX.B -(A0),-(A0) with A0 = 0x1008 reads s at 0x1007 and d at 0x1006, and
    // stores the result at 0x1006.
    b.line(format("uint32_t s = mem_read<A, %s>(%s);", szn(), addr_expr(src).c_str()));
    b.line("uint32_t a = " + addr_expr(dst) + ";");
    b.line(format("uint32_t d = mem_read<A, %s>(a);", szn()));
    // CMPM reads both operands and stores nothing: 12 cycles for a byte or word, 4 + 2 * 8 = 20
    // for a long.
    if (m == M_CMPM) {
        b.line(op + ";");
        finish(4 + 2 * access_cost(sz), 2);
        return true;
    }
    b.line(format("mem_write<A, %s>(a, %s);", szn(), op.c_str()));
    // Two reads and a write: ADDX.L costs 4 + 3 * 8 = 28 and ADDX.B costs 4 + 3 * 4 = 16, the same
    // as the fixed BCD figure.
    finish(bcd ? 16 : 4 + 3 * access_cost(sz), 2);
    return true;
}

// NEG, NEGX, NOT, NBCD, TAS, CLR, TST, Scc: one operand.
bool generator::gen_unary()
{
    int m = rec.mnemonic_id;
    // The record gives the single operand as the source, even for instructions that write it.
    const operand &o = src;
    std::string op;
    switch (m) {
    // The helper takes the source first and the destination second, so this computes 0 - v.
    case M_NEG: op = format("alu_sub<%s>(regs, v, 0)", szn()); break;
    case M_NEGX: op = format("alu_negx<%s>(regs, v)", szn()); break;
    // NOT is an exclusive OR with a mask of ones at the operation size, so it shares the flag
    // handling of the logic helper.
    case M_NOT: op = format("alu_logic<LOGIC_EOR, %s>(regs, size_mask<%s>(), v)", szn(), szn()); break;
    case M_NBCD: op = "alu_nbcd(regs, v)"; break;
    // The comma expression sets the flags from the old value and then yields the value to store. A
    // byte of 0 leaves Z set and 0x80 in the operand.
    case M_TAS: op = "(flags_nz<SZ_B>(regs, v), v | 0x80)"; break;
    // These three leave op empty, as the branches below emit their own lines and return before op
    // is used.
    case M_CLR: case M_TST: case M_SCC: break;
    default: return false;
    }
    int fig = base_words();
    if (m == M_TST) {
        b.line("uint32_t v = " + read_expr(o) + ";");
        b.line(format("flags_nz<%s>(regs, v);", szn()));
        finish(fig + operand_time(o, 1), len);
        return true;
    }
    // The operand is written without being read first, hence the single access in the figure.
    if (m == M_CLR || m == M_SCC) {
        // Scc stores a full byte of ones when the condition holds and zero when it does not.
        std::string v = m == M_CLR ? "0" : format("cc_test(regs->cc_flags, %d) ? 0xFFu : 0u", rec.condition);
        b.line("uint32_t v = " + v + ";");
        if (o.mode == Dreg)
            b.line(format("set_dreg<%s>(regs, %s, v);", szn(), o.reg.c_str()));
        else
            b.line(format("mem_write<A, %s>(%s, v);", szn(), addr_expr(o).c_str()));
        // A plain assignment, so the other flags held in cc_flags are cleared along with setting
        // Z. Scc leaves the flags alone.
        if (m == M_CLR)
            b.line("regs->cc_flags = FLAG_Z;");
        finish(fig + operand_time(o, 1), len);
        return true;
    }
    if (o.mode == Dreg) {
        b.line(format("uint32_t v = dreg(regs, %s) & size_mask<%s>();", o.reg.c_str(), szn()));
        b.line(format("set_dreg<%s>(regs, %s, %s);", szn(), o.reg.c_str(), op.c_str()));
        finish(fig, len);
        return true;
    }
    // One evaluation of the address serves both the read and the write, so a stepping mode moves
    // its register once.
    b.line("uint32_t a = " + addr_expr(o) + ";");
    b.line(format("uint32_t v = mem_read<A, %s>(a);", szn()));
    b.line(format("mem_write<A, %s>(a, %s);", szn(), op.c_str()));
    finish(fig + operand_time(o, 2), len);
    return true;
}

// Emits either a memory shift, which moves one word by one bit, or a register shift with a count
// from the opcode or from a data register. The result and its flags come from the function that
// shift_function names for the mnemonic and size.
bool generator::gen_shift()
{
    // Relies on the enumeration order: run() sends the ids from M_ASR to M_ROXRW here, and those
    // from M_ASRW on are the memory forms.
    bool memory = rec.mnemonic_id >= M_ASRW;
    std::string fn = shift_function(rec.mnemonic_id, sz);
    if (memory) {
        b.line("uint32_t a = " + addr_expr(src) + ";");
        b.line("uint32_t v = mem_read<A, SZ_W>(a);");
        b.line(format("mem_write<A, SZ_W>(a, %s(regs, v, 1, true));", fn.c_str()));
        finish(base_words() + operand_time(src, 2), len);
        return true;
    }
    // A register count is taken modulo 64, so 65 shifts by 1. It is copied into c before the
    // destination is written, which keeps a shift of a register by itself correct.
    if (src.mode == ImmQ)
        b.line("uint32_t c = " + quick() + ";");
    else
        b.line(format("uint32_t c = dreg(regs, %s) & 63;", src.reg.c_str()));
    b.line(format("uint32_t v = dreg(regs, %s);", dst.reg.c_str()));
    b.line(format("set_dreg<%s>(regs, %s, %s(regs, v, c, false));", szn(), dst.reg.c_str(), fn.c_str()));
    // The figure does not grow with the count.
    finish(4, 2);
    return true;
}

// The bit number comes from the extension word or a data register and is reduced to the operand's
// width: modulo 32 for a data register, modulo 8 for memory. Number 13 therefore means bit 13 of a
// register but bit 5 of a memory byte.
bool generator::gen_bit()
{
    const char *op = bit_op_name(rec.mnemonic_id);
    bool test = rec.mnemonic_id == M_BTST;
    // Read before the operand's address is formed, since a full-extension operand moves pc_host
    // and offset 2 would then point elsewhere.
    if (src.mode == ImmW)
        b.line("uint32_t bit = A::ext_word(regs, 2);");
    else
        b.line(format("uint32_t bit = dreg(regs, %s);", src.reg.c_str()));
    int fig = base_words();
    if (dst.mode == Dreg) {
        b.line(format("uint32_t &d = dreg(regs, %s);", dst.reg.c_str()));
        // BTST discards the helper's result and keeps the flags; the other three store it back
        // through the reference.
        if (test)
            b.line(format("alu_bit<%s>(regs, d, bit & 31);", op));
        else
            b.line(format("d = alu_bit<%s>(regs, d, bit & 31);", op));
        finish(fig, len);
        return true;
    }
    // Works on a copy with byte size, so that the address step and the access cost are those of a
    // byte, whatever size the record carries.
    operand o = dst;
    o.size = 0;
    // An immediate can be tested but not changed, so the other three operations refuse it. The 4
    // added is the one word that holds the byte.
    if (dst.mode == Immd) {
        if (!test)
            return false;
        b.line(format("alu_bit<BIT_TST>(regs, immediate<A, SZ_B>(regs, %d), bit & 7);", o.off));
        finish(fig + 4, len);
        return true;
    }
    b.line("uint32_t a = " + addr_expr(o) + ";");
    b.line("uint32_t v = mem_read<A, SZ_B>(a);");
    if (test) {
        b.line(format("alu_bit<%s>(regs, v, bit & 7);", op));
        fig += operand_time(o, 1);
    } else {
        b.line(format("mem_write<A, SZ_B>(a, alu_bit<%s>(regs, v, bit & 7));", op));
        fig += operand_time(o, 2);
    }
    finish(fig, len);
    return true;
}

// Handles the word multiplies and divides, with a constant figure that does not depend on the
// operand values. The source is always a word, so the size is set on a copy of the operand.
bool generator::gen_muldiv()
{
    int m = rec.mnemonic_id;
    operand s = src;
    s.size = 1;
    int fig = base_words() + operand_time(s, 1);
    // The 4 taken off is the opcode word already in base_words(). With a data register source MULU
    // comes to 4 + 54 = 58, DIVU to 110 and DIVS to 142.
    fig += m == M_DIVS ? 142 - 4 : m == M_DIVU ? 110 - 4 : 58 - 4;
    // Saved before the operand is read, because an indexed operand may move pc_host and the
    // exception is to be given the instruction's own address.
    if (m == M_DIVU || m == M_DIVS)
        b.line("uint32_t pc = guest_pc(regs);");
    b.line("uint32_t s = " + read_expr(s) + ";");
    if (m == M_MULU || m == M_MULS) {
        b.line(format("uint32_t &d = dreg(regs, %s);", dst.reg.c_str()));
        b.line(format("d = %s(regs, s, d);", m == M_MULU ? "alu_mulu" : "alu_muls"));
    } else {
        // A false result from alu_div leads to exception 5, the zero divide. pc_host is stepped
        // inside this branch before the exception is taken; finish() emits the same step again for
        // the normal path.
        b.line(format("if (!alu_div<%s>(regs, s, %s)) {", m == M_DIVS ? "true" : "false", dst.reg.c_str()));
        step_past(len, "    ");
        b.line("    take_exception(5, regs, pc);");
        b.line(format("    return cycles(%d);", fig));
        b.line("}");
    }
    finish(fig, len);
    return true;
}

// Each handler made here sets the guest PC itself or leaves it to an exception call, so finish()
// gets a length of 0 throughout.
bool generator::gen_flow()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_BCC: {
        std::string cond = format("cc_test(regs->cc_flags, %d)", rec.condition);
        // Condition 0 is the unconditional branch; the test and the not-taken path are left out
        // for it.
        bool always = rec.condition == 0;
        if (src.mode == ImmL && level < 2) {
            // Displacement byte 0xFF on the 68000 and 68010: a byte branch by -1, always odd.
            // From the 68020 on it announces a 32-bit displacement.
            if (!always) {
                // The displacement byte lies in the opcode word, so falling through skips just 2
                // bytes.
                b.line(format("if (!%s) {", cond.c_str()));
                b.line("    regs->pc_host += 2;");
                b.line("    return cycles(12);");
                b.line("}");
            }
            b.line("uint32_t pc = guest_pc(regs);");
            // The displacement counts from pc + 2, so -1 gives the odd target pc + 1.
            b.line("address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 1);");
            finish(12, 0);
            return true;
        }
        bool byte = src.mode == ImmQ;
        int not_taken = byte ? 8 : 12;
        if (!always) {
            // The condition is tested first: a branch that is not taken steps over its
            // displacement without looking at whether it is odd.
            b.line(format("if (!%s) {", cond.c_str()));
            b.line(format("    regs->pc_host += %d;", byte ? 2 : src.mode == ImmW ? 4 : 6));
            b.line(format("    return cycles(%d);", not_taken));
            b.line("}");
        }
        b.line(byte                 ? "uint32_t disp = sext8(opcode);"
               : src.mode == ImmW ? "uint32_t disp = sext16(A::ext_word(regs, 2));"
                                  : "uint32_t disp = A::ext_long(regs, 2);");
        // Instructions lie at even addresses, so an odd displacement means an odd target. The
        // address error then replaces the branch.
        b.line("if (disp & 1) {");
        b.line("    uint32_t pc = guest_pc(regs);");
        b.line("    address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
        b.line(format("    return cycles(%d);", not_taken));
        b.line("}");
        // pc_host still points at the opcode here, while the displacement counts from the word
        // after it. A displacement of 6 at 0x1000 leads to 0x1008.
        b.line("branch_by(regs, 2 + disp);");
        finish(10, 0);
        return true;
    }
    case M_BSR: {
        int length = src.mode == ImmQ ? 2 : src.mode == ImmW ? 4 : 6;
        int fig = src.mode == ImmQ ? 4 : src.mode == ImmW ? 8 : 12;
        b.line(src.mode == ImmQ   ? "uint32_t disp = sext8(opcode);"
               : src.mode == ImmW ? "uint32_t disp = sext16(A::ext_word(regs, 2));"
                                  : "uint32_t disp = A::ext_long(regs, 2);");
        b.line("uint32_t pc = guest_pc(regs);");
        // Tested before the push, so an odd target leaves the stack as it was.
        b.line("if (disp & 1) {");
        b.line("    address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
        b.line(format("    return cycles(%d);", fig));
        b.line("}");
        // The return address is the end of the instruction: pc + 2, pc + 4 or pc + 6, depending on
        // the displacement's size. It uses the pc saved before branch_by moves on.
        b.line(format("push_long<A>(regs, pc + %d);", length));
        b.line("branch_by(regs, 2 + disp);");
        finish(fig, 0);
        return true;
    }
    case M_DBCC: {
        b.line("uint32_t pc = guest_pc(regs);");
        // A true condition skips the block, leaving the counter untouched, and goes on to the next
        // instruction.
        b.line(format("if (!cc_test(regs->cc_flags, %d)) {", rec.condition));
        b.line(format("    uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
        // Counts in the low word alone. A register of 0x00010000 becomes 0x0001FFFF and ends the
        // loop, so a starting count of n gives n + 1 passes.
        b.line("    uint32_t count = (d - 1) & 0xFFFF;");
        b.line("    d = (d & 0xFFFF0000u) | count;");
        b.line("    if (count != 0xFFFF) {");
        b.line("        uint32_t disp = sext16(A::ext_word(regs, 2));");
        // The counter has already been written when an odd displacement raises the address error.
        b.line("        if (disp & 1)");
        b.line("            address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
        b.line("        else");
        b.line("            branch_by(regs, 2 + disp);");
        b.line("        return cycles(12);");
        b.line("    }");
        b.line("}");
        // Reached both when the condition holds and when the counter has run out; the instruction
        // is 4 bytes long.
        b.line("jump_to<A>(regs, pc + 4);");
        finish(12, 0);
        return true;
    }
    case M_JMP:
    case M_JSR: {
        int fig = 2 * len;
        if (full_mode(src.mode)) {
            // The length is known only once the operand's displacements have been read.
            b.line("uint32_t target = " + addr_expr(src) + ";");
            // Has to follow the target line, which moves pc_host over the extension words. With
            // one extension word in len and 4 bytes consumed nothing remains, and next is simply
            // the current guest PC.
            b.line(rest(len) != 0 ? format("uint32_t next = guest_pc(regs) + %d;", rest(len))
                                  : std::string("uint32_t next = guest_pc(regs);"));
            b.line("if (target & 1) {");
            b.line(format("    address_error_fetch(static_cast<uint16_t>(opcode), next%s, target);", m == M_JMP ? " + 6" : ""));
            b.line(format("    return cycles(%d);", fig));
            b.line("}");
            // next was computed beforehand, so the jump does not disturb the return address that
            // JSR pushes. An odd target has returned by now, with nothing pushed.
            b.line("jump_to<A>(regs, target);");
            if (m == M_JSR)
                b.line("push_long<A>(regs, next);");
            finish(fig, 0);
            return true;
        }
        // With the other modes pc_host has not moved, so the return address is pc plus the fixed
        // length.
        b.line("uint32_t pc = guest_pc(regs);");
        b.line("uint32_t target = " + addr_expr(src) + ";");
        b.line("if (target & 1) {");
        b.line(format("    address_error_fetch(static_cast<uint16_t>(opcode), pc + %d, target);", m == M_JMP ? 6 : len));
        b.line(format("    return cycles(%d);", fig));
        b.line("}");
        b.line("jump_to<A>(regs, target);");
        if (m == M_JSR)
            b.line(format("push_long<A>(regs, pc + %d);", len));
        finish(fig, 0);
        return true;
    }
    case M_RTS:
        // The return address is read through A7 before A7 is stepped over it.
        b.line("jump_to<A>(regs, A::read_long(areg(regs, 7)));");
        b.line("areg(regs, 7) += 4;");
        finish(4, 0);
        return true;
    case M_RTR:
        // Takes the system byte from the current status register and the low byte from the stack.
        // With SR 0x2704 and a stacked word of 0xFF11 the result is 0x2711, so the privilege state
        // cannot change here and no check is emitted.
        b.line("uint32_t sr = current_sr(regs);");
        b.line("uint32_t ccr = A::read_word(areg(regs, 7)) & 0xFF;");
        b.line("areg(regs, 7) += 2;");
        b.line("uint32_t target = A::read_long(areg(regs, 7));");
        b.line("regs->sr = static_cast<uint16_t>((sr & 0xFF00) | ccr);");
        b.line("areg(regs, 7) += 4;");
        b.line("jump_to<A>(regs, target);");
        // The new value was stored straight into regs->sr; this call spreads it to the separately
        // kept fields such as cc_flags.
        b.line("unpack_status_register(regs);");
        finish(16, 0);
        return true;
    case M_RTD:
        b.line("uint32_t pc = guest_pc(regs);");
        b.line("uint32_t target = A::read_long(areg(regs, 7));");
        // Drops the return address and then the parameters: a displacement of 8 moves A7 by 12.
        // The extension word has to be read before the jump moves pc_host.
        b.line("areg(regs, 7) += 4 + sext16(A::ext_word(regs, 2));");
        b.line("if (target & 1)");
        b.line("    address_error_data(0x4E74, pc, target);");
        b.line("else");
        b.line("    jump_to<A>(regs, target);");
        finish(16, 0);
        return true;
    case M_RTE:
        // The 68000 frame is 6 bytes, a status word and a return address, with no format word to
        // examine.
        if (level == 0) {
            privilege_check(16);
            b.line("uint32_t sr = A::read_word(areg(regs, 7)) & 0xFFFF;");
            b.line("areg(regs, 7) += 2;");
            b.line("uint32_t target = A::read_long(areg(regs, 7));");
            b.line("regs->sr = static_cast<uint16_t>(sr);");
            // A7 is stepped past the frame before the status register is unpacked, because a
            // change of the S bit changes which stack A7 stands for.
            b.line("areg(regs, 7) += 4;");
            b.line("jump_to<A>(regs, target);");
            b.line("unpack_status_register(regs);");
            finish(16, 0);
            return true;
        }
        privilege_check(20);
        b.line("uint32_t pc = guest_pc(regs);");
        b.line("uint32_t sr, target;");
        // From the 68010 on, the top four bits of the word at offset 6 give the frame's format.
        // The loop runs again just for format 1, a throwaway frame with another frame behind it.
        b.line("for (;;) {");
        // Bound anew on each pass and stepped before set_sr, since the status register of a
        // throwaway frame can switch A7 to another stack, where the next frame lies.
        b.line("    uint32_t &sp = areg(regs, 7);");
        b.line("    sr = A::read_word(sp) & 0xFFFF;");
        b.line("    target = A::read_long(sp + 2);");
        b.line("    uint32_t format = (A::read_word(sp + 6) >> 12) & 15;");
        b.line("    sp += 8;");
        b.line("    if (format == 0)");
        b.line("        break;");
        b.line("    if (format == 1) {");
        b.line("        set_sr(regs, sr);");
        b.line("        continue;");
        b.line("    }");
        // Bytes beyond the common 8: format 2 is 12 bytes long in total, format 9 is 20. The value
        // 1 marks an unknown format and cannot clash with a real size, since those are even; it
        // leads to exception 14.
        b.line("    uint32_t extra = format == 2 ? 4 : format == 8 ? 50 : format == 9 ? 12 : format == 10 ? 24 : format == 11 ? 84 : 1;");
        b.line("    if (extra == 1) {");
        b.line("        take_exception(14, regs, 0);");
        b.line("        return cycles(20);");
        b.line("    }");
        b.line("    sp += extra;");
        b.line("    break;");
        b.line("}");
        // Follows the last change to sp, so that the frame is removed from the stack it was read
        // from.
        b.line("set_sr(regs, sr);");
        b.line("if (target & 1)");
        b.line("    address_error_data(0x4E73, pc, target);");
        b.line("else");
        b.line("    jump_to<A>(regs, target);");
        finish(20, 0);
        return true;
    case M_TRAP:
        // pc_host moves first, so the guest PC is that of the next instruction when the exception
        // is taken. TRAP #3 uses vector 32 + 3 = 35.
        b.line("regs->pc_host += 2;");
        b.line("take_exception(32 + static_cast<int>(opcode & 15), regs, 0);");
        finish(4, 0);
        return true;
    case M_TRAPV:
        // Stepping before the test serves both outcomes, and guest_pc then names the following
        // instruction.
        b.line("regs->pc_host += 2;");
        b.line("if (regs->cc_flags & FLAG_V)");
        b.line("    take_exception(7, regs, guest_pc(regs));");
        finish(4, 0);
        return true;
    default:
        return false;
    }
}

bool generator::gen_system()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_MVSR2: {
        // The decoder gives the destination as the source operand.
        operand o = src;
        // The access is a word even for the condition codes; sz tells which register is meant, 1
        // for SR and otherwise CCR.
        o.size = 1;
        int fig = base_words() + operand_time(o, 1);
        // Reading SR is open to user mode on the 68000 and privileged from the 68010 on. Reading
        // CCR is not privileged.
        if (sz == 1 && level >= 1)
            privilege_check(fig);
        else
            out.privileged = 0;
        b.line(sz == 1 ? "uint32_t v = current_sr(regs);" : "uint32_t v = current_sr(regs) & 0xFF;");
        if (o.mode == Dreg)
            b.line(format("set_dreg<SZ_W>(regs, %s, v);", o.reg.c_str()));
        else
            b.line(format("mem_write<A, SZ_W>(%s, v);", addr_expr(o).c_str()));
        finish(fig, len);
        return true;
    }
    case M_MV2SR: {
        operand o = src;
        o.size = 1;
        int fig = base_words() + operand_time(o, 1);
        if (sz == 1)
            privilege_check(fig);
        else
            out.privileged = 0;
        // The operand is fetched, with any step of its address register, before set_sr can switch
        // modes and with it the stack behind A7.
        b.line("uint32_t v = " + read_expr(o) + ";");
        if (sz == 1)
            b.line("set_sr(regs, v);");
        else
            b.line("set_sr(regs, (current_sr(regs) & 0xFF00) | (v & 0xFF));");
        finish(fig, len);
        return true;
    }
    case M_ORSR:
    case M_ANDSR:
    case M_EORSR: {
        // The word forms change the system byte and are privileged; the byte forms leave it alone.
        if (sz == 1)
            privilege_check(8);
        else
            out.privileged = 0;
        b.line(sz == 1 ? "uint32_t v = A::ext_word(regs, 2);" : "uint32_t v = A::ext_word(regs, 2) & 0xFF;");
        b.line("uint32_t sr = current_sr(regs);");
        if (m == M_ORSR)
            b.line("set_sr(regs, sr | v);");
        else if (m == M_EORSR)
            b.line("set_sr(regs, sr ^ v);");
        else
            b.line(sz == 1 ? "set_sr(regs, sr & v);" : "set_sr(regs, sr & (0xFF00 | v));");
        finish(8, 4);
        return true;
    }
    case M_MVR2USP:
        privilege_check(4);
        // The check above guarantees supervisor mode, where A7 is not the user stack pointer, so
        // that one is found in regs->usp.
        b.line(format("regs->usp = areg(regs, %s);", src.reg.c_str()));
        finish(4, 2);
        return true;
    case M_MVUSP2R:
        privilege_check(4);
        b.line(format("areg(regs, %s) = regs->usp;", src.reg.c_str()));
        finish(4, 2);
        return true;
    case M_STOP:
        privilege_check(8);
        // The status register is loaded first, and the test of special_flags sees what that call
        // left there. While a trace exception is due, CPU_STOPPED is not raised.
        b.line("set_sr(regs, A::ext_word(regs, 2));");
        b.line("regs->is_stopped = 1;");
        b.line("if (!(regs->special_flags & TRACE_EXCEPTION_DUE))");
        b.line("    regs->special_flags |= CPU_STOPPED;");
        finish(8, 4);
        return true;
    case M_RESET:
        privilege_check(4);
        b.line("reset_instruction();");
        finish(4, 2);
        return true;
    case M_NOP:
        out.privileged = 0;
        finish(4, 2);
        return true;
    case M_MOVEC2:
    case M_MOVE2C:
        privilege_check(8);
        b.line("uint32_t ext = A::ext_word(regs, 2);");
        // The low 12 bits name the control register and the top four index the 16 general
        // registers: 0x8801 means A0 and control register 0x801. pc_host is stepped just when the
        // helper returns true, which is why finish() gets 0.
        b.line(format("if (%s(ext & 0xFFF, &regs->regs[ext >> 12]))",
                      m == M_MOVEC2 ? "movec_from_control" : "movec_to_control"));
        b.line("    regs->pc_host += 4;");
        finish(8, 0);
        return true;
    default:
        return false;
    }
}

// The record holds the memory operand as the destination for loads as well as stores. The figure
// covers the instruction words and the address, not the number of registers moved.
bool generator::gen_movem()
{
    bool to_memory = rec.mnemonic_id == M_MVMLE;
    const operand &o = dst;
    int ea = o.mode == Apdi ? 2 : o.mode == Ad8r || o.mode == PC8r ? 6 : 2 * ext_length(o.mode, sz);
    int fig = 8 + ea;
    // The mask precedes the operand's extension words and is read while pc_host still points at
    // the opcode.
    b.line("uint32_t mask = A::ext_word(regs, 2);");
    if (o.mode == Apdi) {
        b.line(format("uint32_t &an = areg(regs, %s);", o.reg.c_str()));
        // An receives its new value from the helper's return, after the call has used the old one
        // as its starting address.
        b.line(format("an = movem_store_predecrement<A, %s>(regs, mask, an);", szn()));
    } else if (o.mode == Aipi) {
        b.line(format("uint32_t n = %s;", o.reg.c_str()));
        b.line(format("uint32_t end = movem_load<A, %s>(regs, mask, areg(regs, n));", szn()));
        // Writing the end address last replaces a value loaded into the same register, so An ends
        // up past the data even when it is in the mask. An empty mask leaves it unchanged.
        b.line("if (mask != 0)");
        b.line("    areg(regs, n) = end;");
    } else {
        b.line("uint32_t a = " + addr_expr(o) + ";");
        b.line(format("%s<A, %s>(regs, mask, a);", to_memory ? "movem_store" : "movem_load", szn()));
    }
    finish(fig, len);
    return true;
}

bool generator::gen_misc()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_MVPMR:
        // MOVEP has a single addressing form, base register plus 16-bit displacement, so the
        // address is written out here and the length is fixed at 4.
        b.line(format("uint32_t a = areg(regs, %s) + sext16(A::ext_word(regs, 2));", src.reg.c_str()));
        b.line(format("movep_load<A, %s>(regs, %s, a);", szn(), dst.reg.c_str()));
        finish(8, 4);
        return true;
    case M_MVPRM:
        b.line(format("uint32_t a = areg(regs, %s) + sext16(A::ext_word(regs, 2));", dst.reg.c_str()));
        b.line(format("movep_store<A, %s>(regs, %s, a);", szn(), src.reg.c_str()));
        finish(8, 4);
        return true;
    case M_LEA:
        // Just the address is computed, with no access to memory, so the figure is that of the
        // instruction words.
        b.line(format("areg(regs, %s) = %s;", dst.reg.c_str(), addr_expr(src).c_str()));
        finish(2 * len, len);
        return true;
    case M_PEA:
        // Formed before the push lowers A7, so an operand based on A7 uses the old value. The 8 in
        // the figure is the long write.
        b.line("uint32_t a = " + addr_expr(src) + ";");
        b.line("push_long<A>(regs, a);");
        finish(2 * len + 8, len);
        return true;
    case M_LINK: {
        bool long_form = dst.mode == ImmL;
        // With A7 = 0x2000, LINK A6,#-8 stores the old A6 at 0x1FFC, sets A6 to 0x1FFC and leaves
        // A7 at 0x1FF4. A7 is lowered before An is read, so LINK A7 stores the lowered value.
        b.line("areg(regs, 7) -= 4;");
        b.line(format("uint32_t n = %s;", src.reg.c_str()));
        b.line("A::write_long(areg(regs, 7), areg(regs, n));");
        b.line("areg(regs, n) = areg(regs, 7);");
        b.line(long_form ? "areg(regs, 7) += A::ext_long(regs, 2);" : "areg(regs, 7) += sext16(A::ext_word(regs, 2));");
        finish(long_form ? 20 : 16, long_form ? 6 : 4);
        return true;
    }
    case M_UNLK:
        b.line(format("uint32_t n = %s;", src.reg.c_str()));
        b.line("areg(regs, 7) = areg(regs, n);");
        b.line("uint32_t v = A::read_long(areg(regs, 7));");
        b.line("areg(regs, 7) += 4;");
        // Written last, so that UNLK A7 ends with the value read from the stack and not with the
        // stepped pointer.
        b.line("areg(regs, n) = v;");
        finish(12, 2);
        return true;
    case M_EXG: {
        // Indexes the joint register array, where the address registers follow the eight data
        // registers, so one sequence covers the data, address and mixed exchanges.
        std::string x = format("%s%s", src.mode == Areg ? "8 + " : "", src.reg.c_str());
        std::string y = format("%s%s", dst.mode == Areg ? "8 + " : "", dst.reg.c_str());
        b.line(format("uint32_t t = regs->regs[%s];", x.c_str()));
        b.line(format("regs->regs[%s] = regs->regs[%s];", x.c_str(), y.c_str()));
        b.line(format("regs->regs[%s] = t;", y.c_str()));
        finish(4, 2);
        return true;
    }
    case M_SWAP:
        b.line(format("uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
        b.line("d = (d >> 16) | (d << 16);");
        b.line("flags_nz<SZ_L>(regs, d);");
        finish(4, 2);
        return true;
    case M_EXT:
        b.line(format("uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
        // Size 1 extends a byte to a word and keeps the upper half: 0x12340080 becomes 0x1234FF80.
        // Size 2 extends a word to a long, and the remaining case a byte to a long.
        if (sz == 1) {
            b.line("d = (d & 0xFFFF0000u) | (sext8(d) & 0xFFFF);");
            b.line("flags_nz<SZ_W>(regs, d);");
        } else {
            b.line(sz == 2 ? "d = sext16(d);" : "d = sext8(d);");
            b.line("flags_nz<SZ_L>(regs, d);");
        }
        finish(4, 2);
        return true;
    case M_CHK: {
        int fig = base_words() + operand_time(src, 1);
        // Taken before the operand may move pc_host; the exception is given this address even
        // though the step past the instruction comes first.
        b.line("uint32_t pc = guest_pc(regs);");
        b.line("int32_t bound = static_cast<int32_t>(sext<" + std::string(szn()) + ">(" + read_expr(src) + "));");
        b.line(format("int32_t v = static_cast<int32_t>(sext<%s>(dreg(regs, %s)));", szn(), dst.reg.c_str()));
        step_past(len);
        // N records which limit was broken: set for a negative value, cleared for one above the
        // bound. A value within the limits leaves the flags alone and takes no exception.
        b.line("if (v < 0) {");
        b.line("    regs->cc_flags |= FLAG_N;");
        b.line("    take_exception(6, regs, pc);");
        b.line("} else if (v > bound) {");
        b.line("    regs->cc_flags &= ~FLAG_N;");
        b.line("    take_exception(6, regs, pc);");
        b.line("}");
        finish(fig, 0);
        return true;
    }
    default:
        return false;
    }
}


// Bit fields: the bit-field word, then the field's register or base address.
bool generator::gen_bitfield()
{
    // Indexed by distance from M_BFTST, so the order here must follow the mnemonic enumeration.
    // gen_020 lets just the range M_BFTST to M_BFINS through, which keeps the index within the
    // eight entries.
    static const char *const ops[] = {"BF_TST", "BF_EXTU", "BF_CHG", "BF_EXTS",
                                      "BF_CLR", "BF_FFO", "BF_SET", "BF_INS"};
    const char *op = ops[rec.mnemonic_id - M_BFTST];
    const operand &o = dst;
    // The field's offset and width are decoded before the address expression, which may move
    // pc_host away from the extension word.
    b.line("uint32_t ext = A::ext_word(regs, 2);");
    b.line("bf_operands f = bf_decode(regs, ext);");
    if (o.mode == Dreg) {
        b.line(format("bf_register<%s>(regs, ext, f, %s);", op, o.reg.c_str()));
    } else {
        b.line("uint32_t a = " + addr_expr(o) + ";");
        b.line(format("bf_memory<A, %s>(regs, ext, f, a);", op));
    }
    // Counts the instruction words and 2 for an indexed address; the memory accesses of the field
    // are not included.
    finish(base_words() + (o.mode == Ad8r || o.mode == PC8r ? 2 : 0), len);
    return true;
}

// The instructions the 68020 and 68040 add to the 68010's.
bool generator::gen_020()
{
    int m = rec.mnemonic_id;
    if (m >= M_BFTST && m <= M_BFINS)
        return gen_bitfield();
    switch (m) {
    case M_CHK2: {
        // CMP2 and CHK2 share the group; bit 11 of the extension word tells them apart.
        b.line("uint32_t pc = guest_pc(regs);");
        b.line("uint32_t ext = A::ext_word(regs, 2);");
        b.line("uint32_t a = " + addr_expr(dst) + ";");
        b.line(format("bool out = cmp2_bounds<A, %s>(regs, ext, a);", szn()));
        // Steps before the exception may be taken, as in CHK, so finish() is given 0. CMP2 stops
        // at the flags set by the bounds helper.
        step_past(len);
        b.line("if (out && (ext & 0x800))");
        b.line("    take_exception(6, regs, pc);");
        finish(base_words() + mode_extra(dst.mode, sz), 0);
        return true;
    }
    case M_CAS:
        b.line("uint32_t ext = A::ext_word(regs, 2);");
        b.line("uint32_t a = " + addr_expr(dst) + ";");
        b.line(format("cas_operand<A, %s>(regs, ext, a);", szn()));
        finish(base_words() + operand_time(dst, 2), len);
        return true;
    case M_CAS2:
        // The two extension words are read as one long and passed on together.
        b.line(format("cas2_operands<A, %s>(regs, A::ext_long(regs, 2));", szn()));
        finish(12, len);
        return true;
    case M_MOVES: {
        const operand &o = dst;
        // The cost of the address and the access is doubled in the figure, on top of 8 for the
        // opcode and extension words.
        int ea = 2 * ext_length(o.mode, sz) + mode_extra(o.mode, sz);
        int fig = 8 + 2 * (ea + access_cost(sz));
        privilege_check(fig);
        b.line("uint32_t ext = A::ext_word(regs, 2);");
        b.line("uint32_t rn = ext >> 12;");
        // The register is taken before an (An)+ or -(An) of the same register steps it.
        b.line("uint32_t v = regs->regs[rn];");
        b.line("uint32_t a = " + addr_expr(o) + ";");
        // Bit 11 gives the direction: set stores the register, clear loads it. A load into an
        // address register (rn 8 to 15) is sign-extended to 32 bits, while a data register changes
        // at the operation size.
        b.line("if (ext & 0x800) {");
        b.line(format("    mem_write<A, %s>(a, v);", szn()));
        b.line("} else {");
        b.line(format("    v = mem_read<A, %s>(a);", szn()));
        b.line("    if (rn >= 8)");
        b.line(format("        regs->regs[rn] = sext<%s>(v);", szn()));
        b.line("    else");
        b.line(format("        set_dreg<%s>(regs, rn, v);", szn()));
        b.line("}");
        finish(fig, len);
        return true;
    }
    case M_MULL:
    case M_DIVL: {
        // The source operand is in dst, as the extension word names the registers. It is forced to
        // a long on a copy.
        operand s = dst;
        s.size = 2;
        b.line("uint32_t ext = A::ext_word(regs, 2);");
        if (m == M_DIVL)
            b.line("uint32_t pc = guest_pc(regs);");
        b.line("uint32_t s = " + read_expr(s) + ";");
        // pc_host is past the instruction before the helper runs, so nothing has to be stepped
        // afterwards. div_long gets the instruction's own address separately.
        step_past(len);
        if (m == M_MULL)
            b.line("mul_long(opcode, s, static_cast<uint16_t>(ext));");
        else
            b.line("div_long(opcode, s, static_cast<uint16_t>(ext), pc);");
        finish(base_words() + operand_time(s, 1), 0);
        return true;
    }
    case M_TRAPCC:
        // len includes an operand of zero, one or two words, which is skipped without being read.
        // The guest PC is then that of the next instruction if the trap is taken.
        b.line(format("regs->pc_host += %d;", len));
        b.line(format("if (cc_test(regs->cc_flags, %d))", rec.condition));
        b.line("    take_exception(7, regs, guest_pc(regs));");
        finish(2 * len, 0);
        return true;
    case M_PACK:
    case M_UNPK: {
        bool pack = m == M_PACK;
        b.line("uint32_t adj = A::ext_word(regs, 2);");
        // Packing takes a word from the source register and writes a byte; unpacking takes a byte
        // and writes a word.
        if (src.mode == Dreg) {
            if (pack)
                b.line(format("set_dreg<SZ_B>(regs, %s, pack_digits(dreg(regs, %s) & 0xFFFF, adj));",
                              dst.reg.c_str(), src.reg.c_str()));
            else
                b.line(format("set_dreg<SZ_W>(regs, %s, unpack_digits(dreg(regs, %s) & 0xFF, adj));",
                              dst.reg.c_str(), src.reg.c_str()));
        } else {
            b.line(format("%s<A>(regs, %s, %s, adj);", pack ? "pack_memory" : "unpack_memory",
                          src.reg.c_str(), dst.reg.c_str()));
        }
        finish(8, 4);
        return true;
    }
    case M_BKPT:
    case M_CALLM:
    case M_RTM:
        // Not emulated: the illegal-instruction exception at the instruction's own address.
        b.line("illegal_instruction(opcode, regs);");
        finish(4, 0);
        return true;
    case M_CINVL: case M_CINVP: case M_CINVA:
    case M_CPUSHL: case M_CPUSHP: case M_CPUSHA:
        // No cache is emulated: only the privilege test remains.
        privilege_check(4);
        finish(4, 2);
        return true;
    case M_MMUOP:
        // A known opcode is passed to the stub and then stepped over; an unknown one becomes an
        // illegal instruction with pc_host still on it.
        b.line("if (mmu_opcode_known(opcode)) {");
        b.line("    mmu_instruction_stub(opcode, regs);");
        b.line("    regs->pc_host += 2;");
        b.line("} else {");
        b.line("    illegal_instruction(opcode, regs);");
        b.line("}");
        finish(4, 0);
        return true;
    case M_MOVE16: {
        // Both registers step by 16, one line. When x and y are the same register it steps once,
        // by 16 and not 32.
        if (src.mode == Aipi && dst.mode == Aipi) {
            b.line("uint32_t x = opcode & 7;");
            b.line("uint32_t y = (A::ext_word(regs, 2) >> 12) & 7;");
            b.line("move16_line<A>(areg(regs, x), areg(regs, y));");
            b.line("if (x != y)");
            b.line("    areg(regs, x) += 16;");
            b.line("areg(regs, y) += 16;");
            finish(8, 4);
            return true;
        }
        // One side is an absolute long address and the other a register; whichever side has the
        // register mode decides the direction of the copy. The register steps just for the (An)+
        // form.
        bool from_reg = src.mode == Aipi || src.mode == Aind;
        const operand &r = from_reg ? src : dst;
        b.line(format("uint32_t y = %s;", r.reg.c_str()));
        b.line("uint32_t abs = A::ext_long(regs, 2);");
        b.line(from_reg ? "move16_line<A>(areg(regs, y), abs);" : "move16_line<A>(abs, areg(regs, y));");
        if (r.mode == Aipi)
            b.line("areg(regs, y) += 16;");
        finish(12, 6);
        return true;
    }
    default:
        return false;
    }
}

bool generator::run()
{
    // The default for handlers without a check; privilege_check() raises it to 1 later, so this
    // has to come first.
    out.privileged = 0;
    switch (rec.mnemonic_id) {
    case M_MOVE: case M_MOVEA: return gen_move();
    case M_ADD: case M_SUB: case M_AND: case M_OR: case M_EOR: case M_CMP:
    case M_ADDA: case M_SUBA: case M_CMPA: return gen_arith();
    case M_ADDX: case M_SUBX: case M_ABCD: case M_SBCD: case M_CMPM: return gen_extended();
    case M_NEG: case M_NEGX: case M_NOT: case M_NBCD: case M_TAS: case M_CLR: case M_TST:
    case M_SCC: return gen_unary();
    case M_BTST: case M_BCHG: case M_BCLR: case M_BSET: return gen_bit();
    case M_MULU: case M_MULS: case M_DIVU: case M_DIVS: return gen_muldiv();
    case M_BCC: case M_BSR: case M_DBCC: case M_JMP: case M_JSR: case M_RTS: case M_RTR:
    case M_RTD: case M_RTE: case M_TRAP: case M_TRAPV: return gen_flow();
    case M_MVSR2: case M_MV2SR: case M_ORSR: case M_ANDSR: case M_EORSR: case M_MVR2USP:
    case M_MVUSP2R: case M_STOP: case M_RESET: case M_NOP: case M_MOVEC2: case M_MOVE2C:
        return gen_system();
    case M_MVMEL: case M_MVMLE: return gen_movem();
    case M_CHK2: case M_CAS: case M_CAS2: case M_MOVES: case M_MULL: case M_DIVL:
    case M_TRAPCC: case M_PACK: case M_UNPK: case M_BKPT: case M_CALLM: case M_RTM:
    case M_CINVL: case M_CINVP: case M_CINVA: case M_CPUSHL: case M_CPUSHP: case M_CPUSHA:
    case M_MMUOP: case M_MOVE16:
        return gen_020();
    default:
        break;
    }
    // The bit-field and shift groups are recognised by id range and so depend on the mnemonics
    // staying contiguous and in order.
    if (rec.mnemonic_id >= M_BFTST && rec.mnemonic_id <= M_BFINS)
        return gen_020();
    if (rec.mnemonic_id >= M_ASR && rec.mnemonic_id <= M_ROXRW)
        return gen_shift();
    // Takes what is left, and returns false for a mnemonic it does not know, which makes
    // generic_write refuse the opcode.
    return gen_misc();
}

} // namespace

bool generic_write(uint32_t opcode, const instr &rec, int level, handler_code &out)
{
    // The generator writes into a local result, so a refused opcode leaves the caller's out
    // untouched even if part of a handler had been built.
    handler_code code;
    generator g(opcode, rec, level, code);
    if (!g.run())
        return false;
    out = code;
    out.body = handler_comment(opcode, rec) + code.body;
    return true;
}
