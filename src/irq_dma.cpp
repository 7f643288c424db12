// Interrupts and DMA control: the INTENA, INTREQ, DMACON and ADKCON bits, the request marks
// that delay a new interrupt by 4 colour clocks, the level the CPU takes, and the level-7
// request. Entry points: intreq_write/intreq_write_core, intreq_read, write_intena,
// interrupt_level, post_level7_interrupt/take_level7_request, dmacon_write_bits,
// adkcon_write_bits, the reset functions, and the fields of the "CHIP" chunk kept here.
// The DMACON and ADKCON writes' effects on the chips are the register space's.
#include "irq_dma.h"

#include "events.h"
#include "newcpu.h"
#include "savestate.h"

irq_dma_state irq_dma;

static void no_audio_requests(uint16_t) {}
static void no_recheck() {}
interrupt_hooks irq_hooks = {no_audio_requests, no_recheck};

// Every enabled, requested interrupt without a mark gets one at the current time.
static void mark_requests()
{
    m68k.special_flags |= INTERRUPT_CHECK;
    uint16_t active = irq_dma.intena & irq_dma.intreq;
    if (active == 0 || !(irq_dma.intena & INTF_INTEN))
        return;
    for (int i = 0; i < IRQ_MARKS; i++) {
        if ((active & (1u << i)) && !irq_dma.irq_pending[i].set) {
            irq_dma.irq_pending[i].set = 1;
            irq_dma.irq_pending[i].time = cycle_clock;
        }
    }
}

void intreq_write_core(uint16_t value)
{
    if (value & 0x0780)
        irq_hooks.audio_requests(value);
    if (value & INTF_SETCLR)
        irq_dma.intreq |= value & 0x7FFF;
    else
        irq_dma.intreq &= ~value;
    mark_requests();
}

void intreq_write(uint16_t value)
{
    intreq_write_core(value);
    irq_hooks.recheck_sources();
}

uint16_t intreq_read()
{
    return irq_dma.intreq;
}

void write_intena(uint16_t value)
{
    if (value & INTF_SETCLR) {
        irq_dma.intena |= value & 0x7FFF;
        mark_requests();
    } else {
        irq_dma.intena &= ~value;
    }
}

static constexpr int irq_levels[15] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6};

void post_level7_interrupt()
{
    irq_dma.level7_request = 1;
    m68k.special_flags |= INTERRUPT_CHECK;
}

// A request is taken once it has been marked for more than 2047 units (4 colour clocks);
// bit 14 has no mark and is taken at once. A young request does not hide an older one of a
// lower level, and it keeps the check flag set so that it is taken when it matures.

int interrupt_level()
{
    uint16_t active = irq_dma.intena & irq_dma.intreq;
    if (active == 0 || !(irq_dma.intena & INTF_INTEN)) {
        m68k.special_flags &= ~INTERRUPT_CHECK;
        return -1;
    }
    bool young_skipped = false;
    for (int i = 14; i >= 0; i--) {
        if (!(active & (1u << i)))
            continue;
        if (i < IRQ_MARKS && irq_dma.irq_pending[i].set && cycle_clock - irq_dma.irq_pending[i].time <= 2047) {
            young_skipped = true;
            continue;
        }
        if (i < IRQ_MARKS)
            irq_dma.irq_pending[i].set = 0;
        int level = irq_levels[i];
        if (static_cast<int>(m68k.imask) >= level && !young_skipped)
            m68k.special_flags &= ~INTERRUPT_CHECK;
        return level;
    }
    return -1;
}

void irq_marks_renew()
{
    m68k.special_flags |= INTERRUPT_CHECK;
    for (auto &m : irq_dma.irq_pending)
        m.set = 0;
    mark_requests();
}

// ---- DMA control ------------------------------------------------------------------------------

uint16_t dmacon_write_bits(uint16_t value)
{
    uint16_t old = irq_dma.dmacon;
    if (value & 0x8000)
        irq_dma.dmacon |= value & 0x7FFF;
    else
        irq_dma.dmacon &= ~value;
    irq_dma.dmacon &= 0x1FFF;
    return old;
}

void adkcon_write_bits(uint16_t value)
{
    if (value & 0x8000)
        irq_dma.adkcon |= value & 0x7FFF;
    else
        irq_dma.adkcon &= ~value;
}

void irq_dma_reset_enables()
{
    irq_dma.intena = 0;
    irq_dma.dmacon = 0;
}

void adkcon_reset()
{
    irq_dma.adkcon = 0;
}

// ---- The "CHIP" chunk's fields ------------------------------------------------------------------

void describe_dmacon_register(state_io &io)
{
    io.u16(irq_dma.dmacon, 0x1FFF);   // never the blitter's status bits
}

void describe_interrupt_registers(state_io &io)
{
    io.u16(irq_dma.intena, 0x7FFF);
    io.u16(irq_dma.intreq, 0x7FFF);
}

void describe_adkcon_register(state_io &io)
{
    io.u16(irq_dma.adkcon, 0x7FFF);
}
