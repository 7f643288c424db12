// The serial port as the Amiga side sees it. There is no host device: a word written to
// SERDAT moves through the transmit buffer and the shift register at the pace SERPER
// programs (ten bits per word, counted in whole display lines) and is then dropped; nothing
// is ever received.
// Entry points: serdat_write, serper_write and serdatr_read (the registers), serial_hsync
// (once per line), serial_check_rbf (after INTREQ writes), serial_uart_break (ADKCON),
// serial_last_serdat and serial_last_serper (the custom-chip state chunk).
#include "chipset.h"
#include "irq_dma.h"
#include "serial.h"

#include "beam.h"
#include "log.h"
#include "newcpu.h"
#include "options.h"

namespace {
// The port's registers and its transmit and receive state.
struct serial_port {
    uint16_t serper;
    uint16_t serdat;
    bool buffer_full;      // a word waits in SERDAT
    bool shift_busy;       // a word is being sent
    uint16_t shift;        // the word being sent
    // Lines one word takes. It starts at 1, so that words written before any SERPER change
    // (or after a first SERPER write of 0, which changes nothing) still leave the port.
    int lines_per_word = 1;
    int line_counter;      // lines since the last word finished or SERPER changed
    bool long_mode;        // SERPER bit 15 at the last change
    int long_mode_messages;
    uint16_t received;     // SERDATR bits 0-9
    bool receive_full, overrun;
};
serial_port port;
}

static const int baud_table[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                 19200, 31400, 38400, 57600, 115200, 128000, 256000, -1};

uint16_t serial_last_serdat() { return port.serdat; }
uint16_t serial_last_serper() { return port.serper; }

// The shift register takes the waiting word; the transmit buffer is empty again.
static void load_shift_register(uint16_t word)
{
    port.shift_busy = true;
    port.shift = word;
    port.buffer_full = false;
    intreq_write(0x8001);   // TBE
}

void serdat_write(uint16_t value)
{
    port.serdat = value;
    if ((value & 0x3FF) == 0)
        return;   // neither data nor a stop bit
    port.buffer_full = true;
    if (!port.shift_busy)
        load_shift_register(value);
}

void serper_write(uint16_t value)
{
    if (value == port.serper)
        return;
    port.serper = value;
    port.long_mode = (value & 0x8000) != 0;
    if (port.long_mode && port.long_mode_messages++ == 0)
        log_message("SERIAL: program uses 9bit mode PC=%x\n", guest_pc(&m68k));
    int period = value & 0x7FFF;
    if (period <= 12)
        period = 13;
    int rate = 3546895 / (period + 1);   // bits per second at the PAL colour clock
    int baud = -1;
    for (const int *entry = baud_table; *entry != -1; entry++) {
        if (*entry * 100 / 97 >= rate) {
            baud = *entry;
            break;
        }
    }
    int lines = static_cast<int>(((value & 0x7FFFu) * 10u + 10u) / (beam_cck_per_line() ? beam_cck_per_line() : 1u));
    port.lines_per_word = lines > 0 ? lines : 1;
    port.line_counter = 0;
    log_message("SERIAL: period=%d, baud=%d, hsyncs=%d PC=%x\n", period, baud, port.lines_per_word,
                guest_pc(&m68k));
    if (current_prefs.serial_direct)
        port.lines_per_word = 1;
}

uint16_t serdatr_read()
{
    uint16_t status = port.received & 0x3FF;
    if (!port.buffer_full)
        status |= 0x2000;   // TBE
    if (!port.shift_busy)
        status |= 0x1000;   // TSRE
    if (port.receive_full)
        status |= 0x4000;
    if (port.overrun)
        status |= 0x8000;
    port.receive_full = false;
    port.overrun = false;
    return status;
}

void serial_hsync()
{
    // The counter restarts with every finished word, so it never grows past one word's lines.
    if (++port.line_counter < port.lines_per_word)
        return;
    port.line_counter = 0;
    port.shift_busy = false;
    if (port.buffer_full)
        load_shift_register(port.serdat);
}

void serial_check_rbf()
{
    if (port.receive_full)
        intreq_write_core(0x8800);
}

void serial_uart_break(int) {}
