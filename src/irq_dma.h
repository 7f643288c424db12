// Interrupts and DMA control: INTENA, INTREQ, DMACON and ADKCON, the interrupt level the CPU
// takes and the level-7 request. Every component that raises an interrupt or looks at its DMA
// switch includes this; it knows no chip.
#pragma once
#include <cstdint>

class state_io;

// A mark per INTREQ bit 0-13: the request became active recently, at time.
struct irq_mark {
    uint32_t set;
    uint32_t time;
};
constexpr int IRQ_MARKS = 14;

// Interrupts and DMA control. Written by the functions below only; the CPU loop takes
// level7_request through take_level7_request. Read by every DMA component on its hot path
// (dmacon) and by the audio channels (adkcon).
struct irq_dma_state {
    uint16_t intena = 0;   // INTENA (bit 15 never stored)
    uint16_t intreq = 0;   // INTREQ (bit 15 never stored)
    uint16_t dmacon = 0;   // DMACON, bits 0-12
    uint16_t adkcon = 0;   // ADKCON (bit 15 never stored)
    irq_mark irq_pending[IRQ_MARKS] = {};
    // A level-7 interrupt asked for outside the CPU (the special event): set until the CPU
    // takes it at its next instruction boundary, whatever the interrupt mask.
    int32_t level7_request = 0;
};
extern irq_dma_state irq_dma;

constexpr uint16_t INTF_SETCLR = 0x8000;
constexpr uint16_t INTF_INTEN = 0x4000;
constexpr uint16_t INTF_EXTER = 0x2000;
constexpr uint16_t INTF_BLIT = 0x0040;
constexpr uint16_t INTF_VERTB = 0x0020;
constexpr uint16_t INTF_COPER = 0x0010;
constexpr uint16_t INTF_PORTS = 0x0008;

constexpr uint16_t DMAF_AUDIO = 0x000F;
constexpr uint16_t DMAF_DSKEN = 0x0010;
constexpr uint16_t DMAF_SPREN = 0x0020;
constexpr uint16_t DMAF_BLTEN = 0x0040;
constexpr uint16_t DMAF_COPEN = 0x0080;
constexpr uint16_t DMAF_BPLEN = 0x0100;
constexpr uint16_t DMAF_DMAEN = 0x0200;
constexpr uint16_t DMAF_BLTPRI = 0x0400;
constexpr uint16_t DMAF_BZERO = 0x2000;
constexpr uint16_t DMAF_BBUSY = 0x4000;

// The DMA channels of bits are on in dmacon: their enable bits and the master enable all set.
// Without a value, in DMACON as it stands.
constexpr bool dma_channel_on(uint16_t dmacon, uint16_t bits)
{
    return (dmacon & (bits | DMAF_DMAEN)) == (bits | DMAF_DMAEN);
}
inline bool dma_channel_on(uint16_t bits) { return dma_channel_on(irq_dma.dmacon, bits); }

// What an INTREQ write tells the components above this file: the audio channels' hook for
// their request bits (0x0780), and the re-check of the interrupt sources that hold their
// line (the serial port's receive buffer, then the CIAs) after intreq_write. Set by the
// register space when the program starts; until then both do nothing.
struct interrupt_hooks {
    void (*audio_requests)(uint16_t value);
    void (*recheck_sources)();
};
extern interrupt_hooks irq_hooks;

// Raises (bit 15 set) or clears requests, then re-checks the interrupt sources.
void intreq_write(uint16_t value);
// The same without the re-checks (for the CIAs and the serial port themselves).
void intreq_write_core(uint16_t value);
uint16_t intreq_read();
// The level 1-6 of the interrupt to take, or -1.
int interrupt_level();
// Asks for a level-7 interrupt (level7_request).
void post_level7_interrupt();
// The CPU loop's take of a level-7 request: true (and the request gone) when there was one.
inline bool take_level7_request()
{
    if (!irq_dma.level7_request)
        return false;
    irq_dma.level7_request = 0;
    return true;
}
// DMACON set to value as it stands, without a write's effects: a forced blit end holds the
// blitter's DMA on while it runs and then puts the old value back.
inline void dmacon_hold(uint16_t value) { irq_dma.dmacon = value; }
void write_intena(uint16_t value);
// Sets (bit 15 set) or clears DMACON bits (0-12 are kept) and answers the DMACON before.
uint16_t dmacon_write_bits(uint16_t value);
// Sets (bit 15 set) or clears ADKCON bits.
void adkcon_write_bits(uint16_t value);
// The chipset reset: interrupts and DMA off (enables, DMACON), and ADKCON cleared.
void irq_dma_reset_enables();
void adkcon_reset();
// After a state restore: the marks of the restored requests are made afresh, at the current
// time, and the CPU looks at the interrupts again.
void irq_marks_renew();

// The fields of the "CHIP" state chunk that belong here: DMACON (restored without the
// blitter's status bits), INTENA and INTREQ, ADKCON.
void describe_dmacon_register(state_io &io);
void describe_interrupt_registers(state_io &io);
void describe_adkcon_register(state_io &io);
