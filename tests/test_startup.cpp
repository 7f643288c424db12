#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kyt_run.h"
#include "rom_maker.h"

TEST(Startup, VersionPrintsTheBannerAndExitsZero)
{
    KytRun r = run_kyt({"-version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.log.find("\nOrvo 0.8.29-WIP3\nBuild date: Jul 31 2006 16:00:22\n"), std::string::npos)
        << r.log;
}

TEST(Startup, HelpPrintsTheHeaderAndFiftyFiveOptionLines)
{
    KytRun r = run_kyt({"-h"});
    EXPECT_EQ(r.exit_code, 0);
    size_t header = r.log.find("KYT Configuration Help:\n=======================\n");
    ASSERT_NE(header, std::string::npos) << r.log;
    std::string rest = r.log.substr(header + 48);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 55) << rest;
    EXPECT_EQ(rest.rfind("filesystem: ", 0) == std::string::npos, true);
    EXPECT_NE(rest.find("\nfilesystem: access,'Amiga volume-name'"), std::string::npos);
}

// In an empty directory: no options file, no front end, no Kickstart. The program runs its
// start-up and shut-down sequences, restarts with the front end forced on, and ends on the
// front-end failure with exit code 1, since the run failed.
TEST(Startup, EmptyDirectoryEndsAfterTheKickstartFailureWithCodeOne)
{
    KytRun r = run_kyt({});
    EXPECT_EQ(r.exit_code, 1) << r.log;
    const char *expected[] = {
        "Orvo 0.8.29-WIP3\n",
        "Build date: Jul 31 2006 16:00:22\n",
        "Opening cfgfile '.kytrc'...failed\n",
        "Timebase frequency: 1.000000 MHz\n",
        "Failed to initialize the GUI\n",
        "Failed to load Kickstart image 'kick.rom'\n",
        "Building CPU table for configuration: 68000 prefetch 24-bit addressing\n",
        "Building CPU function table, 44736 opcodes (0 1 1).\n",
        "Failed to initialize the GUI\n",
    };
    size_t at = 0;
    for (const char *line : expected) {
        size_t found = r.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << r.log;
        at = found + std::strlen(line);
    }
    EXPECT_EQ(r.log.find("Opening cfgfile", at), std::string::npos) << "the restart re-read the options";
    EXPECT_EQ(r.log.find("Timebase frequency", at), std::string::npos) << "calibrated twice";
}

TEST(Startup, OptionsFileAndCommandLineReachThePreferences)
{
    // Without the front end the run only fails on the Kickstart; the missing ROM named on the
    // command line shows that "-r" was applied after ".kytrc".
    KytRun r = run_kyt({"-r", "other.rom", "-s", "cpu_type=68020", "-s", "cpu_compatible=false"},
                       {{".kytrc", "use_gui=no\nkickstart_rom_file=first.rom\n"}});
    EXPECT_EQ(r.exit_code, 1) << r.log;
    EXPECT_NE(r.log.find("Opening cfgfile '.kytrc'...okay.\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Failed to load Kickstart image 'other.rom'\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Building CPU table for configuration: 68020\n"), std::string::npos) << r.log;
    // The first pass runs without the front end; the restart after the failure forces it on.
    size_t gui = r.log.find("Failed to initialize the GUI\n");
    EXPECT_GT(gui, r.log.find("Failed to load Kickstart image"));
    EXPECT_EQ(r.log.find("Failed to initialize the GUI\n", gui + 1), std::string::npos) << r.log;
}

TEST(Startup, CycleExact68000IsRefusedWithAMessageAndThePrefetchModelBuilt)
{
    KytRun r = run_kyt({"-s", "cpu_cycle_exact=true"}, {{".kytrc", "use_gui=no\n"}});
    EXPECT_NE(r.log.find("cpu_cycle_exact is not available for the 68000 yet: using the 68000 prefetch model.\n"),
              std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Building CPU table for configuration: 68000 prefetch 24-bit addressing\n"),
              std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Building CPU function table, 44736 opcodes (0 1 1).\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("cycle-exact 24-bit"), std::string::npos) << r.log;
}

// Bad Kickstart files end the run with their message and exit code 1, never a crash.
TEST(Startup, BadKickstartFilesEndWithTheirMessageAndCodeOne)
{
    TempDir dir;
    bytes rom = make_rom(262144, 3);
    rom[1000] ^= 0x10;   // one bit: the checksum no longer holds
    write_plain(dir.file("flipped.rom"), rom);
    bytes good = make_rom(262144, 4);
    write_gzip(dir.file("full.gz"), good);
    bytes gz = read_all(dir.file("full.gz"));
    gz.resize(gz.size() / 2);
    write_plain(dir.file("truncated.gz"), gz);
    write_zip(dir.file("empty.zip"), {});
    const struct {
        const char *file;
        const char *message;
    } cases[] = {
        {"flipped.rom", "Kickstart checksum incorrect. You probably have a corrupted ROM image.\n"},
        {"truncated.gz", "is a damaged gzip file\n"},
        {"empty.zip", "holds no file\n"},
    };
    for (const auto &c : cases) {
        std::string path = dir.file(c.file);
        KytRun r = run_kyt({"-s", "use_gui=no", "-r", path});
        EXPECT_EQ(r.exit_code, 1) << c.file << "\n" << r.log;
        EXPECT_NE(r.log.find(c.message), std::string::npos) << c.file << "\n" << r.log;
        EXPECT_NE(r.log.find("Failed to load Kickstart image '" + path + "'\n"), std::string::npos) << r.log;
    }
}
