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

    pf_generator(uint32_t op, const instr &r, handler_code &o) : m68000_emitter(op, r, o, "P") {}

    void bus_words(int n) override { words += n; }
    std::string early_return() const override { return format("return cycles(%s);", TIME); }
    bool end(int length) override
    {
        finish(rule_figure(), length);
        return true;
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

    // Address of a memory operand: its extension words, its address and the odd-address test,
    // whose PC value is where the operand's extension words begin. -(An) costs 2 cycles unless
    // predecrement_free.
    std::string tested_address(const operand &o, bool predecrement_free = false)
    {
        std::string a = address(o);
        if (o.mode == Apdi && !predecrement_free)
            extra += 2;
        odd_test(o.size, a, o.off, faults_as_write);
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

    // The PC value of the odd test is the operand's own: pc_off is not needed.
    std::string memory_source(const operand &o, int) override
    {
        std::string a;
        return read_memory(o, a);
    }
    std::string read_modify(const operand &o, std::string &a) override { return read_memory(o, a); }

    void shift_register_result(const std::string &fn) override
    {
        line(format("set_dreg<%s>(regs, %s, %s(regs, v, c, false));", szn(sz), dst.reg.c_str(), fn.c_str()));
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

    bool gen_move() override;
    bool gen_alu() override;
    bool gen_pair(const char *fn) override;
    bool gen_unary() override;
    bool gen_bit_memory(const operand &o, const char *op, const std::string &bit) override;
    bool gen_muldiv() override;
    bool gen_branch() override;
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
        return end(2);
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
        odd_test(sz, a, dst.off, true);
        write(sz, a, v);
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(dst.off + 4).c_str()));
        close(len);
    } else {
        std::string a = tested_address(dst);
        reg_update(dst, a);
        write(sz, a, v);
        close(len);
    }
    if (!movea)
        line(flags);
    return end(len);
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
        return address_register_alu(s);
    }
    const char *fn = alu_call_format(m);
    if (fn == nullptr)
        return false;
    if (dst.mode == Dreg) {
        return data_register_alu(fn, s);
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
    return end(len);
}

// ADDX, SUBX, ABCD, SBCD and CMPM: two registers, or two memory operands handled completely
// one after the other (-(Ay),-(Ax) or (Ay)+,(Ax)+).
bool pf_generator::gen_pair(const char *fn)
{
    int m = rec.mnemonic_id;
    if (src.mode == Dreg) {
        close(2);
        pair_register_lines();
        line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), dst.reg.c_str(), format(fn, szn(sz), "s", "d").c_str()));
        return end(2);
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
    return end(2);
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
        return end(2);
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
    return end(len);
}

// BTST, BCHG, BCLR, BSET on memory, BTST on an immediate.
bool pf_generator::gen_bit_memory(const operand &o, const char *op, const std::string &bit)
{
    bool test = rec.mnemonic_id == M_BTST;
    if (o.mode == Immd) {
        if (!test)
            return false;
        std::string v = immediate(o);
        close(len);
        line(format("alu_bit<BIT_TST>(regs, %s, %s & 7);", v.c_str(), bit.c_str()));
        return end(len);
    }
    std::string a;
    std::string v = read_memory(o, a);
    close(len);
    if (test)
        line(format("alu_bit<BIT_TST>(regs, %s, %s & 7);", v.c_str(), bit.c_str()));
    else
        write(0, a, format("alu_bit<%s>(regs, %s, %s & 7)", op, v.c_str(), bit.c_str()));
    return end(len);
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
        return end(len);
    }
    // A zero divisor: no closing refill, the frame stacks the next instruction's address.
    line(format("if (!pf_divide<%s>(regs, %s, %s)) {", m == M_DIVS ? "true" : "false", v.c_str(), dst.reg.c_str()));
    line(format("    regs->pc_host += %d;", len));
    line("    take_exception(5, regs, pc);");
    line("    " + early_return());
    line("}");
    close(len);
    return end(len);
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
            line(format("    prefetch_close<%s>(regs, pc, 2);", bus));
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
            line(format("    prefetch_take<%s>(regs, pc, 2);", bus));
            line(format("    prefetch_close<%s>(regs, pc, 4);", bus));
            line("    regs->pc_host += 4;");
            line("    return cycles(12);");
        } else {
            line(format("    prefetch_close<%s>(regs, pc, 2);", bus));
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
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(4).c_str()));
        line("uint32_t disp = (hi << 16) | regs->prefetch_ext;");
    }
    line("if (disp & 1) {");
    line("    address_error_fetch(static_cast<uint16_t>(opcode), pc + 2, pc + 2 + disp);");
    line(format("    return cycles(%d);", odd));
    line("}");
    if (bsr) {
        // The return address is pushed without an odd test of A7.
        line("areg(regs, 7) -= 4;");
        line(format("%s::write_long(areg(regs, 7), pc + %d);", bus, form == 0 ? 2 : form == 1 ? 4 : 6));
    }
    line("branch_by(regs, 2 + disp);");
    refill("pc + 2 + disp");
    finish(taken, 0);
    return true;
}

bool pf_generator::gen_flow()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_DBCC:
        line(format("if (!cc_test(regs->cc_flags, %d)) {", rec.condition));
        line("    uint32_t target = pc + 2 + sext16(regs->prefetch_ext);");
        line("    branch_by(regs, 2 + sext16(regs->prefetch_ext));");
        line(format("    regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target));", bus));
        line(format("    uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
        line("    uint32_t count = (d - 1) & 0xFFFF;");
        line("    d = (d & 0xFFFF0000u) | count;");
        line("    if (count != 0xFFFF) {");
        line("        if (target & 1) {");
        line("            address_error_fetch(static_cast<uint16_t>(opcode), target + 2, target);");
        line("            return cycles(12);");
        line("        }");
        line("        regs->prefetch_op = regs->prefetch_ext;");
        line(format("        regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target + 2));", bus));
        line("        return cycles(12);");
        line("    }");
        line("}");
        jump("pc + 4");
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
        if (m == M_JMP) {
            jump("target");
        } else {
            // The push of the return address comes between the two target reads, without an
            // odd test of A7, and is not counted.
            line("set_pc(regs, target);");
            line(format("regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target));", bus));
            line("areg(regs, 7) -= 4;");
            line(format("%s::write_long(areg(regs, 7), pc + %d);", bus, len));
            line("regs->prefetch_op = regs->prefetch_ext;");
            line(format("regs->prefetch_ext = static_cast<uint16_t>(%s::read_word(target + 2));", bus));
        }
        finish(fig, 0);
        return true;
    }
    case M_RTS:
        // Neither A7 nor the return address is tested; the pop is not counted.
        line(format("uint32_t target = %s::read_long(areg(regs, 7));", bus));
        line(format("uint8_t *host = %s::translate(target);", bus));
        line("areg(regs, 7) += 4;");
        line("set_pc_host(regs, target, host);");
        refill("target");
        finish(8, 0);
        return true;
    case M_RTR:
        line("pack_status_register(regs);");
        status_return("(regs->sr & 0xFF00) | (word & 0xFF)");
        finish(20, 0);
        return true;
    case M_RTE:
        privilege_check();
        status_return("word");
        finish(20, 0);
        return true;
    case M_RTD:
        odd_test(2, "areg(regs, 7)", 2);
        line(format("uint32_t target = %s::read_long(areg(regs, 7));", bus));
        line("uint32_t d = sext16(regs->prefetch_ext);");
        line("areg(regs, 7) += 4;");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(4).c_str()));
        line("areg(regs, 7) += d;");
        line("if (target & 1) {");
        line("    address_error_data(0x4E74, pc, target);");
        line(format("    prefetch_refill<%s>(regs, guest_pc(regs));", bus));
        line("    return cycles(20);");
        line("}");
        jump("target");
        finish(20, 0);
        return true;
    case M_TRAP:
        line("regs->pc_host += 2;");
        line("take_exception(32 + static_cast<int>(opcode & 15), regs, 0);");
        finish(4, 0);
        return true;
    default:
        return false;
    }
}

// MOVE from SR and the immediates to CCR and SR. The privileged ones test S before they take
// any word or touch memory.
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
            return end(2);
        }
        std::string a = tested_address(o);
        reg_update(o, a);
        close(len);
        write(1, a, "current_sr(regs)");
        return end(len);
    }
    case M_ORSR: case M_ANDSR: case M_EORSR: {
        if (sz == 1)
            privilege_check();
        status_immediate_lines(take(2), "current_sr(regs)");
        // Like STOP, the other immediate to the status register: the word after the
        // immediate is read again into both queue words before the closing read.
        advance(4);
        refill("pc + 4");
        return end(0);
    }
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
    line("uint32_t mask = " + take_call(2) + ";");
    switch (o.mode) {
    case Aind: case Aipi: case Apdi:
        line(format("uint32_t a = areg(regs, %s);", o.reg.c_str()));
        if (o.mode == Apdi)
            extra += 2;
        break;
    case Ad16:
        line(format("uint32_t a = areg(regs, %s) + sext16(%s);", o.reg.c_str(), take_call(4).c_str()));
        break;
    case Ad8r:
        line(format("uint32_t a = ea_brief_extension(regs->regs, areg(regs, %s), static_cast<uint16_t>(%s));", o.reg.c_str(), take_call(4).c_str()));
        extra += 2;
        break;
    case absw:
        line(format("uint32_t a = sext16(%s);", take_call(4).c_str()));
        break;
    case absl:
        line("uint32_t hi = " + take_call(4) + ";");
        line("uint32_t a = (hi << 16) | " + take_call(6) + ";");
        break;
    case PC16:
        line(format("uint32_t a = pc + 4 + sext16(%s);", take_call(4).c_str()));
        break;
    case PC8r:
        line(format("uint32_t a = ea_brief_extension(regs->regs, pc + 4, static_cast<uint16_t>(%s));", take_call(4).c_str()));
        extra += 2;
        break;
    default:
        return false;
    }
    odd_test(2, "a", 4, to_memory);
    if (to_memory) {
        line(format("regs->pc_host += %d;", len));
        if (o.mode == Apdi) {
            line(format("areg(regs, %s) = movem_store_predecrement<P, %s>(regs, mask, a);", o.reg.c_str(), szn(sz)));
        } else {
            line(format("movem_store<P, %s>(regs, mask, a);", szn(sz)));
        }
        close(len);
        return end(0);
        return true;
    }
    line(format("uint32_t end = movem_load<P, %s>(regs, mask, a);", szn(sz)));
    if (o.mode == Aipi)
        line(format("areg(regs, %s) = end;", o.reg.c_str()));
    else
        line("(void)end;");
    close(len);
    return end(len);
}

bool pf_generator::gen_misc()
{
    int m = rec.mnemonic_id;
    switch (m) {
    case M_LINK:
        link_push_lines();
        line("areg(regs, n) = areg(regs, 7);");
        line("uint32_t d = sext16(regs->prefetch_ext);");
        line(format("regs->prefetch_op = regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(4).c_str()));
        line("areg(regs, 7) += d;");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(6).c_str()));
        return end(4);
    case M_UNLK:
        unlink_lines();
        line("areg(regs, n) = v;");
        return end(2);
    default:
        return false;
    }
}

} // namespace

bool prefetch_write(uint32_t opcode, const instr &rec, int level, handler_code &out)
{
    return write_68000_handler<pf_generator>(opcode, rec, level, out);
}
