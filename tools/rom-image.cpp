// Makes a 512 KB Kickstart image from a raw program assembled for 0xF80000: the program at
// the start, zeros after it, and the checksum long at 0x7FFE8 set so that the image sums
// correctly. rom-image <program.bin> <image.rom>
#include <cstdio>
#include <vector>

#include "memory.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: rom-image <program.bin> <image.rom>\n");
        return 1;
    }
    std::vector<uint8_t> rom(ROM_SPACE_SIZE, 0);
    FILE *in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "rom-image: cannot open %s\n", argv[1]);
        return 1;
    }
    size_t n = std::fread(rom.data(), 1, rom.size(), in);
    bool too_long = std::fgetc(in) != EOF;
    std::fclose(in);
    // The checksum long near the end must stay free.
    if (n == 0 || too_long || n > ROM_SPACE_SIZE - 0x18) {
        std::fprintf(stderr, "rom-image: %s is empty or does not fit in the ROM\n", argv[1]);
        return 1;
    }
    rom_checksum_repair(rom.data());
    FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "rom-image: cannot create %s\n", argv[2]);
        return 1;
    }
    bool written = std::fwrite(rom.data(), 1, rom.size(), out) == rom.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "rom-image: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
