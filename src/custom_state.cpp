// The custom chips' state chunks: "CHIP", an image of the register file in register order,
// and "AGAC", the 256 AGA colour registers. Saving reads the registers as they stand; a
// restore reads the body through the bounded reader and puts every value back masked to
// the bits its register holds, so that a damaged or hostile body cannot leave a value the
// chipset does not expect (an odd DMA pointer, a blit larger than the engine's tables).
// This file keeps the chunks' frame: the order of the fields and the unassigned words; the
// components write and read their own fields through their functions.
// Entry points: save_custom_state and restore_custom_state ("CHIP"), save_aga_colors and
// restore_aga_colors ("AGAC"), chipset_pre_save_hook.
#include <cstring>

#include "audio.h"
#include "bitplanes.h"
#include "blitter.h"
#include "copper.h"
#include "custom.h"
#include "custom_beam.h"
#include "disk.h"
#include "gameports.h"
#include "inputdevice.h"
#include "linerec.h"
#include "log.h"
#include "missing.h"
#include "options.h"
#include "savestate.h"
#include "serial.h"
#include "sprites.h"

namespace {

void put_zeros(uint8_t **p, int words)
{
    for (int i = 0; i < words; i++)
        state_put_u16(p, 0);
}

void skip_words(state_reader *r, int words)
{
    for (int i = 0; i < words; i++)
        state_get_u16(r);
}

// A blit size as the engine takes it: 1 to the largest, a stored 0 meaning the largest as
// the size registers have it.
int blit_size_in_range(uint16_t v, int largest)
{
    return ((static_cast<int>(v) - 1) & (largest - 1)) + 1;
}

// Blitter registers go through the blitter's own write path, as a CPU write would.
void blitter_write(uint32_t offset, uint16_t value)
{
    blitter_register_write(current_hpos(), offset, value);
}

void blitter_write_pointer(uint32_t offset, uint32_t value)
{
    blitter_write(offset, static_cast<uint16_t>(value >> 16));
    blitter_write(offset + 2, static_cast<uint16_t>(value));
}

} // namespace

uint8_t *save_custom_state(size_t *length, uint8_t *buffer, int full)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(CHIP_CHUNK_ALLOC_BYTES));
    uint8_t *p = buffer;
    uint32_t disk_pointer;
    uint16_t dsklen, dsksync, dskbytr;
    disk_get_dma_regs(&disk_pointer, &dsklen, &dsksync, &dskbytr);

    save_chipset_mask(&p);
    state_put_u16(&p, 0);                        // 0x000
    save_dmacon_register(&p);                    // 0x002
    save_beam_position(&p);                      // 0x004-0x006
    state_put_u16(&p, 0);                        // 0x008
    state_put_u16(&p, input_read_joy0dat());     // 0x00A
    state_put_u16(&p, input_read_joy1dat());     // 0x00C
    state_put_u16(&p, clxdat & 0x7FFF);          // 0x00E
    save_adkcon_register(&p);                    // 0x010
    state_put_u16(&p, input_read_pot0dat());     // 0x012
    state_put_u16(&p, input_read_pot1dat());     // 0x014
    put_zeros(&p, 2);                            // 0x016-0x018
    state_put_u16(&p, dskbytr);                  // 0x01A
    save_interrupt_registers(&p);                // 0x01C-0x01E
    state_put_u32(&p, disk_pointer);             // 0x020
    state_put_u16(&p, dsklen);                   // 0x024
    put_zeros(&p, 2);                            // 0x026-0x028
    save_long_frame(&p);                         // 0x02A
    state_put_u16(&p, 0);                        // 0x02C
    state_put_u16(&p, copcon);                   // 0x02E
    state_put_u16(&p, serial_last_serdat());     // 0x030
    state_put_u16(&p, serial_last_serper());     // 0x032
    state_put_u16(&p, potgo_value);              // 0x034
    put_zeros(&p, 5);                            // 0x036-0x03E
    state_put_u16(&p, bltcon0);                  // 0x040
    state_put_u16(&p, bltcon1);                  // 0x042
    state_put_u16(&p, blit_info.afwm);           // 0x044
    state_put_u16(&p, blit_info.alwm);           // 0x046
    state_put_u32(&p, bltcpt);                   // 0x048
    state_put_u32(&p, bltbpt);                   // 0x04C
    state_put_u32(&p, bltapt);                   // 0x050
    state_put_u32(&p, bltdpt);                   // 0x054
    put_zeros(&p, 2);                            // 0x058-0x05A
    // The sizes as a restore takes them, so that a blitter that never ran saves the same
    // body again after a restore.
    state_put_u16(&p, static_cast<uint32_t>(blit_size_in_range(static_cast<uint16_t>(blit_info.vblitsize), BLIT_MAX_HEIGHT)));   // 0x05C
    state_put_u16(&p, static_cast<uint32_t>(blit_size_in_range(static_cast<uint16_t>(blit_info.hblitsize), BLIT_MAX_WIDTH)));    // 0x05E
    state_put_u16(&p, static_cast<uint32_t>(blit_info.cmod));        // 0x060
    state_put_u16(&p, static_cast<uint32_t>(blit_info.bmod));
    state_put_u16(&p, static_cast<uint32_t>(blit_info.amod));
    state_put_u16(&p, static_cast<uint32_t>(blit_info.dmod));
    put_zeros(&p, 4);                            // 0x068-0x06E
    state_put_u16(&p, blit_info.cdat);           // 0x070
    state_put_u16(&p, blit_info.bdat);
    state_put_u16(&p, blit_info.adat);
    put_zeros(&p, 3);                            // 0x076-0x07A
    state_put_u16(&p, custom_register_peek(0xDFF07C));   // 0x07C LISAID
    state_put_u16(&p, dsksync);                  // 0x07E
    state_put_u32(&p, cop1lc);                   // 0x080
    state_put_u32(&p, cop2lc);                   // 0x084
    put_zeros(&p, 3);                            // 0x088-0x08C
    state_put_u16(&p, bpl.diwstrt);              // 0x08E
    state_put_u16(&p, bpl.diwstop);
    state_put_u16(&p, bpl.ddfstrt);
    state_put_u16(&p, bpl.ddfstop);
    save_dmacon_register(&p);                    // 0x096
    state_put_u16(&p, clxcon);                   // 0x098
    save_interrupt_registers(&p);                // 0x09A-0x09C
    save_adkcon_register(&p);                    // 0x09E
    if (full)
        put_zeros(&p, 32);                       // 0x0A0-0x0DE
    for (uint32_t pt : bpl.bplpt)                // 0x0E0-0x0FE
        state_put_u32(&p, pt);
    state_put_u16(&p, bplcon0);                  // 0x100
    state_put_u16(&p, bplcon1);
    state_put_u16(&p, bplcon2);
    state_put_u16(&p, bplcon3);
    state_put_u16(&p, static_cast<uint16_t>(bpl.bpl1mod));   // 0x108
    state_put_u16(&p, static_cast<uint16_t>(bpl.bpl2mod));
    state_put_u16(&p, bplcon4);                  // 0x10C
    state_put_u16(&p, clxcon2);                  // 0x10E
    put_zeros(&p, 8);                            // 0x110-0x11E
    if (full) {
        for (int n = 0; n < 8; n++) {            // 0x120-0x17E
            state_put_u32(&p, sprites[n].pointer);
            state_put_u16(&p, sprite_regs[n].pos);
            state_put_u16(&p, sprite_regs[n].ctl);
            state_put_u16(&p, sprite_regs[n].data[0]);
            state_put_u16(&p, sprite_regs[n].datb[0]);
        }
    }
    for (uint16_t c : chip_colors.ecs_colors)    // 0x180-0x1BE
        state_put_u16(&p, c);
    save_beam_registers(&p);                     // 0x1C0-0x1E2
    state_put_u16(&p, bpl.diwhigh | (bpl.diwhigh_valid ? 0x8000u : 0u));   // 0x1E4
    put_zeros(&p, 11);                           // 0x1E6-0x1FA
    state_put_u16(&p, fmode);                    // 0x1FC
    save_bus_value(&p);                          // 0x1FE
    *length = static_cast<size_t>(p - buffer);
    return buffer;
}

const uint8_t *restore_custom_state(const uint8_t *body, size_t length)
{
    if (!state_body_fits("CHIP", body, length, CHIP_CHUNK_BYTES))
        return nullptr;
    audio_clear_channels();
    state_reader r = state_reader_make(body, CHIP_CHUNK_BYTES);

    restore_chipset_mask(&r);
    // The data-fetch positions hold the bits their register writes keep on this chipset.
    const uint16_t ddf_mask = (current_prefs.chipset & CHIPSET_ECS_AGNUS) ? 0xFE : 0xFC;
    skip_words(&r, 7);                               // 0x000-0x00C
    clxdat = state_get_u16(&r) & 0x7FFF;             // 0x00E
    skip_words(&r, 5);                               // 0x010-0x018
    const uint16_t dskbytr = state_get_u16(&r);      // 0x01A
    skip_words(&r, 2);                               // 0x01C-0x01E
    const uint32_t disk_pointer = state_get_u32(&r) & ~1u;   // 0x020
    const uint16_t dsklen = state_get_u16(&r);       // 0x024
    skip_words(&r, 2);                               // 0x026-0x028
    restore_long_frame(&r);                          // 0x02A
    skip_words(&r, 1);                               // 0x02C
    copcon = state_get_u16(&r);                      // 0x02E
    skip_words(&r, 2);                               // 0x030-0x032: the serial port keeps its own
    input_write_potgo(state_get_u16(&r));            // 0x034
    skip_words(&r, 5);                               // 0x036-0x03E
    for (uint32_t offset = 0x040; offset <= 0x046; offset += 2)
        blitter_write(offset, state_get_u16(&r));    // BLTCON0, BLTCON1, BLTAFWM, BLTALWM
    for (uint32_t offset = 0x048; offset <= 0x054; offset += 4)
        blitter_write_pointer(offset, state_get_u32(&r));   // C, B, A, D: made even
    skip_words(&r, 2);                               // 0x058-0x05A
    blit_info.vblitsize = blit_size_in_range(state_get_u16(&r), BLIT_MAX_HEIGHT);   // 0x05C
    blit_info.hblitsize = blit_size_in_range(state_get_u16(&r), BLIT_MAX_WIDTH);    // 0x05E
    for (uint32_t offset = 0x060; offset <= 0x066; offset += 2)
        blitter_write(offset, state_get_u16(&r));    // the modulos
    skip_words(&r, 4);                               // 0x068-0x06E
    for (uint32_t offset = 0x070; offset <= 0x074; offset += 2)
        blitter_write(offset, state_get_u16(&r));    // BLTCDAT, BLTBDAT, BLTADAT
    skip_words(&r, 4);                               // 0x076-0x07C
    disk_dsksync_write(-1, state_get_u16(&r));       // 0x07E
    cop1lc = state_get_u32(&r) & ~1u;                // 0x080
    cop2lc = state_get_u32(&r) & ~1u;                // 0x084
    skip_words(&r, 3);                               // 0x088-0x08C
    bpl.diwstrt = state_get_u16(&r);                 // 0x08E
    bpl.diwstop = state_get_u16(&r);
    bpl.ddfstrt = state_get_u16(&r) & ddf_mask;
    bpl.ddfstop = state_get_u16(&r) & ddf_mask;
    restore_dmacon_register(&r);                     // 0x096
    clxcon = state_get_u16(&r);                      // 0x098
    clx_enable = (clxcon >> 6) & 0x3F;
    clx_match = clxcon & 0x3F;
    restore_interrupt_registers(&r);                 // 0x09A-0x09C
    restore_adkcon_register(&r);                     // 0x09E
    for (uint32_t &pt : bpl.bplpt)                   // 0x0E0-0x0FE
        pt = state_get_u32(&r) & ~1u;
    bplcon0 = state_get_u16(&r);                     // 0x100
    bplcon1 = state_get_u16(&r);
    bplcon2 = state_get_u16(&r);
    bplcon3 = state_get_u16(&r);
    bpl.bpl1mod = static_cast<int16_t>(state_get_u16(&r) & 0xFFFE);   // 0x108
    bpl.bpl2mod = static_cast<int16_t>(state_get_u16(&r) & 0xFFFE);
    bplcon4 = state_get_u16(&r);                     // 0x10C
    clxcon2 = state_get_u16(&r);                     // 0x10E
    skip_words(&r, 8);                               // 0x110-0x11E
    for (uint16_t &c : chip_colors.ecs_colors)       // 0x180-0x1BE
        c = state_get_u16(&r) & 0xFFF;
    restore_beam_registers(&r);                      // 0x1C0-0x1E2
    const uint16_t diwhigh = state_get_u16(&r);      // 0x1E4
    bpl.diwhigh = diwhigh & 0x7FFF;
    bpl.diwhigh_valid = diwhigh >> 15;
    skip_words(&r, 11);                              // 0x1E6-0x1FA
    fmode = state_get_u16(&r);                       // 0x1FC
    restore_bus_value(&r);                           // 0x1FE
    disk_set_dma_regs(disk_pointer, dsklen, dskbytr);
    return r.pos;
}

uint8_t *save_aga_colors(size_t *length, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(AGAC_CHUNK_BYTES));
    uint8_t *p = buffer;
    for (uint32_t c : chip_colors.aga_colors)
        state_put_u32(&p, c);
    *length = AGAC_CHUNK_BYTES;
    return buffer;
}

const uint8_t *restore_aga_colors(const uint8_t *body, size_t length)
{
    if (!state_body_fits("AGAC", body, length, AGAC_CHUNK_BYTES))
        return nullptr;
    state_reader r = state_reader_make(body, AGAC_CHUNK_BYTES);
    for (uint32_t &c : chip_colors.aga_colors)
        c = state_get_u32(&r) & 0xFFFFFF;
    return r.pos;
}

void chipset_pre_save_hook() {}
