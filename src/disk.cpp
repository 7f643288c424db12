// The floppy drives as empty drives, and the disk controller's registers.
// Entry points: disk_startup, disk_reset_all and disk_shutdown (start-up, reset, end),
// disk_prb_write and disk_cia_status (the CIA lines), the disk register handlers
// (disk_dsklen_write and the others), disk_get_dma_regs and disk_set_dma_regs (the
// custom-chip state chunk), disk_hsync_tick, disk_frame_end and disk_frame_tick (line and
// frame work),
// disk_index_event (event slot 5), disk_power_led and disk_led_bits (the LED bits).
#include "disk.h"

#include <cstring>

#include "chipset.h"
#include "events.h"
#include "host_ui.h"
#include "irq_dma.h"
#include "log.h"
#include "options.h"
#include "savestate.h"

namespace {
// What the drives show of themselves.
struct disk_drive {
    int present;    // a drive of the configuration (its type setting is not negative)
    int selected;   // its select line is low
    int motor;      // motor on (latched from MTR when the drive is selected)
    int cylinder;   // head position, 0 outermost
    int side;       // 0 lower, 1 upper head
    int dir_out;    // the direction line points outwards
};

// The drives, the LED bits and the controller's registers.
struct disk_state {
    disk_drive disk_drives[DISK_DRIVES];
    uint32_t led_bits;             // bit 0 power (set by CIA-A), bit 1 + n drive n's motor
    uint32_t dsk_pointer;
    uint16_t dsk_len;
    uint16_t dsk_sync;
    uint16_t dsk_byte;             // DSKBYTR without the DMA state bits 13 and 14
    int dsk_dma_on;                // DMA started by two DSKLEN writes with bit 15
    uint8_t last_prb = 0xFF;       // CIA-B port B as last written
    int dskdat_warnings;
    uint32_t frame_divider;        // frames left before the next frame work (disk_frame_end)
};
disk_state disk;
}

constexpr int DSKDAT_WARNINGS_MAX = 5;

static void drive_lamp(int n, int on)
{
    uint32_t bit = 1u << (1 + n);
    if (((disk.led_bits & bit) != 0) == (on != 0))
        return;
    disk.led_bits = on ? (disk.led_bits | bit) : (disk.led_bits & ~bit);
    host_ui_led(1 + n, on);
}

void disk_power_led(int on)
{
    disk.led_bits = (disk.led_bits & ~1u) | (on ? 1u : 0u);
}

uint32_t disk_led_bits() { return disk.led_bits; }

static void controller_reset()
{
    disk.dsk_pointer = 0;
    disk.dsk_len = 0;
    disk.dsk_sync = 0;
    disk.dsk_byte = 0;
    disk.dsk_dma_on = 0;
    disk.last_prb = 0xFF;
    for (int n = 0; n < DISK_DRIVES; n++) {
        disk.disk_drives[n].selected = 0;
        disk.disk_drives[n].motor = 0;
        drive_lamp(n, 0);
    }
}

void disk_startup()
{
    std::memset(disk.disk_drives, 0, sizeof disk.disk_drives);
    for (int n = 0; n < DISK_DRIVES; n++) {
        disk.disk_drives[n].present = current_prefs.floppy_type[n] >= 0;
        if (current_prefs.floppy[n][0] != '\0')
            log_message("DF%d: %s not inserted: floppy disk images are not part of this build\n",
                        n, current_prefs.floppy[n]);
    }
    controller_reset();
    disk_frame_tick();
}

void disk_shutdown()
{
    controller_reset();
}

void disk_reset_all()
{
    if (state_mode == STATE_MODE_RESTORING || state_mode == STATE_MODE_REWINDING)
        return;
    controller_reset();
}

void disk_eject_drive(int n)
{
    if (n < 0 || n >= DISK_DRIVES)
        return;
    log_message("eject drive %d\n", n);
    // No image is ever inserted, so the drive stays empty.
}

// An empty double-density drive: the change line stays low (no disk since the last step),
// the drive is ready (its identification reads all ones while the motor is off), and the
// track-0 sensor follows the head.
uint8_t disk_cia_status()
{
    uint8_t status = DISK_STATUS_LINES;
    for (const disk_drive &d : disk.disk_drives) {
        if (!d.present || !d.selected)
            continue;
        status &= static_cast<uint8_t>(~(DISK_CHNG | DISK_RDY));
        if (d.cylinder == 0)
            status &= static_cast<uint8_t>(~DISK_TK0);
    }
    return status;
}

void disk_prb_write(uint8_t value)
{
    bool step = (disk.last_prb & DISK_PRB_STEP) && !(value & DISK_PRB_STEP);
    for (int n = 0; n < DISK_DRIVES; n++) {
        disk_drive &d = disk.disk_drives[n];
        if (!d.present)
            continue;
        int selected = !(value & (DISK_PRB_SEL0 << n));
        // The motor flip-flop takes the motor line when the drive becomes selected.
        if (selected && !d.selected) {
            d.motor = !(value & DISK_PRB_MTR);
            drive_lamp(n, d.motor);
        }
        d.selected = selected;
        if (!selected)
            continue;
        d.side = (value & DISK_PRB_SIDE) ? 0 : 1;
        d.dir_out = (value & DISK_PRB_DIR) != 0;
        // The head moves when the step line goes low.
        if (step) {
            if (d.dir_out && d.cylinder > 0)
                d.cylinder--;
            else if (!d.dir_out && d.cylinder < DISK_LAST_TRACK)
                d.cylinder++;
        }
    }
    disk.last_prb = value;
}

// The DMA state bits as the controller holds them.
static uint16_t dma_state_bits()
{
    if (!disk.dsk_dma_on)
        return 0;
    return DSKBYTR_DMAON | ((disk.dsk_len & DSKLEN_WRITE) ? DSKBYTR_DISKWRITE : 0);
}

// The register shows the DMA as on only while DMACON enables disk DMA as well.
uint16_t disk_dskbytr_read(int)
{
    uint16_t v = disk.dsk_byte;
    if (dma_channel_on(DMAF_DSKEN))
        v |= dma_state_bits();
    // Reading takes the byte: the byte-ready flag clears.
    disk.dsk_byte &= static_cast<uint16_t>(~DSKBYTR_DSKBYT);
    return v;
}

void disk_dskdat_write(uint16_t)
{
    if (disk.dskdat_warnings < DSKDAT_WARNINGS_MAX) {
        disk.dskdat_warnings++;
        log_message("DSKDAT written: ignored\n");
    }
}

// DMA starts on the second of two consecutive writes with bit 15 set and stops on any
// write without it.
void disk_dsklen_write(uint16_t value, int)
{
    if (value & DSKLEN_DMAEN) {
        if (disk.dsk_len & DSKLEN_DMAEN)
            disk.dsk_dma_on = 1;
    } else {
        disk.dsk_dma_on = 0;
    }
    disk.dsk_len = value;
}

void disk_dskpth_write(uint16_t value)
{
    disk.dsk_pointer = (disk.dsk_pointer & 0xFFFFu) | (static_cast<uint32_t>(value) << 16);
}

void disk_dskptl_write(uint16_t value)
{
    disk.dsk_pointer = (disk.dsk_pointer & 0xFFFF0000u) | (value & 0xFFFEu);
}

void disk_dsksync_write(int, uint16_t value)
{
    disk.dsk_sync = value;
}

// No drive delivers data, so no word is ever transferred.
void disk_dma_update(int) {}

void disk_get_dma_regs(uint32_t *pointer, uint16_t *dsklen, uint16_t *dsksync, uint16_t *dskbytr)
{
    *pointer = disk.dsk_pointer;
    *dsklen = disk.dsk_len;
    *dsksync = disk.dsk_sync;
    *dskbytr = disk.dsk_byte | dma_state_bits();
}

void disk_set_dma_regs(uint32_t pointer, uint16_t dsklen, uint16_t dskbytr)
{
    disk.dsk_pointer = pointer & ~1u;
    disk.dsk_len = dsklen;
    disk.dsk_dma_on = (dskbytr & DSKBYTR_DMAON) != 0 && (dsklen & DSKLEN_DMAEN) != 0;
    disk.dsk_byte = dskbytr & static_cast<uint16_t>(~(DSKBYTR_DMAON | DSKBYTR_DISKWRITE));
}

// Without a disk in any drive nothing rotates under a head: no bits, no index pulses.
void disk_hsync_tick(uint32_t) {}

void disk_frame_tick()
{
    for (int n = 0; n < DISK_DRIVES; n++) {
        const disk_drive &d = disk.disk_drives[n];
        ui_drive_status &s = ui_status.drive[n];
        s.motor = d.present && d.motor;
        s.track = static_cast<uint8_t>(d.cylinder);
        s.writing = 0;
        s.disabled = !d.present;
    }
}

void disk_frame_end()
{
    if (disk.frame_divider == 0) {
        disk_frame_tick();
        disk.frame_divider = 5;
    }
    disk.frame_divider--;
}

// The slot is armed only while a disk spins; none does, so a stray run disarms it.
void disk_index_event()
{
    event_disarm(EV_DISK);
}

// Slot 5 is the disk index's.
static const event_registration disk_event(EV_DISK, disk_index_event);
