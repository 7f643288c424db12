// Kickstart, extended and A1000 boot ROM images: reading, decoding, checksum, patching, and
// the "ROM " state chunk.
// Entry points: read_rom_image (the map's ROM loading), boot_rom_a1000_install (the map and
// the chipset reset), kick_shifter_patch, rom_chunk_write / rom_chunk_read (state files).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byteorder.h"
#include "host_ui.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "options.h"
#include "savestate.h"
#include "zfile.h"

static constexpr uint32_t BOOT_ROM_COPY = 65536;

uint32_t rom_checksum_sum(const uint8_t *p, uint32_t size)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i + 4 <= size; i += 4) {
        uint32_t v = get_be32(p + i);
        uint32_t before = sum;
        sum += v;
        if (sum < before)   // end-around carry
            sum++;
    }
    return sum;
}

void rom_checksum_repair(uint8_t *space)
{
    put_be32(space + 0x7FFE8, 0);
    put_be32(space + 0x7FFE8, ~rom_checksum_sum(space, ROM_SPACE_SIZE));
}

// The 68000 Kickstart addresses its first variables with absolute short forms that a
// 68020 setup would place differently; the patch moves them from page 0x04/0x10 to 0x30.
void kick_shifter_patch(uint8_t *space)
{
    static const uint8_t patterns[3][4] = {
        {0x41, 0xF8, 0x04, 0x00}, {0x41, 0xF8, 0x10, 0x00}, {0x43, 0xF8, 0x04, 0x00}};
    for (uint32_t off = 0x200; off <= 0x2FF; off++) {
        for (const auto &pat : patterns) {
            if (std::memcmp(space + off, pat, 4) == 0) {
                space[off + 2] = 0x30;
                log_message("Kickstart KickShifted @%04X\n", off);
                break;
            }
        }
    }
    rom_checksum_repair(space);
}

void boot_rom_a1000_install()
{
    if (mem.a1000_boot_rom == nullptr || mem.rom_image == nullptr)
        return;
    mem.rom_write_once = 1;
    std::memset(mem.rom_image, 0, ROM_SPACE_SIZE / 2);
    std::memcpy(mem.rom_image, mem.a1000_boot_rom, BOOT_ROM_COPY);
    std::memcpy(mem.rom_image + 0x20000, mem.a1000_boot_rom, BOOT_ROM_COPY);
    mem.kickstart_version = 0;
    // Reads see the boot ROM again (ending the mode had opened the whole space).
    mem.rom_mask = mem.a1000_boot_rom_size - 1;
    rom_layout_changed();
}

// Why the last read_rom_image that answered 0 refused the image.
static char read_failure[640];

const char *rom_read_failure()
{
    return read_failure;
}

static bool accepted_rom_size(size_t n)
{
    return n == 8192 || n == 65536 || n == 131072 || n == 262144 || n == 524288;
}

// XORs the buffer with the key file named in the preferences. The key restarts at the
// mirror copy of a half-size image.
static bool decode_with_key(uint8_t *buf, uint32_t max_size, uint32_t mirror_at)
{
    const char *key_name = current_prefs.kickstart_key_file;
    if (key_name[0] == '\0') {
        host_ui_info("No filename given for ROM key file and ROM image is an encrypted ROM file.\n");
        std::snprintf(read_failure, sizeof read_failure,
                      "it is an encrypted image and no key file is named (-K FILE or the "
                      "kickstart_key_file setting names it)");
        return false;
    }
    zfile *kf = zfile_open(key_name, "rb");
    if (kf == nullptr) {
        host_ui_info("Could not find specified ROM key-file.\n");
        std::snprintf(read_failure, sizeof read_failure,
                      "it is an encrypted image and its key file '%s' cannot be read: %s", key_name,
                      zfile_open_failure());
        return false;
    }
    uint8_t *key = static_cast<uint8_t *>(xmalloc(ROM_SPACE_SIZE));
    size_t key_len = zfile_read(key, 1, ROM_SPACE_SIZE, kf);
    zfile_close(kf);
    if (key_len == 0) {
        host_ui_info("Error reading keyfile \"%s\"\n", key_name);
        std::snprintf(read_failure, sizeof read_failure,
                      "it is an encrypted image and its key file '%s' is empty", key_name);
        std::free(key);
        return false;
    }
    size_t j = 0;
    for (uint32_t i = 0; i < max_size; i++) {
        if (i == mirror_at)
            j = 0;
        buf[i] ^= key[j];
        if (++j == key_len)
            j = 0;
    }
    std::free(key);
    return true;
}

int read_rom_image(zfile *f, uint8_t *buf, uint32_t max_size, int kickstart, uint32_t *encrypted)
{
    if (encrypted != nullptr)
        *encrypted = 0;
    char head[11];
    bool is_encrypted = zfile_read(head, 1, sizeof head, f) == sizeof head &&
                        std::memcmp(head, "AMIROMTYPE1", sizeof head) == 0;
    if (!is_encrypted)
        zfile_seek(f, 0, 0);
    size_t size = zfile_read(buf, 1, max_size, f);
    // A byte after max_size means a longer image than the buffer takes: refused, not cut short.
    uint8_t beyond;
    bool longer = size == max_size && zfile_read(&beyond, 1, 1, f) == 1;
    zfile_close(f);
    if (longer || !accepted_rom_size(size)) {
        host_ui_info("Error while reading Kickstart.\n");
        char held[64];
        if (longer)
            std::snprintf(held, sizeof held, "more than %u bytes", static_cast<unsigned>(max_size));
        else
            std::snprintf(held, sizeof held, "%zu bytes", size);
        std::snprintf(read_failure, sizeof read_failure,
                      "its size is wrong: it holds %s%s, and a Kickstart image holds 8192, 65536, "
                      "131072, 262144 or 524288 bytes (8, 64, 128, 256 or 512 KB)",
                      held, is_encrypted ? " after its encryption header" : "");
        return 0;
    }
    uint32_t mirror_at = max_size;   // no mirror copy
    if (size == max_size / 2) {
        std::memcpy(buf + size, buf, size);
        mirror_at = static_cast<uint32_t>(size);
    }
    if (is_encrypted && !decode_with_key(buf, max_size, mirror_at))
        return 0;

    // Only the Kickstart load installs an A1000 boot ROM: the ROM space is its storage.
    if (kickstart && (size == 8192 || size == 65536)) {
        if (mem.a1000_boot_rom == nullptr)
            mem.a1000_boot_rom = static_cast<uint8_t *>(xmalloc(BOOT_ROM_COPY));
        std::memcpy(mem.a1000_boot_rom, buf, BOOT_ROM_COPY);
        mem.a1000_boot_rom_size = static_cast<uint32_t>(size);
        boot_rom_a1000_install();
    }
    if (kickstart && size >= 262144 && rom_checksum_sum(buf, max_size) != 0xFFFFFFFFu) {
        host_ui_info("Kickstart checksum incorrect. You probably have a corrupted ROM image.\n");
        std::snprintf(read_failure, sizeof read_failure,
                      "its checksum is wrong: the image is damaged, or it is no Kickstart image%s",
                      is_encrypted ? " (or the key file is not the one it was encrypted with)" : "");
        return 0;
    }
    if (encrypted != nullptr)
        *encrypted = is_encrypted ? 1 : 0;
    return static_cast<int>(size);
}

// The body, described once for its save and its restore: the ROM's start and length, 0, its
// version long word, the CRC-32 of its image, its version as a text and the file it came
// from. The numbers and the version text are only saved. A restore names that file for the
// reset after it when it exists; a truncated body restores nothing.
static void describe_rom_chunk(state_io &io)
{
    uint32_t start = 0xF80000;
    uint32_t length = 524288;
    if (io.saving()) {
        bool halves_equal = true;
        for (uint32_t i = 0; i < 262140; i++) {
            if (get_long(0xF80000 + i) != get_long(0xFC0000 + i)) {
                halves_equal = false;
                break;
            }
        }
        if (halves_equal) {
            start = 0xFC0000;
            length = 262144;
        }
    }
    io.saved_u32([start] { return start; });
    io.saved_u32([length] { return length; });
    io.saved_u32([] { return 0; });
    io.saved_u32([start] { return get_long(start + 12); });
    io.saved_u32([length] { return crc32_block(mem.rom_image, length); });
    char text[64] = "";
    char name[PREFS_TEXT] = "";
    if (io.saving()) {
        std::snprintf(text, sizeof text, "Kickstart %d.%d", static_cast<int>(get_word(start + 12)),
                      static_cast<int>(get_word(start + 14)));
        copy_bounded(name, sizeof name, current_prefs.kickstart_rom_file);
    }
    io.saved_only([&text](state_io &only) { only.string(text, sizeof text); });
    io.string(name, sizeof name);
    if (io.restoring() && !io.overrun() && name[0] != '\0' && zfile_test_exists(name))
        copy_bounded(pending_prefs.kickstart_rom_file, sizeof pending_prefs.kickstart_rom_file, name);
}

uint8_t *rom_chunk_write(int first, size_t *length, uint8_t *buffer)
{
    if (!first)
        return nullptr;
    if (buffer == nullptr)
        buffer = static_cast<uint8_t *>(xmalloc(ROM_CHUNK_MAX));
    return state_save_body(buffer, length, describe_rom_chunk);
}

const uint8_t *rom_chunk_read(const uint8_t *body, size_t length)
{
    state_io io = state_io::restorer(body, length);
    describe_rom_chunk(io);
    if (io.overrun()) {
        log_message("ROM state chunk is truncated\n");
        return nullptr;
    }
    return io.read_end();
}
