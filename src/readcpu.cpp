// Expansion of the instruction definitions into the 65,536-entry decoded table, and the
// grouping of opcodes that can share one handler.
// Entry points: parse_instr_definitions (fills instr_table), merge_shared_handlers (the
// group leaders), parse_definition_list, mnemonic_text, parse_amode_name; readcpu_log and
// readcpu_fatal are set by the program that links it (the emulator, the generator).
#include "readcpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns textual instruction definitions into one decoded record per opcode, then links opcodes
// that differ just in register numbers or embedded constants to a common leader. For each
// definition, parse_definition_list counts through every value of the variable bits, and expand
// builds the opcode, decodes the text with parse_operand and stores the record, or drops
// combinations that are not instructions. merge_shared_handlers works on the finished instr_table,
// so it has to run after the parsing. Inconsistent definition data ends the program through fatal.
void default_log(const char *text)
{
    std::fputs(text, stderr);
}

void default_fatal(const char *file, int line)
{
    std::fprintf(stderr, "Internal error; file %s, line %d\n", file, line);
    std::exit(1);
}

// Reports an inconsistency of the definition data; never returns, even when the hook does.
[[noreturn]] void fatal(int line)
{
    readcpu_fatal(__FILE__, line);
    std::exit(1);
}

// Values and positions of every field kind for one expansion step.
struct field_values {
    // Indexed by field kind. A kind the definition lacks keeps value 0 and position 0, so present
    // is what tells it from a field that really holds 0.
    int value[FK_CACHE + 1];
    // Bits are visited from 15 down and each overwrites the position, which leaves the lowest bit
    // of the field.
    int pos[FK_CACHE + 1];
    bool present[FK_CACHE + 1];
};

// The defaults describe an absent operand; expand stores them unchanged when the text names no
// source or destination.
struct operand {
    int mode = NoOperand;
    int value = -1;   // field value taken from the opcode, -1 for none
    int shift = -1;   // position of the field's lowest bit, -1 for none
    int kind = SK_REG;
};

// Decodes one operand starting at p; returns false when this expansion step is to be skipped.
// On return *pp points past the operand.
bool parse_operand(const char **pp, const field_values &f, operand &op)
{
    const char *p = *pp;
    if (*p == '#') {
        p++;
        int kind = FK_NONE;
        int source_kind = SK_REG;
        switch (*p) {
        // These four immediates are not held in the opcode, so value and shift stay at -1.
        case '1': op.mode = ImmW; break;
        case '2': op.mode = ImmL; break;
        case 'z': op.mode = Immd; break;
        case '0': op.mode = ImmB; break;
        case 'i': kind = FK_IMM8; source_kind = SK_IMM8; break;
        case 'j': kind = FK_QUICK; source_kind = SK_QUICK; break;
        case 'J': kind = FK_TRAP; source_kind = SK_TRAP; break;
        case 'k': kind = FK_BKPT; source_kind = SK_BKPT; break;
        case 'K': kind = FK_FPU_COND; source_kind = SK_FPU_COND; break;
        case 'p': kind = FK_CACHE; source_kind = SK_CACHE; break;
        default: fatal(__LINE__);
        }
        p++;
        // The constant sits in the opcode itself: its value and position are recorded so that
        // merge_shared_handlers can group opcodes differing in it.
        if (kind != FK_NONE) {
            op.mode = ImmQ;
            op.value = f.value[kind];
            // Sign-extends the byte, so 0xFE becomes -2 here; expand later keeps the low byte,
            // 0xFE, in the record.
            if (kind == FK_IMM8)
                op.value = static_cast<int8_t>(static_cast<uint8_t>(op.value));
            op.shift = f.pos[kind];
            op.kind = source_kind;
        }
        *pp = p;
        return true;
    }
    if (*p == 'D' || *p == 'A') {
        bool data = *p == 'D';
        p++;
        // r and R are two separate register fields, which lets one definition name two registers.
        // After an address register, P selects Aipi and p selects Apdi.
        if (*p == 'r' || *p == 'R') {
            int kind = *p == 'r' ? FK_REG_r : FK_REG_R;
            p++;
            op.value = f.value[kind];
            op.shift = f.pos[kind];
            if (data) {
                op.mode = Dreg;
            } else if (*p == 'P') {
                op.mode = Aipi;
                p++;
            } else if (*p == 'p') {
                op.mode = Apdi;
                p++;
            } else {
                op.mode = Areg;
            }
        } else if (!data && p[0] == 'x' && p[1] == 'P') {
            // No opcode bits hold this register, so shift stays -1 and the merge does not vary it.
            op.mode = Aipi;   // register in an extension word
            p += 2;
        } else {
            fatal(__LINE__);
        }
        *pp = p;
        return true;
    }
    if (*p == 'L') {
        op.mode = absl;
        *pp = p + 1;
        return true;
    }
    if (*p != 's' && *p != 'd')
        fatal(__LINE__);
    bool is_dest = *p == 'd';
    int mode_kind = is_dest ? FK_DST_MODE : FK_SRC_MODE;
    int reg_kind = is_dest ? FK_DST_REG : FK_SRC_REG;
    p++;
    int mode = f.value[mode_kind];
    int reg = f.value[reg_kind];
    bool skip = false;
    op.value = reg;
    // Below 7 the mode field is the addressing mode and the other field a register number. With
    // mode 7 the register bits choose the mode instead, so shift stays -1: varying those bits in
    // the merge would change the mode, not the register.
    if (mode < 7) {
        op.shift = f.pos[reg_kind];
    } else {
        // Register values 5 to 7 name no addressing mode, so such a step is skipped.
        static const int mode7[8] = {absw, absl, PC16, PC8r, Immd, -1, -1, -1};
        mode = mode7[reg & 7];
        if (mode < 0)
            skip = true;
    }
    // A bracket list restricts the modes. Plain names are the permitted ones, and a leading !
    // turns them into the excluded ones. A pair such as Dreg-Areg accepts Dreg alone and records
    // it as Areg.
    if (*p == '[') {
        p++;
        bool negate = *p == '!';
        if (negate)
            p++;
        bool listed = false;
        bool mapped = false;
        while (*p != ']') {
            // Stops a list without its closing bracket from being read past the end of the text.
            if (*p == '\0')
                fatal(__LINE__);
            int m = parse_amode_name(p);
            // Every mode name is four characters long, so a name advances by 4 and a dash with its
            // second name by 5.
            p += 4;
            if (*p == '-') {
                int to = parse_amode_name(p + 1);
                p += 5;
                mapped = true;
                if (mode == m)
                    mode = to;
                else
                    skip = true;
            } else if (m == mode) {
                listed = true;
            }
            if (*p == ',')
                p++;
        }
        p++;
        if (!mapped && (negate ? listed : !listed))
            skip = true;
    }
    // Program-counter relative and immediate operands cannot be written to, so they are refused as
    // destinations even if the list permits them.
    if (is_dest && (mode == PC16 || mode == PC8r || mode == Immd))
        skip = true;
    op.mode = mode;
    *pp = p;
    return !skip;
}

// The comparison is case-sensitive, as names such as Bcc mix cases. An unknown mnemonic is an
// error in the definitions and ends the program, unlike an unknown id in mnemonic_text.
int mnemonic_lookup(const char *name)
{
    for (int i = 0; mnemonic_names[i].name[0] != '\0'; i++)
        if (std::strcmp(mnemonic_names[i].name, name) == 0)
            return mnemonic_names[i].id;
    fatal(__LINE__);
}

// Expands one value v of a definition's variable bits into instr_table; returns nothing when
// this v is not an instruction form.
void expand(const instr_definition &def, uint32_t v)
{
    field_values f{};
    uint32_t opcode = 0;
    int next = def.field_count - 1;   // next bit of v to use, most significant first
    int field = 0;
    // Fixed bits are copied, and each other bit takes the next bit of v. If bits 11 to 9 form one
    // field and are the sole variable bits, v = 5 sets bits 11 and 9, giving value 5, position 9
    // and 0x0A00 in the opcode. fixed_mask must leave exactly field_count bits clear, or next
    // could drop below 0 and make the shift undefined.
    for (int bit = 15; bit >= 0; bit--) {
        uint32_t m = 1u << bit;
        if (def.fixed_mask & m) {
            opcode |= def.fixed_bits & m;
            continue;
        }
        int kind = def.field_kinds[field++];
        if (kind < FK_COND || kind > FK_CACHE)
            fatal(__LINE__);
        int b = static_cast<int>((v >> next) & 1);
        next--;
        if (b)
            opcode |= m;
        f.value[kind] = (f.value[kind] << 1) | b;
        f.pos[kind] = bit;
        f.present[kind] = true;
    }

    // Sizes 0, 1 and 2 are byte, word and long; 3 is no size, and other instructions use that
    // pattern.
    if (f.present[FK_SIZE] && f.value[FK_SIZE] == 3)
        return;
    // Condition 1 in a conditional branch encodes BSR, which is a different instruction.
    if (f.present[FK_BCC_COND] && f.value[FK_BCC_COND] == 1)
        return;
    // A byte displacement of 0 or 0xFF announces a word or long displacement after the opcode, so
    // neither is a byte branch.
    if (f.present[FK_BRANCH8] && (f.value[FK_BRANCH8] == 0 || f.value[FK_BRANCH8] == 0xFF))
        return;
    // Lets the text read the displacement through #i, with the same sign extension as other byte
    // constants.
    if (f.present[FK_BRANCH8]) {
        f.value[FK_IMM8] = f.value[FK_BRANCH8];
        f.pos[FK_IMM8] = f.pos[FK_BRANCH8];
    }
    if (f.present[FK_BCC_COND])
        f.value[FK_COND] = f.value[FK_BCC_COND];
    // A three-bit quick field encodes 1 to 8, with 0 standing for 8.
    if (f.present[FK_QUICK] && f.value[FK_QUICK] == 0)
        f.value[FK_QUICK] = 8;

    // Mnemonic and size.
    const char *p = def.text;
    char name[16];
    int n = 0;
    int size = 2;
    // A size suffix is taken out wherever it occurs before the first space, and the remaining
    // letters form the mnemonic. Without a suffix the size is long.
    while (*p != '\0' && *p != ' ') {
        if (*p == '.') {
            switch (p[1]) {
            case 'B': size = 0; break;
            case 'W': size = 1; break;
            case 'L': size = 2; break;
            case 'z': size = f.value[FK_SIZE]; break;
            default: fatal(__LINE__);
            }
            p += 2;
            continue;
        }
        char c = *p++;
        // A lowercase f becomes the direction letter, so ASf yields ASR for 0 and ASL for 1.
        if (c == 'f') {
            if (!f.present[FK_DIRECTION] || f.value[FK_DIRECTION] > 1)
                fatal(__LINE__);
            c = f.value[FK_DIRECTION] ? 'L' : 'R';
        }
        if (n >= static_cast<int>(sizeof name) - 1)
            fatal(__LINE__);
        name[n++] = c;
    }
    name[n] = '\0';
    int id = mnemonic_lookup(name);

    // Operands: source, then destination.
    while (*p == ' ')
        p++;
    operand src, dst;
    bool has_source = false, has_dest = false;
    if (*p != '\0') {
        has_source = true;
        if (!parse_operand(&p, f, src))
            return;
        if (*p == ',') {
            p++;
            has_dest = true;
            if (!parse_operand(&p, f, dst))
                return;
        }
        if (*p != '\0')
            fatal(__LINE__);
    }
    // Bit instructions work on a long in a data register and on a byte in memory, whatever the
    // suffix said. This has to come before the byte-size test below.
    if (std::strcmp(name, "BTST") == 0 || std::strcmp(name, "BCHG") == 0 ||
        std::strcmp(name, "BCLR") == 0 || std::strcmp(name, "BSET") == 0)
        size = dst.mode == Dreg ? 2 : 0;
    // Address registers have no byte access, so these combinations are left out.
    if (size == 0 && (src.mode == Areg || dst.mode == Areg))
        return;

    int level = def.cpu_level;
    // TST on an address register, a program-counter relative or an immediate operand, and CMPI on
    // a program-counter relative one, need a 68020 or later. Their level is raised even if the
    // definition also covers older forms: 0x4A7A has mode 7, register 2, and gets level 2.
    if (level <= 1) {
        int ea_mode = (opcode >> 3) & 7;
        int ea_reg = opcode & 7;
        if ((opcode & 0xFF00) == 0x4A00 &&
            (ea_mode == 1 || (ea_mode == 7 && ea_reg >= 2 && ea_reg <= 4)))
            level = 2;
        if ((opcode & 0xFF00) == 0x0C00 && ea_mode == 7 && (ea_reg == 2 || ea_reg == 3))
            level = 2;
    }

    instr &rec = instr_table[opcode];
    // An overlap is just logged and the later definition replaces the earlier record, so the order
    // of the definitions matters.
    if (rec.mnemonic_id != M_ILLEGAL) {
        char text[160];
        std::snprintf(text, sizeof text, "Double match: %x: %s\n", opcode, def.text);
        readcpu_log(text);
    }
    rec.group_leader = -1;
    rec.mnemonic_id = static_cast<uint8_t>(id);
    rec.condition = static_cast<unsigned>(f.value[FK_COND]) & 15;
    rec.size = static_cast<unsigned>(size);
    rec.source_mode = static_cast<unsigned>(src.mode);
    // An absent value of -1 is stored as 0xFF, which a byte constant of -1 also gives;
    // source_shift tells them apart, being -1 when no opcode field exists.
    rec.source_value = static_cast<uint8_t>(src.value);
    rec.source_shift = static_cast<int8_t>(src.shift);
    rec.source_kind = static_cast<unsigned>(src.kind);
    rec.dest_mode = static_cast<unsigned>(dst.mode);
    rec.dest_value = static_cast<uint8_t>(dst.value);
    rec.dest_shift = static_cast<int8_t>(dst.shift);
    rec.has_source = has_source;
    rec.has_dest = has_dest;
    rec.min_cpu_level = static_cast<unsigned>(level);
}

// Width in bits of a source field by its source_kind.
int source_width(int kind)
{
    // Each width must match the field in the definitions, because merge_shared_handlers tries
    // every value that fits in it.
    switch (kind) {
    case SK_REG: return 3;
    case SK_IMM8: return 8;
    case SK_TRAP: return 4;
    case SK_QUICK: return 3;
    case SK_BKPT: return 3;
    case SK_FPU_COND: return 6;
    case SK_CACHE: return 2;
    default: fatal(__LINE__);
    }
}

} // namespace

// Allocated by parse_definition_list, which frees the previous table first, so pointers into it do
// not survive another parse.
instr *instr_table = nullptr;
int cpu_function_count = 0;
void (*readcpu_log)(const char *text) = default_log;
void (*readcpu_fatal)(const char *file, int line) = default_fatal;

// The entry with the empty name ends both searches and has to stay last. Spellings must match the
// definition texts exactly and fit in the 15 characters expand allows.
const mnemonic_entry mnemonic_names[] = {
    {M_ILLEGAL, "ILLEGAL"}, {M_OR, "OR"}, {M_CHK, "CHK"}, {M_CHK2, "CHK2"}, {M_AND, "AND"},
    {M_EOR, "EOR"}, {M_ORSR, "ORSR"}, {M_ANDSR, "ANDSR"}, {M_EORSR, "EORSR"}, {M_SUB, "SUB"},
    {M_SUBA, "SUBA"}, {M_SUBX, "SUBX"}, {M_SBCD, "SBCD"}, {M_ADD, "ADD"}, {M_ADDA, "ADDA"},
    {M_ADDX, "ADDX"}, {M_ABCD, "ABCD"}, {M_NEG, "NEG"}, {M_NEGX, "NEGX"}, {M_NBCD, "NBCD"},
    {M_CLR, "CLR"}, {M_NOT, "NOT"}, {M_TST, "TST"}, {M_BTST, "BTST"}, {M_BCHG, "BCHG"},
    {M_BCLR, "BCLR"}, {M_BSET, "BSET"}, {M_CMP, "CMP"}, {M_CMPM, "CMPM"}, {M_CMPA, "CMPA"},
    {M_MVPRM, "MVPRM"}, {M_MVPMR, "MVPMR"}, {M_MOVE, "MOVE"}, {M_MOVEA, "MOVEA"},
    {M_MVSR2, "MVSR2"}, {M_MV2SR, "MV2SR"}, {M_SWAP, "SWAP"}, {M_EXG, "EXG"}, {M_EXT, "EXT"},
    {M_MVMEL, "MVMEL"}, {M_MVMLE, "MVMLE"}, {M_TRAP, "TRAP"}, {M_MVR2USP, "MVR2USP"},
    {M_MVUSP2R, "MVUSP2R"}, {M_NOP, "NOP"}, {M_RESET, "RESET"}, {M_RTE, "RTE"}, {M_RTD, "RTD"},
    {M_LINK, "LINK"}, {M_UNLK, "UNLK"}, {M_RTS, "RTS"}, {M_STOP, "STOP"}, {M_TRAPV, "TRAPV"},
    {M_RTR, "RTR"}, {M_JSR, "JSR"}, {M_JMP, "JMP"}, {M_BSR, "BSR"}, {M_BCC, "Bcc"}, {M_LEA, "LEA"},
    {M_PEA, "PEA"}, {M_DBCC, "DBcc"}, {M_SCC, "Scc"}, {M_DIVU, "DIVU"}, {M_DIVS, "DIVS"},
    {M_MULU, "MULU"}, {M_MULS, "MULS"}, {M_ASR, "ASR"}, {M_ASL, "ASL"}, {M_LSR, "LSR"},
    {M_LSL, "LSL"}, {M_ROL, "ROL"}, {M_ROR, "ROR"}, {M_ROXL, "ROXL"}, {M_ROXR, "ROXR"},
    {M_ASRW, "ASRW"}, {M_ASLW, "ASLW"}, {M_LSRW, "LSRW"}, {M_LSLW, "LSLW"}, {M_ROLW, "ROLW"},
    {M_RORW, "RORW"}, {M_ROXLW, "ROXLW"}, {M_ROXRW, "ROXRW"}, {M_MOVE2C, "MOVE2C"},
    {M_MOVEC2, "MOVEC2"}, {M_CAS, "CAS"}, {M_CAS2, "CAS2"}, {M_MULL, "MULL"}, {M_DIVL, "DIVL"},
    {M_BFTST, "BFTST"}, {M_BFEXTU, "BFEXTU"}, {M_BFCHG, "BFCHG"}, {M_BFEXTS, "BFEXTS"},
    {M_BFCLR, "BFCLR"}, {M_BFFFO, "BFFFO"}, {M_BFSET, "BFSET"}, {M_BFINS, "BFINS"},
    {M_PACK, "PACK"}, {M_UNPK, "UNPK"}, {M_TAS, "TAS"}, {M_BKPT, "BKPT"}, {M_CALLM, "CALLM"},
    {M_RTM, "RTM"}, {M_TRAPCC, "TRAPcc"}, {M_MOVES, "MOVES"}, {M_FPP, "FPP"}, {M_FDBCC, "FDBcc"},
    {M_FSCC, "FScc"}, {M_FTRAPCC, "FTRAPcc"}, {M_FBCC, "FBcc"},
    {M_FSAVE, "FSAVE"}, {M_FRESTORE, "FRESTORE"}, {M_CINVL, "CINVL"}, {M_CINVP, "CINVP"},
    {M_CINVA, "CINVA"}, {M_CPUSHL, "CPUSHL"}, {M_CPUSHP, "CPUSHP"}, {M_CPUSHA, "CPUSHA"},
    {M_MOVE16, "MOVE16"}, {M_MMUOP, "MMUOP"}, {M_ILLEGAL, ""}};

const char *mnemonic_text(int id)
{
    for (int i = 0; mnemonic_names[i].name[0] != '\0'; i++)
        if (mnemonic_names[i].id == id)
            return mnemonic_names[i].name;
    return "ILLEGAL";
}

// A name's position is its mode number, since parse_amode_name returns the index and parse_operand
// compares it with decoded modes.
const char *const amode_names[Immd + 1] = {"Dreg", "Areg", "Aind", "Aipi", "Apdi", "Ad16",
                                           "Ad8r", "absw", "absl", "PC16", "PC8r", "Immd"};

// Compares four characters and ignores what follows, so it can read a name in the middle of a
// bracket list.
int parse_amode_name(const char *name)
{
    for (int i = 0; i <= Immd; i++)
        if (std::strncmp(name, amode_names[i], 4) == 0)
            return i;
    fatal(__LINE__);
}

void parse_definition_list(const instr_definition *defs, int count)
{
    std::free(instr_table);
    instr_table = static_cast<instr *>(std::calloc(65536, sizeof(instr)));
    if (instr_table == nullptr)
        fatal(__LINE__);
    // Zero is a valid field position, so the cleared memory is not enough: absent shifts need -1.
    // M_ILLEGAL marks an opcode as still undefined, which expand checks to detect overlaps.
    for (uint32_t op = 0; op < 65536; op++) {
        instr &rec = instr_table[op];
        rec.group_leader = -1;
        rec.mnemonic_id = M_ILLEGAL;
        rec.dest_value = 0xFF;
        rec.source_value = 0xFF;
        rec.dest_shift = -1;
        rec.source_shift = -1;
        rec.source_mode = NoOperand;
        rec.dest_mode = NoOperand;
    }
    for (int i = 0; i < count; i++) {
        if (defs[i].field_count < 0 || defs[i].field_count > 16)
            fatal(__LINE__);
        // A definition without variable bits gives one variant, and one with 6 gives 64. The limit
        // of 16 matches the width of an opcode.
        uint32_t variants = 1u << defs[i].field_count;
        for (uint32_t v = 0; v < variants; v++)
            expand(defs[i], v);
    }
}

void parse_instr_definitions()
{
    parse_definition_list(instr_definitions, INSTR_DEFINITION_COUNT);
}

// For each leader, tries every value of its source and destination fields and attaches the
// matching opcodes. Restarting the count at 0 gives the number of leaders found by this pass.
void merge_shared_handlers()
{
    cpu_function_count = 0;
    for (uint32_t i = 0; i < 65536; i++) {
        const instr &lead = instr_table[i];
        if (!is_group_leader(lead))
            continue;
        cpu_function_count++;
        // An operand without an opcode field gets width 0, so its loop runs once and leaves the
        // opcode as it is.
        int src_width = lead.source_shift == -1 ? 0 : source_width(lead.source_kind);
        int dst_width = lead.dest_shift == -1 ? 0 : 3;
        for (uint32_t sv = 0; sv < (1u << src_width); sv++) {
            for (uint32_t dv = 0; dv < (1u << dst_width); dv++) {
                // Puts both trial values into the leader's opcode. With fields at bits 0 and 9,
                // leader 0xD040, sv = 3 and dv = 2 give 0xD043 and then 0xD443.
                uint32_t j = i;
                if (src_width) {
                    uint32_t mask = ((1u << src_width) - 1) << lead.source_shift;
                    j = (j & ~mask) | ((sv << lead.source_shift) & mask);
                }
                if (dst_width) {
                    uint32_t mask = 7u << lead.dest_shift;
                    j = (j & ~mask) | ((dv << lead.dest_shift) & mask);
                }
                j &= 0xFFFF;
                // The leader must not be attached to itself; its own group_leader stays as it was.
                if (j == i)
                    continue;
                instr &member = instr_table[j];
                // A trial value can land on another instruction or an undefined opcode. In a byte
                // branch, for instance, displacements 0 and 0xFF were left out by expand, so those
                // opcodes are compared before they can join.
                if (member.mnemonic_id != lead.mnemonic_id || member.size != lead.size ||
                    member.has_source != lead.has_source || member.has_dest != lead.has_dest)
                    continue;
                // Position, mode and kind must agree because a shared handler has to find the
                // operand in the same bits. The values themselves are not compared, as they are
                // what varies within a group.
                if (lead.has_source &&
                    (member.source_shift != lead.source_shift ||
                     member.source_mode != lead.source_mode ||
                     member.source_kind != lead.source_kind))
                    continue;
                if (lead.has_dest &&
                    (member.dest_shift != lead.dest_shift || member.dest_mode != lead.dest_mode))
                    continue;
                member.group_leader = static_cast<int32_t>(i);
            }
        }
    }
}
