// The bus and operand steps and the instruction kinds that the 68000 prefetch and
// cycle-exact back ends share.
#include "gen_m68000.h"

// Writes the C++ text of one 68000 instruction handler while tallying the bus words that text will
// use. run() picks the instruction kind from rec.mnemonic_id; the kind's method then strings
// together operand steps (address, immediate, fetch_source), bus steps (take, read, write, close,
// refill) and the operation itself. Values pass between steps as the names of generated locals, so
// the order of the C++ calls here is the order of fetches, accesses and register changes in the
// handler. The steps share src, dst, sz, len and the out record, and sizes are coded 0 byte, 1
// word, 2 long.
std::string m68000_emitter::take_call(int off)
{
    bus_words(1);
    return format("prefetch_take<%s>(regs, pc, %d)", bus, off);
}

// Puts the fetched word in a fresh local and returns its name, so the fetch happens once, at this
// point in the handler, however often the caller uses the name. An expression from take_call()
// would fetch again wherever it was repeated.
std::string m68000_emitter::take(int off)
{
    std::string v = fresh("w");
    line(format("uint32_t %s = %s;", v.c_str(), take_call(off).c_str()));
    return v;
}

// Emits the read that ends an instruction and counts it as one bus word. Where a caller places it
// relative to its operand writes sets the bus order of the handler.
void m68000_emitter::close(int length)
{
    line(format("prefetch_close<%s>(regs, pc, %d);", bus, length));
    bus_words(1);
}

// Restarts the prefetch at a new address, which costs two words. The target is pasted in as text,
// so the registers and locals it names must still hold the right values at this point.
void m68000_emitter::refill(const std::string &target)
{
    line(format("prefetch_refill<%s>(regs, %s);", bus, target.c_str()));
    bus_words(2);
}

void m68000_emitter::jump(const std::string &target)
{
    line(format("prefetch_jump<%s>(regs, %s);", bus, target.c_str()));
    bus_words(2);
}

// Returns a direct read at pc + off that bypasses the prefetch helpers. The word is counted when
// the text is built, so the text must be emitted exactly once.
std::string m68000_emitter::stream_read(int off)
{
    bus_words(1);
    return format("%s::read_word(pc + %d)", bus, off);
}

std::string m68000_emitter::read(int size, const std::string &a)
{
    std::string v = fresh("m");
    line(format("uint32_t %s = mem_read<%s, %s>(%s);", v.c_str(), bus, szn(size), a.c_str()));
    bus_words(size == 2 ? 2 : 1);
    return v;
}

void m68000_emitter::write(int size, const std::string &a, const std::string &v)
{
    line(format("mem_write<%s, %s>(%s, %s);", bus, szn(size), a.c_str(), v.c_str()));
    bus_words(size == 2 ? 2 : 1);
    // Sticky across several writes: once a word or long has been written, a later byte write does
    // not clear it.
    out.word_long_write = out.word_long_write || size != 0;
    out.memory_write = true;
}

// Moves only pc_host. The local pc that run() declares keeps the instruction's start address, so
// offsets from pc stay valid after this line.
void m68000_emitter::advance(int length)
{
    line(format("regs->pc_host += %d;", length));
}

// Emits a check that raises an address error and leaves the handler when the address is odd. It
// must come before the access it guards, and whatever register changes were emitted earlier stay
// in force when the error is taken. Byte accesses may be odd, so size 0 emits nothing.
void m68000_emitter::odd_test(int size, const std::string &a, int pc_off, bool write_access)
{
    if (size == 0)
        return;
    line(format("if (%s & 1) {", a.c_str()));
    line(format("    %s(static_cast<uint16_t>(opcode), pc + %d, %s);",
                write_access ? "address_error_write" : "address_error_data", pc_off, a.c_str()));
    line("    " + early_return());
    line("}");
}

// Leaves the handler through exception 8 in user mode. Emit it before fetching operands or
// changing state, so that a refused instruction has done neither.
void m68000_emitter::privilege_check()
{
    out.privileged = 1;
    line("if (!regs->s) {");
    line("    take_exception(8, regs, 0);");
    line("    " + early_return());
    line("}");
}

// Emits the address calculation for a memory mode and returns the local's name. It fetches
// extension words but leaves the address register alone, even for predecrement; reg_update()
// writes that back later. Modes outside the switch declare no local, so the returned name is
// usable only for the modes listed.
std::string m68000_emitter::address(const operand &o, bool indexed_free)
{
    std::string a = fresh("a");
    switch (o.mode) {
    case Aind: case Aipi:
        line(format("uint32_t %s = areg(regs, %s);", a.c_str(), o.reg.c_str()));
        break;
    // The register number goes to ea_step with the size because the 68000 moves A7 by 2 even for a
    // byte, which keeps the stack even.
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
        // The high word comes first in the instruction stream: 0x0012 then 0x3456 gives
        // 0x00123456. Separate take() calls fix that fetch order.
        std::string hi = take(o.off);
        std::string lo = take(o.off + 2);
        line(format("uint32_t %s = (%s << 16) | %s;", a.c_str(), hi.c_str(), lo.c_str()));
        break;
    }
    // The base is the address of the extension word, not of the opcode. With pc 0x1000, offset 2
    // and displacement 0xFFFE the result is 0x1000.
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
        // A byte immediate still takes a whole extension word, with the value in its low half:
        // 0x12AB yields 0xAB.
        std::string w = take(o.off);
        line(format("uint32_t %s = %s & size_mask<%s>();", v.c_str(), w.c_str(), szn(o.size)));
    }
    return v;
}

// Commits the postincrement or predecrement; other modes emit nothing. Being separate from
// address() lets a caller place the change after its odd test. For postincrement a still holds the
// old register value, so the step is added here; for predecrement it was already subtracted.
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
    // The quick value is looked up when the handler runs, from opcode bits 9 to 11, so one handler
    // can serve all eight values. It is not masked to the operand size.
    case ImmQ:
        v = fresh("q");
        line(format("uint32_t %s = static_cast<uint32_t>(quick_imm_table[(opcode >> 9) & 7]);", v.c_str()));
        break;
    default:
        break;
    }
    return v;
}

std::string m68000_emitter::fetch_source(const operand &o, int pc_off)
{
    switch (o.mode) {
    case Dreg: case Areg: case ImmQ:
        return register_source(o);
    case Immd:
        return immediate(o);
    default:
        return memory_source(o, pc_off);
    }
}

// Returns the target as an expression built on the extension word already held in prefetch_ext, so
// the one-word modes add no bus word. The expression is evaluated only where the caller pastes it,
// so its register and prefetch_ext must not change before then.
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
        // The high word is saved first because the next line overwrites prefetch_ext with the low
        // word, read from pc + 4.
        line("uint32_t hi = regs->prefetch_ext;");
        line(format("regs->prefetch_ext = static_cast<uint16_t>(%s);", stream_read(4).c_str()));
        return "(hi << 16) | regs->prefetch_ext";
    default:
        return "";
    }
}

// Works on all 32 bits of the address register whatever the operand size. A word source is sign
// extended, so 0x8000 adds 0xFFFF8000, while a quick value is used as it is. Only CMPA goes
// through an ALU helper that sets flags; the add and subtract are plain arithmetic. Other
// mnemonics return false.
bool m68000_emitter::address_register_alu(const std::string &s)
{
    int m = rec.mnemonic_id;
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
    return end(len);
}

// fn is a printf format that receives the size name, the source and the destination, in that
// order. A compare emits the call alone for its flags; other operations store the result through
// set_dreg.
bool m68000_emitter::data_register_alu(const char *fn, const std::string &s)
{
    close(len);
    std::string d = fresh("d");
    line(format("uint32_t %s = dreg(regs, %s) & size_mask<%s>();", d.c_str(), dst.reg.c_str(), szn(sz)));
    std::string op = format(fn, szn(sz), s.c_str(), d.c_str());
    if (rec.mnemonic_id == M_CMP)
        line(op + ";");
    else
        line(format("set_dreg<%s>(regs, %s, %s);", szn(sz), dst.reg.c_str(), op.c_str()));
    return end(len);
}

// Declares the operands under the fixed names s and d, so it can be emitted only once in a scope.
void m68000_emitter::pair_register_lines()
{
    line(format("uint32_t s = dreg(regs, %s) & size_mask<%s>();", src.reg.c_str(), szn(sz)));
    line(format("uint32_t d = dreg(regs, %s) & size_mask<%s>();", dst.reg.c_str(), szn(sz)));
}

// A status operand is a word even when only the condition codes are written, so the size is forced
// to 1. With sz 1 the whole status register is the target, and the privilege check goes out before
// the operand is fetched.
std::string m68000_emitter::status_source()
{
    operand o = src;
    o.size = 1;
    if (sz == 1)
        privilege_check();
    return fetch_source(o);
}

// For the condition code form the upper byte must survive. OR and EOR get an immediate masked to 8
// bits, while AND gets ones in the upper byte: SR 0x271F with immediate 0x0F is ANDed with 0xFF0F
// and gives 0x270F.
void m68000_emitter::status_immediate_lines(const std::string &w, const char *sr_before)
{
    int m = rec.mnemonic_id;
    std::string v = sz == 1 ? w : w + " & 0xFF";
    line(format("uint32_t sr = %s;", sr_before));
    if (m == M_ORSR)
        line(format("sr |= %s;", v.c_str()));
    else if (m == M_EORSR)
        line(format("sr ^= %s;", v.c_str()));
    else
        line(format("sr &= %s;", sz == 1 ? v.c_str() : format("0xFF00 | (%s)", v.c_str()).c_str()));
    line("regs->sr = static_cast<uint16_t>(sr);");
    line("unpack_status_register(regs);");
}

void m68000_emitter::stop_lines()
{
    privilege_check();
    line("uint32_t sr = " + take_call(2) + ";");
    line("regs->sr = static_cast<uint16_t>(sr);");
    line("unpack_status_register(regs);");
    // With a trace due the trace exception comes first: the CPU is not stopped at all, so
    // that no stopped state without the STOP flag is left behind.
    line("if (!(regs->special_flags & TRACE_EXCEPTION_DUE)) {");
    line("    regs->is_stopped = 1;");
    line("    regs->special_flags |= CPU_STOPPED;");
    line("}");
    advance(4);
    refill("pc + 4");
}

// Pops a status word and then a return address: with A7 at 0x1000 they come from 0x1000 and
// 0x1002, and A7 ends at 0x1006. sr_value is an expression that may use the local word.
void m68000_emitter::status_return(const char *sr_value)
{
    odd_test(2, "areg(regs, 7)", 2);
    line(format("uint32_t word = %s::read_word(areg(regs, 7));", bus));
    line("areg(regs, 7) += 2;");
    line(format("uint32_t target = %s::read_long(areg(regs, 7));", bus));
    bus_words(3);
    line(format("regs->sr = static_cast<uint16_t>(%s);", sr_value));
    // A7 must be finished before unpack_status_register, because the restored status may clear the
    // supervisor bit, and A7 then means the user stack.
    line("areg(regs, 7) += 4;");
    line("set_pc(regs, target);");
    line("unpack_status_register(regs);");
    refill("target");
}

void m68000_emitter::pea_lines()
{
    // Computed before A7 moves, so an address based on A7 uses its old value. The odd test
    // likewise runs before the new stack pointer is stored.
    std::string a = address(src, true);
    line("uint32_t sp = areg(regs, 7) - 4;");
    odd_test(2, "sp", len, true);
    line("areg(regs, 7) = sp;");
    if (src.mode == Ad8r || src.mode == PC8r)
        internal_time(4);
    // Absolute modes push before the closing read, the other modes after it. The final memory is
    // the same, but the bus order differs.
    if (src.mode == absw || src.mode == absl) {
        write(2, "sp", a);
        close(len);
    } else {
        close(len);
        write(2, "sp", a);
    }
}

// Writes the register to every second byte, highest byte first. A long 0x11223344 puts 11 at a, 22
// at a + 2, 33 at a + 4 and 44 at a + 6; the word form writes only the low two bytes. These are
// byte accesses, so there is no odd test and word_long_write is left as it was.
void m68000_emitter::movep_store_lines()
{
    std::string w = take(2);
    line(format("uint32_t a = areg(regs, %s) + sext16(%s);", dst.reg.c_str(), w.c_str()));
    line(format("uint32_t v = dreg(regs, %s);", src.reg.c_str()));
    int n = sz == 1 ? 2 : 4;
    for (int i = 0; i < n; i++)
        line(format("%s::write_byte(a + %d, (v >> %d) & 0xFF);", bus, 2 * i, 8 * (n - 1 - i)));
    bus_words(n);
    out.memory_write = true;
}

void m68000_emitter::link_push_lines()
{
    line("uint32_t sp = areg(regs, 7) - 4;");
    odd_test(2, "sp", 2, true);
    line("areg(regs, 7) = sp;");
    line(format("uint32_t n = %s;", src.reg.c_str()));
    // The register is read after A7 was lowered, so linking A7 itself pushes the new value: A7 at
    // 0x1000 stores 0xFFC.
    write(2, "sp", "areg(regs, n)");
}

// Gathers alternate bytes into v, highest first, and leaves the data register for the caller to
// write after its closing read.
void m68000_emitter::movep_load_lines()
{
    std::string w = take(2);
    line(format("uint32_t a = areg(regs, %s) + sext16(%s);", src.reg.c_str(), w.c_str()));
    int n = sz == 1 ? 2 : 4;
    line("uint32_t v = 0;");
    for (int i = 0; i < n; i++)
        line(format("v = (v << 8) | (%s::read_byte(a + %d) & 0xFF);", bus, 2 * i));
    bus_words(n);
}

// A7 takes the frame register's value before the odd test, so an address error finds it already
// changed. With the frame register at 0x2000 the long is read from there and A7 ends at 0x2004.
// The long stays in the local v; these lines do not store it in a register.
void m68000_emitter::unlink_lines()
{
    line(format("uint32_t n = %s;", src.reg.c_str()));
    line("uint32_t a = areg(regs, n);");
    line("areg(regs, 7) = a;");
    odd_test(2, "a", 2);
    line(format("uint32_t v = %s::read_long(a);", bus));
    bus_words(2);
    line("areg(regs, 7) = a + 4;");
    close(2);
}

// Indexes the flat register array, where address registers follow the eight data registers: D1
// with A2 swaps entries 1 and 10. The whole 32 bits are exchanged.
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
    // Byte to word keeps the upper half: 0x12340080 becomes 0x1234FF80, and the flags come from
    // the low word alone. Otherwise the result fills the register, from a word for size 2 or from
    // a byte for the remaining size.
    if (sz == 1) {
        line("d = (d & 0xFFFF0000u) | (sext8(d) & 0xFFFF);");
        line("flags_nz<SZ_W>(regs, d);");
    } else {
        line(sz == 2 ? "d = sext16(d);" : "d = sext8(d);");
        line("flags_nz<SZ_L>(regs, d);");
    }
}

bool m68000_emitter::gen_shift()
{
    // Relies on the enum order: the memory shifts start at M_ASRW, after the register shifts. They
    // work on one word and shift by one, with the closing read between the operand read and the
    // write.
    bool memory = rec.mnemonic_id >= M_ASRW;
    std::string fn = shift_function(rec.mnemonic_id, memory ? 1 : sz);
    if (memory) {
        operand o = src;
        o.size = 1;
        std::string a;
        std::string v = read_modify(o, a);
        close(len);
        write(1, a, format("%s(regs, %s, 1, true)", fn.c_str(), v.c_str()));
        return end(len);
    }
    if (src.mode == ImmQ)
        line("uint32_t c = static_cast<uint32_t>(quick_imm_table[(opcode >> 9) & 7]);");
    else
        line(format("uint32_t c = dreg(regs, %s) & 63;", src.reg.c_str()));
    // The locals c and v are read before the closing read, and shift_register_result() follows
    // with its lines. The register count keeps six bits, so 65 shifts by 1.
    line(format("uint32_t v = dreg(regs, %s);", dst.reg.c_str()));
    close(2);
    shift_register_result(fn);
    return end(2);
}

// A data register operand is a long (bit number modulo 32), memory a byte (modulo 8).
bool m68000_emitter::gen_bit()
{
    const char *op = bit_op_name(rec.mnemonic_id);
    bool test = rec.mnemonic_id == M_BTST;
    // The bit number must be obtained first, because an immediate one precedes the destination's
    // extension words in the stream.
    std::string bit = bit_number();
    if (dst.mode == Dreg) {
        internal_time(test ? 2 : 4);
        close(len);
        line(format("uint32_t &d = dreg(regs, %s);", dst.reg.c_str()));
        line(format("%salu_bit<%s>(regs, d, %s & 31);", test ? "" : "d = ", op, bit.c_str()));
        return end(len);
    }
    operand o = dst;
    o.size = 0;
    return gen_bit_memory(o, op, bit);
}

bool m68000_emitter::gen_chk()
{
    std::string b = fetch_source(src);
    line(format("int32_t bound = static_cast<int32_t>(sext<%s>(%s));", szn(sz), b.c_str()));
    line(format("int32_t v = static_cast<int32_t>(sext<%s>(dreg(regs, %s)));", szn(sz), dst.reg.c_str()));
    // pc_host is moved past the instruction before either exception can be taken, which is why the
    // method finishes with end(0).
    advance(len);
    internal_time(6);
    close(len);
    // Both comparisons are signed. With bound 10, a value of -1 traps with N set, 11 traps with N
    // cleared, and 10 passes with the flags untouched.
    line("if (v < 0) {");
    line("    regs->cc_flags |= FLAG_N;");
    line("    take_exception(6, regs, pc);");
    line("} else if (v > bound) {");
    line("    regs->cc_flags &= ~FLAG_N;");
    line("    take_exception(6, regs, pc);");
    line("}");
    return end(0);
}

// Emits the whole body for one instruction and returns false if the chosen kind cannot be
// generated. Cases that have already moved or replaced the program counter finish with end(0); the
// others pass the instruction length.
bool m68000_emitter::run()
{
    out.privileged = 0;
    line("[[maybe_unused]] uint32_t pc = guest_pc(regs);");
    switch (rec.mnemonic_id) {
    case M_MOVE: case M_MOVEA: return gen_move();
    case M_ADD: case M_SUB: case M_AND: case M_OR: case M_EOR: case M_CMP:
    case M_ADDA: case M_SUBA: case M_CMPA: return gen_alu();
    case M_ADDX: case M_SUBX: case M_ABCD: case M_SBCD: case M_CMPM: {
        const char *fn = alu_call_format(rec.mnemonic_id);
        return fn != nullptr && gen_pair(fn);
    }
    case M_NEG: case M_NEGX: case M_NOT: case M_NBCD: case M_TAS: case M_CLR: case M_TST:
    case M_SCC: return gen_unary();
    case M_BTST: case M_BCHG: case M_BCLR: case M_BSET: return gen_bit();
    case M_MULU: case M_MULS: case M_DIVU: case M_DIVS: return gen_muldiv();
    case M_CHK: return gen_chk();
    case M_BCC: case M_BSR: return gen_branch();
    case M_TRAPV:
        // Moved before the test so that both outcomes have it. When V is set the handler returns
        // early and the closing read is skipped.
        line("regs->pc_host += 2;");
        line("if (regs->cc_flags & FLAG_V) {");
        line("    take_exception(7, regs, pc + 2);");
        line("    " + early_return());
        line("}");
        close(2);
        return end(0);
    case M_DBCC: case M_JMP: case M_JSR: case M_RTS: case M_RTR: case M_RTD: case M_RTE:
    case M_TRAP: return gen_flow();
    case M_STOP:
        stop_lines();
        return end(0);
    case M_MVSR2: case M_ORSR: case M_ANDSR: case M_EORSR: return gen_status();
    case M_MV2SR: {
        std::string v = status_source();
        if (sz == 1) {
            internal_time(4);
            line(format("regs->sr = static_cast<uint16_t>(%s);", v.c_str()));
        } else {
            internal_time(8);
            // Only the low byte is replaced: status 0x2700 with operand 0x1234 becomes 0x2734.
            line(format("regs->sr = static_cast<uint16_t>((current_sr(regs) & 0xFF00) | (%s & 0xFF));", v.c_str()));
        }
        // The closing read sits between the store to regs->sr and the unpacking, so it runs while
        // the unpacked status fields still hold their old values.
        close(len);
        line("unpack_status_register(regs);");
        return end(len);
    }
    case M_MVR2USP:
        privilege_check();
        line(format("uint32_t v = areg(regs, %s);", src.reg.c_str()));
        close(2);
        line("regs->usp = v;");
        return end(2);
    case M_MVUSP2R:
        privilege_check();
        close(2);
        line(format("areg(regs, %s) = regs->usp;", src.reg.c_str()));
        return end(2);
    case M_RESET:
        privilege_check();
        close(2);
        line("reset_instruction();");
        return end(2);
    case M_NOP:
        close(2);
        return end(2);
    case M_MVMEL: case M_MVMLE: return gen_movem();
    case M_PEA:
        pea_lines();
        return end(len);
    case M_MVPMR:
        // Memory to register: the bytes are read before the closing read.
        movep_load_lines();
        close(4);
        // The word form writes through set_dreg<SZ_W>, while the long form replaces the whole
        // register.
        if (sz == 1)
            line(format("set_dreg<SZ_W>(regs, %s, v);", dst.reg.c_str()));
        else
            line(format("dreg(regs, %s) = v;", dst.reg.c_str()));
        return end(4);
    case M_MVPRM:
        // Register to memory: a move, so the bytes are written before the closing read.
        movep_store_lines();
        close(4);
        return end(4);
    case M_LEA: {
        std::string a = address(src, true);
        if (src.mode == Ad8r || src.mode == PC8r)
            internal_time(4);
        close(len);
        line(format("areg(regs, %s) = %s;", dst.reg.c_str(), a.c_str()));
        return end(len);
    }
    case M_EXG:
        internal_time(2);
        close(2);
        exchange_lines();
        return end(2);
    case M_SWAP:
        close(2);
        swap_lines();
        return end(2);
    case M_EXT:
        close(2);
        ext_lines();
        return end(2);
    default:
        break;
    }
    // A range test that needs the shift and rotate mnemonics to stay contiguous in the enum, from
    // M_ASR to M_ROXRW. Whatever is left goes to gen_misc(), whose result is returned.
    if (rec.mnemonic_id >= M_ASR && rec.mnemonic_id <= M_ROXRW)
        return gen_shift();
    return gen_misc();
}

// Returns the number unmasked, since the modulus depends on the destination, so each user must
// reduce it. The register form copies into a local, so the number survives when the same register
// is also the destination.
std::string m68000_emitter::bit_number()
{
    if (src.mode == ImmW)
        return take(src.off);
    line(format("uint32_t bit = dreg(regs, %s);", src.reg.c_str()));
    return "bit";
}
