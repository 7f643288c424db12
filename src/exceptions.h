// 680x0 exception processing, interrupts, trace and the illegal-instruction escapes.
#pragma once
#include <cstdint>

struct cpu_regs;

// What the raiser of a bus or address error fills in before calling take_exception.
struct address_error_record {
    uint32_t info_instruction;   // 1 for an instruction fetch, 0 for data
    uint32_t info_write;         // 1 for a write
    uint32_t info_address;       // the faulting address
    uint32_t info_pc;            // the PC stored in the frame
    uint16_t info_opcode;        // the opcode stored in the frame
};

// Exception processing's state: the last bus or address error's details, the PC at which a
// trace exception became due (set by the run loop), the count of logged illegal-instruction
// and line-F messages, and the one-time warning of a 68020 Kickstart (given by the CPU set-up).
struct exception_state {
    address_error_record address_error_info;
    uint32_t trace_pc;
    uint32_t illegal_message_count;
    uint32_t kick_68020_warned;
};
extern exception_state exceptions;
// A CPU reset: the 68020 Kickstart warning may come again.
inline void exceptions_cpu_reset() { exceptions.kick_68020_warned = 0; }
// Fills all five fields of address_error_info, so no field keeps a value from an earlier fault.
void set_address_error_info(uint32_t instruction, uint32_t write, uint32_t address, uint32_t pc,
                            uint16_t opcode);

constexpr uint32_t ILLEGAL_MESSAGE_LIMIT = 20;

// Builds the frame of exception nr on the supervisor stack and jumps through its vector.
// third: the address stored in the frames of exceptions 5, 6, 7 and 9 on the 68010 and up.
void take_exception(int nr, cpu_regs *r, uint32_t third);
void address_error_fetch(uint16_t opcode, uint32_t pc, uint32_t addr);
void address_error_data(uint16_t opcode, uint32_t pc, uint32_t addr);
// A data write to an odd address: the frame's access word says write.
void address_error_write(uint16_t opcode, uint32_t pc, uint32_t addr);
// Handles an opcode without an instruction on this CPU; answers 4 (event-time units).
uint32_t illegal_instruction(uint32_t opcode, cpu_regs *r);
// Takes interrupt level 0-7 at once, without checking the mask.
void take_interrupt(int level);
void trace_step();
