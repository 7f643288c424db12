// The serial port: the entries the register space and the line handler use.
#pragma once
#include <cstdint>

void serdat_write(uint16_t value);
void serper_write(uint16_t value);
uint16_t serdatr_read();
void serial_hsync();
// Re-raises the receive-buffer interrupt while a byte waits.
void serial_check_rbf();
void serial_uart_break(int on);
