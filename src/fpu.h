// The floating-point unit of the 68881 and 68040 settings: registers held as host doubles,
// the guest number formats, the condition tests, FSAVE/FRESTORE, the general instruction
// executor and the "FPU " state chunk.
#pragma once
#include <cstddef>
#include <cstdint>

struct cpu_regs;

// FPSR condition bits.
constexpr uint32_t FPSR_N = 0x08000000;
constexpr uint32_t FPSR_Z = 0x04000000;
constexpr uint32_t FPSR_I = 0x02000000;
constexpr uint32_t FPSR_NAN = 0x01000000;

// The FPSR as the guest sees it: the stored low 24 bits, with Z or N derived from
// fpu_last_result.
uint32_t fpu_status_word(cpu_regs *r);
// Stores a written FPSR and gives fpu_last_result a value that reproduces its condition bits.
void fpu_write_status(cpu_regs *r, uint32_t value);
// The FPU part of the CPU reset: FPCR, FPSR and FPIAR cleared, last result 1.0.
void fpu_reset(cpu_regs *r);

// Data formats (the format field of the instructions).
enum fpu_format : int {
    FPF_L = 0, FPF_S = 1, FPF_X = 2, FPF_P = 3, FPF_W = 4, FPF_D = 5, FPF_B = 6, FPF_NONE = 7
};
// Operand size in bytes of a format; a byte through A7 (areg 7) takes 2. 0 for FPF_NONE.
uint32_t fpu_format_size(int format, int areg);

// Conversions between host doubles and the guest formats. The 12-byte formats are three
// big-endian longs, word 0 first.
double fpu_from_extended(uint32_t w0, uint32_t w1, uint32_t w2);
void fpu_to_extended(double v, uint32_t out[3]);
double fpu_from_packed(uint32_t w0, uint32_t w1, uint32_t w2);
void fpu_to_packed(double v, uint32_t out[3]);
double fpu_from_single(uint32_t bits);
uint32_t fpu_to_single(double v);
// The value rounded to single precision, kept as a double.
double fpu_round_single(double v);
double fpu_from_double_bits(uint64_t bits);
uint64_t fpu_to_double_bits(double v);

// Rounds to an integral value by the FPCR rounding mode (bits 5-4).
double fpu_round_integral(double v, uint32_t fpcr);
// The low 32 bits of the integer that fpu_round_integral gives; infinities give the largest
// positive or negative long and a NaN 0.
uint32_t fpu_to_integer(double v, uint32_t fpcr, int format);

// Whether FPU condition cond (0-31) holds for fpu_last_result.
bool fpu_condition(const cpu_regs *r, uint32_t cond);

// The conditional instructions (pc_host as their handlers leave it, see fpu.cpp).
void fpu_fbcc(uint32_t opcode, cpu_regs *r, uint32_t base, uint32_t disp);
void fpu_fdbcc(uint32_t opcode, cpu_regs *r, uint32_t ext);
void fpu_fscc(uint32_t opcode, cpu_regs *r, uint32_t ext);
void fpu_ftrapcc(uint32_t opcode, cpu_regs *r, uint32_t cond_addr);
void fpu_fsave(uint32_t opcode, cpu_regs *r);
void fpu_frestore(uint32_t opcode, cpu_regs *r);

// Every instruction of the general group (command word ext); pc_host points after ext.
void fpu_general(uint32_t opcode, cpu_regs *r, uint32_t ext);

// The "FPU " chunk body.
constexpr uint32_t FPU_STATE_SIZE = 100;
// Writes the body into buffer (a new buffer of FPU_STATE_SIZE bytes when buffer is null) and
// stores its length; answers null with length 0 when the CPU setting has no FPU.
uint8_t *fpu_state_save(size_t *length, uint8_t *buffer);
// Reads a body of length bytes; answers the position after it, or null when the body is
// shorter than FPU_STATE_SIZE (nothing is changed then).
const uint8_t *fpu_state_restore(const uint8_t *body, size_t length);
