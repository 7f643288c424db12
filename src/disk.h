// The floppy drives and their DMA controller. This build reads no disk images: the four
// drives exist as the configuration says and answer on the CIA lines as empty drives, and
// the disk registers store and read back.
#pragma once
#include <cstdint>

constexpr int DISK_DRIVES = 4;

// Floppy status lines in a CIA-A port A byte, active low.
constexpr uint8_t DISK_CHNG = 0x04;   // disk changed (no disk since the last step)
constexpr uint8_t DISK_WPRO = 0x08;   // write protected
constexpr uint8_t DISK_TK0 = 0x10;    // head on track 0
constexpr uint8_t DISK_RDY = 0x20;    // ready (motor at speed, or the drive identification)
constexpr uint8_t DISK_STATUS_LINES = 0x3C;

// CIA-B port B bits that drive the floppies (all active low but DIR).
constexpr uint8_t DISK_PRB_STEP = 0x01;
constexpr uint8_t DISK_PRB_DIR = 0x02;    // 1 outwards (towards track 0), 0 inwards
constexpr uint8_t DISK_PRB_SIDE = 0x04;   // 0 upper head
constexpr uint8_t DISK_PRB_SEL0 = 0x08;   // SEL0-SEL3 in bits 3-6
constexpr uint8_t DISK_PRB_MTR = 0x80;

// DSKLEN and DSKBYTR bits.
constexpr uint16_t DSKLEN_DMAEN = 0x8000;
constexpr uint16_t DSKLEN_WRITE = 0x4000;
constexpr uint16_t DSKBYTR_DSKBYT = 0x8000;
constexpr uint16_t DSKBYTR_DMAON = 0x4000;
constexpr uint16_t DSKBYTR_DISKWRITE = 0x2000;
constexpr uint16_t DSKBYTR_WORDEQUAL = 0x1000;

constexpr int DISK_LAST_TRACK = 79;   // highest cylinder the head steps to

// LED bits: bit 0 power (set by CIA-A through disk_power_led), bit 1 + n the motor lamp of
// drive n.
uint32_t disk_led_bits();
void disk_power_led(int on);

// Sets up the drives of the configuration and reports any image named for them, which this
// build does not insert.
void disk_startup();
// Closes every drive's images.
void disk_shutdown();
// Resets the controller and the drives, unless a state restore is in progress.
void disk_reset_all();
// Ejects the image of drive n (0-3); logs "eject drive n".
void disk_eject_drive(int n);

// CIA-A port A lines of the selected drives (bits 2-5, active low; 0x3C: none asserted).
uint8_t disk_cia_status();
// CIA-B port B written: select, side, direction, step and motor of the four drives.
void disk_prb_write(uint8_t value);

// Disk registers.
uint16_t disk_dskbytr_read(int hpos);
void disk_dskdat_write(uint16_t value);
void disk_dsklen_write(uint16_t value, int hpos);
void disk_dskpth_write(uint16_t value);
void disk_dskptl_write(uint16_t value);
void disk_dsksync_write(int hpos, uint16_t value);
// Brings disk DMA up to hpos (after every ADKCON write).
void disk_dma_update(int hpos);
// The disk DMA state as the custom-chip state chunk saves and restores it.
void disk_get_dma_regs(uint32_t *pointer, uint16_t *dsklen, uint16_t *dsksync, uint16_t *dskbytr);
void disk_set_dma_regs(uint32_t pointer, uint16_t dsklen, uint16_t dskbytr);

// Per-line timing (at every line start) and per-frame work (every fifth frame).
void disk_hsync_tick(uint32_t cck_per_line);
void disk_frame_tick();
// The frame end: disk_frame_tick at the first and then every fifth.
void disk_frame_end();
// Handler of event slot 5: index pulses of a spinning disk.
void disk_index_event();
