#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "kyt_run.h"
#include "rom_maker.h"
#include "zfile.h"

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

// Help and version are answered before anything of the host's is opened: without an X
// display and without a chosen video driver, the run never reaches the display probe, whose
// lines begin with "SDLGFX:", and writes no terminal escapes (standard output and error alike).
TEST(Startup, HelpAndVersionOpenNoDisplay)
{
    const struct {
        std::vector<std::string> args;
        const char *expect;
    } cases[] = {
        {{"-h"}, "KYT Configuration Help:\n"},
        {{"-help"}, "KYT Configuration Help:\n"},
        {{"-hx"}, "KYT Configuration Help:\n"},
        {{"-s", "use_gui=no", "-r", "kick.rom", "-h"}, "KYT Configuration Help:\n"},
        {{"-version"}, "\nOrvo 0.8.29-WIP3\nBuild date: Jul 31 2006 16:00:22\n"},
        {{"-f", "none.cfg", "-version", "-h"}, "\nOrvo 0.8.29-WIP3\nBuild date: Jul 31 2006 16:00:22\n"},
    };
    for (const auto &c : cases) {
        std::string words;
        for (const std::string &a : c.args)
            words += a + " ";
        SCOPED_TRACE(words);
        KytProcess kyt(c.args, {}, {}, 20, {"DISPLAY", "SDL_VIDEODRIVER", "TERM=xterm"}, KytStreams::stdout_in_log);
        ASSERT_TRUE(kyt.started()) << kyt.log();
        EXPECT_EQ(kyt.wait(), 0) << kyt.log();
        EXPECT_NE(kyt.log().find(c.expect), std::string::npos) << kyt.log();
        EXPECT_EQ(kyt.log().find('\x1b'), std::string::npos) << kyt.log();
        EXPECT_EQ(kyt.log().find("SDLGFX:"), std::string::npos) << kyt.log();
    }
}

// A "-h" that is another option's argument is no help request: the run goes on as usual.
TEST(Startup, HelpWordAsAnArgumentIsNoHelpRequest)
{
    const struct {
        std::vector<std::string> args;
        const char *expect;
    } cases[] = {
        {{"-r", "-h"}, "Failed to load Kickstart image '-h'\n"},
        {{"-s", "-h"}, "CFGFILE: line was incomplete with only -h\n"},
        {{"-cfgparam", "-h"}, "Failed to load Kickstart image 'kick.rom'\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = {"-s", "use_gui=no"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        KytRun r = run_kyt(args);
        EXPECT_EQ(r.exit_code, 1) << r.log;
        EXPECT_NE(r.log.find(c.expect), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("KYT Configuration Help:"), std::string::npos) << r.log;
    }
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

TEST(Startup, CycleExact68000BuildsItsTable)
{
    KytRun r = run_kyt({"-s", "cpu_cycle_exact=true"}, {{".kytrc", "use_gui=no\n"}});
    EXPECT_EQ(r.log.find("not available"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Building CPU table for configuration: 68000 prefetch and cycle-exact 24-bit addressing\n"),
              std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Building CPU function table, 44736 opcodes (0 -1 1).\n"), std::string::npos) << r.log;
}

// A Kickstart that cannot be loaded ends the run with exit code 1, never a crash. The reader's
// own message (when it has one) comes first; right after the failure line come the reason
// and what to do.
TEST(Startup, AKickstartThatCannotBeLoadedSaysWhyAndWhatToDo)
{
    TempDir dir;
    bytes rom = make_rom(262144, 3);
    rom[1000] ^= 0x10;   // one bit: the checksum no longer holds
    write_plain(dir.file("flipped.rom"), rom);
    write_plain(dir.file("short.rom"), bytes(200000, 0x4E));
    bytes good = make_rom(262144, 4);
    write_gzip(dir.file("full.gz"), good);
    bytes gz = read_all(dir.file("full.gz"));
    gz.resize(gz.size() / 2);
    write_plain(dir.file("truncated.gz"), gz);
    write_zip(dir.file("empty.zip"), {});
    write_plain(dir.file("notzip.zip"), {'P', 'K', 3, 4, 0, 0, 0, 0});
    bytes encrypted = {'A', 'M', 'I', 'R', 'O', 'M', 'T', 'Y', 'P', 'E', '1'};
    encrypted.insert(encrypted.end(), good.begin(), good.end());
    write_plain(dir.file("enc.rom"), encrypted);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const std::string not_regular = "it is not a regular file (it is a directory, a device or a FIFO)";
    const struct {
        const char *file;
        std::string message;   // the reader's message before the failure line; empty for none
        std::string reason;
    } cases[] = {
        {"missing.rom", "", "there is no such file"},
        {"folder", "' is not a regular file\n", not_regular},
        {"fifo", "' is not a regular file\n", not_regular},
        {"short.rom", "Error while reading Kickstart.\n",
         "its size is wrong: it holds 200000 bytes, and a Kickstart image holds 8192, 65536, 131072, "
         "262144 or 524288 bytes (8, 64, 128, 256 or 512 KB)"},
        {"flipped.rom", "Kickstart checksum incorrect. You probably have a corrupted ROM image.\n",
         "its checksum is wrong: the image is damaged, or it is no Kickstart image"},
        {"truncated.gz", "' is a damaged gzip file\n", "it is a damaged gzip file"},
        {"empty.zip", "' holds no file\n", "it is a zip archive that holds no file"},
        {"notzip.zip", "' is not a readable zip archive\n", "it is not a readable zip archive"},
        {"enc.rom", "No filename given for ROM key file",
         "it is an encrypted image and no key file is named (-K FILE or the kickstart_key_file "
         "setting names it)"},
    };
    const std::string hint = "Name a Kickstart image with -r FILE or the kickstart_rom_file setting, "
                             "or put one in the current directory as kick.rom.\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.file(c.file);
        KytRun r = run_kyt({"-s", "use_gui=no", "-r", path}, {}, {}, 20);
        EXPECT_EQ(r.exit_code, 1) << r.log;
        const std::string failure = "Failed to load Kickstart image '" + path + "'\n";
        const size_t at = r.log.find(failure);
        ASSERT_NE(at, std::string::npos) << r.log;
        EXPECT_EQ(r.log.substr(at + failure.size(), c.reason.size() + hint.size() + 10),
                  "Reason: " + c.reason + ".\n" + hint);
        if (!c.message.empty()) {
            const size_t message_at = r.log.find(c.message);
            EXPECT_LT(message_at, at) << r.log;
        }
    }
}

// Devices and FIFOs as any input file: the options file (".kytrc", "-f", "-config="), the
// Kickstart, its key file and the extended ROM. Each is refused with a message and the run
// goes on to its end (code 1: no Kickstart was loaded) instead of blocking in the open or
// reading endless data. A watchdog kills a kyt that hangs, so the case fails, not the suite.
TEST(Startup, DevicesAndFifosAsInputFilesEndWithAMessage)
{
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    bytes encrypted = {'A', 'M', 'I', 'R', 'O', 'M', 'T', 'Y', 'P', 'E', '1'};
    bytes rom = make_rom(262144, 5);
    encrypted.insert(encrypted.end(), rom.begin(), rom.end());
    write_plain(dir.file("enc.rom"), encrypted);
    const std::string not_regular = "' is not a regular file\n";

    struct input_case {
        const char *kind;
        std::function<std::vector<std::string>(const std::string &)> args;
        bool as_kytrc;
        std::function<std::vector<std::string>(const std::string &)> messages;
    };
    auto run_without_gui = [](std::vector<std::string> more) {
        std::vector<std::string> a = {"-s", "use_gui=no"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    const std::vector<input_case> cases = {
        {".kytrc", [&](const std::string &) { return run_without_gui({}); }, true,
         [&](const std::string &) {
             return std::vector<std::string>{"Opening cfgfile '.kytrc'...failed\n'.kytrc" + not_regular};
         }},
        {"-f", [&](const std::string &src) { return run_without_gui({"-f", src}); }, false,
         [&](const std::string &src) {
             return std::vector<std::string>{"Opening cfgfile '" + src + "'...failed\n'" + src + not_regular};
         }},
        {"-config=", [&](const std::string &src) { return run_without_gui({"-config=" + src}); }, false,
         [&](const std::string &src) {
             return std::vector<std::string>{"Opening cfgfile '" + src + "'...failed\n'" + src + not_regular};
         }},
        {"-r", [&](const std::string &src) { return run_without_gui({"-r", src}); }, false,
         [&](const std::string &src) {
             return std::vector<std::string>{"zfile: '" + src + not_regular,
                                             "Failed to load Kickstart image '" + src + "'\n"};
         }},
        {"key file",
         [&](const std::string &src) { return run_without_gui({"-r", dir.file("enc.rom"), "-K", src}); },
         false,
         [&](const std::string &src) {
             return std::vector<std::string>{"zfile: '" + src + not_regular,
                                             "Could not find specified ROM key-file.\n",
                                             "Failed to load Kickstart image '" + dir.file("enc.rom") + "'\n"};
         }},
        {"extended ROM",
         [&](const std::string &src) { return run_without_gui({"-s", "kickstart_ext_rom_file=" + src}); },
         false,
         [&](const std::string &src) {
             return std::vector<std::string>{"zfile: '" + src + not_regular,
                                             "No extended Kickstart ROM found\n"};
         }},
    };
    for (const auto &c : cases) {
        for (const std::string &src : {std::string("/dev/zero"), fifo}) {
            KytFiles links;
            if (c.as_kytrc)
                links.push_back({".kytrc", src});
            KytRun r = run_kyt(c.args(src), {}, links, 20);
            EXPECT_EQ(r.exit_code, 1) << c.kind << " " << src << "\n" << r.log;
            for (const std::string &m : c.messages(src))
                EXPECT_NE(r.log.find(m), std::string::npos) << c.kind << " " << src << ": " << m << r.log;
        }
    }
}

// A gzip bomb and a large sparse file as the Kickstart are refused as too large without
// memory use beyond the unpacking caps: kyt's peak resident size stays near that of a run
// whose Kickstart is simply missing.
TEST(Startup, OversizedArchivesAreRefusedWithinTheMemoryCaps)
{
    TempDir dir;
    write_gzip_zeros(dir.file("bomb.gz"), size_t{512} << 20);
    write_sparse_gzip_head(dir.file("sparse.rom"), off_t{2} << 30);
    KytRun base = run_kyt({"-s", "use_gui=no", "-r", dir.file("missing.rom")});
    ASSERT_EQ(base.exit_code, 1) << base.log;
    ASSERT_GT(base.peak_rss_kb, 0);
    for (const char *name : {"bomb.gz", "sparse.rom"}) {
        std::string path = dir.file(name);
        KytRun r = run_kyt({"-s", "use_gui=no", "-r", path});
        EXPECT_EQ(r.exit_code, 1) << name << "\n" << r.log;
        EXPECT_NE(r.log.find("zfile: gzip file '" + path + "' is too large\n"), std::string::npos)
            << name << "\n" << r.log;
        EXPECT_NE(r.log.find("Failed to load Kickstart image '" + path + "'\n"), std::string::npos)
            << name << "\n" << r.log;
        // The unpacking buffer doubles as it grows, so the old and the new one live side by
        // side for a moment, and sanitizer builds keep freed blocks a while: twice the caps.
        // Unpacking the bomb (512 MB) or reading the sparse file (2 GB) would cost far more.
        long caps_kb = static_cast<long>(2 * (ZFILE_UNPACKED_MAX + ZFILE_PACKED_MAX) / 1024);
        EXPECT_LT(r.peak_rss_kb, base.peak_rss_kb + caps_kb)
            << name << ": peak " << r.peak_rss_kb << " KB, without the file " << base.peak_rss_kb << " KB";
    }
}

// The long-line case end to end: a value that runs past the line buffer and then names a
// Kickstart loads nothing it names; the default Kickstart is the one looked for.
TEST(Startup, AnOverlongOptionsLineLoadsNothingItNames)
{
    std::string line = "config_description=" + std::string(2540, 'd') + "kickstart_rom_file=evil.rom\n";
    KytRun r = run_kyt({}, {{".kytrc", "use_gui=no\n" + line + "floppy_speed=200\n"}});
    EXPECT_EQ(r.exit_code, 1) << r.log;
    EXPECT_NE(r.log.find("Configuration line longer than 2559 characters ignored: config_description=ddd"),
              std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("evil.rom"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Failed to load Kickstart image 'kick.rom'\n"), std::string::npos) << r.log;
}

// A Kickstart image of the tests' own whose code (guest/busy_rom.s, or the program named)
// reads unmapped memory once and then loops.
static std::string busy_kickstart(const std::string &program = "busy_rom")
{
    std::ifstream in(std::string(ORVO_GUEST_DIR) + "/" + program + ".bin", std::ios::binary);
    std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes rom = make_rom(262144, 9);
    EXPECT_FALSE(code.empty());
    std::copy(code.begin(), code.end(), rom.begin() + 0xD2);
    set_rom_sum(rom);
    return std::string(rom.begin(), rom.end());
}

// The break key (SIGINT) of the terminal, with no debugger in this build, ends a running kyt
// through its normal shut-down with exit code 0 and one line saying why.
TEST(Startup, BreakKeyEndsARunningKytWithCodeZero)
{
    KytProcess kyt({"-s", "use_gui=no", "-s", "log_illegal_mem=yes"}, {{"kick.rom", busy_kickstart()}});
    ASSERT_TRUE(kyt.started()) << kyt.log();
    // The guest's read of unmapped memory: the CPU runs, so the break handler is in place.
    ASSERT_TRUE(kyt.wait_for_log("Illegal wget at 00400000\n")) << kyt.log();
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    const std::string message = "The built-in debugger is not part of this build.\n";
    size_t at = kyt.log().find(message);
    EXPECT_NE(at, std::string::npos) << kyt.log();
    EXPECT_EQ(kyt.log().find(message, at + 1), std::string::npos) << kyt.log();
    EXPECT_EQ(kyt.log().find("Failed to load Kickstart image"), std::string::npos) << kyt.log();
}

// The sound device opens as the machine starts, the emulation runs in step with it, and the
// break key's shut-down closes it: every run ends within the watchdog. A device that cannot
// be opened turns sound output off and the machine runs on.
TEST(Startup, SoundOpensWithTheMachineAndClosesAtItsEnd)
{
    const struct {
        std::vector<std::string> settings;
        const char *expect;
    } cases[] = {
        {{}, "SDL sound driver found and configured for 16 bits at 44100 Hz, buffer is 100 ms (17640 bytes).\n"},
        {{"sound_channels=mono", "sound_latency=50"},
         "SDL sound driver found and configured for 16 bits at 44100 Hz, buffer is 50 ms (4410 bytes).\n"},
        {{"sound_bits=8", "sound_frequency=22050", "sound_latency=20"},
         "SDL sound driver found and configured for 8 bits at 22050 Hz, buffer is 20 ms (882 bytes).\n"},
        {{"sound_frequency=0"}, "Sound driver unavailable: Sound output disabled\n"},
        {{"sound_output=none"}, nullptr},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"-s", "use_gui=no", "-s", "log_illegal_mem=yes"};
        for (const auto &setting : c.settings) {
            args.push_back("-s");
            args.push_back(setting);
        }
        KytProcess kyt(args, {{"kick.rom", busy_kickstart()}}, {}, 60);
        ASSERT_TRUE(kyt.started()) << kyt.log();
        ASSERT_TRUE(kyt.wait_for_log("Illegal wget at 00400000\n")) << kyt.log();
        kyt.send_signal(SIGINT);
        EXPECT_EQ(kyt.wait(), 0) << kyt.log();
        if (c.expect != nullptr)
            EXPECT_NE(kyt.log().find(c.expect), std::string::npos) << kyt.log();
        else
            EXPECT_EQ(kyt.log().find("SDL sound driver"), std::string::npos) << kyt.log();
    }
}

// A start in the debugger (-D) in a build without one says so once and runs the machine on;
// the break key still ends it normally.
TEST(Startup, StartInTheDebuggerRunsOnWithoutIt)
{
    KytProcess kyt({"-D", "-s", "use_gui=no", "-s", "log_illegal_mem=yes"}, {{"kick.rom", busy_kickstart()}});
    ASSERT_TRUE(kyt.started()) << kyt.log();
    ASSERT_TRUE(kyt.wait_for_log("Illegal wget at 00400000\n")) << kyt.log();
    const std::string message = "The built-in debugger is not part of this build.\n";
    size_t at = kyt.log().find(message);
    ASSERT_NE(at, std::string::npos) << kyt.log();
    EXPECT_LT(at, kyt.log().find("Illegal wget at 00400000\n")) << kyt.log();
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    EXPECT_EQ(kyt.log().find(message, at + 1), std::string::npos) << kyt.log();
}

// A FIFO as the flash file: the guest's first use of the battery memory (guest/flash_rom.s,
// with a 256 KB extended ROM) neither blocks nor reads the FIFO. The refusal is logged once,
// the memory keeps the byte written for the run, and the break key ends the run normally.
TEST(Startup, FifoAsTheFlashFileIsRefusedOnceAndTheRunGoesOn)
{
    TempDir dir;
    std::string fifo = dir.file("flash");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    KytProcess kyt({"-s", "use_gui=no", "-s", "log_illegal_mem=yes", "-s", "kickstart_ext_rom_file=ext.rom",
                    "-s", "flash_file=" + fifo},
                   {{"kick.rom", busy_kickstart("flash_rom")}, {"ext.rom", std::string(262144, '\0')}}, {}, 30);
    ASSERT_TRUE(kyt.started()) << kyt.log();
    ASSERT_TRUE(kyt.wait_for_log("Illegal wget at 00400000\n")) << kyt.log();
    kyt.send_signal(SIGINT);
    EXPECT_EQ(kyt.wait(), 0) << kyt.log();
    const std::string refusal = "Flash file " + fifo + " cannot be opened (not a regular file): "
                                "the battery memory is kept for this run only\n";
    size_t at = kyt.log().find(refusal);
    ASSERT_NE(at, std::string::npos) << kyt.log();
    EXPECT_EQ(kyt.log().find("Flash file", at + 1), std::string::npos) << kyt.log();
}

// The run command (scripts/run.sh) builds and runs a tree that the test command
// (scripts/test.sh) also builds, with the same options, and tests, so it cannot break unseen:
// in that tree the tests above start the very kyt the run command starts. The run command
// builds only kyt and the demo ROM (no test program), the test command every target.
struct script_build {
    std::string dir, options, targets;   // targets: the words after "--", empty for all
};

static std::vector<script_build> script_builds(const std::string &script, std::string *runs = nullptr)
{
    std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/scripts/" + script);
    std::vector<script_build> found;
    static const std::regex build(R"re(scripts/build\.sh" ([^ ]+) (.*)$)re");
    static const std::regex exec(R"re(^exec "\$root/([^"]+)/kyt")re");
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, build)) {
            const std::string rest = m[2];
            const size_t dashes = rest.find(" -- ");
            found.push_back({m[1], rest.substr(0, dashes),
                             dashes == std::string::npos ? "" : rest.substr(dashes + 4)});
        }
        else if (runs != nullptr && std::regex_search(line, m, exec))
            *runs = m[1];
    }
    return found;
}

TEST(Startup, RunCommandRunsATreeTheTestCommandBuildsAndTests)
{
    std::string runs;
    std::vector<script_build> run = script_builds("run.sh", &runs);
    std::vector<script_build> test = script_builds("test.sh");
    ASSERT_EQ(run.size(), 1u);
    EXPECT_EQ(runs, run[0].dir) << "run.sh runs a kyt other than the one it builds";
    EXPECT_EQ(run[0].targets, "kyt demo_rom");
    bool tested = std::any_of(test.begin(), test.end(), [&](const script_build &b) {
        return b.dir == run[0].dir && b.options == run[0].options && b.targets.empty();
    });
    EXPECT_TRUE(tested) << "test.sh does not build " << run[0].dir << " with " << run[0].options;
    std::string test_script;
    {
        std::ifstream in(std::string(ORVO_SOURCE_DIR) + "/scripts/test.sh");
        std::stringstream ss;
        ss << in.rdbuf();
        test_script = ss.str();
    }
    EXPECT_NE(test_script.find("(cd \"$root/" + run[0].dir + "\" && ctest"), std::string::npos)
        << "test.sh does not run the tests of " << run[0].dir;
}
