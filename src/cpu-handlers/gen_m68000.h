// What the two 68000 back ends of the handler generator (the prefetch model and the
// cycle-exact model) share: the handler being written, fresh variable names, and the operand
// steps both read the same way (extension-word takes, effective addresses, immediates and the
// register update of (An)+ and -(An)). Each back end says how a take reads the stream and what
// an indexed address costs.
#pragma once
#include <cstdint>
#include <string>

#include "gen_backend.h"
#include "gen_common.h"

struct m68000_emitter : operand_layout, body_builder {
    uint32_t opcode;
    const instr &rec;
    handler_code &out;
    int tmp = 0;

    m68000_emitter(uint32_t op, const instr &r, handler_code &o) : operand_layout(r), opcode(op), rec(r), out(o) {}
    virtual ~m68000_emitter() = default;

    std::string fresh(const char *base) { return format("%s%d", base, tmp++); }
    static const char *szn(int s) { return size_names[s]; }

    // The extension word at pc + off, taken with its refill; answers the variable.
    virtual std::string take(int off) = 0;
    // The time of an indexed address (d8,An,Xn) or (d8,PC,Xn), once it is formed; nothing
    // when indexed_free.
    virtual void indexed_time(bool indexed_free) = 0;

    // Takes the operand's extension words and forms its address; answers the variable.
    std::string address(const operand &o, bool indexed_free = false);
    // An immediate operand taken from the stream; a byte is the low half of its word.
    std::string immediate(const operand &o);
    // The register update of (An)+ and -(An) once the operand is read.
    void reg_update(const operand &o, const std::string &a);
    // A data or address register or quick source at its size; empty for another mode.
    std::string register_source(const operand &o);
    // The target of JMP and JSR from the registers and the extension words, the second word of
    // (xxx).L read into prefetch_ext; empty for another mode.
    std::string jump_target();
    // The read of the instruction word at pc + off, as an expression.
    virtual std::string stream_read(int off) = 0;
    // PEA: the address from the registers on entry, the push's odd test, A7 moved; the
    // absolute forms push before the closing reads, the others after them.
    void pea_lines();
    // What PEA asks of a back end: the push's odd test (its fault is a write's), the time of an
    // indexed address once A7 has moved, the long write of the push and the closing reads.
    virtual void push_test(const std::string &sp, int pc_off) = 0;
    virtual void pea_indexed_time() {}
    virtual void push_write(const std::string &sp, const std::string &v) = 0;
    virtual void queue_close(int length) = 0;
    // MOVEP to memory: the displacement taken, then the bytes of Dn, most significant first,
    // at every other address through the byte write `put`; answers the number of bytes.
    int movep_store_lines(const char *put);
    // The bit number of BTST, BCHG, BCLR and BSET: the immediate word taken from the stream, or
    // the data register read into `bit`; answers the expression.
    std::string bit_number();
    // The register work of EXG, SWAP and EXT once the closing read is made.
    void exchange_lines();
    void swap_lines();
    void ext_lines();

    // The instruction kinds, each answering false for a form it does not cover.
    virtual bool gen_move() = 0;
    virtual bool gen_alu() = 0;
    virtual bool gen_pair() = 0;
    virtual bool gen_unary() = 0;
    virtual bool gen_shift() = 0;
    virtual bool gen_bit() = 0;
    virtual bool gen_muldiv() = 0;
    virtual bool gen_chk() = 0;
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
