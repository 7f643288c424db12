/*
 * Exercises how Kickstart and extended ROM images are read, checked, decrypted, patched, mapped
 * and described in saved state. A test typically writes a generated image to a temporary folder,
 * puts its name in the preferences and performs a reset through rebuild(). It then judges the
 * outcome from four sides: guest reads through the bank table, fields of mem, the captured log,
 * and emulator.quit_state. The preferences, mem and emulator are globals, so a test that loads
 * several images must put quit_state back to running and, when a path is reused for new contents,
 * call memory_setup() first.
 */
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "cart.h"
#include "kickrep.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "memory_fixture.h"
#include "options.h"
#include "rom_maker.h"
#include "support.h"
#include "zfile.h"

namespace {

// Fixture for the tests that load a ROM through a reset. GoogleTest builds a fresh fixture for
// each test, so the folder is not shared between tests, while loads within one test do see each
// other's files and globals.
class RomLoading : public MemoryMap {
protected:
    TempDir dir;

    // Names the Kickstart (and key) for the next reset and performs it.
    void load(const std::string &path, const std::string &key = "")
    {
        // Both names are written on each call, so a key left by an earlier load in the same test
        // is cleared when the caller passes none.
        std::snprintf(pending_prefs.kickstart_rom_file, PREFS_TEXT, "%s", path.c_str());
        std::snprintf(pending_prefs.kickstart_key_file, PREFS_TEXT, "%s", key.c_str());
        rebuild();
    }

    // The ROM as the guest sees it at 0xF80000.
    bytes guest_rom(uint32_t size)
    {
        // Reads go byte by byte through the bank table instead of copying mem.rom_image, so a
        // wrong mapping fails the comparison just as wrong contents do.
        bytes b(size);
        for (uint32_t i = 0; i < size; i++)
            b[i] = static_cast<uint8_t>(get_byte(0xF80000 + i));
        return b;
    }
};

// ---- The same image from plain, gzip and zip files ----

struct format_case {
    // Serves twice: as the extension of the file that is written and as the choice of writer,
    // where anything but "rom" and "gz" means zip.
    const char *format;
    uint32_t size;
};

// GoogleTest finds this by argument-dependent lookup and prints "gz 262144" for a failing
// parameter instead of a dump of its bytes.
void PrintTo(const format_case &c, std::ostream *os)
{
    *os << c.format << " " << c.size;
}

// Combines the loading fixture with a file format and image size as the test parameter.
class RomFormats : public RomLoading, public ::testing::WithParamInterface<format_case> {};

TEST_P(RomFormats, ImageLoadsIdenticallyAndIsMappedAsTheRom)
{
    const format_case &c = GetParam();
    bytes rom = make_rom(c.size, c.size + 7);
    std::string path = dir.file(std::string("kick.") + c.format);
    std::string fmt = c.format;
    if (fmt == "rom")
        write_plain(path, rom);
    else if (fmt == "gz")
        write_gzip(path, rom);
    else
        write_zip(path, {{"kick.rom", rom}, {"other.rom", make_rom(c.size, 99)}});
    // Capturing starts before the load so that the messages of a failed reset can be shown by the
    // assertion below.
    LogCapture cap;
    load(path);
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING) << cap.text();
    EXPECT_EQ(mem.rom_is_builtin, 0u);
    EXPECT_EQ(kickstart_replacement_active, 0u);
    // The sizes are powers of two, so size - 1 works as an address mask: 262144 gives 0x3FFFF,
    // under which offset 0x40000 (guest address 0xFC0000) wraps to offset 0.
    EXPECT_EQ(mem.rom_mask, c.size - 1);
    EXPECT_EQ(mem.kickstart_version, 40);
    bytes seen = guest_rom(c.size);
    EXPECT_TRUE(seen == rom) << "guest view differs from the image";
    if (c.size == 262144) {
        // A 256 KB image must answer in both halves of the 512 KB window, because 0xFC0000 is
        // 0xF80000 + 262144.
        for (uint32_t i = 0; i < 262144; i += 4)
            ASSERT_EQ(get_long(0xFC0000 + i), get_long(0xF80000 + i)) << i;
        EXPECT_EQ(std::memcmp(mem.rom_image, mem.rom_image + 262144, 262144), 0) << "stored in both halves";
    }
    // A real ROM is what the overlay puts at address 0.
    set_overlay(0);
    // Long 4 is where a 68000 fetches its initial PC at reset, so the ROM has to be visible there.
    EXPECT_EQ(get_long(4), be32_at(rom, 4));
}

// The lambda builds test names such as "rom256" and "zip512"; GoogleTest requires them to be
// unique and free of punctuation such as a dot.
INSTANTIATE_TEST_SUITE_P(Files, RomFormats,
                         ::testing::Values(format_case{"rom", 262144}, format_case{"gz", 262144},
                                           format_case{"zip", 262144}, format_case{"rom", 524288},
                                           format_case{"gz", 524288}, format_case{"zip", 524288}),
                         [](const auto &info) {
                             return std::string(info.param.format) + std::to_string(info.param.size / 1024);
                         });

// ---- Refused images ----

TEST_F(RomLoading, AOneBitFlipFailsTheChecksumAndRequestsARestart)
{
    bytes rom = make_rom(524288, 3);
    // Offset 0x12345 is the second byte of a big-endian long, so flipping 0x10 moves that long,
    // and with it the sum, by 0x00100000.
    rom[0x12345] ^= 0x10;
    write_plain(dir.file("bad.rom"), rom);
    LogCapture cap;
    load(dir.file("bad.rom"));
    std::string t = cap.text();
    EXPECT_NE(t.find("Kickstart checksum incorrect. You probably have a corrupted ROM image.\n"), std::string::npos);
    EXPECT_NE(t.find("Failed to load Kickstart image '" + dir.file("bad.rom") + "'\n"), std::string::npos);
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    EXPECT_EQ(emulator.restart_mode, RESTART_WITH_FRONT_END);
}

TEST_F(RomLoading, WrongChecksumIsRefusedEvenWithTheKickShifterOn)
{
    bytes rom = make_rom(524288, 4);
    // Plants one of the longs that the kick shifter patches. Since the shifter also repairs the
    // checksum, running it before the check would hide the damage; the missing "KickShifted" line
    // shows that the check comes first.
    set_be32(rom, 0x200, 0x41F80400);
    rom[0x40000] ^= 1;
    write_plain(dir.file("bad.rom"), rom);
    current_prefs.kickshifter = 1;
    LogCapture cap;
    load(dir.file("bad.rom"));
    EXPECT_NE(cap.text().find("Kickstart checksum incorrect."), std::string::npos);
    EXPECT_EQ(cap.text().find("KickShifted"), std::string::npos);
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
}

TEST_F(RomLoading, ImageOfAnUnacceptedSizeIsAReadError)
{
    // The sizes cover too small, in between two accepted sizes, empty, and one byte over an
    // accepted size.
    for (size_t size : {size_t{100000}, size_t{4096}, size_t{0}, size_t{262145}}) {
        // For the empty case a 16-byte image is made and then cut to nothing, so make_rom is not
        // asked for zero bytes.
        bytes rom = make_rom(size == 0 ? 16 : size, 5);
        rom.resize(size);
        write_plain(dir.file("odd.rom"), rom);
        zfile *f = zfile_open(dir.file("odd.rom").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        LogCapture cap;
        EXPECT_EQ(read_rom_image(f, mem.rom_image, ROM_SPACE_SIZE, 1, nullptr), 0) << size;
        EXPECT_EQ(cap.text(), "Error while reading Kickstart.\n") << size;
    }
}

TEST_F(RomLoading, MissingKickRomInTheCurrentDirectoryRequestsARestart)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The name given is relative, so the test has to move into the empty folder to be sure that no
    // kick.rom is found.
    ASSERT_EQ(chdir(dir.path()), 0);
    LogCapture cap;
    load("kick.rom");
    // The working directory belongs to the whole process, so it is put back before the checks; an
    // assertion failing first would leave later tests in this folder.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(cap.text().find("Failed to load Kickstart image 'kick.rom'"), std::string::npos);
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    EXPECT_EQ(emulator.restart_mode, RESTART_WITH_FRONT_END);
    EXPECT_EQ(emulator.restart_config_name[0], '\0');
    // After the refused load no slot may still point at a bank, so the whole table is checked
    // rather than just the ROM area.
    for (int i = 0; i < BANK_SLOTS; i++)
        ASSERT_EQ(bank_table[i], &unmapped_bank) << "slot " << i;
}

TEST_F(RomLoading, A128KImageNeedsNoChecksumAndRepeatsFourTimes)
{
    bytes rom = make_rom(131072, 6);
    write_plain(dir.file("k128.rom"), rom);
    load(dir.file("k128.rom"));
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
    // The bases lie 0x20000 (128 KB) apart, so four copies fill the 512 KB window exactly.
    for (uint32_t base : {0xF80000u, 0xFA0000u, 0xFC0000u, 0xFE0000u})
        EXPECT_EQ(get_long(base + 0x100), be32_at(rom, 0x100)) << std::hex << base;
}

// ---- Encrypted images ----

bytes make_key(size_t len)
{
    bytes k(len);
    // The cast keeps the low eight bits: the bytes run 11, 48, 85, and at index 7 the value 270
    // becomes 14. As 37 is odd, 256 bytes in a row are all different, so a key applied at a wrong
    // offset shows.
    for (size_t i = 0; i < len; i++)
        k[i] = static_cast<uint8_t>(i * 37 + 11);
    return k;
}

// "AMIROMTYPE1" and the image XORed with the key, the key restarting every key length.
bytes encrypt(const bytes &plain, const bytes &key)
{
    // The eleven marker bytes are not XORed and do not count towards the key position: image byte
    // 0 meets key[0], and with a 1021-byte key so does image byte 1021.
    bytes out = {'A', 'M', 'I', 'R', 'O', 'M', 'T', 'Y', 'P', 'E', '1'};
    for (size_t i = 0; i < plain.size(); i++)
        out.push_back(plain[i] ^ key[i % key.size()]);
    return out;
}

TEST_F(RomLoading, EncryptedImageWithItsKeyDecodesToThePlainBytes)
{
    for (uint32_t size : {262144u, 524288u}) {
        bytes rom = make_rom(size, size / 1024);
        // 262144 is 256 * 1021 + 768, so if decoding ran on into the mirrored half without
        // restarting the key, that half would begin with key[768] and come out wrong.
        bytes key = make_key(1021);   // does not divide the image size
        write_plain(dir.file("enc.rom"), encrypt(rom, key));
        write_plain(dir.file("rom.key"), key);
        // Both passes use the same two file names, and a reset keeps the loaded ROM while the
        // names are unchanged; without this call the second pass would still see the first image.
        memory_setup();
        LogCapture cap;
        load(dir.file("enc.rom"), dir.file("rom.key"));
        ASSERT_EQ(emulator.quit_state, QUIT_STATE_RUNNING) << cap.text();
        EXPECT_TRUE(guest_rom(size) == rom) << size;
        EXPECT_EQ(mem.rom_was_encrypted, 1u);
        if (size == 262144) {
            EXPECT_EQ(std::memcmp(mem.rom_image + 262144, rom.data(), 262144), 0) << "the mirror copy decodes too";
        }
        EXPECT_EQ(get_bank(0xE00000), &rom_bank) << "an encrypted ROM also answers at 0xE00000";
        EXPECT_EQ(get_long(0xE00000), be32_at(rom, 0));
    }
}

TEST_F(RomLoading, EncryptedImageWithoutAUsableKeyIsRefused)
{
    bytes rom = make_rom(262144, 8);
    bytes key = make_key(64);
    write_plain(dir.file("enc.rom"), encrypt(rom, key));
    write_plain(dir.file("empty.key"), {});
    struct key_case {
        std::string key;
        std::string message;
    };
    // One case for each way a key can fail: no name given, a file that does not exist, and a file
    // with no bytes in it.
    const std::vector<key_case> cases = {
        {"", "No filename given for ROM key file and ROM image is an encrypted ROM file.\n"},
        {dir.file("missing.key"), "Could not find specified ROM key-file.\n"},
        {dir.file("empty.key"), "Error reading keyfile \"" + dir.file("empty.key") + "\"\n"},
    };
    for (const auto &c : cases) {
        // The case before left QUIT_REQUESTED behind, which would satisfy the last check even if
        // this load were accepted.
        emulator.quit_state = QUIT_STATE_RUNNING;
        LogCapture cap;
        load(dir.file("enc.rom"), c.key);
        EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
        EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    }
}

TEST_F(RomLoading, KickstartLongerThan512KIsRefusedNotTruncated)
{
    // A good 512 KB image with more after it, plain, gzip-packed and encrypted.
    bytes rom = make_rom(524288, 16);
    // The added byte leaves the first 512 KB with a good checksum, so a reader that merely cut the
    // file short would accept it; the refusal must come from the length.
    bytes longer = rom;
    longer.push_back(0);
    bytes key = make_key(1021);
    write_plain(dir.file("long.rom"), longer);
    write_gzip(dir.file("long.rom.gz"), longer);
    write_plain(dir.file("long-enc.rom"), encrypt(longer, key));
    write_plain(dir.file("rom.key"), key);
    // The encrypted file is expected to give the same single line as the others, with no message
    // about a key.
    for (const char *name : {"long.rom", "long.rom.gz", "long-enc.rom"}) {
        std::string path = dir.file(name);
        zfile *f = zfile_open(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        LogCapture cap;
        EXPECT_EQ(read_rom_image(f, mem.rom_image, ROM_SPACE_SIZE, 1, nullptr), 0) << name;
        EXPECT_EQ(cap.text(), "Error while reading Kickstart.\n") << name;
    }
    // The reset refuses it as it refuses any other unreadable image.
    LogCapture cap;
    load(dir.file("long.rom"));
    // The whole log is compared, not searched, so an additional message or a changed wording fails
    // here too.
    EXPECT_EQ(cap.text(), "Error while reading Kickstart.\n"
                          "Failed to load Kickstart image '" + dir.file("long.rom") + "'\n"
                          "Reason: its size is wrong: it holds more than 524288 bytes, and a Kickstart image "
                          "holds 8192, 65536, 131072, 262144 or 524288 bytes (8, 64, 128, 256 or 512 KB).\n"
                          "Name a Kickstart image with -r FILE or the kickstart_rom_file setting, or put one "
                          "in the current directory as kick.rom.\n");
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    EXPECT_EQ(emulator.restart_mode, RESTART_WITH_FRONT_END);
    // Exactly 512 KB still loads.
    emulator.quit_state = QUIT_STATE_RUNNING;
    // The other side of the limit: 524288 bytes are accepted where 524289 were not.
    write_plain(dir.file("exact.rom"), rom);
    load(dir.file("exact.rom"));
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
    EXPECT_TRUE(guest_rom(524288) == rom);
}

// ---- Kick shifter ----

TEST_F(RomLoading, KickShifterPatchesTheAddressFormsAndRepairsTheChecksum)
{
    bytes rom = make_rom(524288, 9);
    set_be32(rom, 0x1FC, 0x41F80400);   // before the patched range
    // 0x41F8 is LEA with an absolute short address into A0, and 0x43F8 the same into A1. The patch
    // keeps the opcode word and replaces the address, so both 0x0400 and 0x1000 become 0x3000.
    set_be32(rom, 0x210, 0x41F80400);
    set_be32(rom, 0x220, 0x41F81000);
    set_be32(rom, 0x2FE, 0x43F80400);   // starts inside the range
    set_be32(rom, 0x304, 0x41F80400);   // after it
    set_be32(rom, 0x7FFE8, 0);
    // The planted longs have upset the checksum. With the long at 0x7FFE8 (24 bytes before the
    // end) zeroed first, adding the complement of the sum brings the total to all ones: a sum of
    // 0x12345678 calls for 0xEDCBA987.
    set_be32(rom, 0x7FFE8, ~test_rom_sum(rom));
    write_plain(dir.file("shift.rom"), rom);
    current_prefs.kickshifter = 1;
    LogCapture cap;
    load(dir.file("shift.rom"));
    ASSERT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
    EXPECT_EQ(get_long(0xF80210), 0x41F83000u);
    EXPECT_EQ(get_long(0xF80220), 0x41F83000u);
    EXPECT_EQ(get_long(0xF802FE), 0x43F83000u);
    // The two planted longs outside the range hold the same pattern and must come through
    // unchanged, and the log below must not mention them.
    EXPECT_EQ(get_long(0xF801FC), 0x41F80400u);
    EXPECT_EQ(get_long(0xF80304), 0x41F80400u);
    EXPECT_EQ(cap.text(), "Kickstart KickShifted @0210\nKickstart KickShifted @0220\nKickstart KickShifted @02FE\n");
    // Three longs were changed during loading, so the sum is all ones again only if the checksum
    // long was adjusted to match.
    EXPECT_EQ(test_rom_sum(guest_rom(524288)), 0xFFFFFFFFu);
}

// ---- Reloading ----

TEST_F(RomLoading, TheRomIsReloadedOnlyWhenAFileNameChanges)
{
    bytes a = make_rom(524288, 10);
    write_plain(dir.file("k.rom"), a);
    load(dir.file("k.rom"));
    bytes b = make_rom(524288, 11);
    // The file gets new contents under its old name; since names alone are compared, the next
    // reset must not notice.
    write_plain(dir.file("k.rom"), b);
    rebuild();
    EXPECT_EQ(get_long(0xF80100), be32_at(a, 0x100)) << "same names: the ROM stays";
    // This test never writes such a key file. The image is not encrypted, so the changed name
    // matters just as a reason to reload.
    std::snprintf(pending_prefs.kickstart_key_file, PREFS_TEXT, "%s", "other.key");
    rebuild();
    EXPECT_EQ(get_long(0xF80100), be32_at(b, 0x100)) << "a changed key file name reloads";
    EXPECT_STREQ(current_prefs.kickstart_key_file, "other.key");
}

TEST_F(RomLoading, NoKickstartNameBringsBackTheReplacement)
{
    write_plain(dir.file("k.rom"), make_rom(524288, 12));
    load(dir.file("k.rom"));
    ASSERT_EQ(mem.rom_is_builtin, 0u);
    // An empty name asks for the built-in replacement; the real ROM loaded first proves that it is
    // brought back and was not simply there from the start.
    load("");
    EXPECT_EQ(mem.rom_is_builtin, 1u);
    EXPECT_EQ(kickstart_replacement_active, 1u);
    // The replacement carries the two longs that a 68000 reads at reset, the stack pointer and
    // then the PC, and the PC must lead to the escape opcode.
    EXPECT_EQ(get_long(0xF80000), KICKREP_INITIAL_SSP);
    EXPECT_EQ(get_long(0xF80004), 0xF80000 + KICKREP_RESET_CODE);
    EXPECT_EQ(get_word(0xF80000 + KICKREP_RESET_CODE), KICKREP_ESCAPE_OPCODE);
}

// ---- Extended ROM ----

struct ext_case {
    // Zero means that no file is written at all, not that an empty one is.
    size_t file_size;
    uint32_t mapped_at;   // 0: not mapped
    // Null means that the load must log nothing.
    const char *message;
};

TEST_F(RomLoading, ExtendedRomIsMappedByItsSizeOrRefusedWithAMessage)
{
    write_plain(dir.file("k.rom"), make_rom(524288, 13));
    const std::vector<ext_case> cases = {
        {262144, 0xF00000, nullptr},
        {524288, 0xE00000, nullptr},
        // Longer than the 256 KB or 512 KB that its size selects: refused by the reader.
        {300000, 0, "Error while reading Kickstart.\n"},
        {300001, 0, "Error while reading Kickstart.\n"},
        {600000, 0, "Error while reading Kickstart.\n"},
        {0, 0, "No extended Kickstart ROM found"},
    };
    for (const auto &c : cases) {
        bytes ext = make_rom(c.file_size == 0 ? 16 : c.file_size, 14);
        ext.resize(c.file_size);
        std::string path = dir.file("ext.rom");
        // The path is the same in each case, so the file of the case before has to go, or the last
        // case would find one.
        unlink(path.c_str());
        if (c.file_size != 0)
            write_plain(path, ext);
        // load() sets just the Kickstart and key names, so the extended ROM is named here in the
        // preferences directly.
        std::snprintf(current_prefs.kickstart_ext_rom_file, PREFS_TEXT, "%s", path.c_str());
        memory_setup();   // forget the loaded names, so the ROMs load again
        LogCapture cap;
        load(dir.file("k.rom"));
        // A refused or missing extended ROM is not fatal: the machine still runs with its
        // Kickstart, unlike after a refused Kickstart.
        EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
        if (c.message != nullptr) {
            EXPECT_NE(cap.text().find(c.message), std::string::npos) << c.file_size << ": " << cap.text();
        } else {
            EXPECT_EQ(cap.text(), "") << c.file_size;
        }
        EXPECT_EQ(mem.ext_rom_256k_mapped, c.mapped_at == 0xF00000 ? 1u : 0u) << c.file_size;
        EXPECT_EQ(mem.ext_rom_512k_mapped, c.mapped_at == 0xE00000 ? 1u : 0u) << c.file_size;
        if (c.mapped_at != 0) {
            EXPECT_EQ(get_bank(c.mapped_at), &ext_rom_bank);
            EXPECT_EQ(get_long(c.mapped_at + 0x40), be32_at(ext, 0x40));
        } else {
            // After a refusal nothing may remain of the extended ROM: no image, and at its two
            // possible addresses just what is there without one.
            EXPECT_EQ(mem.ext_rom_image, nullptr) << c.file_size;
            EXPECT_EQ(get_bank(0xF00000), &rtarea_rom_bank) << c.file_size;
            EXPECT_EQ(get_bank(0xE00000), &unmapped_bank) << c.file_size;
        }
    }
}

// A ROM set-up and the bank table it must give. The table's ranges are 64 KB slots, the upper 16
// bits of the address in hex: 0xF80000 lies in slot 00F8, and 00F0-00F3 is 256 KB.
struct rom_table_case {
    const char *what;
    size_t ext_size;   // 0: no extended ROM
    bool encrypted;
    const char *table;
};

TEST_F(RomLoading, WholeBankTableWithExtendedOrEncryptedRoms)
{
    // With 24-bit addressing off, the slots above 00FF are expected to be empty, as the last line
    // of each table says.
    current_prefs.cpu_24bit_addressing = 0;
    bytes rom = make_rom(524288, 16);
    bytes key = make_key(333);
    write_plain(dir.file("k.rom"), rom);
    write_plain(dir.file("enc.rom"), encrypt(rom, key));
    write_plain(dir.file("rom.key"), key);
    // The tables differ in two places. A 256 KB extended ROM takes 00F0-00F3 and displaces rtarea,
    // while a 512 KB one takes 00E0-00E7 and leaves rtarea alone; an encrypted Kickstart answers
    // in 00E0-00E7 as well as in its usual place.
    const std::vector<rom_table_case> cases = {
        {"256 KB extended ROM", 262144, false,
         "0000-001F chip\n"
         "0020-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 -\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F3 ext-rom\n"
         "00F4-00F7 -\n"
         "00F8-00FF rom\n"
         "0100-FFFF -\n"},
        {"512 KB extended ROM", 524288, false,
         "0000-001F chip\n"
         "0020-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 ext-rom\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "0100-FFFF -\n"},
        {"encrypted Kickstart", 0, true,
         "0000-001F chip\n"
         "0020-009F -\n"
         "00A0-00BF cia\n"
         "00C0-00DB custom\n"
         "00DC-00DC rtc\n"
         "00DD-00DF custom\n"
         "00E0-00E7 rom\n"
         "00E8-00E8 autoconfig\n"
         "00E9-00EF -\n"
         "00F0-00F0 rtarea\n"
         "00F1-00F7 -\n"
         "00F8-00FF rom\n"
         "0100-FFFF -\n"},
    };
    for (const auto &c : cases) {
        std::string ext_path = dir.file("ext.rom");
        if (c.ext_size != 0)
            write_plain(ext_path, make_rom(c.ext_size, 14));
        std::snprintf(current_prefs.kickstart_ext_rom_file, PREFS_TEXT, "%s", c.ext_size != 0 ? ext_path.c_str() : "");
        memory_setup();   // forget the loaded names, so the ROMs load again
        if (c.encrypted)
            load(dir.file("enc.rom"), dir.file("rom.key"));
        else
            load(dir.file("k.rom"));
        ASSERT_EQ(emulator.quit_state, QUIT_STATE_RUNNING) << c.what;
        EXPECT_EQ(describe_bank_table(), c.table) << c.what;
    }
}

// ---- A1000 boot ROM ----

TEST_F(RomLoading, BootRomStartsTheWriteOnceModeAtEveryReset)
{
    for (uint32_t size : {8192u, 65536u}) {
        bytes boot = make_rom(size, 15);
        write_plain(dir.file("boot.rom"), boot);
        memory_setup();
        load(dir.file("boot.rom"));
        ASSERT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
        EXPECT_EQ(mem.rom_write_once, 1u);
        // While the boot ROM is in charge the version stays 0; it becomes 33 below, once the
        // guest's own Kickstart is locked in.
        EXPECT_EQ(mem.kickstart_version, 0);
        EXPECT_EQ(get_long(0xF80100), be32_at(boot, 0x100)) << size;
        EXPECT_EQ(std::memcmp(mem.rom_image + 0x20000, boot.data(), size), 0);

        // The boot ROM writes a Kickstart to 0xFC0000 and locks it.
        bytes kick = make_rom(262144, 16, 33, 180);
        // These writes must come before the word write to 0xF80000, which ends the mode in which
        // the ROM area accepts them.
        for (uint32_t i = 0; i < 262144; i += 4)
            put_long(0xFC0000 + i, be32_at(kick, i));
        put_word(0xF80000, 0);
        EXPECT_EQ(mem.rom_write_once, 0u);
        EXPECT_EQ(mem.kickstart_version, 33);
        // The Kickstart was written at 0xFC0000 but is read back from 0xF80000, so locking must
        // also have replaced the boot ROM in the lower half.
        EXPECT_TRUE(guest_rom(262144) == kick);

        rebuild();   // the next reset brings the boot ROM back
        EXPECT_EQ(mem.rom_write_once, 1u);
        EXPECT_EQ(get_long(0xF80100), be32_at(boot, 0x100));
        EXPECT_EQ(get_long(0xF80000 + size + 0x100), be32_at(boot, 0x100)) << "boot ROM repeats";
    }
}

// ---- The "ROM " state chunk ----

TEST_F(RomLoading, RomChunkDescribesTheRomWithZlibsCrc)
{
    for (uint32_t size : {524288u, 262144u}) {
        bytes rom = make_rom(size, 17, 37, 175);
        write_plain(dir.file("k.rom"), rom);
        memory_setup();
        load(dir.file("k.rom"));
        size_t len = 0;
        // With a null buffer the function allocates one itself, and the caller has to free it.
        uint8_t *body = rom_chunk_write(1, &len, nullptr);
        ASSERT_NE(body, nullptr);
        bytes b(body, body + len);
        uint32_t expect_start = size == 262144 ? 0xFC0000 : 0xF80000;
        // The body starts with five big-endian longs: start address, size, zero, version and
        // revision, and CRC. The description and the file name follow, each ended by a zero byte.
        // For 37.175 the fourth long is 0x002500AF.
        EXPECT_EQ(be32_at(b, 0), expect_start);
        EXPECT_EQ(be32_at(b, 4), size);
        EXPECT_EQ(be32_at(b, 8), 0u);
        EXPECT_EQ(be32_at(b, 12), (37u << 16) | 175u);
        EXPECT_EQ(be32_at(b, 16), static_cast<uint32_t>(crc32(0, rom.data(), size)));
        std::string text(reinterpret_cast<const char *>(body + 20));
        EXPECT_EQ(text, "Kickstart 37.175");
        // The 16 characters of "Kickstart 37.175" start at offset 20 and their zero byte is at 36,
        // so the file name starts at 37, which is 21 + 16.
        std::string name(reinterpret_cast<const char *>(body + 21 + text.size()));
        EXPECT_EQ(name, dir.file("k.rom"));
        EXPECT_EQ(len, 21 + text.size() + name.size() + 1);
        EXPECT_LE(len, ROM_CHUNK_MAX);
        EXPECT_EQ(rom_chunk_write(0, &len, nullptr), nullptr) << "one chunk per state file";
        std::free(body);
    }
}

TEST_F(RomLoading, RomChunkNamesTheRomForTheNextResetWhenTheFileExists)
{
    write_plain(dir.file("k.rom"), make_rom(524288, 18));
    load(dir.file("k.rom"));
    uint8_t body[ROM_CHUNK_MAX];
    size_t len = 0;
    // Given a buffer, the function fills it and returns that same pointer, so there is nothing to
    // free.
    ASSERT_EQ(rom_chunk_write(1, &len, body), body);

    // Cleared so that the name checked below can have come from the chunk alone.
    pending_prefs.kickstart_rom_file[0] = '\0';
    EXPECT_EQ(rom_chunk_read(body, len), body + len);
    EXPECT_EQ(std::string(pending_prefs.kickstart_rom_file), dir.file("k.rom"));

    unlink(dir.file("k.rom").c_str());
    std::snprintf(pending_prefs.kickstart_rom_file, PREFS_TEXT, "%s", "keep.rom");
    rom_chunk_read(body, len);
    EXPECT_STREQ(pending_prefs.kickstart_rom_file, "keep.rom") << "a missing file is not taken";
}

// The chunk of a running ROM, restored into a machine with another ROM: the reset that
// completes the restore loads the named ROM, which then saves the same bytes. The bytes
// before the file name (which names a temporary folder) are pinned.
TEST_F(RomLoading, RomChunkRestoredIntoAnotherMachineSavesTheSameBytes)
{
    const struct {
        uint32_t size;
        uint32_t head_crc;
    } cases[] = {{524288, 0x730290BDu}, {262144, 0xCA8BE9CBu}};
    for (const auto &c : cases) {
        const std::string name = dir.file("k" + std::to_string(c.size) + ".rom");
        write_plain(name, make_rom(c.size, 23, 39, 106));
        write_plain(dir.file("other.rom"), make_rom(524288, 24));
        load(name);
        size_t len = 0;
        uint8_t *body = rom_chunk_write(1, &len, nullptr);
        ASSERT_NE(body, nullptr);
        const bytes saved(body, body + len);
        std::free(body);
        // The head is the five longs, the description and its zero byte, here 20 + 16 + 1 = 37
        // bytes. The path after it changes from run to run and is therefore left out of the pinned
        // CRC.
        const size_t head = 21 + std::string(reinterpret_cast<const char *>(saved.data() + 20)).size();
        EXPECT_EQ(static_cast<uint32_t>(crc32(0, saved.data(), static_cast<uInt>(head))), c.head_crc)
            << std::hex << crc32(0, saved.data(), static_cast<uInt>(head));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(saved.data() + head)), name);

        // Without another ROM in between, the restored name would equal the loaded one, the reset
        // would reload nothing, and the comparison would prove little.
        load(dir.file("other.rom"));
        // Reading the chunk just names the ROM in pending_prefs; the rebuild() after it does the
        // loading.
        rom_chunk_read(saved.data(), len);
        rebuild();
        body = rom_chunk_write(1, &len, nullptr);
        EXPECT_EQ(bytes(body, body + len), saved) << c.size;
        std::free(body);
    }
}

TEST_F(RomLoading, TruncatedRomChunkIsReportedAndIgnored)
{
    write_plain(dir.file("k.rom"), make_rom(524288, 19));
    load(dir.file("k.rom"));
    uint8_t body[ROM_CHUNK_MAX];
    size_t len = 0;
    rom_chunk_write(1, &len, body);
    std::snprintf(pending_prefs.kickstart_rom_file, PREFS_TEXT, "%s", "keep.rom");
    // The cuts fall before the first byte, inside the third long, inside the description, and just
    // before the file name's final zero byte. The empty cut still allocates one byte, because
    // malloc(0) may return null.
    for (size_t cut : {size_t{0}, size_t{10}, size_t{25}, len - 1}) {
        // Copy into an exact-size block so that any over-read shows in the sanitizer build.
        uint8_t *part = static_cast<uint8_t *>(std::malloc(cut == 0 ? 1 : cut));
        std::memcpy(part, body, cut);
        LogCapture cap;
        EXPECT_EQ(rom_chunk_read(part, cut), nullptr) << cut;
        EXPECT_EQ(cap.text(), "ROM state chunk is truncated\n") << cut;
        std::free(part);
    }
    // Checked after all the cuts: even the one that lacks just the last byte must not have passed
    // on part of a name.
    EXPECT_STREQ(pending_prefs.kickstart_rom_file, "keep.rom");
}

// ---- Cartridges ----

TEST_F(RomLoading, NoCartridgeIsEverActive)
{
    // No cartridge is set up here, so this checks the state that the fixture itself leaves behind.
    EXPECT_EQ(cart.action_replay_state, ACTION_REPLAY_INACTIVE);
    EXPECT_EQ(cart.hrtmon_state, ACTION_REPLAY_INACTIVE);
    EXPECT_EQ(cart_pc_in_rom(), 0);
}

}  // namespace
