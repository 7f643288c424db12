// Back end of the cycle-exact 68000 family (op_table_000_ce): one straight-line handler per
// group leader that makes its bus accesses one at a time through the routed accesses of
// cpu_cycle_exact.h, spends its internal time with ce_idle at the place its kind has it, and
// returns 0. The manifest keeps each handler's nominal figure: 4 cycles per access plus the
// internal time of the base form (count 0, source 0).
//
// Every leader of the table has its handler: the forms that write no memory, the word and
// long writes of opcode lines 0 to 4 (MOVE to memory, the immediates and NEGX, NEG, NOT and
// CLR on memory, MOVE from SR to memory, MOVEM to memory, PEA, JSR and LINK), and the other
// writers: ADDQ and SUBQ, OR, SUB, EOR, AND and ADD from Dn, the byte immediates, the unary
// byte operations (TAS with an ordinary read and write), Scc, BCHG, BCLR and BSET and the
// memory shifts on memory, MOVE.B to memory, MOVEP to memory, ADDX, SUBX, ABCD and SBCD on
// -(Ay),-(Ax), and BSR.
#include <string>

#include "gen_m68000.h"

const char *const cycle_exact_prologue =
    "#include \"cpu-handlers/cpu_ops.h\"\n"
    "#include \"cpu-handlers/cpu_cycle_exact.h\"\n"
    "#include \"cpu_muldiv.h\"\n"
    "#include \"exceptions.h\"\n\n"
    "namespace {\nusing C = ce_access;\n}\n\n";

namespace {

struct ce_generator : m68000_emitter {
    int figure = 0;

    ce_generator(uint32_t op, const instr &r, handler_code &o) : m68000_emitter(op, r, o, "C") {}

    void bus_words(int n) override { figure += 4 * n; }
    std::string early_return() const override { return "return 0;"; }
    bool end(int length) override
    {
        if (length != 0)
            advance(length);
        return finish();
    }

    void indexed_time(bool indexed_free) override
    {
        if (!indexed_free)
            idle(2);
    }

    void idle(int n)
    {
        line(format("ce_idle(%d);", n));
        figure += n;
    }

    std::string memory_source(const operand &o, int pc_off) override
    {
        std::string a;
        return read_memory(o, a, pc_off);
    }
    std::string read_modify(const operand &o, std::string &a) override { return read_modify_operand(o, a, 2); }
    void internal_time(int n) override { idle(n); }

    // The time grows with the count as given, not reduced by the width.
    void shift_register_result(const std::string &fn) override
    {
        line(format("uint32_t r = %s(regs, v, c, false);", fn.c_str()));
        int base = sz == 2 ? 8 : 6;
        line(format("ce_idle(%d + 2 * static_cast<int32_t>(c));", base));
        figure += base;
        line(format("set_dreg<%s>(regs, %s, r);", szn(sz), dst.reg.c_str()));
    }

    // The write of NEGX, NEG, NOT and CLR: a long goes low word first.
    void write_low_first(int size, const std::string &a, const std::string &v)
    {
        if (size != 2) {
            write(size, a, v);
            return;
        }
        line(format("ce_write_long_low_first(%s, %s);", a.c_str(), v.c_str()));
        bus_words(2);
        out.word_long_write = out.memory_write = true;
    }

    // The steps of a memory operand that is read and then written (the immediates, NEGX, NEG,
    // NOT and CLR), once every extension word is taken: the idle of -(An) and d8(An,Xn), the odd
    // test, the read and the register update. Answers the value, the address in a.
    std::string read_modify_operand(const operand &o, std::string &a, int pc_off)
    {
        a = address(o, true);
        if (o.mode == Apdi || o.mode == Ad8r)
            idle(2);
        odd_test(o.size, a, pc_off);
        std::string v = read(o.size, a);
        reg_update(o, a);
        return v;
    }

    // A memory operand read in full: extension words, address, the wait of -(An), the odd
    // test, the read and the register update. Answers the value, the address in a.
    std::string read_memory(const operand &o, std::string &a, int pc_off = 2)
    {
        a = address(o);
        if (o.mode == Apdi)
            idle(2);
        odd_test(o.size, a, pc_off);
        std::string v = read(o.size, a);
        reg_update(o, a);
        return v;
    }

    bool finish()
    {
        line("return 0;");
        out.figure = figure;
        out.body = text;
        return true;
    }

    bool gen_move() override;
    bool gen_move_to_memory();
    bool tested_jump_target(int pc_off, int &wait);
    bool gen_alu() override;
    bool gen_pair(const char *fn) override;
    bool gen_unary() override;
    bool gen_unary_memory();
    bool gen_bit_memory(const operand &o, const char *op, const std::string &bit) override;
    bool gen_muldiv() override;
    bool gen_branch() override;
    bool gen_bsr();
    bool gen_flow() override;
    bool gen_status() override;
    bool gen_movem() override;
    bool gen_movem_store();
    bool gen_misc() override;
};

// MOVE, MOVEA and MOVEQ to a register: pc_host moves before the closing read.
bool ce_generator::gen_move()
{
    if (rec.mnemonic_id == M_MOVE && rec.source_mode == ImmQ) {
        advance(2);
        line("uint32_t v = sext8(opcode);");
        line("dreg(regs, (opcode >> 9) & 7) = v;");
        line("flags_nz<SZ_L>(regs, v);");
        close(2);
        return finish();
    }
    if (dst.mode != Dreg && dst.mode != Areg)
        return gen_move_to_memory();
    std::string v = fetch_source(src);
    advance(len);
    if (rec.mnemonic_id == M_MOVEA) {
        line(format("areg(regs, %s) = sext<%s>(%s);", dst.reg.c_str(), szn(sz), v.c_str()));
    } else {
        line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), dst.reg.c_str(), v.c_str()));
        line(format("flags_nz<%s>(regs, %s);", szn(sz), v.c_str()));
    }
    close(len);
    return finish();
}

// MOVE.W and MOVE.L to memory: the source steps, then the destination's. The destination's
// odd test comes after its extension words and raises the fault as a write; -(An) promotes
// and makes its closing read before the write, abs.L from a memory source writes before the
// read of the next opcode word.
bool ce_generator::gen_move_to_memory()
{
    if (!is_memory(dst.mode))
        return false;
    std::string v = fetch_source(src);
    int p = dst.off;
    std::string a;
    std::string flags = format("flags_nz<%s>(regs, %s);", szn(sz), v.c_str());
    switch (dst.mode) {
    case Aind: case Aipi: case Ad16: case Ad8r: case absw:
        a = address(dst);
        odd_test(sz, a, p, true);
        if (dst.mode == Aipi)
            reg_update(dst, a);
        write(sz, a, v);
        advance(len);
        line(flags);
        close(len);
        break;
    case Apdi:
        a = address(dst);
        odd_test(sz, a, p, true);
        reg_update(dst, a);
        close(len);
        write(sz, a, v);
        line(flags);
        advance(len);
        break;
    case absl: {
        a = fresh("a");
        std::string hi = take(dst.off);
        if (!is_memory(src.mode)) {
            std::string lo = take(dst.off + 2);
            line(format("uint32_t %s = (%s << 16) | %s;", a.c_str(), hi.c_str(), lo.c_str()));
            odd_test(sz, a, p, true);
            write(sz, a, v);
            advance(len);
            line(flags);
            close(len);
        } else {
            line(format("uint32_t %s = (%s << 16) | regs->prefetch_ext;", a.c_str(), hi.c_str()));
            odd_test(sz, a, p, true);
            write(sz, a, v);
            advance(len);
            line(flags);
            refill(format("pc + %d", len));
        }
        break;
    }
    default:
        return false;
    }
    return finish();
}

// The immediates into data registers, CMPI, OR, AND, EOR, ADD, SUB and CMP into data
// registers, ADDA, SUBA, CMPA, ADDQ and SUBQ on registers, and ADD.B Dn,(xxx).L.
bool ce_generator::gen_alu()
{
    int m = rec.mnemonic_id;
    bool immediate_form = (opcode >> 12) == 0;
    bool quick = src.mode == ImmQ;
    bool lng = sz == 2;
    if (dst.mode == Areg) {
        // ADDA, SUBA, CMPA, ADDQ and SUBQ to An.
        int wait;
        if (quick)
            wait = m == M_ADD && lng ? 2 : 4;
        else if (m == M_CMPA)
            wait = 2;
        else if (m == M_ADDA && lng && is_memory(src.mode))
            wait = 2;
        else
            wait = 4;
        std::string s;
        if (quick) {
            idle(wait);
            s = fetch_source(src);
        } else {
            s = fetch_source(src);
            idle(wait);
        }
        return address_register_alu(s);
    }
    const char *fn = alu_call_format(m);
    if (fn == nullptr)
        return false;
    if (dst.mode == Dreg) {
        int wait = 0;
        bool wait_first = false;
        if (quick) {
            wait = lng ? 4 : 0;
            wait_first = true;
        } else if (immediate_form) {
            if (lng)
                wait = m == M_CMP ? 2 : m == M_AND ? 2 : 4;
        } else if (lng) {
            if (m == M_OR || m == M_EOR)
                wait = 4;
            else if (m == M_AND || m == M_CMP)
                wait = 2;
            else
                wait = src.mode == Immd ? 4 : 2;
        }
        if (wait_first && wait != 0)
            idle(wait);
        std::string s = fetch_source(src);
        if (!wait_first && wait != 0)
            idle(wait);
        return data_register_alu(fn, s);
    }
    if (!is_memory(dst.mode))
        return false;
    if (m == M_CMP && immediate_form) {
        // CMPI to memory: the PC value of the odd test counts the immediate only.
        std::string s = fetch_source(src);
        std::string a;
        std::string d = read_memory(dst, a, lng ? 6 : 4);
        close(len);
        line(format(fn, szn(sz), s.c_str(), d.c_str()) + ";");
        return end(len);
    }
    if (m == M_ADD && src.mode == Dreg && dst.mode == absl && sz == 0) {
        std::string s = fetch_source(src);
        std::string a;
        std::string d = read_memory(dst, a);
        close(len);
        write(0, a, format(fn, szn(sz), s.c_str(), d.c_str()));
        return end(len);
    }
    if (!immediate_form && !quick && src.mode != Dreg)
        return false;
    // ORI, ANDI, EORI, SUBI and ADDI, ADDQ and SUBQ, and OR, SUB, EOR, AND and ADD from Dn to
    // memory: every fetch up to the next opcode word before the operand's idle, test and read;
    // the write after the closing read.
    std::string s = immediate_form ? immediate(src) : register_source(src);
    std::string a;
    std::string d = read_modify_operand(dst, a, immediate_form ? dst.off : 2);
    close(len);
    std::string r = fresh("r");
    line(format("uint32_t %s = %s;", r.c_str(), format(fn, szn(sz), s.c_str(), d.c_str()).c_str()));
    write(sz, a, r);
    return end(len);
}

// ADDX, SUBX, ABCD and SBCD on data registers, and CMPM.
bool ce_generator::gen_pair(const char *fn)
{
    int m = rec.mnemonic_id;
    if (src.mode == Dreg) {
        bool bcd = m == M_ABCD || m == M_SBCD;
        if (sz == 2)
            idle(2);
        close(2);
        pair_register_lines();
        line(format("uint32_t r = %s;", format(fn, szn(sz), "s", "d").c_str()));
        if (bcd)
            idle(2);
        line(format("set_dreg<%s>(regs, %s, r);", szn(sz), dst.reg.c_str()));
        return end(2);
    }
    if (m != M_CMPM) {
        // -(Ay),-(Ax): the source read and Ay stepped before Ax is read and tested; no idle of
        // the predecrements, 2 cycles before the closing read (ADDX, SUBX) or after it (ABCD,
        // SBCD).
        if (src.mode != Apdi)
            return false;
        std::string sa = address(src);
        odd_test(sz, sa, 2);
        std::string s = read(sz, sa);
        reg_update(src, sa);
        std::string da = address(dst);
        odd_test(sz, da, 2);
        std::string d = read(sz, da);
        reg_update(dst, da);
        bool bcd = m == M_ABCD || m == M_SBCD;
        if (!bcd)
            idle(2);
        close(2);
        line(format("uint32_t r = %s;", format(fn, szn(sz), s.c_str(), d.c_str()).c_str()));
        if (bcd)
            idle(2);
        write(sz, da, "r");
        return end(2);
    }
    // The destination register is read after the source's step: (A0)+,(A0)+ compares the
    // stepped address.
    std::string sa, da;
    std::string s = read_memory(src, sa);
    std::string d = read_memory(dst, da);
    close(2);
    line(format(fn, szn(sz), s.c_str(), d.c_str()) + ";");
    return end(2);
}

// NEGX, NEG, NOT, CLR, NBCD, TAS and Scc on a data register, and TST.
bool ce_generator::gen_unary()
{
    int m = rec.mnemonic_id;
    const operand &o = src;
    if (m == M_TST) {
        std::string v = fetch_source(o);
        close(len);
        line(format("flags_nz<%s>(regs, %s);", szn(sz), v.c_str()));
        return end(len);
    }
    if (o.mode != Dreg)
        return gen_unary_memory();
    if (m == M_SCC) {
        close(2);
        line(format("uint32_t &d = dreg(regs, %s);", o.reg.c_str()));
        line(format("if (cc_test(regs->cc_flags, %d)) {", rec.condition));
        line("    ce_idle(2);");
        line("    d |= 0xFF;");
        line("} else {");
        line("    d &= ~0xFFu;");
        line("}");
        return end(2);
    }
    if (sz == 2 || m == M_NBCD)
        idle(2);
    if (m != M_CLR)
        line(format("uint32_t v = dreg(regs, %s) & size_mask<%s>();", o.reg.c_str(), szn(sz)));
    if (m == M_TAS) {
        line("flags_nz<SZ_B>(regs, v);");
        close(2);
        line(format("set_dreg<SZ_B>(regs, %s, v | 0x80);", o.reg.c_str()));
        return end(2);
    }
    close(2);
    std::string r;
    switch (m) {
    case M_NEG: r = format("alu_sub<%s>(regs, v, 0)", szn(sz)); break;
    case M_NEGX: r = format("alu_negx<%s>(regs, v)", szn(sz)); break;
    case M_NOT: r = format("alu_logic<LOGIC_EOR, %s>(regs, size_mask<%s>(), v)", szn(sz), szn(sz)); break;
    case M_NBCD: r = "alu_nbcd(regs, v)"; break;
    case M_CLR: r = "(regs->cc_flags = FLAG_Z, 0u)"; break;
    default: return false;
    }
    line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), o.reg.c_str(), r.c_str()));
    return end(2);
}

// NEGX, NEG, NOT and CLR on a word or long in memory: CLR reads its operand too; a long
// result goes low word first.
bool ce_generator::gen_unary_memory()
{
    int m = rec.mnemonic_id;
    const operand &o = src;
    if (!is_memory(o.mode))
        return false;
    std::string a;
    if (m == M_SCC) {
        // Scc reads its byte and drops it; the condition is tested after the closing read.
        operand b = o;
        b.size = 0;
        std::string v = read_modify_operand(b, a, 2);
        line(format("static_cast<void>(%s);", v.c_str()));
        close(len);
        write(0, a, format("cc_test(regs->cc_flags, %d) ? 0xFFu : 0u", rec.condition));
        return end(len);
    }
    if (m != M_NEGX && m != M_NEG && m != M_NOT && m != M_CLR && m != M_NBCD && m != M_TAS)
        return false;
    std::string v = read_modify_operand(o, a, 2);
    if (m == M_TAS) {
        // TAS: the flags of the byte read, 2 cycles, the closing read, an ordinary byte write.
        line(format("flags_nz<SZ_B>(regs, %s);", v.c_str()));
        idle(2);
        close(len);
        write(0, a, v + " | 0x80");
        return end(len);
    }
    close(len);
    std::string r;
    switch (m) {
    case M_NBCD: r = format("alu_nbcd(regs, %s)", v.c_str()); break;
    case M_NEG: r = format("alu_sub<%s>(regs, %s, 0)", szn(sz), v.c_str()); break;
    case M_NEGX: r = format("alu_negx<%s>(regs, %s)", szn(sz), v.c_str()); break;
    case M_NOT: r = format("alu_logic<LOGIC_EOR, %s>(regs, size_mask<%s>(), %s)", szn(sz), szn(sz), v.c_str()); break;
    default:
        line(format("static_cast<void>(%s);", v.c_str()));
        r = "(regs->cc_flags = FLAG_Z, 0u)";
        break;
    }
    line(format("uint32_t res = %s;", r.c_str()));
    write_low_first(sz, a, "res");
    return end(len);
}

// BTST on memory and immediates, BCHG, BCLR and BSET on memory.
bool ce_generator::gen_bit_memory(const operand &o, const char *op, const std::string &bit)
{
    if (rec.mnemonic_id != M_BTST) {
        // BCHG, BCLR and BSET on memory: read, closing read, the byte always written.
        std::string a = address(o, true);
        if (o.mode == Apdi || o.mode == Ad8r || o.mode == PC8r)
            idle(2);
        std::string v = read(0, a);
        reg_update(o, a);
        close(len);
        write(0, a, format("alu_bit<%s>(regs, %s, %s & 7)", op, v.c_str(), bit.c_str()));
        return end(len);
    }
    std::string v;
    if (o.mode == Immd) {
        v = immediate(o);
    } else {
        std::string a;
        v = read_memory(o, a);
    }
    close(len);
    line(format("alu_bit<BIT_TST>(regs, %s, %s & 7);", v.c_str(), bit.c_str()));
    return end(len);
}

// MULU.W, MULS.W: the time after the closing read. DIVU.W, DIVS.W: the time before it.
bool ce_generator::gen_muldiv()
{
    int m = rec.mnemonic_id;
    operand s = src;
    s.size = 1;
    std::string v = fetch_source(s);
    if (m == M_MULU || m == M_MULS) {
        bool mulu = m == M_MULU;
        close(len);
        line(format("uint32_t &d = dreg(regs, %s);", dst.reg.c_str()));
        line(format("uint32_t p = %s(regs, %s, d);", mulu ? "alu_mulu" : "alu_muls", v.c_str()));
        line(format("ce_idle(%s(%s));", mulu ? "ce_mulu_time" : "ce_muls_time", v.c_str()));
        figure += 36;
        advance(len);
        line("d = p;");
        return finish();
    }
    bool divs = m == M_DIVS;
    line("regs->cc_flags = 0;");
    line(format("if ((%s & 0xFFFF) == 0) {", v.c_str()));
    line(format("    regs->pc_host += %d;", len));
    line("    take_exception(5, regs, pc);");
    line("    return 0;");
    line("}");
    line(format("uint32_t dividend = dreg(regs, %s);", dst.reg.c_str()));
    if (divs)
        line(format("int32_t t = divs_cycles_000(static_cast<int32_t>(dividend), static_cast<int16_t>(%s));", v.c_str()));
    else
        line(format("int32_t t = divu_cycles_000(dividend, static_cast<uint16_t>(%s));", v.c_str()));
    line("ce_idle(t);");
    line(format("alu_div<%s>(regs, %s, %s);", divs ? "true" : "false", v.c_str(), dst.reg.c_str()));
    close(len);
    return end(len);
}

// BRA and Bcc in their byte, word and 0xFF forms; 2 cycles before anything else.
bool ce_generator::gen_branch()
{
    if (rec.mnemonic_id == M_BSR)
        return gen_bsr();
    bool always = rec.condition == 0;
    std::string cond = format("cc_test(regs->cc_flags, %d)", rec.condition);
    int form = src.mode == ImmQ ? 0 : src.mode == ImmW ? 1 : 2;
    idle(2);
    if (form == 2) {
        // Displacement byte 0xFF: a byte branch by -1, always to an odd target.
        if (!always) {
            line(format("if (!%s) {", cond.c_str()));
            line("    regs->pc_host += 2;");
            line(format("    prefetch_close<%s>(regs, pc, 2);", bus));
            line("    return 0;");
            line("}");
        }
        line("address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 1);");
        return finish();
    }
    if (!always) {
        line(format("if (!%s) {", cond.c_str()));
        if (form == 1) {
            line("    regs->pc_host += 4;");
            line(format("    prefetch_refill<%s>(regs, pc + 4);", bus));
        } else {
            line("    regs->pc_host += 2;");
            line("    ce_idle(2);");
            line(format("    prefetch_close<%s>(regs, pc, 2);", bus));
        }
        line("    return 0;");
        line("}");
    }
    line(form == 0 ? "uint32_t disp = sext8(opcode);" : "uint32_t disp = sext16(regs->prefetch_ext);");
    line("if (disp & 1) {");
    line("    address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
    line("    return 0;");
    line("}");
    line("regs->pc_host += 2 + disp;");
    refill("pc + 2 + disp");
    return finish();
}

// BSR: the odd target's fault before anything else; 2 cycles, the return address pushed
// high word first without a test of A7, then both prefetch words from the target.
bool ce_generator::gen_bsr()
{
    int form = src.mode == ImmQ ? 0 : src.mode == ImmW ? 1 : 2;
    if (form == 2) {
        line("address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 1);");
        return finish();
    }
    line(form == 0 ? "uint32_t disp = sext8(opcode);" : "uint32_t disp = sext16(regs->prefetch_ext);");
    line("if (disp & 1) {");
    line("    address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
    line("    return 0;");
    line("}");
    idle(2);
    line("uint32_t sp = areg(regs, 7) - 4;");
    line("areg(regs, 7) = sp;");
    write(2, "sp", format("pc + %d", form == 0 ? 2 : 4));
    line("regs->pc_host += 2 + disp;");
    refill("pc + 2 + disp");
    return finish();
}

// The target of JMP and JSR as `target`, and its odd test with the PC value pc + pc_off. The
// target's extension words are not refilled (the second word of (xxx).L is): the refill at
// the target takes their place. wait is JMP's idle time. False for another mode.
bool ce_generator::tested_jump_target(int pc_off, int &wait)
{
    wait = src.mode == Aind || src.mode == absl ? 0 : 2;
    std::string t = jump_target();
    if (t.empty())
        return false;
    line("uint32_t target = " + t + ";");
    line("if (target & 1) {");
    line(format("    address_error_fetch(static_cast<uint16_t>(opcode), pc + %d, target);", pc_off));
    line("    return 0;");
    line("}");
    return true;
}

bool ce_generator::gen_flow()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_DBCC:
        idle(2);
        line(format("if (cc_test(regs->cc_flags, %d)) {", rec.condition));
        line("    ce_idle(2);");
        line(format("    prefetch_jump<%s>(regs, pc + 4);", bus));
        line("    return 0;");
        line("}");
        line("uint32_t disp = sext16(regs->prefetch_ext);");
        line("uint32_t target = pc + 2 + disp;");
        line("regs->pc_host += 2 + disp;");
        line(format("uint32_t v = %s::read_word(target);", bus));
        line(format("uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
        line("uint32_t count = d & 0xFFFF;");
        line("d = (d & 0xFFFF0000u) | ((count - 1) & 0xFFFF);");
        line("regs->prefetch_ext = static_cast<uint16_t>(v);");
        line("if (count == 0) {");
        line(format("    prefetch_jump<%s>(regs, pc + 4);", bus));
        line("    return 0;");
        line("}");
        line("if (disp & 1) {");
        line("    address_error_fetch(static_cast<uint16_t>(opcode), target + 2, target);");
        line("    return 0;");
        line("}");
        line("regs->prefetch_op = static_cast<uint16_t>(v);");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target + 2));", bus));
        figure += 8;
        return finish();
    case M_JSR: {
        // The return address is pushed between the two reads at the target, without an odd
        // test of A7; no idle time.
        int wait;
        if (!tested_jump_target(len, wait))
            return false;
        line("set_pc(regs, target);");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target));", bus));
        line("uint32_t sp = areg(regs, 7) - 4;");
        line("areg(regs, 7) = sp;");
        line(format("%s::write_long(sp, pc + %d);", bus, len));
        out.word_long_write = out.memory_write = true;
        line("regs->prefetch_op = regs->prefetch_ext;");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target + 2));", bus));
        figure += 16;
        return finish();
    }
    case M_JMP: {
        int wait;
        if (!tested_jump_target(6, wait))
            return false;
        if (wait != 0)
            idle(wait);
        jump("target");
        return finish();
    }
    case M_RTS:
        // A7 is not tested; an odd return address is.
        line(format("uint32_t target = %s::read_long(areg(regs, 7));", bus));
        bus_words(2);
        line("areg(regs, 7) += 4;");
        line("if (target & 1) {");
        line("    address_error_data(0x4E75, pc, target);");
        line("    return 0;");
        line("}");
        jump("target");
        return finish();
    case M_RTR:
    case M_RTE:
        if (m == M_RTE)
            privilege_check();
        else
            line("pack_status_register(regs);");
        status_return(m == M_RTE ? "word" : "(regs->sr & 0xFF00) | (word & 0xFF)");
        return finish();
    case M_RTD:
        odd_test(2, "areg(regs, 7)", 2);
        line(format("uint32_t target = %s::read_long(areg(regs, 7));", bus));
        bus_words(2);
        line("areg(regs, 7) += 4;");
        line("uint32_t d = sext16(" + take_call(2) + ");");
        line("areg(regs, 7) += d;");
        line("if (target & 1) {");
        line("    address_error_data(0x4E74, pc, target);");
        line("    return 0;");
        line("}");
        jump("target");
        return finish();
    case M_TRAP:
        line("regs->pc_host += 2;");
        line("take_exception(32 + static_cast<int>(opcode & 15), regs, 0);");
        return finish();
    default:
        return false;
    }
}

// MOVE from SR and the immediates to CCR and SR.
bool ce_generator::gen_status()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_MVSR2:
        if (sz == 1 && is_memory(src.mode)) {
            // To memory: written only, after the closing read, with the status packed then.
            // An odd address faults as a read, as on the chip, which reads the word first.
            std::string a = address(src, true);
            if (src.mode == Apdi || src.mode == Ad8r)
                idle(2);
            odd_test(1, a, 2);
            reg_update(src, a);
            close(len);
            line("pack_status_register(regs);");
            write(1, a, "regs->sr");
            return end(len);
        }
        if (sz != 1 || src.mode != Dreg)
            return false;
        idle(2);
        close(2);
        line(format("set_dreg<SZ_W>(regs, %s, current_sr(regs));", src.reg.c_str()));
        return end(2);
    case M_ORSR: case M_ANDSR: case M_EORSR: {
        if (sz == 1)
            privilege_check();
        line("pack_status_register(regs);");
        std::string w = take(2);
        idle(4);
        close(4);
        status_immediate_lines(w, "regs->sr");
        return end(4);
    }
    default:
        return false;
    }
}

// MOVEM memory to registers: the mask, the start address, its odd test, the loads and one
// read beyond the last register.
bool ce_generator::gen_movem()
{
    if (rec.mnemonic_id == M_MVMLE)
        return gen_movem_store();
    if (rec.mnemonic_id != M_MVMEL)
        return false;
    const operand &o = dst;
    line("uint32_t mask = " + take_call(2) + ";");
    std::string a = address(o, true);
    odd_test(2, a, 4);
    if (o.mode == Ad8r || o.mode == PC8r)
        idle(2);
    line(format("uint32_t end = movem_load<C, %s>(regs, mask, %s);", szn(sz), a.c_str()));
    line(format("%s::read_word(end);", bus));
    bus_words(1);
    if (o.mode == Aipi)
        line(format("areg(regs, %s) = end;", o.reg.c_str()));
    close(len);
    return end(len);
}

// MOVEM registers to memory: the mask and the address words, the odd test of the start
// address (An itself for -(An)), the idle of d8(An,Xn), the writes, then the closing reads.
bool ce_generator::gen_movem_store()
{
    const operand &o = dst;
    line("uint32_t mask = " + take_call(2) + ";");
    std::string a;
    if (o.mode == Apdi) {
        a = fresh("a");
        line(format("uint32_t %s = areg(regs, %s);", a.c_str(), o.reg.c_str()));
    } else {
        a = address(o, true);
    }
    odd_test(1, a, 4, true);
    if (o.mode == Ad8r)
        idle(2);
    out.word_long_write = out.memory_write = true;
    if (o.mode == Apdi)
        line(format("areg(regs, %s) = movem_store_predecrement<C, %s>(regs, mask, %s);", o.reg.c_str(), szn(sz), a.c_str()));
    else
        line(format("movem_store<C, %s>(regs, mask, %s);", szn(sz), a.c_str()));
    close(len);
    return end(len);
}

bool ce_generator::gen_misc()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_LINK: {
        // The push first (LINK A7 pushes the decremented A7), then the two closing reads.
        link_push_lines();
        line("areg(regs, n) = sp;");
        std::string x = take(2);
        line(format("areg(regs, 7) = sp + sext16(%s);", x.c_str()));
        close(4);
        return end(4);
    }
    case M_UNLK:
        unlink_lines();
        advance(2);
        line("areg(regs, n) = v;");
        return finish();
    default:
        return false;
    }
}

} // namespace

bool cycle_exact_write(uint32_t opcode, const instr &rec, int level, handler_code &out)
{
    return write_68000_handler<ce_generator>(opcode, rec, level, out);
}
