// The 680x0 instruction set as one list of opcode patterns. Each pattern reads from bit 15
// down: 0 and 1 are fixed bits, letters are variable fields (see field_kind in readcpu.h).
// The records are computed from the pattern text at compile time, so the list below reads
// exactly like the instruction set reference it was written from.
// Entry point: instr_definitions (read by parse_instr_definitions in readcpu.cpp).
#include "readcpu.h"

namespace {

// Maps one pattern letter to its field kind. Case matters: 'd' and 'D' are the mode and register
// halves of the same operand, while 'c' and 'C' are unrelated uses. FK_NONE is the answer for a
// character that is no field letter, and def turns it into a failed build, so a new letter needs a
// case here before a pattern may use it.
constexpr uint8_t kind_of_letter(char c)
{
    switch (c) {
    case 'c': return FK_COND;
    // Kept apart from 'c', which serves DBcc, Scc and TRAPcc, so a reader can tell the branches
    // from them. 0110CCCC also covers CCCC = 0001, the words that the three BSR patterns spell out
    // with fixed bits.
    case 'C': return FK_BCC_COND;
    case 'f': return FK_DIRECTION;
    // The kind does not fix the width: MOVE.L #i,Dr has eight of these bits, but the MMUOP pattern
    // has only five.
    case 'i': return FK_IMM8;
    // Overlaps with fixed patterns at both ends: displacement bytes 00000000 and 11111111 have
    // entries of their own, the .W and .L forms, whose displacement follows the opcode word.
    case 'I': return FK_BRANCH8;
    // Three bits, used by the quick adds and subtracts and by the shift counts. In the 680x0
    // encoding 000 stands for 8, but nothing here converts it; only the kind is recorded.
    case 'j': return FK_QUICK;
    case 'J': return FK_TRAP;
    case 'k': return FK_BKPT;
    case 'K': return FK_FPU_COND;
    // Source and destination need separate letters because MOVE holds both in one word. There the
    // destination is written DDDddd, register before mode, while the source is sssSSS, mode before
    // register.
    case 's': return FK_SRC_MODE;
    case 'S': return FK_SRC_REG;
    case 'd': return FK_DST_MODE;
    case 'D': return FK_DST_REG;
    // A plain register number, with no mode bits beside it. 'r' sits in bits 11-9 in most patterns
    // but in bits 2-0 in others, such as LINK and UNLK; 'R' is the second register that the shifts
    // need, as in 1110rrrfzz100RRR.
    case 'r': return FK_REG_r;
    case 'R': return FK_REG_R;
    // Usually bits 7-6, but CHK2 has its size in bits 10-9, so the position must come from the
    // pattern. The value 11 often belongs to another entry: 0000011011sssSSS is CALLM or RTM, not
    // ADD.z with zz = 11.
    case 'z': return FK_SIZE;
    case 'p': return FK_CACHE;
    // The digits 0 and 1 never get here, since def handles them first; a space or a mistyped
    // letter does.
    default: return FK_NONE;
    }
}

// A pattern must be 16 characters of 0, 1 or field letters; anything else fails the build.
constexpr instr_definition def(const char (&pattern)[17], int level, const char *text)
{
    // Must start zeroed: the masks are built up with |= and field_count is used as the next free
    // index.
    instr_definition d{};
    // The array reference of 17 characters (16 and the terminator) makes a pattern of any other
    // length fail to compile, so no length check is needed.
    for (int i = 0; i < 16; i++) {
        // The leftmost character is the top bit: i = 0 gives 0x8000, i = 15 gives 0x0001.
        uint32_t bit = 1u << (15 - i);
        char c = pattern[i];
        if (c == '0' || c == '1') {
            // A '0' enters the mask as well, which is what tells a bit that must be clear from a
            // variable one. For 0111rrr0iiiiiiii the mask becomes 0xF100 and fixed_bits 0x7000. An
            // opcode fits when (opcode & fixed_mask) == fixed_bits.
            d.fixed_mask |= bit;
            if (c == '1')
                d.fixed_bits |= bit;
        } else {
            uint8_t k = kind_of_letter(c);
            // Reaching a throw is not allowed in a constant expression, so a bad letter stops the
            // build. This depends on the table being constexpr; with an ordinary table it would be
            // thrown at run time.
            if (k == FK_NONE)
                throw "bad letter in an opcode pattern";
            // One entry per variable bit, not per field, ordered from the highest bit down.
            // 0111rrr0iiiiiiii therefore stores three FK_REG_r and then eight FK_IMM8, field_count
            // 11, and a field's width is the number of times its kind occurs.
            d.field_kinds[d.field_count++] = k;
        }
    }
    d.cpu_level = level;
    // Only the pointer is kept, so the text must outlive the table, as string literals do. It is
    // not examined here: a mistake in it does not stop the build as one in the pattern does.
    d.text = text;
    return d;
}

} // namespace

// Patterns may overlap, so matching the fixed bits does not settle the instruction. 0x023C fits
// ANDSR.B and also AND.z with zz = 00, ddd = 111, DDD = 100. EXT.W and MVMLE.W even share one
// pattern, and only the bracketed modes in their texts separate them. Keep the order of entries
// unless the reader is known not to depend on it. INSTR_DEFINITION_COUNT must change with the
// list: an extra entry fails to compile, but a missing one silently leaves an empty record at the
// end.
constexpr instr_definition instr_definitions[INSTR_DEFINITION_COUNT] = {
    def("0000000000111100", 0, "ORSR.B  #1"),
    def("0000000001111100", 0, "ORSR.W  #1"),
    def("00000zz011sssSSS", 2, "CHK2.z  #1,s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("00000000zzdddDDD", 0, "OR.z    #z,d[!Areg]"),
    def("0000001000111100", 0, "ANDSR.B #1"),
    def("0000001001111100", 0, "ANDSR.W #1"),
    def("00000010zzdddDDD", 0, "AND.z   #z,d[!Areg]"),
    def("00000100zzdddDDD", 0, "SUB.z   #z,d[!Areg]"),
    def("00000110zzdddDDD", 0, "ADD.z   #z,d[!Areg]"),
    def("0000011011sssSSS", 2, "CALLM   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0000011011sssSSS", 2, "RTM     s[Dreg,Areg]"),
    def("0000100000sssSSS", 0, "BTST    #1,s[!Areg]"),
    def("0000100001sssSSS", 0, "BCHG    #1,s[!Areg,Immd]"),
    def("0000100010sssSSS", 0, "BCLR    #1,s[!Areg,Immd]"),
    def("0000100011sssSSS", 0, "BSET    #1,s[!Areg,Immd]"),
    def("0000101000111100", 0, "EORSR.B #1"),
    def("0000101001111100", 0, "EORSR.W #1"),
    def("00001010zzdddDDD", 0, "EOR.z   #z,d[!Areg]"),
    def("00001100zzsssSSS", 0, "CMP.z   #z,s[!Areg,Immd]"),
    def("0000101011sssSSS", 2, "CAS.B   #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    def("0000110011sssSSS", 2, "CAS.W   #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    def("0000110011111100", 2, "CAS2.W  #2"),
    def("00001110zzsssSSS", 2, "MOVES.z #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    def("0000111011sssSSS", 2, "CAS.L   #1,s[!Dreg,Areg,Immd,PC8r,PC16]"),
    def("0000111011111100", 2, "CAS2.L  #2"),
    def("0000rrr100dddDDD", 0, "MVPMR.W d[Areg-Ad16],Dr"),
    def("0000rrr101dddDDD", 0, "MVPMR.L d[Areg-Ad16],Dr"),
    def("0000rrr110dddDDD", 0, "MVPRM.W Dr,d[Areg-Ad16]"),
    def("0000rrr111dddDDD", 0, "MVPRM.L Dr,d[Areg-Ad16]"),
    def("0000rrr100sssSSS", 0, "BTST    Dr,s[!Areg]"),
    def("0000rrr101sssSSS", 0, "BCHG    Dr,s[!Areg,Immd]"),
    def("0000rrr110sssSSS", 0, "BCLR    Dr,s[!Areg,Immd]"),
    def("0000rrr111sssSSS", 0, "BSET    Dr,s[!Areg,Immd]"),
    def("0001DDDdddsssSSS", 0, "MOVE.B  s,d[!Areg]"),
    def("0010DDDdddsssSSS", 0, "MOVEA.L s,d[Areg]"),
    def("0010DDDdddsssSSS", 0, "MOVE.L  s,d[!Areg]"),
    def("0011DDDdddsssSSS", 0, "MOVEA.W s,d[Areg]"),
    def("0011DDDdddsssSSS", 0, "MOVE.W  s,d[!Areg]"),
    def("01000000zzdddDDD", 0, "NEGX.z  d[!Areg]"),
    def("0100000011dddDDD", 0, "MVSR2.W d[!Areg]"),
    def("01000010zzdddDDD", 0, "CLR.z   d[!Areg]"),
    def("0100001011dddDDD", 1, "MVSR2.B d[!Areg]"),
    def("01000100zzdddDDD", 0, "NEG.z   d[!Areg]"),
    def("0100010011sssSSS", 0, "MV2SR.B s[!Areg]"),
    def("01000110zzdddDDD", 0, "NOT.z   d[!Areg]"),
    def("0100011011sssSSS", 0, "MV2SR.W s[!Areg]"),
    def("0100100000001rrr", 2, "LINK.L  Ar,#2"),
    def("0100100000dddDDD", 0, "NBCD.B  d[!Areg]"),
    def("0100100001001kkk", 2, "BKPT    #k"),
    def("0100100001sssSSS", 0, "SWAP.W  s[Dreg]"),
    def("0100100001sssSSS", 0, "PEA.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0100100010dddDDD", 0, "EXT.W   d[Dreg]"),
    def("0100100010dddDDD", 0, "MVMLE.W #1,d[!Dreg,Areg,Aipi]"),
    def("0100100011dddDDD", 0, "EXT.L   d[Dreg]"),
    def("0100100011dddDDD", 0, "MVMLE.L #1,d[!Dreg,Areg,Aipi]"),
    def("0100100111dddDDD", 0, "EXT.B   d[Dreg]"),
    def("01001010zzsssSSS", 0, "TST.z   s"),
    def("0100101011dddDDD", 0, "TAS.B   d[!Areg]"),
    def("0100101011111100", 0, "ILLEGAL"),
    def("0100110000sssSSS", 2, "MULL.L  #1,s[!Areg]"),
    def("0100110001sssSSS", 2, "DIVL.L  #1,s[!Areg]"),
    def("0100110010sssSSS", 0, "MVMEL.W #1,s[!Dreg,Areg,Apdi,Immd]"),
    def("0100110011sssSSS", 0, "MVMEL.L #1,s[!Dreg,Areg,Apdi,Immd]"),
    def("010011100100JJJJ", 0, "TRAP    #J"),
    def("0100111001010rrr", 0, "LINK.W  Ar,#1"),
    def("0100111001011rrr", 0, "UNLK.L  Ar"),
    def("0100111001100rrr", 0, "MVR2USP.L Ar"),
    def("0100111001101rrr", 0, "MVUSP2R.L Ar"),
    def("0100111001110000", 0, "RESET"),
    def("0100111001110001", 0, "NOP"),
    def("0100111001110010", 0, "STOP    #1"),
    def("0100111001110011", 0, "RTE"),
    def("0100111001110100", 0, "RTD     #1"),
    def("0100111001110101", 0, "RTS"),
    def("0100111001110110", 0, "TRAPV"),
    def("0100111001110111", 0, "RTR"),
    def("0100111001111010", 1, "MOVEC2  #1"),
    def("0100111001111011", 1, "MOVE2C  #1"),
    def("0100111010sssSSS", 0, "JSR.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0100rrr100sssSSS", 0, "CHK.L   s[!Areg],Dr"),
    def("0100rrr110sssSSS", 0, "CHK.W   s[!Areg],Dr"),
    def("0100111011sssSSS", 0, "JMP.L   s[!Dreg,Areg,Aipi,Apdi,Immd]"),
    def("0100rrr111sssSSS", 0, "LEA.L   s[!Dreg,Areg,Aipi,Apdi,Immd],Ar"),
    def("0101jjj001dddDDD", 0, "ADDA.W  #j,d[Areg]"),
    def("0101jjj010dddDDD", 0, "ADDA.L  #j,d[Areg]"),
    def("0101jjj0zzdddDDD", 0, "ADD.z   #j,d[!Areg]"),
    def("0101jjj101dddDDD", 0, "SUBA.W  #j,d[Areg]"),
    def("0101jjj110dddDDD", 0, "SUBA.L  #j,d[Areg]"),
    def("0101jjj1zzdddDDD", 0, "SUB.z   #j,d[!Areg]"),
    def("0101cccc11001rrr", 0, "DBcc.W  Dr,#1"),
    def("0101cccc11dddDDD", 0, "Scc.B   d[!Areg]"),
    def("0101cccc11111010", 2, "TRAPcc  #1"),
    def("0101cccc11111011", 2, "TRAPcc  #2"),
    def("0101cccc11111100", 2, "TRAPcc"),
    def("0110000100000000", 0, "BSR.W   #1"),
    def("01100001IIIIIIII", 0, "BSR.B   #i"),
    def("0110000111111111", 0, "BSR.L   #2"),
    def("0110CCCC00000000", 0, "Bcc.W   #1"),
    def("0110CCCCIIIIIIII", 0, "Bcc.B   #i"),
    def("0110CCCC11111111", 0, "Bcc.L   #2"),
    def("0111rrr0iiiiiiii", 0, "MOVE.L  #i,Dr"),
    def("1000rrr0zzsssSSS", 0, "OR.z    s[!Areg],Dr"),
    def("1000rrr011sssSSS", 0, "DIVU.W  s[!Areg],Dr"),
    def("1000rrr100dddDDD", 0, "SBCD.B  d[Dreg],Dr"),
    def("1000rrr100dddDDD", 0, "SBCD.B  d[Areg-Apdi],Arp"),
    def("1000rrr1zzdddDDD", 0, "OR.z    Dr,d[!Areg,Dreg]"),
    def("1000rrr101dddDDD", 2, "PACK    d[Dreg],Dr"),
    def("1000rrr101dddDDD", 2, "PACK    d[Areg-Apdi],Arp"),
    def("1000rrr110dddDDD", 2, "UNPK    d[Dreg],Dr"),
    def("1000rrr110dddDDD", 2, "UNPK    d[Areg-Apdi],Arp"),
    def("1000rrr111sssSSS", 0, "DIVS.W  s[!Areg],Dr"),
    def("1001rrr0zzsssSSS", 0, "SUB.z   s,Dr"),
    def("1001rrr011sssSSS", 0, "SUBA.W  s,Ar"),
    def("1001rrr1zzdddDDD", 0, "SUBX.z  d[Dreg],Dr"),
    def("1001rrr1zzdddDDD", 0, "SUBX.z  d[Areg-Apdi],Arp"),
    def("1001rrr1zzdddDDD", 0, "SUB.z   Dr,d[!Areg,Dreg]"),
    def("1001rrr111sssSSS", 0, "SUBA.L  s,Ar"),
    def("1011rrr0zzsssSSS", 0, "CMP.z   s,Dr"),
    def("1011rrr011sssSSS", 0, "CMPA.W  s,Ar"),
    def("1011rrr111sssSSS", 0, "CMPA.L  s,Ar"),
    def("1011rrr1zzdddDDD", 0, "CMPM.z  d[Areg-Aipi],ArP"),
    def("1011rrr1zzdddDDD", 0, "EOR.z   Dr,d[!Areg]"),
    def("1100rrr0zzsssSSS", 0, "AND.z   s[!Areg],Dr"),
    def("1100rrr011sssSSS", 0, "MULU.W  s[!Areg],Dr"),
    def("1100rrr100dddDDD", 0, "ABCD.B  d[Dreg],Dr"),
    def("1100rrr100dddDDD", 0, "ABCD.B  d[Areg-Apdi],Arp"),
    def("1100rrr1zzdddDDD", 0, "AND.z   Dr,d[!Areg,Dreg]"),
    def("1100rrr101dddDDD", 0, "EXG.L   Dr,d[Dreg]"),
    def("1100rrr101dddDDD", 0, "EXG.L   Ar,d[Areg]"),
    def("1100rrr110dddDDD", 0, "EXG.L   Dr,d[Areg]"),
    def("1100rrr111sssSSS", 0, "MULS.W  s[!Areg],Dr"),
    def("1101rrr0zzsssSSS", 0, "ADD.z   s,Dr"),
    def("1101rrr011sssSSS", 0, "ADDA.W  s,Ar"),
    def("1101rrr1zzdddDDD", 0, "ADDX.z  d[Dreg],Dr"),
    def("1101rrr1zzdddDDD", 0, "ADDX.z  d[Areg-Apdi],Arp"),
    def("1101rrr1zzdddDDD", 0, "ADD.z   Dr,d[!Areg,Dreg]"),
    def("1101rrr111sssSSS", 0, "ADDA.L  s,Ar"),
    def("1110jjjfzz000RRR", 0, "ASf.z   #j,DR"),
    def("1110jjjfzz001RRR", 0, "LSf.z   #j,DR"),
    def("1110jjjfzz010RRR", 0, "ROXf.z  #j,DR"),
    def("1110jjjfzz011RRR", 0, "ROf.z   #j,DR"),
    def("1110rrrfzz100RRR", 0, "ASf.z   Dr,DR"),
    def("1110rrrfzz101RRR", 0, "LSf.z   Dr,DR"),
    def("1110rrrfzz110RRR", 0, "ROXf.z  Dr,DR"),
    def("1110rrrfzz111RRR", 0, "ROf.z   Dr,DR"),
    def("1110000f11dddDDD", 0, "ASfW.W  d[!Dreg,Areg]"),
    def("1110001f11dddDDD", 0, "LSfW.W  d[!Dreg,Areg]"),
    def("1110010f11dddDDD", 0, "ROXfW.W d[!Dreg,Areg]"),
    def("1110011f11dddDDD", 0, "ROfW.W  d[!Dreg,Areg]"),
    def("1110100011sssSSS", 2, "BFTST   #1,s[!Areg,Apdi,Aipi,Immd]"),
    def("1110100111sssSSS", 2, "BFEXTU  #1,s[!Areg,Apdi,Aipi,Immd]"),
    def("1110101011sssSSS", 2, "BFCHG   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    def("1110101111sssSSS", 2, "BFEXTS  #1,s[!Areg,Apdi,Aipi,Immd]"),
    def("1110110011sssSSS", 2, "BFCLR   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    def("1110110111sssSSS", 2, "BFFFO   #1,s[!Areg,Apdi,Aipi,Immd]"),
    def("1110111011sssSSS", 2, "BFSET   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    def("1110111111sssSSS", 2, "BFINS   #1,s[!Areg,Apdi,Aipi,Immd,PC8r,PC16]"),
    def("1111001000sssSSS", 3, "FPP      #1,s"),
    def("1111001001sssSSS", 3, "FDBcc    #1,s[Areg-Dreg]"),
    def("1111001001sssSSS", 3, "FScc     #1,s[!Areg,Immd,PC8r,PC16]"),
    def("1111001001111010", 3, "FTRAPcc  #1"),
    def("1111001001111011", 3, "FTRAPcc  #2"),
    def("1111001001111100", 3, "FTRAPcc"),
    def("1111001010KKKKKK", 3, "FBcc     #K,#1"),
    def("1111001011KKKKKK", 3, "FBcc     #K,#2"),
    def("1111001100sssSSS", 3, "FSAVE    s[!Dreg,Areg,Aipi,Immd,PC8r,PC16]"),
    def("1111001101sssSSS", 3, "FRESTORE s[!Dreg,Areg,Apdi,Immd]"),
    def("11110101iiiiiSSS", 4, "MMUOP    #i,s"),
    def("11110100pp001rrr", 4, "CINVL    #p,Ar"),
    def("11110100pp010rrr", 4, "CINVP    #p,Ar"),
    def("11110100pp011rrr", 4, "CINVA    #p"),
    def("11110100pp101rrr", 4, "CPUSHL   #p,Ar"),
    def("11110100pp110rrr", 4, "CPUSHP   #p,Ar"),
    def("11110100pp111rrr", 4, "CPUSHA   #p"),
    def("1111011000100rrr", 4, "MOVE16   ArP,AxP"),
    def("1111011000sssSSS", 4, "MOVE16   s[Dreg-Aipi],L"),
    def("1111011000dddDDD", 4, "MOVE16   L,d[Areg-Aipi]"),
    def("1111011000sssSSS", 4, "MOVE16   s[Aind],L"),
    def("1111011000dddDDD", 4, "MOVE16   L,d[Aipi-Aind]"),
};
