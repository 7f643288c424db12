// Colour tables: the host pixel value of every 12-bit colour and of every 8-bit component of
// a 24-bit colour.
#pragma once
#include <cstdint>

extern uint32_t colour12_pixels[4096];
extern uint32_t aga_red_pixels[256], aga_green_pixels[256], aga_blue_pixels[256];
