// What the two 68000 back ends of the handler generator (the prefetch model and the
// cycle-exact model) share: the handler being written, fresh variable names, the bus steps
// (the prefetch pair steps of cpu_ops.h and the data accesses, all through the family's access
// policy), the operand steps both read the same way (extension-word takes, effective
// addresses, immediates and the register update of (An)+ and -(An)) and the instruction kinds
// both write alike. Each back end says how it counts time, how a handler ends and leaves
// early, how it reads its memory operands and what an indexed address costs.
#pragma once
#include <cstdint>
#include <string>

#include "gen_backend.h"
#include "gen_common.h"

struct m68000_emitter : operand_layout, body_builder {
    uint32_t opcode;
    const instr &rec;
    handler_code &out;
    const char *bus;  // the family's access policy as the handler text names it
    int tmp = 0;

    m68000_emitter(uint32_t op, const instr &r, handler_code &o, const char *bus_name)
        : operand_layout(r), opcode(op), rec(r), out(o), bus(bus_name)
    {
    }
    virtual ~m68000_emitter() = default;

    std::string fresh(const char *base) { return format("%s%d", base, tmp++); }
    static const char *szn(int s) { return size_names[s]; }

    // ---- what a back end says ----

    // Counts n bus words moved by the handler's main path (a long access moves two).
    virtual void bus_words(int n) = 0;
    // The statement with which the handler returns right after raising an exception.
    virtual std::string early_return() const = 0;
    // The end of the handler: pc_host moved by `length` bytes (not at all for 0), then the
    // return.
    virtual bool end(int length) = 0;
    // The time of an indexed address (d8,An,Xn) or (d8,PC,Xn), once it is formed; nothing
    // when indexed_free.
    virtual void indexed_time(bool indexed_free) = 0;
    // A memory source operand read in full (extension words, address, the mode's time, the
    // odd test, the read and the register update); pc_off is the PC value of the odd test
    // where the family takes it from the instruction kind. Answers the value.
    virtual std::string memory_source(const operand &o, int pc_off) = 0;
    // A memory operand that is read, then written back: the same steps; answers the value,
    // the address in a.
    virtual std::string read_modify(const operand &o, std::string &a) = 0;

    // Internal time of n cycles at this point of the handler: the cycle-exact model spends it
    // there, the prefetch model's figure leaves it out.
    virtual void internal_time(int) {}

    // ---- bus steps ----

    // The extension word at pc + off, taken with its refill: as an expression, or into a
    // fresh variable, which take answers.
    std::string take_call(int off);
    std::string take(int off);
    // The closing read of an instruction of `length` bytes.
    void close(int length);
    // Both prefetch words at a new PC reached by moving pc_host, or at an absolute target with
    // the PC set through its bank (jump).
    void refill(const std::string &target);
    void jump(const std::string &target);
    // The read of the instruction word at pc + off, as an expression.
    std::string stream_read(int off);
    // A data read into a fresh variable, and a data write.
    std::string read(int size, const std::string &a);
    void write(int size, const std::string &a, const std::string &v);
    void advance(int length);

    // Odd-address test of a word or long access with the PC value pc + pc_off; a test of an
    // access that is only written raises the fault as a write.
    void odd_test(int size, const std::string &a, int pc_off, bool write_access = false);
    void privilege_check();

    // ---- operand steps ----

    // Takes the operand's extension words and forms its address; answers the variable.
    std::string address(const operand &o, bool indexed_free = false);
    // An immediate operand taken from the stream; a byte is the low half of its word.
    std::string immediate(const operand &o);
    // The register update of (An)+ and -(An) once the operand is read.
    void reg_update(const operand &o, const std::string &a);
    // A data or address register or quick source at its size; empty for another mode.
    std::string register_source(const operand &o);
    // A source operand at its size, zero-extended: a register, an immediate or memory.
    std::string fetch_source(const operand &o, int pc_off = 2);
    // The target of JMP and JSR from the registers and the extension words, the second word of
    // (xxx).L read into prefetch_ext; empty for another mode.
    std::string jump_target();

    // ---- pieces of instruction kinds ----

    // From the closing read to the end: ADDA, SUBA, CMPA and ADDQ, SUBQ to An on the source
    // value s (false for another mnemonic), and a two-operand ALU operation fn
    // (alu_call_format) of source s into Dn.
    bool address_register_alu(const std::string &s);
    bool data_register_alu(const char *fn, const std::string &s);
    // The two data registers of ADDX, SUBX, ABCD and SBCD Dy,Dx at their size, into s and d.
    void pair_register_lines();
    // The source of MOVE to SR (privileged) and MOVE to CCR: a word whatever the size.
    std::string status_source();
    // ORI, ANDI and EORI to CCR and SR on the immediate word w: the new SR from `sr_before`,
    // stored and unpacked.
    void status_immediate_lines(const std::string &w, const char *sr_before);
    // STOP: the privilege test, the immediate word into SR, the stop unless a trace is due,
    // the refill at PC + 4.
    void stop_lines();
    // The end of RTR and the 68000 RTE: after an odd test of A7, the status word popped into
    // `word` and the return address into `target`, SR set to sr_value, the refill at target.
    void status_return(const char *sr_value);
    // PEA: the address from the registers on entry, the push's odd test, A7 moved, the time
    // of an indexed address; the absolute forms push before the closing reads, the others
    // after them.
    void pea_lines();
    // LINK up to its displacement: the push of An (n) at the decremented A7 (sp), tested first.
    void link_push_lines();
    // MOVEP: the displacement taken, then the bytes at every other address, most significant
    // first, read into v (to a register) or written from Dn (to memory).
    void movep_load_lines();
    void movep_store_lines();
    // UNLK up to its closing read: A7 from An, the long popped into v.
    void unlink_lines();
    // The bit number of BTST, BCHG, BCLR and BSET: the immediate word taken from the stream, or
    // the data register read into `bit`; answers the expression.
    std::string bit_number();
    // The register work of EXG, SWAP and EXT once the closing read is made.
    void exchange_lines();
    void swap_lines();
    void ext_lines();

    // ---- instruction kinds ----

    // Both families write these alike, with the back end's steps; each answers false for a
    // form it does not cover.
    bool gen_shift();
    bool gen_chk();
    bool gen_bit();
    // The register result of a register shift or rotate fn on v by c.
    virtual void shift_register_result(const std::string &fn) = 0;

    // The back ends' own kinds.
    virtual bool gen_move() = 0;
    virtual bool gen_alu() = 0;
    // ADDX, SUBX, ABCD, SBCD and CMPM with their ALU call fn (alu_call_format).
    virtual bool gen_pair(const char *fn) = 0;
    virtual bool gen_unary() = 0;
    // BTST, BCHG, BCLR and BSET on a memory or immediate operand o (a byte), with the bit
    // operation op and the bit number's expression.
    virtual bool gen_bit_memory(const operand &o, const char *op, const std::string &bit) = 0;
    virtual bool gen_muldiv() = 0;
    virtual bool gen_branch() = 0;
    virtual bool gen_flow() = 0;
    virtual bool gen_status() = 0;
    virtual bool gen_movem() = 0;
    virtual bool gen_misc() = 0;
    // Writes the handler of the leader by its kind.
    bool run();
};

// A back end's entry: the 68000 level only, the handler under its comment line.
template <class G> bool write_68000_handler(uint32_t opcode, const instr &rec, int level, handler_code &out)
{
    if (level != 0)
        return false;
    handler_code code;
    G g(opcode, rec, code);
    if (!g.run())
        return false;
    out = code;
    out.body = handler_comment(opcode, rec) + code.body;
    return true;
}
