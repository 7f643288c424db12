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


} // namespace

uint8_t *save_custom_state(size_t *length, uint8_t *buffer, int full)
{
    // A fetch lagging behind the chip bus's colour clocks is brought up first.
    display_sync();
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
    save_clxdat(&p);                             // 0x00E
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
    save_copcon(&p);                             // 0x02E
    state_put_u16(&p, serial_last_serdat());     // 0x030
    state_put_u16(&p, serial_last_serper());     // 0x032
    state_put_u16(&p, gameports_potgo_value());  // 0x034
    put_zeros(&p, 5);                            // 0x036-0x03E
    save_blitter_registers(&p);                  // 0x040-0x074
    put_zeros(&p, 3);                            // 0x076-0x07A
    state_put_u16(&p, custom_register_peek(0xDFF07C));   // 0x07C LISAID
    state_put_u16(&p, dsksync);                  // 0x07E
    save_copper_pointers(&p);                    // 0x080-0x086
    put_zeros(&p, 3);                            // 0x088-0x08C
    save_window_and_fetch_registers(&p);         // 0x08E-0x094
    save_dmacon_register(&p);                    // 0x096
    save_clxcon(&p);                             // 0x098
    save_interrupt_registers(&p);                // 0x09A-0x09C
    save_adkcon_register(&p);                    // 0x09E
    if (full)
        put_zeros(&p, 32);                       // 0x0A0-0x0DE
    save_bitplane_registers(&p);                 // 0x0E0-0x10C
    save_clxcon2(&p);                            // 0x10E
    put_zeros(&p, 8);                            // 0x110-0x11E
    if (full)
        save_sprite_registers(&p);               // 0x120-0x17E
    save_color_registers(&p);                    // 0x180-0x1BE
    save_beam_registers(&p);                     // 0x1C0-0x1E2
    save_diwhigh(&p);                            // 0x1E4
    put_zeros(&p, 11);                           // 0x1E6-0x1FA
    save_fmode(&p);                              // 0x1FC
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
    skip_words(&r, 7);                               // 0x000-0x00C
    restore_clxdat(&r);                              // 0x00E
    skip_words(&r, 5);                               // 0x010-0x018
    const uint16_t dskbytr = state_get_u16(&r);      // 0x01A
    skip_words(&r, 2);                               // 0x01C-0x01E
    const uint32_t disk_pointer = state_get_u32(&r) & ~1u;   // 0x020
    const uint16_t dsklen = state_get_u16(&r);       // 0x024
    skip_words(&r, 2);                               // 0x026-0x028
    restore_long_frame(&r);                          // 0x02A
    skip_words(&r, 1);                               // 0x02C
    restore_copcon(&r);                              // 0x02E
    skip_words(&r, 2);                               // 0x030-0x032: the serial port keeps its own
    input_write_potgo(state_get_u16(&r));            // 0x034
    skip_words(&r, 5);                               // 0x036-0x03E
    restore_blitter_registers(&r);                   // 0x040-0x074
    skip_words(&r, 4);                               // 0x076-0x07C
    disk_dsksync_write(-1, state_get_u16(&r));       // 0x07E
    restore_copper_pointers(&r);                     // 0x080-0x086: made even
    skip_words(&r, 3);                               // 0x088-0x08C
    restore_window_and_fetch_registers(&r);          // 0x08E-0x094
    restore_dmacon_register(&r);                     // 0x096
    restore_clxcon(&r);                              // 0x098
    restore_interrupt_registers(&r);                 // 0x09A-0x09C
    restore_adkcon_register(&r);                     // 0x09E
    restore_bitplane_registers(&r);                  // 0x0E0-0x10C
    restore_clxcon2(&r);                             // 0x10E
    skip_words(&r, 8);                               // 0x110-0x11E
    restore_color_registers(&r);                     // 0x180-0x1BE
    restore_beam_registers(&r);                      // 0x1C0-0x1E2
    restore_diwhigh(&r);                             // 0x1E4
    skip_words(&r, 11);                              // 0x1E6-0x1FA
    restore_fmode(&r);                               // 0x1FC
    restore_bus_value(&r);                           // 0x1FE
    disk_set_dma_regs(disk_pointer, dsklen, dskbytr);
    return r.pos;
}

uint8_t *save_aga_colors(size_t *length, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(AGAC_CHUNK_BYTES));
    uint8_t *p = buffer;
    save_aga_color_registers(&p);
    *length = AGAC_CHUNK_BYTES;
    return buffer;
}

const uint8_t *restore_aga_colors(const uint8_t *body, size_t length)
{
    if (!state_body_fits("AGAC", body, length, AGAC_CHUNK_BYTES))
        return nullptr;
    state_reader r = state_reader_make(body, AGAC_CHUNK_BYTES);
    restore_aga_color_registers(&r);
    return r.pos;
}

void chipset_pre_save_hook() {}
