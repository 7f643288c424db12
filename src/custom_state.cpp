// The custom chips' state chunks: "CHIP", an image of the register file in register order,
// and "AGAC", the 256 AGA colour registers. Saving reads the registers as they stand; a
// restore reads the body through the bounded reader and puts every value back masked to
// the bits its register holds, so that a damaged or hostile body cannot leave a value the
// chipset does not expect (an odd DMA pointer, a blit larger than the engine's tables).
// This file keeps the chunks' frame: the order of the fields and the unassigned words, in one
// description that both the save and the restore walk (state_io); each component describes
// its own fields.
// Entry points: save_custom_state and restore_custom_state ("CHIP"), save_aga_colors and
// restore_aga_colors ("AGAC"), chipset_pre_save_hook.
#include "custom_state.h"

#include <cstring>

#include "audio.h"
#include "bitplanes.h"
#include "blitter.h"
#include "copper.h"
#include "custom.h"
#include "disk.h"
#include "gameports.h"
#include "inputdevice.h"
#include "line_handler.h"
#include "linerec.h"
#include "log.h"
#include "missing.h"
#include "options.h"
#include "savestate.h"
#include "serial.h"
#include "sprites.h"

namespace {

// The "CHIP" body in register order, for a save (full 1: the debugger's image, with the audio
// slots and the sprite block) and for a restore of the state-file layout. A field written as
// 0 is passed over by a restore; the fields that are saved only are marked so.
void describe_chip_chunk(state_io &io, int full)
{
    if (io.saving())
        display_sync();   // a fetch lagging behind the chip bus's colour clocks is brought up
    else
        audio_clear_channels();
    // The disk's registers, handed to the disk after the last field.
    uint32_t disk_pointer = 0;
    uint16_t dsklen = 0, dsksync = 0, dskbytr = 0;
    if (io.saving())
        disk_get_dma_regs(&disk_pointer, &dsklen, &dsksync, &dskbytr);

    describe_chipset_mask(io);
    io.zeros(2);                                 // 0x000
    io.saved_only(describe_dmacon_register);     // 0x002
    describe_beam_position(io);                  // 0x004-0x006, saved only
    io.zeros(2);                                 // 0x008
    io.saved_u16(input_read_joy0dat);            // 0x00A
    io.saved_u16(input_read_joy1dat);            // 0x00C
    describe_clxdat(io);                         // 0x00E
    io.saved_only(describe_adkcon_register);     // 0x010
    io.saved_u16(input_read_pot0dat);            // 0x012
    io.saved_u16(input_read_pot1dat);            // 0x014
    io.zeros(4);                                 // 0x016-0x018
    io.u16(dskbytr);                             // 0x01A
    io.saved_only(describe_interrupt_registers); // 0x01C-0x01E
    io.u32(disk_pointer, ~1u);                   // 0x020
    io.u16(dsklen);                              // 0x024
    io.zeros(4);                                 // 0x026-0x028
    describe_long_frame(io);                     // 0x02A
    io.zeros(2);                                 // 0x02C
    describe_copcon(io);                         // 0x02E
    io.saved_u16(serial_last_serdat);            // 0x030-0x032: the serial port keeps its own
    io.saved_u16(serial_last_serper);
    const uint32_t potgo = io.value_u16(gameports_potgo_value());   // 0x034
    if (io.restoring())
        input_write_potgo(static_cast<uint16_t>(potgo));
    io.zeros(10);                                // 0x036-0x03E
    describe_blitter_registers(io);              // 0x040-0x074
    io.zeros(6);                                 // 0x076-0x07A
    io.saved_u16([] { return custom_register_peek(0xDFF07C); });   // 0x07C LISAID
    io.u16(dsksync);                             // 0x07E
    if (io.restoring())
        disk_dsksync_write(-1, dsksync);
    describe_copper_pointers(io);                // 0x080-0x086: made even
    io.zeros(6);                                 // 0x088-0x08C
    describe_window_and_fetch_registers(io);     // 0x08E-0x094
    describe_dmacon_register(io);                // 0x096
    describe_clxcon(io);                         // 0x098
    describe_interrupt_registers(io);            // 0x09A-0x09C
    describe_adkcon_register(io);                // 0x09E
    if (full)
        io.zeros(64);                            // 0x0A0-0x0DE
    describe_bitplane_registers(io);             // 0x0E0-0x10C
    describe_clxcon2(io);                        // 0x10E
    io.zeros(16);                                // 0x110-0x11E
    if (full)
        describe_sprite_registers(io);           // 0x120-0x17E
    describe_colour_registers(io);                // 0x180-0x1BE
    describe_beam_registers(io);                 // 0x1C0-0x1E2
    describe_diwhigh(io);                        // 0x1E4
    io.zeros(22);                                // 0x1E6-0x1FA
    describe_fmode(io);                          // 0x1FC
    describe_bus_value(io);                      // 0x1FE
    if (io.restoring())
        disk_set_dma_regs(disk_pointer, dsklen, dskbytr);
}

} // namespace

uint8_t *save_custom_state(size_t *length, uint8_t *buffer, int full)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(CHIP_CHUNK_ALLOC_BYTES));
    return state_save_body(buffer, length, [full](state_io &io) { describe_chip_chunk(io, full); });
}

const uint8_t *restore_custom_state(const uint8_t *body, size_t length)
{
    return state_restore_body("CHIP", body, length, CHIP_CHUNK_BYTES,
                              [](state_io &io) { describe_chip_chunk(io, 0); });
}

uint8_t *save_aga_colors(size_t *length, uint8_t *buffer)
{
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(AGAC_CHUNK_BYTES));
    return state_save_body(buffer, length, describe_aga_colour_registers);
}

const uint8_t *restore_aga_colors(const uint8_t *body, size_t length)
{
    return state_restore_body("AGAC", body, length, AGAC_CHUNK_BYTES, describe_aga_colour_registers);
}

void chipset_pre_save_hook() {}
