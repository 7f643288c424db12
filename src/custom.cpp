// The custom register space (bank, read and write dispatch, shadow, bus value, names), the
// DMACON and ADKCON writes' effects on the chips, and the chipset's start-up, reset and
// preferences. Entry points: custom_reg_bank (the CPU's accesses), custom_register_write (the
// one write dispatch: CPU, copper, state restore), custom_register_peek (reads
// without effect, also the bank's peek), write_dmacon, custom_chip_init, chipset_reset,
// apply_chipset_prefs, dump_custom_registers, and the fields of the "CHIP" chunk kept here
// (describe_chipset_mask, describe_bus_value).
#include "custom.h"


#include "access_report.h"
#include "audio.h"
#include "autoconf.h"
#include "bitplanes.h"
#include "chipbus.h"
#include "blitter.h"
#include "cart.h"
#include "cia.h"
#include "copper.h"
#include "line_handler.h"
#include "disk.h"
#include "drawing.h"
#include "events.h"
#include "expansion.h"
#include "host_timer.h"
#include "inputdevice.h"
#include "linerec.h"
#include "log.h"
#include "newcpu.h"
#include "options.h"
#include "rtc.h"
#include "savestate.h"
#include "serial.h"
#include "shortcuts.h"
#include "sprites.h"
#include "traps.h"

// A CPU access enters through the bank functions, which run deferred work and bring the copper up
// to the beam position before touching a register. Writes then go through a table of handlers
// indexed by register offset, while reads are tried as registers with a read effect, then as plain
// readable ones, and last as a bus read that loops back into the write dispatch. Written and read
// words are kept in the shadow of reg_space, which the peeks and the register dump use. Reset and
// preference changes replay register writes or rebuild tables, so that derived state follows the
// registers.
register_space_state reg_space;

// The interrupt sources that hold their line answer every INTREQ write by looking at it
// again: the serial port's receive buffer, then the CIAs.
static void recheck_interrupt_sources()
{
    serial_check_rbf();
    cia_check_interrupts();
}

// The interrupt control knows no chip: the register space hands it the calls it makes
// upwards when the program starts.
static const bool irq_hooks_set = [] {
    // The bool's value carries nothing; its initialiser is there to make this assignment run
    // during static initialisation.
    irq_hooks = {audio_stub, recheck_interrupt_sources};
    return true;
}();

static inline bool ecs_agnus_only() { return ecs_agnus() && !aga(); }

// ---- Register names -------------------------------------------------------------------------

#define REG_R(name, off) {name, 0xDFF000 + (off), 1, 0}
// The third field is 1 for a readable register and 2 for a written one. In the flags, 1 goes with
// the high half of a pointer and 2 with the low half, 4 with registers that ECS adds and 8 with
// those of AGA. They combine: BPL8PTH has 9, which is 1 and 8.
#define REG_W(name, off, flags) {name, 0xDFF000 + (off), 2, flags}
// Channels lie 16 bytes apart, so AUD3VOL is at 0xA8 + 0x30 = 0xD8.
#define REG_AUDIO(n)                                                                             \
    REG_W("AUD" #n "LCH", 0xA0 + 0x10 * (n), 1), REG_W("AUD" #n "LCL", 0xA2 + 0x10 * (n), 2),    \
        REG_W("AUD" #n "LEN", 0xA4 + 0x10 * (n), 0), REG_W("AUD" #n "PER", 0xA6 + 0x10 * (n), 0), \
        REG_W("AUD" #n "VOL", 0xA8 + 0x10 * (n), 0), REG_W("AUD" #n "DAT", 0xAA + 0x10 * (n), 0)
// Plane names count from 1 but offsets from 0, hence the n - 1: BPL3PTH is at 0xE0 + 8 = 0xE8.
// w_bplpt hands on the plane counted from 0.
#define REG_BPLPT(n, hi, lo) \
    REG_W("BPL" #n "PTH", 0xE0 + 4 * ((n) - 1), hi), REG_W("BPL" #n "PTL", 0xE2 + 4 * ((n) - 1), lo)
#define REG_SPRPT(n) REG_W("SPR" #n "PTH", 0x120 + 4 * (n), 1), REG_W("SPR" #n "PTL", 0x122 + 4 * (n), 2)
#define REG_SPR(n)                                                                              \
    REG_W("SPR" #n "POS", 0x140 + 8 * (n), 0), REG_W("SPR" #n "CTL", 0x142 + 8 * (n), 0),       \
        REG_W("SPR" #n "DATA", 0x144 + 8 * (n), 0), REG_W("SPR" #n "DATB", 0x146 + 8 * (n), 0)
// The two digits are pasted into the name and joined as a decimal number for the offset:
// REG_COLOR(1, 7) gives COLOR17 at 0x180 + 34 = 0x1A2.
#define REG_COLOR(a, b) REG_W("COLOR" #a #b, 0x180 + 2 * ((a) * 10 + (b)), 0)
#define REG_COLOR_DECADE(a)                                                                    \
    REG_COLOR(a, 0), REG_COLOR(a, 1), REG_COLOR(a, 2), REG_COLOR(a, 3), REG_COLOR(a, 4),      \
        REG_COLOR(a, 5), REG_COLOR(a, 6), REG_COLOR(a, 7), REG_COLOR(a, 8), REG_COLOR(a, 9)

// A register with separate read and write addresses has an entry for each, such as DMACONR at
// 0x002 and DMACON at 0x096.
const custom_register_name custom_register_names[] = {
    REG_R("DMACONR", 0x002), REG_R("VPOSR", 0x004), REG_R("VHPOSR", 0x006),
    REG_R("JOY0DAT", 0x00A), REG_R("JOT1DAT", 0x00C), REG_R("CLXDAT", 0x00E),
    REG_R("ADKCONR", 0x010), REG_R("POT0DAT", 0x012), REG_R("POT1DAT", 0x014),
    REG_R("POTGOR", 0x016), REG_R("SERDATR", 0x018), REG_R("DSKBYTR", 0x01A),
    REG_R("INTENAR", 0x01C), REG_R("INTREQR", 0x01E),
    REG_W("DSKPTH", 0x020, 1), REG_W("DSKPTL", 0x022, 2), REG_W("DSKLEN", 0x024, 0),
    REG_W("VPOSW", 0x02A, 0), REG_W("VHPOSW", 0x02C, 0), REG_W("COPCON", 0x02E, 0),
    REG_W("SERDAT", 0x030, 0), REG_W("SERPER", 0x032, 0), REG_W("POTGO", 0x034, 0),
    REG_W("JOYTEST", 0x036, 0), REG_W("STREQU", 0x038, 0), REG_W("STRVBL", 0x03A, 0),
    REG_W("STRHOR", 0x03C, 0), REG_W("STRLONG", 0x03E, 0),
    REG_W("BLTCON0", 0x040, 0), REG_W("BLTCON1", 0x042, 0), REG_W("BLTAFWM", 0x044, 0),
    REG_W("BLTALWM", 0x046, 0), REG_W("BLTCPTH", 0x048, 1), REG_W("BLTCPTL", 0x04A, 2),
    REG_W("BLTBPTH", 0x04C, 1), REG_W("BLTBPTL", 0x04E, 2), REG_W("BLTAPTH", 0x050, 1),
    REG_W("BLTAPTL", 0x052, 2), REG_W("BPTDPTH", 0x054, 1), REG_W("BLTDPTL", 0x056, 2),
    REG_W("BLTSIZE", 0x058, 0), REG_W("BLTCON0L", 0x05A, 4), REG_W("BLTSIZV", 0x05C, 4),
    REG_W("BLTSIZH", 0x05E, 4), REG_W("BLTCMOD", 0x060, 0), REG_W("BLTBMOD", 0x062, 0),
    REG_W("BLTAMOD", 0x064, 0), REG_W("BLTDMOD", 0x066, 0), REG_W("BLTCDAT", 0x070, 0),
    REG_W("BLTBDAT", 0x072, 0), REG_W("BLTADAT", 0x074, 0), REG_W("BLTDDAT", 0x076, 0),
    {"LISAID", 0xDFF07C, 1, 8}, REG_W("DSKSYNC", 0x07E, 0),
    REG_W("COP1LCH", 0x080, 1), REG_W("COP1LCL", 0x082, 2), REG_W("COP2LCH", 0x084, 1),
    REG_W("COP2LCL", 0x086, 2), REG_W("COPJMP1", 0x088, 0), REG_W("COPJMP2", 0x08A, 0),
    REG_W("DIWSTRT", 0x08E, 0), REG_W("DIWSTOP", 0x090, 0), REG_W("DDFSTRT", 0x092, 0),
    REG_W("DDFSTOP", 0x094, 0), REG_W("DMACON", 0x096, 0), REG_W("CLXCON", 0x098, 0),
    REG_W("INTENA", 0x09A, 0), REG_W("INTREQ", 0x09C, 0), REG_W("ADKCON", 0x09E, 0),
    REG_AUDIO(0), REG_AUDIO(1), REG_AUDIO(2), REG_AUDIO(3),
    REG_BPLPT(1, 1, 2), REG_BPLPT(2, 1, 2), REG_BPLPT(3, 1, 2), REG_BPLPT(4, 1, 2),
    REG_BPLPT(5, 1, 2), REG_BPLPT(6, 9, 10), REG_BPLPT(7, 9, 10), REG_BPLPT(8, 9, 10),
    REG_W("BPLCON0", 0x100, 0), REG_W("BPLCON1", 0x102, 0), REG_W("BPLCON2", 0x104, 0),
    REG_W("BPLCON3", 0x106, 8), REG_W("BPL1MOD", 0x108, 0), REG_W("BPL2MOD", 0x10A, 0),
    REG_W("BPLCON4", 0x10C, 8), REG_W("CLXCON2", 0x10E, 8),
    REG_W("BPL1DAT", 0x110, 0), REG_W("BPL2DAT", 0x112, 0), REG_W("BPL3DAT", 0x114, 0),
    REG_W("BPL4DAT", 0x116, 0), REG_W("BPL5DAT", 0x118, 0), REG_W("BPL6DAT", 0x11A, 0),
    REG_W("BPL7DAT", 0x11C, 8), REG_W("BPL8DAT", 0x11E, 8),
    REG_SPRPT(0), REG_SPRPT(1), REG_SPRPT(2), REG_SPRPT(3),
    REG_SPRPT(4), REG_SPRPT(5), REG_SPRPT(6), REG_SPRPT(7),
    REG_SPR(0), REG_SPR(1), REG_SPR(2), REG_SPR(3), REG_SPR(4), REG_SPR(5), REG_SPR(6), REG_SPR(7),
    REG_COLOR_DECADE(0), REG_COLOR_DECADE(1), REG_COLOR_DECADE(2),
    REG_COLOR(3, 0), REG_COLOR(3, 1),
    REG_W("HTOTAL", 0x1C0, 4), REG_W("HSSTOP", 0x1C2, 4), REG_W("HBSTRT", 0x1C4, 4),
    REG_W("HBSTOP", 0x1C6, 4), REG_W("VTOTAL", 0x1C8, 4), REG_W("VSSTOP", 0x1CA, 4),
    REG_W("VBSTRT", 0x1CC, 4), REG_W("VBSTOP", 0x1CE, 4), REG_W("BEAMCON0", 0x1DC, 4),
    REG_W("HSSTRT", 0x1DE, 4), REG_W("VSSTRT", 0x1E0, 4), REG_W("HCENTER", 0x1E2, 4),
    REG_W("DIWHIGH", 0x1E4, 4), REG_W("FMODE", 0x1FC, 8),
};
const int custom_register_name_count =
    static_cast<int>(sizeof custom_register_names / sizeof custom_register_names[0]);

#undef REG_R
#undef REG_W
#undef REG_AUDIO
#undef REG_BPLPT
#undef REG_SPRPT
#undef REG_SPR
#undef REG_COLOR
#undef REG_COLOR_DECADE

// ---- DMA control ------------------------------------------------------------------------------

static bool copper_dma_on(uint16_t d)
{
    // Takes the DMACON value as an argument, so that write_dmacon can put the same question to the
    // old bits and the new ones.
    return dma_channel_on(d, DMAF_COPEN);
}

void write_dmacon(int hpos, uint16_t value)
{
    // The display and the blitter first run up to hpos under the old DMA bits; after the write
    // their past cycles would be judged by the new ones.
    display_catch_up(hpos);
    blitter_cycle_step(hpos);
    // Bit 15 of the written value chooses between setting and clearing the other bits, so the
    // value alone does not tell the new state. Everything below compares the old register with
    // irq_dma.dmacon instead.
    uint16_t old = dmacon_write_bits(value);

    bool copper_was = copper_dma_on(old), copper_is = copper_dma_on(irq_dma.dmacon);
    if (copper_was != copper_is)
        copper_dma_switched(hpos, copper_is);

    // Only a rise of the priority bit while the blitter is busy counts. A program that sets the
    // bit before starting a blit does not pass here.
    if (!(old & DMAF_BLTPRI) && (irq_dma.dmacon & DMAF_BLTPRI) && blt.blitter_state != BLT_idle) {
        if (!reg_space.blitpri_warned) {
            log_message("warning: program is doing blitpri hacks.\n");
            reg_space.blitpri_warned = 1;
        }
        // handle_special_flags reads this flag after the instruction and lets the chipset run on
        // while the CPU waits.
        m68k.special_flags |= CPU_WAITS_FOR_BLITTER;
        blitter_cycle_step(hpos);
    }
    // This tests the new state and not a change, so a write that leaves blitter DMA on makes the
    // call again.
    if (dma_channel_on(DMAF_BLTEN))
        blitter_dma_came_on();
    if (!dma_channel_on(DMAF_BLTPRI | DMAF_BLTEN)) {
        // Without this the flag would stay set after the wait it stands for has ended.
        m68k.special_flags &= ~CPU_WAITS_FOR_BLITTER;
        blitter_cycle_step(hpos);
    }

    // The exclusive or leaves the bits that differ. The master enable is part of both tests below
    // because it gates every channel: going from 0x0300 to 0x0100 changes only that bit, yet both
    // the audio and the bitplanes have to be told.
    uint16_t changed = old ^ irq_dma.dmacon;
    if (changed & (DMAF_AUDIO | DMAF_DMAEN))
        audio_dma_change(0);
    if (changed & (DMAF_BPLEN | DMAF_DMAEN))
        bitplane_dma_changed(hpos);
    // The calls above can change which events are armed, so the next due time is worked out last.
    schedule_next_event();
}

static void write_adkcon(int hpos, uint16_t value)
{
    // Sound up to now is produced with the old modulation bits before they change. With sound
    // output off there is nothing to catch up.
    if (current_prefs.sound_output > 0)
        audio_catch_up();
    adkcon_write_bits(value);
    audio_set_modulation();
    disk_dma_update(hpos);
    // Bit 11 is the serial break. It matters only when this write names it, and the state passed
    // on is the one after the write: 0x8800 sets the bit and passes 1, 0x0800 clears it and passes
    // 0.
    if (value & 0x0800)
        serial_uart_break((irq_dma.adkcon >> 11) & 1);
}

// ---- Write dispatch ---------------------------------------------------------------------------

using reg_write_fn = void (*)(int hpos, uint32_t offset, uint16_t value, int from_read);

// A written read-only register performs its read side effect (result discarded); on ECS
// Agnus without AGA an unassigned write leaves 0xFFFF on the bus.
static void w_unassigned(int hpos, uint32_t offset, uint16_t, int from_read)
{
    if (!from_read) {
        // CLXDAT at 0x00E is absent here because it has a handler of its own, w_clxdat.
        switch (offset) {
        // Reading DMACONR has its effect by bringing the blitter up to hpos, so that step is what
        // a write repeats.
        case 0x002: blitter_cycle_step(hpos); break;
        case 0x00A: input_read_joy0dat(); break;
        case 0x00C: input_read_joy1dat(); break;
        case 0x012: input_read_pot0dat(); break;
        case 0x014: input_read_pot1dat(); break;
        case 0x016: input_read_potgor(); break;
        case 0x018: serdatr_read(); break;
        case 0x01A: disk_dskbytr_read(hpos); break;
        default: break;
        }
    }
    // This replaces the value custom_register_write has just put on the bus. A bus_read that led
    // here took its copy earlier and still returns the old value.
    if (ecs_agnus_only())
        drive_bus_value(0xFFFF);
}

// The written value is dropped; what remains is the clearing that a read of the collision register
// causes.
static void w_clxdat(int, uint32_t, uint16_t, int) { clxdat_clear(); }
static void w_dskpth(int, uint32_t, uint16_t v, int) { disk_dskpth_write(v); }
static void w_dskptl(int, uint32_t, uint16_t v, int) { disk_dskptl_write(v); }
static void w_dsklen(int hpos, uint32_t, uint16_t v, int) { disk_dsklen_write(v, hpos); }
static void w_dskdat(int, uint32_t, uint16_t v, int) { disk_dskdat_write(v); }
static void w_dsksync(int hpos, uint32_t, uint16_t v, int) { disk_dsksync_write(hpos, v); }
static void w_vposw(int, uint32_t, uint16_t v, int) { write_vposw(v); }
static void w_copcon(int, uint32_t, uint16_t v, int) { write_copcon(v); }
static void w_serdat(int, uint32_t, uint16_t v, int) { serdat_write(v); }
static void w_serper(int, uint32_t, uint16_t v, int) { serper_write(v); }
static void w_potgo(int, uint32_t, uint16_t v, int) { input_write_potgo(v); }
static void w_joytest(int, uint32_t, uint16_t v, int) { input_write_joytest(v); }
static void w_blitter(int hpos, uint32_t offset, uint16_t v, int) { write_blitter_register(hpos, offset, v); }
// Without an ECS Agnus the blitter ignores the write, but the shadow and the bus have taken the
// value already.
static void w_blitter_ecs(int hpos, uint32_t offset, uint16_t v, int)
{
    if (ecs_agnus())
        write_blitter_register(hpos, offset, v);
}
static void w_coplc(int, uint32_t offset, uint16_t v, int)
{
    // Four bytes per list, high word first: 0x086 gives (0x06 >> 2) = 1 with bit 1 set, the low
    // half of the second list.
    write_coplc(static_cast<int>((offset - 0x080) >> 2), !(offset & 2), v);
}
// A strobe: the write itself restarts the copper and its value is ignored.
static void w_copjmp(int hpos, uint32_t offset, uint16_t, int) { write_copjmp(hpos, offset == 0x08A); }
static void w_diwstrt(int hpos, uint32_t, uint16_t v, int) { write_diwstrt(hpos, v); }
static void w_diwstop(int hpos, uint32_t, uint16_t v, int) { write_diwstop(hpos, v); }
static void w_ddfstrt(int hpos, uint32_t, uint16_t v, int) { write_ddfstrt(hpos, v); }
static void w_ddfstop(int hpos, uint32_t, uint16_t v, int) { write_ddfstop(hpos, v); }
static void w_dmacon(int hpos, uint32_t, uint16_t v, int) { write_dmacon(hpos, v); }
static void w_clxcon(int, uint32_t, uint16_t v, int) { write_clxcon(v); }
static void w_intena(int, uint32_t, uint16_t v, int) { write_intena(v); }
static void w_intreq(int, uint32_t, uint16_t v, int) { intreq_write(v); }
static void w_adkcon(int hpos, uint32_t, uint16_t v, int) { write_adkcon(hpos, v); }
static void w_audio(int, uint32_t offset, uint16_t v, int)
{
    // The distance from 0x0A0 splits into channel and register: 0x0B6 gives 0x16 >> 4 = channel 1,
    // and the low digit 6 picks its period.
    int channel = static_cast<int>((offset - 0x0A0) >> 4);
    switch (offset & 0x0F) {
    case 0x0: audio_write_lch(channel, v); break;
    case 0x2: audio_write_lcl(channel, v); break;
    case 0x4: audio_write_len(channel, v); break;
    case 0x6: audio_write_per(channel, v); break;
    case 0x8: audio_write_vol(channel, v); break;
    case 0xA: audio_write_dat(channel, v); break;
    default: break;
    }
}
static void w_bplpt(int hpos, uint32_t offset, uint16_t v, int)
{
    // For 0x0EA the distance is 0x0A, so the plane is 2, counted from 0, and bit 1 selects the low
    // half: BPL3PTL.
    int plane = static_cast<int>((offset - 0x0E0) >> 2);
    if (offset & 2)
        write_bplptl(hpos, v, plane);
    else
        write_bplpth(hpos, v, plane);
}
static void w_bplcon0(int hpos, uint32_t, uint16_t v, int) { write_bplcon0(hpos, v); }
static void w_bplcon1(int hpos, uint32_t, uint16_t v, int) { write_bplcon1(hpos, v); }
static void w_bplcon2(int hpos, uint32_t, uint16_t v, int) { write_bplcon2(hpos, v); }
// BPLCON3, BPLCON4 and CLXCON2 exist only on AGA; elsewhere the write ends here and their derived
// state is left alone.
static void w_bplcon3(int hpos, uint32_t, uint16_t v, int)
{
    if (aga())
        write_bplcon3(hpos, v);
}
static void w_bplcon4(int hpos, uint32_t, uint16_t v, int)
{
    if (aga())
        write_bplcon4(hpos, v);
}
static void w_clxcon2(int, uint32_t, uint16_t v, int)
{
    if (aga())
        write_clxcon2(v);
}
static void w_bpl1mod(int hpos, uint32_t, uint16_t v, int) { write_bpl1mod(hpos, v); }
static void w_bpl2mod(int hpos, uint32_t, uint16_t v, int) { write_bpl2mod(hpos, v); }
static void w_bpl1dat(int hpos, uint32_t, uint16_t v, int) { write_bpl1dat(hpos, v); }
static void w_sprpt(int hpos, uint32_t offset, uint16_t v, int)
{
    // For 0x136 the distance 0x16 >> 2 gives sprite 5, and bit 1 makes it the low half of the
    // pointer.
    write_sprite_pointer(hpos, static_cast<int>((offset - 0x120) >> 2), !(offset & 2), v);
}
static void w_sprite(int hpos, uint32_t offset, uint16_t v, int)
{
    // Eight bytes per sprite, with bits 2 and 1 choosing among POS, CTL, DATA and DATB: 0x152
    // gives sprite 2 and register 1, its CTL.
    write_sprite_register(hpos, static_cast<int>((offset - 0x140) >> 3),
                          static_cast<int>((offset >> 1) & 3), v);
}
static void w_color(int hpos, uint32_t offset, uint16_t v, int)
{
    // Two bytes per colour: 0x1A2 gives 0x22 >> 1 = colour 17.
    write_colour_register(hpos, static_cast<int>((offset - 0x180) >> 1), v);
}
static void w_beam(int, uint32_t offset, uint16_t v, int) { write_beam_register(offset, v); }
static void w_beamcon0(int, uint32_t, uint16_t v, int)
{
    if (ecs_agnus())
        write_beamcon0(v);
}
static void w_diwhigh(int hpos, uint32_t, uint16_t v, int) { write_diwhigh(hpos, v); }
// Unlike BPLCON3, this write is not dropped without AGA but passed on as 0, so the fetch mode
// stays at its plain setting whatever a program writes.
static void w_fmode(int hpos, uint32_t, uint16_t v, int) { write_fmode(hpos, aga() ? v : 0); }

// The handler of every register slot, indexed by offset / 2.
struct write_table {
    // The offset mask 0x1FE allows offsets up to 510, so 256 slots cover every index the dispatch
    // can form.
    reg_write_fn fn[256];
    // The empty initialiser of fn is there for the constexpr constructor, which before C++20 may
    // leave no member uninitialised.
    constexpr write_table() : fn()
    {
        // Filling every slot first means none is null, and custom_register_write calls through the
        // table without a test.
        for (auto &f : fn)
            f = w_unassigned;
        // The range includes its last offset, and a later call overrides an earlier one. The order
        // below matters for that reason: the ECS registers 0x05A to 0x05E are set after the whole
        // blitter range 0x040 to 0x066, and the other way round they would lose their chipset
        // test.
        auto set = [this](uint32_t from, uint32_t to, reg_write_fn f) {
            for (uint32_t o = from; o <= to; o += 2)
                fn[o >> 1] = f;
        };
        set(0x00E, 0x00E, w_clxdat);
        set(0x020, 0x020, w_dskpth);
        set(0x022, 0x022, w_dskptl);
        set(0x024, 0x024, w_dsklen);
        set(0x026, 0x026, w_dskdat);
        set(0x02A, 0x02A, w_vposw);
        set(0x02E, 0x02E, w_copcon);
        set(0x030, 0x030, w_serdat);
        set(0x032, 0x032, w_serper);
        set(0x034, 0x034, w_potgo);
        set(0x036, 0x036, w_joytest);
        set(0x040, 0x066, w_blitter);
        set(0x05A, 0x05E, w_blitter_ecs);
        set(0x070, 0x074, w_blitter);
        set(0x07E, 0x07E, w_dsksync);
        set(0x080, 0x086, w_coplc);
        set(0x088, 0x08A, w_copjmp);
        set(0x08E, 0x08E, w_diwstrt);
        set(0x090, 0x090, w_diwstop);
        set(0x092, 0x092, w_ddfstrt);
        set(0x094, 0x094, w_ddfstop);
        set(0x096, 0x096, w_dmacon);
        set(0x098, 0x098, w_clxcon);
        set(0x09A, 0x09A, w_intena);
        set(0x09C, 0x09C, w_intreq);
        set(0x09E, 0x09E, w_adkcon);
        // Each channel takes six words. The slots at 0x0AC and 0x0AE, and their like in the other
        // channels, stay unassigned.
        for (uint32_t ch = 0; ch < 4; ch++)
            set(0x0A0 + 0x10 * ch, 0x0AA + 0x10 * ch, w_audio);
        set(0x0E0, 0x0FE, w_bplpt);
        set(0x100, 0x100, w_bplcon0);
        set(0x102, 0x102, w_bplcon1);
        set(0x104, 0x104, w_bplcon2);
        set(0x106, 0x106, w_bplcon3);
        set(0x108, 0x108, w_bpl1mod);
        set(0x10A, 0x10A, w_bpl2mod);
        set(0x10C, 0x10C, w_bplcon4);
        set(0x10E, 0x10E, w_clxcon2);
        set(0x110, 0x110, w_bpl1dat);
        set(0x120, 0x13E, w_sprpt);
        set(0x140, 0x17E, w_sprite);
        set(0x180, 0x1BE, w_color);
        set(0x1C0, 0x1CE, w_beam);
        set(0x1DC, 0x1DC, w_beamcon0);
        set(0x1DE, 0x1E2, w_beam);
        set(0x1E4, 0x1E4, w_diwhigh);
        set(0x1FC, 0x1FC, w_fmode);
    }
};
static constexpr write_table write_handlers;

void custom_register_write(int hpos, uint32_t address, uint32_t value, int from_read)
{
    // A fetch lagging behind the chip bus's colour clocks is brought up before the write can
    // change what it reads or the bus value; the display looks at the next colour clock again.
    display_sync();
    display_wake();
    // Only bits 8 to 1 count, so 0xDFF096, 0xDFF097 and the bare offset 0x096 all reach DMACON.
    // That is why bus_read can pass an offset where an address is expected.
    uint32_t offset = address & 0x1FE;
    uint16_t v = static_cast<uint16_t>(value);
    // The bus and the shadow are set before the handler runs, so a handler can still put another
    // value on the bus, as w_unassigned does.
    drive_bus_value(v);
    put_be16(reg_space.custom_reg_shadow + offset, v);
    write_handlers.fn[offset >> 1](hpos, offset, v, from_read);
}

// ---- Read dispatch ----------------------------------------------------------------------------

static uint16_t lisaid_value()
{
    // AGA is asked first, so its identity value is given whatever ecs_denise() answers for such a
    // machine.
    if (aga())
        return 0x00F8;
    if (ecs_denise())
        return 0x00FC;
    return 0xFFFF;
}

// Bit 8 of BPLCON2 turns colour reading on. When this is false, read_without_effect answers 0xFFFF
// for the whole palette.
static bool colour_readable() { return aga() && (bpl.bplcon2 & 0x0100); }

// A write-only or unassigned register: the bus value is returned and written back.
static uint16_t bus_read(int hpos, uint32_t offset)
{
    // The display and the blitter are brought up to hpos first, because their own transfers can
    // change what is on the bus.
    display_catch_up(hpos);
    blitter_cycle_step(hpos);
    // The value is copied before the write, which can replace last_bus_value.
    uint16_t v = last_bus_value;
    // This is a real write: reading offset 0x096 puts the bus value into DMACON with all the
    // effects of write_dmacon. The last argument marks it as coming from a read.
    custom_register_write(hpos, offset, v, 1);
    return v;
}

// The readable registers whose read changes nothing; answers false for every other offset.
static bool read_without_effect(uint32_t offset, uint16_t *v)
{
    // COPCON at 0x02E is answered here with a constant, so reading it does not write the bus value
    // back as other write-only registers do.
    switch (offset) {
    case 0x004: *v = read_vposr(); return true;
    case 0x006: *v = read_vhposr(); return true;
    case 0x010: *v = irq_dma.adkcon; return true;
    case 0x01C: *v = irq_dma.intena; return true;
    case 0x01E: *v = irq_dma.intreq; return true;
    case 0x02E: *v = 0xFFFF; return true;
    case 0x07C: *v = lisaid_value(); return true;
    default: break;
    }
    // Answering for the palette even when it is unreadable keeps such a read away from bus_read,
    // which would overwrite the colour.
    if (offset >= 0x180 && offset < 0x1C0) {
        *v = colour_readable() ? read_colour_register(static_cast<int>((offset - 0x180) >> 1)) : 0xFFFF;
        return true;
    }
    return false;
}

static uint16_t read_register(int hpos, uint32_t offset)
{
    switch (offset) {
    // The blitter runs up to hpos first, since DMACONR reports whether it is busy.
    case 0x002: blitter_cycle_step(hpos); return dmaconr_value();
    case 0x00A: return input_read_joy0dat();
    case 0x00C: return input_read_joy1dat();
    case 0x00E: return clxdat_read();
    case 0x012: return input_read_pot0dat();
    case 0x014: return input_read_pot1dat();
    case 0x016: return input_read_potgor();
    case 0x018: return serdatr_read();
    case 0x01A: return disk_dskbytr_read(hpos);
    default: break;
    }
    uint16_t v;
    // Whatever neither this nor the switch above knows falls through to bus_read.
    if (read_without_effect(offset, &v))
        return v;
    return bus_read(hpos, offset);
}

uint16_t custom_register_peek(uint32_t address)
{
    uint32_t offset = address & 0x1FE;
    switch (offset) {
    // The blitter is not stepped here as it is in read_register, because a peek must change
    // nothing; its busy state can therefore lag behind the beam.
    case 0x002: return dmaconr_value();
    // Registers whose read has an effect show the value they last returned.
    case 0x00A: case 0x00C: case 0x00E: case 0x012: case 0x014: case 0x016: case 0x018: case 0x01A:
        return custom_shadow_word(offset);
    default: break;
    }
    uint16_t v;
    if (read_without_effect(offset, &v))
        return v;
    // The bus value is shown without the write-back that bus_read does.
    return last_bus_value;
}

// The bank's peek; a word at an odd address is the two registers' bytes beside it.
static uint32_t custom_reg_wpeek(uint32_t addr)
{
    if (!(addr & 1))
        return custom_register_peek(addr);
    // With 0x1234 in the register below and 0x5678 in the one above, the result is the low byte of
    // the first and the high byte of the second: 0x3456.
    uint32_t first = custom_register_peek(addr & ~1u), second = custom_register_peek((addr & ~1u) + 2);
    return ((first << 8) | (second >> 8)) & 0xFFFF;
}

// ---- The "CHIP" chunk's fields ------------------------------------------------------------------

void describe_chipset_mask(state_io &io)
{
    // The same call serves saving and restoring; only a restore takes the value over.
    const uint32_t mask = io.value_u32(current_prefs.chipset);
    if (io.restoring())
        current_prefs.chipset = pending_prefs.chipset = mask & 7;
}

// ---- The bank ---------------------------------------------------------------------------------

// Every access first runs the work left behind the clock (a CPU off the chip bus comes here
// straight from its own time), then brings the copper up to the current position.
static inline void copper_catch_up(int hpos)
{
    run_deferred_work();
    // The copper is about to be run directly, so its armed event is taken off. The flag raised in
    // its place makes the run loop call sync_copper after the instruction.
    if (event_table[EV_COPPER].active) {
        event_disarm(EV_COPPER);
        schedule_next_event();
        m68k.special_flags |= COPPER_CATCH_UP_DUE;
    }
    if (cop_state.copper_active)
        run_copper_to_hpos(hpos);
}

// The full word read of an even address.
static uint16_t read_even_word(uint32_t addr, int hpos)
{
    copper_catch_up(hpos);
    // These regions answer before the register decode, so that a read of 0xDE0002 is not taken for
    // a mirror of DMACONR and no register has its read effect. The copper has been brought up all
    // the same.
    if (current_prefs.cpu_type >= 2) {
        uint32_t region = addr & 0xFF0000;
        if (region == 0xDE0000)
            return 0x7F7F;
        if (region == 0xDD0000)
            return 0xFFFF;
    }
    uint32_t offset = addr & 0x1FE;
    uint16_t v = read_register(hpos, offset);
    // custom_register_peek depends on this copy for the registers whose read has an effect.
    put_be16(reg_space.custom_reg_shadow + offset, v);
    return v;
}

static uint32_t custom_reg_wget(uint32_t addr)
{
    int hpos = current_hpos();
    if (!(addr & 1))
        return read_even_word(addr, hpos);
    // Both registers are read in full, each with its read effect and at the same beam position,
    // though only one byte of each is used.
    uint32_t first = read_even_word(addr & ~1u, hpos);
    uint32_t second = read_even_word((addr & ~1u) + 2, hpos);
    return ((first << 8) | (second >> 8)) & 0xFFFF;
}

static uint32_t custom_reg_bget(uint32_t addr)
{
    // A byte read performs the whole word read with its effects, then picks the high byte for an
    // even address or the low byte for an odd one.
    uint16_t v = read_even_word(addr & ~1u, current_hpos());
    return (addr & 1) ? (v & 0xFF) : (v >> 8);
}

static uint32_t custom_reg_lget(uint32_t addr)
{
    // The high word is read in a statement of its own because C++ leaves the order of the two
    // operands of | open, and register reads can have effects.
    uint32_t high = custom_reg_wget(addr);
    return (high << 16) | custom_reg_wget(addr + 2);
}

static void custom_reg_wput(uint32_t addr, uint32_t value)
{
    int hpos = current_hpos();
    copper_catch_up(hpos);
    custom_register_write(hpos, addr, value, 0);
}

static void custom_reg_lput(uint32_t addr, uint32_t value)
{
    // The high word goes first to the lower address, so a long write to a pointer such as COP1LC
    // sets its high half and then its low half.
    custom_reg_wput(addr, value >> 16);
    custom_reg_wput(addr + 2, value & 0xFFFF);
}

static void custom_reg_bput(uint32_t addr, uint32_t value)
{
    int hpos = current_hpos();
    copper_catch_up(hpos);
    // The byte lands on both halves of the word: 0x5A is written as 0x5A5A, whether the address is
    // even or odd, so the other half of the register does not keep its old value.
    custom_register_write(hpos, addr & ~1u, (value & 0xFF) * 0x0101, 0);
    uint32_t pc = guest_pc(&m68k);
    // Writes made by ROM code are not reported, and the counter stops the log after ten messages.
    if (reg_space.byte_put_warnings < 10 && !pc_in_rom_space(pc)) {
        log_message("Byte put to custom register %04X PC=%08X\n", addr, pc);
        reg_space.byte_put_warnings++;
    }
}

mem_bank custom_reg_bank = {custom_reg_lget, custom_reg_wget, custom_reg_bget, custom_reg_lput,
                            custom_reg_wput, custom_reg_bput, bad_translation, check_none, nullptr,
                            custom_reg_wpeek};

void custom_register_banks()
{
    memory_map_register(map_step::custom_regs, &custom_reg_bank, 0xC0, 0x20, bus_route::chip_bus);
}

// ---- Start-up ---------------------------------------------------------------------------------

int custom_chip_init()
{
    line_records_alloc();
    // The trap stubs sit at fixed offsets, so the cursor is saved here and put back after them;
    // later code emission then goes on where it had stopped.
    uint32_t cursor = rtarea_current();
    rtarea_set_cursor(RTAREA_BASE + 0xFF70);
    rtarea_emit_trap(trap_add(mouse_position_trap, 0, nullptr));
    rtarea_set_cursor(RTAREA_BASE + 0xFFA0);
    rtarea_emit_trap(trap_add(time_of_day_trap, 0, nullptr));
    rtarea_set_cursor(cursor);
    build_sprite_tables();
    build_blit_tables();
    drawing_setup();
    build_fetch_patterns();
    host_timer.timebase_hz = current_prefs.use_tbc ? tb_get_frequency() : host_timebase();
    bus_noise_seed(0);
    return 1;
}

// ---- Reset ------------------------------------------------------------------------------------

// The break request and bit 0x2000 survive a chipset reset.
constexpr uint32_t FLAGS_KEPT_BY_RESET = RUN_LOOP_BREAK | 0x2000;

void chipset_reset()
{
    // Work left behind the clock happened before the reset: it runs first, up to the clock,
    // and so does a fetch that lags behind the chip bus (its reads move the plane pointers).
    run_deferred_work();
    // In a restore or rewind the registers already hold the loaded state, and a lagging fetch
    // would move the loaded plane pointers.
    if (state_mode == STATE_MODE_IDLE)
        display_sync();
    log_message("reset at %x\n", guest_pc(&m68k));
    // An ordinary reset starts the registers afresh. A restore or rewind skips this block, which
    // would wipe what was just loaded.
    if (state_mode == STATE_MODE_IDLE) {
        // A chipset chosen while the machine was running takes effect here.
        current_prefs.chipset = pending_prefs.chipset;
        line_records_reset();
        sprites_reset();
        irq_dma_reset_enables();
        write_copcon(0);
        disk_dsklen_write(0, 0);
        bitplanes_reset();
    }
    expamem_boards_reset();
    boot_rom_a1000_install();
    disk_reset_all();
    reset_cias();
    beam_to_frame_top();
    // This comes after the disk and CIA resets, so flags raised by them are dropped as well.
    m68k.special_flags &= FLAGS_KEPT_BY_RESET;
    input_pointer_trap_off();
    line_records_clear_frame_tables();

    copper_reset();
    blitter_reset();
    display_window_close();
    beam_reset();

    audio_clear_channels();
    // Only a restore keeps its ADKCON; an ordinary reset and a rewind both pass through here.
    if (state_mode != STATE_MODE_RESTORING) {
        adkcon_reset();
        serial_uart_break(0);
        audio_set_modulation();
    }
    sprites_clear_positions();
    drawing_setup();
    begin_line_records();
    sprites_take_position_shift();

    if (state_mode == STATE_MODE_RESTORING) {
        audio_set_modulation();
        irq_marks_renew();
        // Sources that hold their interrupt line have to assert it again from their restored
        // state.
        recheck_interrupt_sources();
        copper_frame_restart();
        // Every value derived from BPLCON0 and FMODE is rebuilt from the restored registers.
        uint16_t restored_bplcon0 = bpl.bplcon0;
        // This write replaces bpl.bplcon0, hence the copy taken before it. Going through 0 makes
        // the second write a change of value, unless the restored one is 0 itself.
        write_bplcon0(0, 0);
        write_bplcon0(0, restored_bplcon0);
        // As in w_fmode, a machine without AGA gets 0 whatever the restored field holds.
        write_fmode(0, aga() ? bpl.fmode : 0);
        line_records_rerecord_colours();
        clxcon_rebuild();
        log_message("State restored\n");
        dump_custom_registers();
        sprites_count_armed();
        // The loaded state can carry an armed audio event, which has no use when sound output is
        // off.
        if (current_prefs.sound_output == 0) {
            event_disarm(EV_AUDIO);
            schedule_next_event();
        }
    }
    sprites_take_resolution();
    cart_custom_reset();
    access_report_off();
}

// ---- Preferences ------------------------------------------------------------------------------

// The fetch tables, the drawing's set-up and the beam follow a new chipset or video standard,
// then the display window its new line length.
static void rebuild_fetch_patterns()
{
    build_fetch_patterns();
    drawing_reinit();
    init_beam_timing();
    compute_display_window();
}

void apply_chipset_prefs()
{
    // The settings up to the comparison below need no table rebuilt, so they are copied on every
    // call.
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate;
    // Asking takes the mark away, so the input settings are copied once for each change.
    if (input_take_config_dirty()) {
        input_copy_settings(&current_prefs, &pending_prefs);
        input_apply_config(&current_prefs);
    }
    current_prefs.immediate_blits = pending_prefs.immediate_blits;
    current_prefs.collision_level = pending_prefs.collision_level;
    // The rebuild is left out unless the chipset, the vsync setting or the video standard differs.
    if (current_prefs.chipset == pending_prefs.chipset && current_prefs.gfx_vsync == pending_prefs.gfx_vsync &&
        current_prefs.ntsc == pending_prefs.ntsc)
        return;
    current_prefs.chipset = pending_prefs.chipset;
    current_prefs.gfx_vsync = pending_prefs.gfx_vsync;
    // The standard is settled before rebuild_fetch_patterns, whose beam timing follows from it.
    if (current_prefs.ntsc != pending_prefs.ntsc) {
        current_prefs.ntsc = pending_prefs.ntsc;
        beam_standard_from_prefs();
    }
    rebuild_fetch_patterns();
}

void set_speed_shortcuts_off(bool off)
{
    if (off == speed_shortcuts_off)
        return;
    // The new setting is stored before the refreshes, which would otherwise make their choices by
    // the old one.
    speed_shortcuts_off = off;
    // The choices made under the old setting are taken again: the bank table's plain pointers
    // (and with them the CPU's plain PC block), the chip bus's quiet stretch and the display's
    // next colour clock with work.
    plain_pointers_refresh();
    display_wake();
}

// ---- The register dump ------------------------------------------------------

void dump_custom_registers()
{
    int hpos = current_hpos();
    // The blitter is stepped so that the DMACON value logged below, taken from dmaconr_value, is
    // current. The dump therefore moves the blitter on and is not a pure peek.
    blitter_cycle_step(hpos);
    log_message("DMACON: %x INTENA: %x INTREQ: %x VPOS: %x HPOS: %x\n", dmaconr_value(), irq_dma.intena, irq_dma.intreq,
                beam_line(), static_cast<unsigned>(hpos));
    log_message("COP1LC: %08lx, COP2LC: %08lx COPPTR: %08lx\n", static_cast<unsigned long>(copper_list_address(1)),
                static_cast<unsigned long>(copper_list_address(2)),
                static_cast<unsigned long>(copper_list_address(-1)));
    // The window and fetch limits are logged from the shadow, as the raw words last written, while
    // the BPLCON values below come from the display's own fields.
    log_message("DIWSTRT: %04x DIWSTOP: %04x DDFSTRT: %04x DDFSTOP: %04x\n", custom_shadow_word(0x08E),
                custom_shadow_word(0x090), custom_shadow_word(0x092), custom_shadow_word(0x094));
    log_message("BPLCON 0: %04x 1: %04x 2: %04x 3: %04x 4: %04x\n", bpl.bplcon0, bpl.bplcon1, bpl.bplcon2,
                bpl.bplcon3, bpl.bplcon4);
    log_frame_time_average();
}
