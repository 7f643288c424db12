// The custom chips' state chunks: "CHIP", the register file in register order (and the
// debugger's full image), and "AGAC", the 256 AGA colour registers (custom_state.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

// The "CHIP" body of state files and rewind captures, the debugger's full register image
// (with the audio slots and the sprite block) and the room a new buffer is given.
constexpr size_t CHIP_CHUNK_BYTES = 356;
constexpr size_t CHIP_FULL_IMAGE_BYTES = 516;
constexpr size_t CHIP_CHUNK_ALLOC_BYTES = 520;
// The "AGAC" body: the 256 AGA colour registers, 0x00RRGGBB each.
constexpr size_t AGAC_CHUNK_BYTES = 1024;

// Writes the "CHIP" body (full 0) or the debugger's image (full 1) into buffer, or into a
// new buffer when it is null, and answers the buffer with its used length.
uint8_t *save_custom_state(size_t *length, uint8_t *buffer, int full);
// Reads a "CHIP" body of the state-file layout from a chunk of length bytes, every value
// masked to its register; answers the position after it, or null when the chunk is not its size
// (nothing restored, the fault logged, the restore under way cancelled).
const uint8_t *restore_custom_state(const uint8_t *body, size_t length);
uint8_t *save_aga_colors(size_t *length, uint8_t *buffer);
const uint8_t *restore_aga_colors(const uint8_t *body, size_t length);
// Called by the state-file writer before the chunks.
void chipset_pre_save_hook();
