// The serial port (SERDAT, SERPER, SERDATR). It has no host device: words are timed at the
// programmed rate and acknowledged, then dropped, and nothing is ever received.
#pragma once
#include <cstdint>

void serdat_write(uint16_t value);
void serper_write(uint16_t value);
uint16_t serdatr_read();
// Once per line.
void serial_hsync();
// Re-raises the receive-buffer interrupt while a word waits.
void serial_check_rbf();
// The UART break request (ADKCON bit 11); it has no effect.
void serial_uart_break(int on);

// SERDAT and SERPER as last written, for the custom-chip state chunk.
uint16_t serial_last_serdat();
uint16_t serial_last_serper();
