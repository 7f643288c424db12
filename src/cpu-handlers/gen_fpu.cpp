// The FPU handlers of the 68020-with-68881 and 68040 tables: each reads the words that name
// the operation, moves pc_host past them and calls the FPU function, which decodes the
// effective address and does the work. The figure leaves out the FPU's own time.
#include "gen_backend.h"
#include "gen_common.h"
#include "readcpu.h"

const char *const fpu_prologue = "#include \"fpu.h\"\n\n";

namespace {

struct fpu_form {
    std::string call;   // statements after the privilege check
    int figure;
    bool privileged;
};

bool fpu_form_of(uint32_t opcode, const instr &rec, fpu_form &f)
{
    switch (rec.mnemonic_id) {
    case M_FPP:
        f = {"uint32_t ext = A::ext_word(regs, 2);\n"
             "regs->pc_host += 4;\n"
             "fpu_general(opcode, regs, ext);\n",
             8, false};
        return true;
    case M_FSCC:
    case M_FDBCC:
        f = {format("uint32_t ext = A::ext_word(regs, 2);\n"
                    "regs->pc_host += 4;\n"
                    "%s(opcode, regs, ext);\n",
                    rec.mnemonic_id == M_FSCC ? "fpu_fscc" : "fpu_fdbcc"),
             8, false};
        return true;
    case M_FTRAPCC: {
        // 0xF27A carries a word operand, 0xF27B a long, 0xF27C none; the operand is not read.
        int length = (opcode & 7) == 2 ? 6 : (opcode & 7) == 3 ? 8 : 4;
        f = {format("uint32_t cond_addr = guest_pc(regs) + 2;\n"
                    "regs->pc_host += %d;\n"
                    "fpu_ftrapcc(opcode, regs, cond_addr);\n",
                    length),
             length == 4 ? 4 : length == 6 ? 8 : 12, false};
        return true;
    }
    case M_FBCC:
        if (opcode & 0x40)
            f = {"uint32_t base = guest_pc(regs) + 2;\n"
                 "uint32_t disp = A::ext_long(regs, 2);\n"
                 "regs->pc_host += 6;\n"
                 "fpu_fbcc(opcode, regs, base, disp);\n",
                 12, false};
        else
            f = {"uint32_t base = guest_pc(regs) + 2;\n"
                 "uint32_t disp = sext16(A::ext_word(regs, 2));\n"
                 "regs->pc_host += 4;\n"
                 "fpu_fbcc(opcode, regs, base, disp);\n",
                 8, false};
        return true;
    case M_FSAVE:
    case M_FRESTORE:
        f = {format("regs->pc_host += 2;\n%s(opcode, regs);\n",
                    rec.mnemonic_id == M_FSAVE ? "fpu_fsave" : "fpu_frestore"),
             4, true};
        return true;
    default: return false;
    }
}

} // namespace

bool fpu_write(uint32_t opcode, const instr &rec, int level, handler_code &out)
{
    if (level < 3)
        return false;
    fpu_form f;
    if (!fpu_form_of(opcode, rec, f))
        return false;
    body_builder b;
    if (f.privileged) {
        b.line("if (!regs->s) {");
        b.line("    take_exception(8, regs, 0);");
        b.line(format("    return cycles(%d);", f.figure));
        b.line("}");
    }
    size_t start = 0;
    while (start < f.call.size()) {
        size_t end = f.call.find('\n', start);
        b.line(f.call.substr(start, end - start));
        start = end + 1;
    }
    b.line(format("return cycles(%d);", f.figure));
    out.body = handler_comment(opcode, rec) + b.text;
    out.figure = f.figure;
    out.privileged = f.privileged ? 1 : 0;
    return true;
}
