// The operand steps that the 68000 prefetch and cycle-exact back ends share.
#include "gen_m68000.h"

std::string m68000_emitter::address(const operand &o, bool indexed_free)
{
    std::string a = fresh("a");
    switch (o.mode) {
    case Aind: case Aipi:
        line(format("uint32_t %s = areg(regs, %s);", a.c_str(), o.reg.c_str()));
        break;
    case Apdi:
        line(format("uint32_t %s = areg(regs, %s) - ea_step<%s>(%s);", a.c_str(), o.reg.c_str(),
                    szn(o.size), o.reg.c_str()));
        break;
    case Ad16: {
        std::string w = take(o.off);
        line(format("uint32_t %s = areg(regs, %s) + sext16(%s);", a.c_str(), o.reg.c_str(), w.c_str()));
        break;
    }
    case Ad8r: {
        std::string w = take(o.off);
        line(format("uint32_t %s = ea_brief_extension(regs->regs, areg(regs, %s), static_cast<uint16_t>(%s));",
                    a.c_str(), o.reg.c_str(), w.c_str()));
        indexed_time(indexed_free);
        break;
    }
    case absw: {
        std::string w = take(o.off);
        line(format("uint32_t %s = sext16(%s);", a.c_str(), w.c_str()));
        break;
    }
    case absl: {
        std::string hi = take(o.off);
        std::string lo = take(o.off + 2);
        line(format("uint32_t %s = (%s << 16) | %s;", a.c_str(), hi.c_str(), lo.c_str()));
        break;
    }
    case PC16: {
        std::string w = take(o.off);
        line(format("uint32_t %s = pc + %d + sext16(%s);", a.c_str(), o.off, w.c_str()));
        break;
    }
    case PC8r: {
        std::string w = take(o.off);
        line(format("uint32_t %s = ea_brief_extension(regs->regs, pc + %d, static_cast<uint16_t>(%s));",
                    a.c_str(), o.off, w.c_str()));
        indexed_time(indexed_free);
        break;
    }
    default:
        break;
    }
    return a;
}

std::string m68000_emitter::immediate(const operand &o)
{
    std::string v = fresh("i");
    if (o.size == 2) {
        std::string hi = take(o.off);
        std::string lo = take(o.off + 2);
        line(format("uint32_t %s = (%s << 16) | %s;", v.c_str(), hi.c_str(), lo.c_str()));
    } else {
        std::string w = take(o.off);
        line(format("uint32_t %s = %s & size_mask<%s>();", v.c_str(), w.c_str(), szn(o.size)));
    }
    return v;
}

void m68000_emitter::reg_update(const operand &o, const std::string &a)
{
    if (o.mode == Aipi)
        line(format("areg(regs, %s) = %s + ea_step<%s>(%s);", o.reg.c_str(), a.c_str(), szn(o.size),
                    o.reg.c_str()));
    else if (o.mode == Apdi)
        line(format("areg(regs, %s) = %s;", o.reg.c_str(), a.c_str()));
}

std::string m68000_emitter::register_source(const operand &o)
{
    std::string v;
    switch (o.mode) {
    case Dreg:
        v = fresh("s");
        line(format("uint32_t %s = dreg(regs, %s) & size_mask<%s>();", v.c_str(), o.reg.c_str(), szn(o.size)));
        break;
    case Areg:
        v = fresh("s");
        line(format("uint32_t %s = areg(regs, %s) & size_mask<%s>();", v.c_str(), o.reg.c_str(), szn(o.size)));
        break;
    case ImmQ:
        v = fresh("q");
        line(format("uint32_t %s = static_cast<uint32_t>(quick_imm_table[(opcode >> 9) & 7]);", v.c_str()));
        break;
    default:
        break;
    }
    return v;
}

std::string m68000_emitter::jump_target()
{
    switch (src.mode) {
    case Aind: return format("areg(regs, %s)", src.reg.c_str());
    case Ad16: return format("areg(regs, %s) + sext16(regs->prefetch_ext)", src.reg.c_str());
    case Ad8r: return format("ea_brief_extension(regs->regs, areg(regs, %s), regs->prefetch_ext)", src.reg.c_str());
    case absw: return "sext16(regs->prefetch_ext)";
    case PC16: return "pc + 2 + sext16(regs->prefetch_ext)";
    case PC8r: return "ea_brief_extension(regs->regs, pc + 2, regs->prefetch_ext)";
    case absl:
        line("uint32_t hi = regs->prefetch_ext;");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(4).c_str()));
        return "(hi << 16) | regs->prefetch_ext";
    default:
        return "";
    }
}

void m68000_emitter::pea_lines()
{
    std::string a = address(src, true);
    line("uint32_t sp = areg(regs, 7) - 4;");
    push_test("sp", len);
    line("areg(regs, 7) = sp;");
    if (src.mode == Ad8r || src.mode == PC8r)
        pea_indexed_time();
    if (src.mode == absw || src.mode == absl) {
        push_write("sp", a);
        queue_close(len);
    } else {
        queue_close(len);
        push_write("sp", a);
    }
}

void m68000_emitter::exchange_lines()
{
    std::string x = format("%s%s", src.mode == Areg ? "8 + " : "", src.reg.c_str());
    std::string y = format("%s%s", dst.mode == Areg ? "8 + " : "", dst.reg.c_str());
    line(format("uint32_t t = regs->regs[%s];", x.c_str()));
    line(format("regs->regs[%s] = regs->regs[%s];", x.c_str(), y.c_str()));
    line(format("regs->regs[%s] = t;", y.c_str()));
}

void m68000_emitter::swap_lines()
{
    line(format("uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
    line("d = (d >> 16) | (d << 16);");
    line("flags_nz<SZ_L>(regs, d);");
}

void m68000_emitter::ext_lines()
{
    line(format("uint32_t &d = dreg(regs, %s);", src.reg.c_str()));
    if (sz == 1) {
        line("d = (d & 0xFFFF0000u) | (sext8(d) & 0xFFFF);");
        line("flags_nz<SZ_W>(regs, d);");
    } else {
        line(sz == 2 ? "d = sext16(d);" : "d = sext8(d);");
        line("flags_nz<SZ_L>(regs, d);");
    }
}

bool m68000_emitter::run()
{
    out.privileged = 0;
    line("[[maybe_unused]] uint32_t pc = guest_pc(regs);");
    switch (rec.mnemonic_id) {
    case M_MOVE: case M_MOVEA: return gen_move();
    case M_ADD: case M_SUB: case M_AND: case M_OR: case M_EOR: case M_CMP:
    case M_ADDA: case M_SUBA: case M_CMPA: return gen_alu();
    case M_ADDX: case M_SUBX: case M_ABCD: case M_SBCD: case M_CMPM: return gen_pair();
    case M_NEG: case M_NEGX: case M_NOT: case M_NBCD: case M_TAS: case M_CLR: case M_TST:
    case M_SCC: return gen_unary();
    case M_BTST: case M_BCHG: case M_BCLR: case M_BSET: return gen_bit();
    case M_MULU: case M_MULS: case M_DIVU: case M_DIVS: return gen_muldiv();
    case M_CHK: return gen_chk();
    case M_BCC: case M_BSR: case M_DBCC: case M_JMP: case M_JSR: case M_RTS: case M_RTR:
    case M_RTD: case M_RTE: case M_TRAP: case M_TRAPV: return gen_flow();
    case M_MVSR2: case M_MV2SR: case M_ORSR: case M_ANDSR: case M_EORSR: case M_MVR2USP:
    case M_MVUSP2R: case M_STOP: case M_RESET: case M_NOP: return gen_status();
    case M_MVMEL: case M_MVMLE: return gen_movem();
    default:
        break;
    }
    if (rec.mnemonic_id >= M_ASR && rec.mnemonic_id <= M_ROXRW)
        return gen_shift();
    return gen_misc();
}

int m68000_emitter::movep_store_lines(const char *put)
{
    std::string w = take(2);
    line(format("uint32_t a = areg(regs, %s) + sext16(%s);", dst.reg.c_str(), w.c_str()));
    line(format("uint32_t v = dreg(regs, %s);", src.reg.c_str()));
    int n = sz == 1 ? 2 : 4;
    for (int i = 0; i < n; i++)
        line(format("%s(a + %d, (v >> %d) & 0xFF);", put, 2 * i, 8 * (n - 1 - i)));
    return n;
}

std::string m68000_emitter::bit_number()
{
    if (src.mode == ImmW)
        return take(src.off);
    line(format("uint32_t bit = dreg(regs, %s);", src.reg.c_str()));
    return "bit";
}
