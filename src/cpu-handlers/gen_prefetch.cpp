// Back end of the 68000 prefetch-model family (op_table_000_pf): one straight-line handler per
// group leader that keeps the two-word prefetch queue, reads every instruction word once as a
// refill, tests word and long data addresses for bit 0 before the access, and returns the
// fixed figure of its bus words.
//
// The common order of an instruction of L bytes: for each operand in instruction order (the
// source first) its extension words with their refills, its address, the odd-address test,
// the read, the register update of (An)+ and -(An); then the closing refill; then the write of
// a read-modify-write destination. MOVE writes before the closing refill (after it for a
// -(An) destination). The figure is 4 cycles per bus word moved (a long moves two), plus 2
// per -(An) operand and per indexed address, with the departures each emitter states.
#include <string>

#include "gen_m68000.h"

const char *const prefetch_prologue =
    "#include \"cpu-handlers/cpu_prefetch.h\"\n\n"
    "namespace {\nusing P = prefetch_access;\n}\n\n";

namespace {

// Placeholder for the handler's figure in its early returns, replaced when the body is done.
const char *const TIME = "@TIME@";

struct pf_generator : m68000_emitter {
    int words = 0;   // bus words the main path moves
    int extra = 0;   // cycles beyond 4 per word

    pf_generator(uint32_t op, const instr &r, handler_code &o) : m68000_emitter(op, r, o) {}

    // The word at pc + off taken from the queue, followed by its refill.
    std::string take(int off) override
    {
        std::string v = fresh("w");
        line(format("uint32_t %s = pf_take(regs, pc, %d);", v.c_str(), off));
        words++;
        return v;
    }

    void close(int length)
    {
        line(format("pf_close(regs, pc, %d);", length));
        words++;
    }

    // The brief extension word's address costs 2 cycles unless indexed_free.
    void indexed_time(bool indexed_free) override
    {
        if (!indexed_free)
            extra += 2;
    }

    // Set once the tests still to come are those of an operand that is only written: their
    // fault is raised as a write.
    bool faults_as_write = false;

    // Odd-address test of a word or long operand: the PC value is where the operand's
    // extension words begin.
    void odd_test(int size, const std::string &a, int pc_off)
    {
        if (size == 0)
            return;
        line(format("if (%s & 1) {", a.c_str()));
        line(format("    %s(static_cast<uint16_t>(opcode), pc + %d, %s);",
                    faults_as_write ? "address_error_write" : "address_error_data", pc_off, a.c_str()));
        line(format("    return cycles(%s);", TIME));
        line("}");
    }

    int access_words(int size) const { return size == 2 ? 2 : 1; }

    std::string read(int size, const std::string &a)
    {
        std::string v = fresh("m");
        line(format("uint32_t %s = mem_read<P, %s>(%s);", v.c_str(), szn(size), a.c_str()));
        words += access_words(size);
        return v;
    }

    std::string stream_read(int off) override { return format("get_word(pc + %d)", off); }
    void push_test(const std::string &sp, int pc_off) override
    {
        faults_as_write = true;
        odd_test(2, sp, pc_off);
    }
    void push_write(const std::string &sp, const std::string &v) override { write(2, sp, v); }
    void queue_close(int length) override { close(length); }

    void write(int size, const std::string &a, const std::string &v)
    {
        line(format("mem_write<P, %s>(%s, %s);", szn(size), a.c_str(), v.c_str()));
        words += access_words(size);
    }

    // Address of a memory operand: its extension words, its address and the odd-address test.
    // -(An) costs 2 cycles unless predecrement_free.
    std::string tested_address(const operand &o, bool predecrement_free = false)
    {
        std::string a = address(o);
        if (o.mode == Apdi && !predecrement_free)
            extra += 2;
        odd_test(o.size, a, o.off);
        return a;
    }

    // Value of a memory operand read in full: tested address, read, register update of (An)+
    // and -(An). Answers the value, the address in a.
    std::string read_memory(const operand &o, std::string &a, bool predecrement_free = false)
    {
        a = tested_address(o, predecrement_free);
        std::string v = read(o.size, a);
        reg_update(o, a);
        return v;
    }

    // Value of a source operand, fetched in full: extension words, address, odd test, read,
    // register update. Zero-extended at its size.
    std::string fetch_source(const operand &o)
    {
        switch (o.mode) {
        case Dreg: case Areg: case ImmQ:
            return register_source(o);
        case Immd:
            return immediate(o);
        default: {
            std::string a;
            return read_memory(o, a);
        }
        }
    }

    void privilege_check()
    {
        out.privileged = 1;
        line("if (!regs->s) {");
        line("    take_exception(8, regs, 0);");
        line(format("    return cycles(%s);", TIME));
        line("}");
    }

    void finish(int figure, int advance)
    {
        if (advance != 0)
            line(format("regs->pc_host += %d;", advance));
        line(format("return cycles(%d);", figure));
        std::string t = std::to_string(figure);
        for (size_t p; (p = text.find(TIME)) != std::string::npos;)
            text.replace(p, std::string(TIME).size(), t);
        out.figure = figure;
        out.body = text;
    }

    int rule_figure() const { return 4 * words + extra; }

    // The end of RTR and the 68000 RTE: after an odd test of A7, pops the status word into
    // the variable `word` and the return address, sets SR to sr_value and jumps.
    void status_return(const char *word, const char *sr_value)
    {
        odd_test(2, "areg(regs, 7)", 2);
        line(format("uint32_t %s = get_word(areg(regs, 7));", word));
        line("areg(regs, 7) += 2;");
        line("uint32_t target = get_long(areg(regs, 7));");
        line(format("regs->sr = static_cast<uint16_t>(%s);", sr_value));
        line("areg(regs, 7) += 4;");
        line("set_pc(regs, target);");
        line("unpack_status_register(regs);");
        line("pf_target_refill(regs, target);");
        finish(20, 0);
    }

    bool gen_move() override;
    bool gen_alu() override;
    bool gen_pair() override;
    bool gen_unary() override;
    bool gen_shift() override;
    bool gen_bit() override;
    bool gen_muldiv() override;
    bool gen_chk() override;
    bool gen_branch();
    bool gen_flow() override;
    bool gen_status() override;
    bool gen_movem() override;
    bool gen_misc() override;
};

// MOVE, MOVEA and MOVEQ.
bool pf_generator::gen_move()
{
    if (rec.mnemonic_id == M_MOVE && rec.source_mode == ImmQ) {
        close(2);
        line("uint32_t v = sext8(opcode);");
        line("dreg(regs, (opcode >> 9) & 7) = v;");
        line("flags_nz<SZ_L>(regs, v);");
        finish(rule_figure(), 2);
        return true;
    }
    bool movea = rec.mnemonic_id == M_MOVEA;
    // Byte immediates cost 4 cycles more, as the other byte-immediate forms do.
    if (src.mode == Immd && sz == 0)
        extra += 4;
    std::string v = fetch_source(src);
    faults_as_write = true;
    std::string flags = movea ? "" : format("flags_nz<%s>(regs, %s);", szn(sz), v.c_str());
    if (dst.mode == Dreg || dst.mode == Areg) {
        close(len);
        if (movea)
            line(format("areg(regs, %s) = sext<%s>(%s);", dst.reg.c_str(), szn(sz), v.c_str()));
        else
            line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), dst.reg.c_str(), v.c_str()));
    } else if (dst.mode == Apdi) {
        // The predecrement of a MOVE destination costs nothing; the closing refill comes
        // before the write.
        std::string a = tested_address(dst, true);
        reg_update(dst, a);
        close(len);
        write(sz, a, v);
    } else if (dst.mode == absl && is_memory(src.mode)) {
        // From a memory source the refill after the address's low word follows the write.
        std::string hi = take(dst.off);
        std::string a = fresh("a");
        line(format("uint32_t %s = (%s << 16) | regs->prefetch_ext;", a.c_str(), hi.c_str()));
        odd_test(sz, a, dst.off);
        write(sz, a, v);
        line(format("regs->prefetch_ext = static_cast<uint16_t>(get_word(pc + %d));", dst.off + 4));
        words++;
        close(len);
    } else {
        std::string a = tested_address(dst);
        reg_update(dst, a);
        write(sz, a, v);
        close(len);
    }
    if (!movea)
        line(flags);
    finish(rule_figure(), len);
    return true;
}

// ADD, SUB, AND, OR, EOR, CMP, ADDA, SUBA, CMPA, their immediate and quick forms.
bool pf_generator::gen_alu()
{
    int m = rec.mnemonic_id;
    // Byte immediates cost 4 cycles more than the rule gives.
    if (src.mode == Immd && sz == 0)
        extra += 4;
    std::string s = fetch_source(src);
    if (dst.mode == Areg) {
        close(len);
        std::string sv = src.mode == ImmQ ? s : format("sext<%s>(%s)", szn(sz), s.c_str());
        line(format("uint32_t &an = areg(regs, %s);", dst.reg.c_str()));
        if (m == M_ADDA || m == M_ADD)
            line(format("an += %s;", sv.c_str()));
        else if (m == M_SUBA || m == M_SUB)
            line(format("an -= %s;", sv.c_str()));
        else if (m == M_CMPA)
            line(format("alu_cmp<SZ_L>(regs, %s, an);", sv.c_str()));
        else
            return false;
        finish(rule_figure(), len);
        return true;
    }
    const char *fn = alu_call_format(m);
    if (fn == nullptr)
        return false;
    if (dst.mode == Dreg) {
        close(len);
        std::string d = fresh("d");
        line(format("uint32_t %s = dreg(regs, %s) & size_mask<%s>();", d.c_str(), dst.reg.c_str(), szn(sz)));
        std::string op = format(fn, szn(sz), s.c_str(), d.c_str());
        if (m == M_CMP)
            line(op + ";");
        else
            line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), dst.reg.c_str(), op.c_str()));
        finish(rule_figure(), len);
        return true;
    }
    if (!is_memory(dst.mode))
        return false;
    std::string a;
    std::string d = read_memory(dst, a);
    close(len);
    std::string op = format(fn, szn(sz), s.c_str(), d.c_str());
    if (m == M_CMP)
        line(op + ";");
    else
        write(sz, a, op);
    finish(rule_figure(), len);
    return true;
}

// ADDX, SUBX, ABCD, SBCD and CMPM: two registers, or two memory operands handled completely
// one after the other (-(Ay),-(Ax) or (Ay)+,(Ax)+).
bool pf_generator::gen_pair()
{
    int m = rec.mnemonic_id;
    const char *fn = alu_call_format(m);
    if (fn == nullptr)
        return false;
    if (src.mode == Dreg) {
        close(2);
        line(format("uint32_t s = dreg(regs, %s) & size_mask<%s>();", src.reg.c_str(), szn(sz)));
        line(format("uint32_t d = dreg(regs, %s) & size_mask<%s>();", dst.reg.c_str(), szn(sz)));
        line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), dst.reg.c_str(), format(fn, szn(sz), "s", "d").c_str()));
        finish(rule_figure(), 2);
        return true;
    }
    // The predecrements of ADDX, SUBX, ABCD and SBCD add no time.
    std::string sa, da;
    std::string s = read_memory(src, sa, true);
    std::string d = read_memory(dst, da, true);
    close(2);
    std::string op = format(fn, szn(sz), s.c_str(), d.c_str());
    if (m == M_CMPM)
        line(op + ";");
    else
        write(sz, da, op);
    finish(rule_figure(), 2);
    return true;
}

// NEG, NEGX, NOT, CLR, NBCD, TST, TAS and Scc on one operand.
bool pf_generator::gen_unary()
{
    int m = rec.mnemonic_id;
    operand o = src;
    std::string cond = format("cc_test(regs->cc_flags, %d) ? 0xFFu : 0u", rec.condition);
    auto result = [&](const std::string &v) -> std::string {
        switch (m) {
        case M_NEG: return format("alu_sub<%s>(regs, %s, 0)", szn(sz), v.c_str());
        case M_NEGX: return format("alu_negx<%s>(regs, %s)", szn(sz), v.c_str());
        case M_NOT: return format("alu_logic<LOGIC_EOR, %s>(regs, size_mask<%s>(), %s)", szn(sz), szn(sz), v.c_str());
        case M_NBCD: return format("alu_nbcd(regs, %s)", v.c_str());
        case M_CLR: return "(regs->cc_flags = FLAG_Z, 0u)";
        case M_SCC: return "(" + cond + ")";
        default: return "";
        }
    };
    if (o.mode == Dreg) {
        std::string v = fresh("v");
        if (m != M_CLR && m != M_SCC)
            line(format("uint32_t %s = dreg(regs, %s) & size_mask<%s>();", v.c_str(), o.reg.c_str(), szn(sz)));
        if (m == M_TAS) {
            line(format("flags_nz<SZ_B>(regs, %s);", v.c_str()));
            close(2);
            line(format("set_dreg<SZ_B>(regs, %s, %s | 0x80);", o.reg.c_str(), v.c_str()));
        } else if (m == M_TST) {
            close(2);
            line(format("flags_nz<%s>(regs, %s);", szn(sz), v.c_str()));
        } else {
            close(2);
            line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), o.reg.c_str(), result(v).c_str()));
        }
        finish(rule_figure(), 2);
        return true;
    }
    if (!is_memory(o.mode))
        return false;
    std::string a;
    std::string v = read_memory(o, a);
    if (m == M_TAS)
        line(format("flags_nz<SZ_B>(regs, %s);", v.c_str()));
    close(len);
    if (m == M_TST) {
        line(format("flags_nz<%s>(regs, %s);", szn(sz), v.c_str()));
    } else if (m == M_TAS) {
        write(0, a, v + " | 0x80");
    } else {
        if (m == M_CLR || m == M_SCC)
            line(format("(void)%s;", v.c_str()));
        write(sz, a, result(v));
    }
    finish(rule_figure(), len);
    return true;
}

bool pf_generator::gen_shift()
{
    bool memory = rec.mnemonic_id >= M_ASRW;
    std::string fn = shift_function(rec.mnemonic_id, memory ? 1 : sz);
    if (memory) {
        operand o = src;
        o.size = 1;
        std::string a;
        std::string v = read_memory(o, a);
        close(len);
        write(1, a, format("%s(regs, %s, 1, true)", fn.c_str(), v.c_str()));
        finish(rule_figure(), len);
        return true;
    }
    if (src.mode == ImmQ)
        line("uint32_t c = static_cast<uint32_t>(quick_imm_table[(opcode >> 9) & 7]);");
    else
        line(format("uint32_t c = dreg(regs, %s) & 63;", src.reg.c_str()));
    line(format("uint32_t v = dreg(regs, %s);", dst.reg.c_str()));
    close(2);
    line(format("set_dreg<%s>(regs, %s, %s(regs, v, c, false));", szn(sz), dst.reg.c_str(), fn.c_str()));
    finish(rule_figure(), 2);
    return true;
}

// BTST, BCHG, BCLR, BSET: bit number from an immediate word or a data register; a data
// register operand is a long (bit number modulo 32), memory a byte (modulo 8).
bool pf_generator::gen_bit()
{
    const char *op = bit_op_name(rec.mnemonic_id);
    bool test = rec.mnemonic_id == M_BTST;
    std::string bit = bit_number();
    if (dst.mode == Dreg) {
        close(len);
        line(format("uint32_t &d = dreg(regs, %s);", dst.reg.c_str()));
        line(format("%salu_bit<%s>(regs, d, %s & 31);", test ? "" : "d = ", op, bit.c_str()));
        finish(rule_figure(), len);
        return true;
    }
    operand o = dst;
    o.size = 0;
    if (o.mode == Immd) {
        if (!test)
            return false;
        std::string v = immediate(o);
        close(len);
        line(format("alu_bit<BIT_TST>(regs, %s, %s & 7);", v.c_str(), bit.c_str()));
        finish(rule_figure(), len);
        return true;
    }
    std::string a;
    std::string v = read_memory(o, a);
    close(len);
    if (test)
        line(format("alu_bit<BIT_TST>(regs, %s, %s & 7);", v.c_str(), bit.c_str()));
    else
        write(0, a, format("alu_bit<%s>(regs, %s, %s & 7)", op, v.c_str(), bit.c_str()));
    finish(rule_figure(), len);
    return true;
}

// MULU.W, MULS.W, DIVU.W, DIVS.W: fixed operation times on top of the bus words.
bool pf_generator::gen_muldiv()
{
    int m = rec.mnemonic_id;
    operand s = src;
    s.size = 1;
    extra += m == M_DIVS ? 138 : m == M_DIVU ? 106 : 54;
    std::string v = fetch_source(s);
    if (m == M_MULU || m == M_MULS) {
        close(len);
        line(format("uint32_t &d = dreg(regs, %s);", dst.reg.c_str()));
        line(format("d = %s(regs, %s, d);", m == M_MULU ? "alu_mulu" : "alu_muls", v.c_str()));
        finish(rule_figure(), len);
        return true;
    }
    // A zero divisor: no closing refill, the frame stacks the next instruction's address.
    line(format("if (!pf_divide<%s>(regs, %s, %s)) {", m == M_DIVS ? "true" : "false", v.c_str(), dst.reg.c_str()));
    line(format("    regs->pc_host += %d;", len));
    line("    take_exception(5, regs, pc);");
    line(format("    return cycles(%s);", TIME));
    line("}");
    close(len);
    finish(rule_figure(), len);
    return true;
}

bool pf_generator::gen_chk()
{
    std::string b = fetch_source(src);
    line(format("int32_t bound = static_cast<int32_t>(sext<%s>(%s));", szn(sz), b.c_str()));
    line(format("int32_t v = static_cast<int32_t>(sext<%s>(dreg(regs, %s)));", szn(sz), dst.reg.c_str()));
    line(format("regs->pc_host += %d;", len));
    close(len);
    line("if (v < 0) {");
    line("    regs->cc_flags |= FLAG_N;");
    line("    take_exception(6, regs, pc);");
    line("} else if (v > bound) {");
    line("    regs->cc_flags &= ~FLAG_N;");
    line("    take_exception(6, regs, pc);");
    line("}");
    finish(rule_figure(), 0);
    return true;
}

// BRA, BSR and Bcc in their byte, word and 0xFF forms.
bool pf_generator::gen_branch()
{
    int m = rec.mnemonic_id;
    bool bsr = m == M_BSR;
    bool always = bsr || rec.condition == 0;
    std::string cond = format("cc_test(regs->cc_flags, %d)", rec.condition);
    int form = src.mode == ImmQ ? 0 : src.mode == ImmW ? 1 : 2;
    if (form == 2 && !bsr) {
        // Displacement byte 0xFF: a byte branch by -1, always to an odd target.
        if (!always) {
            line(format("if (!%s) {", cond.c_str()));
            line("    pf_close(regs, pc, 2);");
            line("    regs->pc_host += 2;");
            line("    return cycles(12);");
            line("}");
        }
        line("address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 1);");
        finish(12, 0);
        return true;
    }
    int taken = bsr ? (form == 2 ? 12 : 8) : 10;
    int odd = bsr ? taken : form == 1 ? 12 : 8;
    if (!always) {
        line(format("if (!%s) {", cond.c_str()));
        if (form == 1) {
            line("    pf_take(regs, pc, 2);");
            line("    pf_close(regs, pc, 4);");
            line("    regs->pc_host += 4;");
            line("    return cycles(12);");
        } else {
            line("    pf_close(regs, pc, 2);");
            line("    regs->pc_host += 2;");
            line("    return cycles(8);");
        }
        line("}");
    }
    if (form == 0)
        line("uint32_t disp = sext8(opcode);");
    else if (form == 1)
        line("uint32_t disp = sext16(regs->prefetch_ext);");
    else {
        // The low half is read at PC + 4 and stays in the queue.
        line("uint32_t hi = regs->prefetch_ext;");
        line("regs->prefetch_ext = static_cast<uint16_t>(get_word(pc + 4));");
        line("uint32_t disp = (hi << 16) | regs->prefetch_ext;");
    }
    line("if (disp & 1) {");
    line("    address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
    line(format("    return cycles(%d);", odd));
    line("}");
    if (bsr) {
        // The return address is pushed without an odd test of A7.
        line("areg(regs, 7) -= 4;");
        line(format("put_long(areg(regs, 7), pc + %d);", form == 0 ? 2 : form == 1 ? 4 : 6));
    }
    line("branch_by(regs, 2 + disp);");
    line("pf_target_refill(regs, pc + 2 + disp);");
    finish(taken, 0);
    return true;
}

bool pf_generator::gen_flow()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_BCC: case M_BSR:
        return gen_branch();
    case M_DBCC:
        line(format("if (!cc_test(regs->cc_flags, %d)) {", rec.condition));
        line("    uint32_t target = pc + 2 + sext16(regs->prefetch_ext);");
        line("    branch_by(regs, 2 + sext16(regs->prefetch_ext));");
        line("    regs->prefetch_ext = static_cast<uint16_t>(get_word(target));");
        line(format("    uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
        line("    uint32_t count = (d - 1) & 0xFFFF;");
        line("    d = (d & 0xFFFF0000u) | count;");
        line("    if (count != 0xFFFF) {");
        line("        if (target & 1) {");
        line("            address_error_fetch(static_cast<uint16_t>(opcode), target + 2, target);");
        line("            return cycles(12);");
        line("        }");
        line("        regs->prefetch_op = regs->prefetch_ext;");
        line("        regs->prefetch_ext = static_cast<uint16_t>(get_word(target + 2));");
        line("        return cycles(12);");
        line("    }");
        line("}");
        line("set_pc(regs, pc + 4);");
        line("pf_target_refill(regs, pc + 4);");
        finish(12, 0);
        return true;
    case M_JMP: case M_JSR: {
        // The target's words are not refilled after the last extension word: the target
        // refill takes their place. An indexed address costs nothing extra.
        std::string t = jump_target();
        if (t.empty())
            return false;
        int fig = src.mode == absl ? 12 : 8;
        line("uint32_t target = " + t + ";");
        line("if (target & 1) {");
        line(format("    address_error_fetch(static_cast<uint16_t>(opcode), pc + %d, target);", m == M_JMP ? 6 : len));
        line(format("    return cycles(%d);", fig));
        line("}");
        line("set_pc(regs, target);");
        if (m == M_JMP) {
            line("pf_target_refill(regs, target);");
        } else {
            // The push of the return address comes between the two target reads, without an
            // odd test of A7, and is not counted.
            line("regs->prefetch_ext = static_cast<uint16_t>(get_word(target));");
            line("areg(regs, 7) -= 4;");
            line(format("put_long(areg(regs, 7), pc + %d);", len));
            line("regs->prefetch_op = regs->prefetch_ext;");
            line("regs->prefetch_ext = static_cast<uint16_t>(get_word(target + 2));");
        }
        finish(fig, 0);
        return true;
    }
    case M_RTS:
        // Neither A7 nor the return address is tested; the pop is not counted.
        line("uint32_t target = get_long(areg(regs, 7));");
        line("uint8_t *host = get_host_pointer(target);");
        line("areg(regs, 7) += 4;");
        line("set_pc_host(regs, target, host);");
        line("pf_target_refill(regs, target);");
        finish(8, 0);
        return true;
    case M_RTR:
        line("pack_status_register(regs);");
        status_return("ccr", "(regs->sr & 0xFF00) | (ccr & 0xFF)");
        return true;
    case M_RTE:
        privilege_check();
        status_return("sr", "sr");
        return true;
    case M_RTD:
        odd_test(2, "areg(regs, 7)", 2);
        line("uint32_t target = get_long(areg(regs, 7));");
        line("uint32_t d = sext16(regs->prefetch_ext);");
        line("areg(regs, 7) += 4;");
        line("regs->prefetch_ext = static_cast<uint16_t>(get_word(pc + 4));");
        line("areg(regs, 7) += d;");
        line("if (target & 1) {");
        line("    address_error_data(0x4E74, pc, target);");
        line("    pf_target_refill(regs, guest_pc(regs));");
        line("    return cycles(20);");
        line("}");
        line("set_pc(regs, target);");
        line("pf_target_refill(regs, target);");
        finish(20, 0);
        return true;
    case M_TRAP:
        line("regs->pc_host += 2;");
        line("take_exception(32 + static_cast<int>(opcode & 15), regs, 0);");
        finish(4, 0);
        return true;
    case M_TRAPV:
        line("regs->pc_host += 2;");
        line("if (regs->cc_flags & FLAG_V) {");
        line("    take_exception(7, regs, pc + 2);");
        line("    return cycles(4);");
        line("}");
        line("pf_close(regs, pc, 2);");
        finish(4, 0);
        return true;
    default:
        return false;
    }
}

// MOVE from SR, MOVE to CCR and SR, the immediates to CCR and SR, the USP moves, STOP,
// RESET and NOP. The privileged ones test S before they take any word or touch memory.
bool pf_generator::gen_status()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_MVSR2: {
        if (sz != 1)
            return false;
        // The destination comes as the decoder's source operand; it is not read.
        operand o = src;
        o.size = 1;
        if (o.mode == Dreg) {
            close(2);
            line(format("set_dreg<SZ_W>(regs, %s, current_sr(regs));", o.reg.c_str()));
            finish(rule_figure(), 2);
            return true;
        }
        std::string a = tested_address(o);
        reg_update(o, a);
        close(len);
        write(1, a, "current_sr(regs)");
        finish(rule_figure(), len);
        return true;
    }
    case M_MV2SR: {
        operand o = src;
        o.size = 1;
        if (sz == 1)
            privilege_check();
        std::string v = fetch_source(o);
        if (sz == 1)
            line(format("regs->sr = static_cast<uint16_t>(%s);", v.c_str()));
        else
            line(format("regs->sr = static_cast<uint16_t>((current_sr(regs) & 0xFF00) | (%s & 0xFF));", v.c_str()));
        close(len);
        line("unpack_status_register(regs);");
        finish(rule_figure(), len);
        return true;
    }
    case M_ORSR: case M_ANDSR: case M_EORSR: {
        if (sz == 1)
            privilege_check();
        std::string w = take(2);
        std::string v = sz == 1 ? w : w + " & 0xFF";
        line("uint32_t sr = current_sr(regs);");
        if (m == M_ORSR)
            line(format("sr |= %s;", v.c_str()));
        else if (m == M_EORSR)
            line(format("sr ^= %s;", v.c_str()));
        else
            line(format("sr &= %s;", sz == 1 ? v.c_str() : format("0xFF00 | (%s)", v.c_str()).c_str()));
        line("regs->sr = static_cast<uint16_t>(sr);");
        line("unpack_status_register(regs);");
        // Like STOP, the other immediate to the status register: the word after the
        // immediate is read again into both queue words before the closing read.
        line("regs->pc_host += 4;");
        line("pf_target_refill(regs, pc + 4);");
        words += 2;
        finish(rule_figure(), 0);
        return true;
    }
    case M_MVR2USP:
        privilege_check();
        line(format("uint32_t v = areg(regs, %s);", src.reg.c_str()));
        close(2);
        line("regs->usp = v;");
        finish(rule_figure(), 2);
        return true;
    case M_MVUSP2R:
        privilege_check();
        close(2);
        line(format("areg(regs, %s) = regs->usp;", src.reg.c_str()));
        finish(rule_figure(), 2);
        return true;
    case M_STOP:
        privilege_check();
        line("uint32_t sr = pf_take(regs, pc, 2);");
        line("regs->sr = static_cast<uint16_t>(sr);");
        line("unpack_status_register(regs);");
        // With a trace due the trace exception comes first: the CPU is not stopped at all,
        // so that no stopped state without the STOP flag is left behind.
        line("if (!(regs->special_flags & SPCFLAG_DOTRACE)) {");
        line("    regs->is_stopped = 1;");
        line("    regs->special_flags |= SPCFLAG_STOP;");
        line("}");
        line("regs->pc_host += 4;");
        line("pf_target_refill(regs, pc + 4);");
        finish(12, 0);
        return true;
    case M_RESET:
        privilege_check();
        close(2);
        line("reset_instruction();");
        finish(rule_figure(), 2);
        return true;
    case M_NOP:
        close(2);
        finish(rule_figure(), 2);
        return true;
    default:
        return false;
    }
}

// MOVEM: the mask word, then the start address; only the start address is tested. The
// registers moved are not counted in the figure.
bool pf_generator::gen_movem()
{
    bool to_memory = rec.mnemonic_id == M_MVMLE;
    const operand &o = dst;
    line("uint32_t mask = pf_take(regs, pc, 2);");
    words++;
    switch (o.mode) {
    case Aind: case Aipi: case Apdi:
        line(format("uint32_t a = areg(regs, %s);", o.reg.c_str()));
        if (o.mode == Apdi)
            extra += 2;
        break;
    case Ad16:
        line(format("uint32_t a = areg(regs, %s) + sext16(pf_take(regs, pc, 4));", o.reg.c_str()));
        words++;
        break;
    case Ad8r:
        line(format("uint32_t a = ea_brief_extension(regs->regs, areg(regs, %s), static_cast<uint16_t>(pf_take(regs, pc, 4)));", o.reg.c_str()));
        words++;
        extra += 2;
        break;
    case absw:
        line("uint32_t a = sext16(pf_take(regs, pc, 4));");
        words++;
        break;
    case absl:
        line("uint32_t hi = pf_take(regs, pc, 4);");
        line("uint32_t a = (hi << 16) | pf_take(regs, pc, 6);");
        words += 2;
        break;
    case PC16:
        line("uint32_t a = pc + 4 + sext16(pf_take(regs, pc, 4));");
        words++;
        break;
    case PC8r:
        line("uint32_t a = ea_brief_extension(regs->regs, pc + 4, static_cast<uint16_t>(pf_take(regs, pc, 4)));");
        words++;
        extra += 2;
        break;
    default:
        return false;
    }
    line("if (a & 1) {");
    line(format("    %s(static_cast<uint16_t>(opcode), pc + 4, a);", to_memory ? "address_error_write" : "address_error_data"));
    line(format("    return cycles(%s);", TIME));
    line("}");
    words++;  // the closing refill
    if (to_memory) {
        line(format("regs->pc_host += %d;", len));
        if (o.mode == Apdi) {
            line(format("areg(regs, %s) = movem_store_predecrement<P, %s>(regs, mask, a);", o.reg.c_str(), szn(sz)));
        } else {
            line(format("movem_store<P, %s>(regs, mask, a);", szn(sz)));
        }
        line(format("pf_close(regs, pc, %d);", len));
        finish(rule_figure(), 0);
        return true;
    }
    line(format("uint32_t end = movem_load<P, %s>(regs, mask, a);", szn(sz)));
    if (o.mode == Aipi)
        line(format("areg(regs, %s) = end;", o.reg.c_str()));
    else
        line("(void)end;");
    line(format("pf_close(regs, pc, %d);", len));
    finish(rule_figure(), len);
    return true;
}

bool pf_generator::gen_misc()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_LEA: {
        std::string a = address(src, true);
        close(len);
        line(format("areg(regs, %s) = %s;", dst.reg.c_str(), a.c_str()));
        finish(rule_figure(), len);
        return true;
    }
    case M_PEA:
        pea_lines();
        finish(rule_figure(), len);
        return true;
    case M_LINK:
        line("uint32_t sp = areg(regs, 7) - 4;");
        faults_as_write = true;
        odd_test(2, "sp", 2);
        line("areg(regs, 7) = sp;");
        line(format("uint32_t n = %s;", src.reg.c_str()));
        write(2, "sp", "areg(regs, n)");
        line("areg(regs, n) = areg(regs, 7);");
        line("uint32_t d = sext16(regs->prefetch_ext);");
        line("regs->prefetch_op = regs->prefetch_ext = static_cast<uint16_t>(get_word(pc + 4));");
        line("areg(regs, 7) += d;");
        line("regs->prefetch_ext = static_cast<uint16_t>(get_word(pc + 6));");
        words += 2;
        finish(rule_figure(), 4);
        return true;
    case M_UNLK:
        line(format("uint32_t n = %s;", src.reg.c_str()));
        line("uint32_t a = areg(regs, n);");
        line("areg(regs, 7) = a;");
        odd_test(2, "a", 2);
        line("uint32_t v = get_long(a);");
        words += 2;
        line("areg(regs, 7) = a + 4;");
        close(2);
        line("areg(regs, n) = v;");
        finish(rule_figure(), 2);
        return true;
    case M_EXG: {
        close(2);
        exchange_lines();
        finish(rule_figure(), 2);
        return true;
    }
    case M_SWAP:
        close(2);
        swap_lines();
        finish(rule_figure(), 2);
        return true;
    case M_EXT:
        close(2);
        ext_lines();
        finish(rule_figure(), 2);
        return true;
    case M_MVPMR: {
        // Memory to register: the bytes at every other address, most significant first, read
        // before the closing refill.
        std::string w = take(2);
        line(format("uint32_t a = areg(regs, %s) + sext16(%s);", src.reg.c_str(), w.c_str()));
        int n = sz == 1 ? 2 : 4;
        line("uint32_t v = 0;");
        for (int i = 0; i < n; i++)
            line(format("v = (v << 8) | (get_byte(a + %d) & 0xFF);", 2 * i));
        words += n;
        close(4);
        if (sz == 1)
            line(format("set_dreg<SZ_W>(regs, %s, v);", dst.reg.c_str()));
        else
            line(format("dreg(regs, %s) = v;", dst.reg.c_str()));
        finish(rule_figure(), 4);
        return true;
    }
    case M_MVPRM: {
        // Register to memory: a move, so the bytes are written before the closing refill.
        words += movep_store_lines("put_byte");
        close(4);
        finish(rule_figure(), 4);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool prefetch_write(uint32_t opcode, const instr &rec, int level, handler_code &out)
{
    return write_68000_handler<pf_generator>(opcode, rec, level, out);
}
