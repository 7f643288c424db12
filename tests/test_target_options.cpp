// The option hooks of the host targets: "sdl.", "ppc." and "amiga.".
#include <gtest/gtest.h>

#include <cstring>

#include "config_support.h"
#include "gfx-sdl/sdlgfx.h"
#include "host/host_options.h"

namespace {

// Runs a save hook on an in-memory stream and returns everything it wrote, so a test compares the
// whole output, prefix and newline included.
std::string saved_by(void (*save)(FILE *, const prefs_record *), const prefs_record *p)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    save(f, p);
    // The stream must be closed before buf and len are read, since closing brings both up to date;
    // the buffer then belongs to the caller, hence the free.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

TEST(TargetOptions, SdlTarget)
{
    prefs_record *p = new prefs_record();
    // Starts from the opposite value, so the 0 expected below can only come from
    // sdl_default_options.
    p->map_raw_keys = 1;
    sdl_default_options(p);
    EXPECT_EQ(p->map_raw_keys, 0);
    EXPECT_EQ(sdl_parse_option(p, "map_raw_keys", "yes"), 1);
    EXPECT_EQ(p->map_raw_keys, 1);
    EXPECT_EQ(saved_by(sdl_save_options, p), "sdl.map_raw_keys=true\n");
    EXPECT_EQ(sdl_parse_option(p, "map_raw_keys", "false"), 1);
    EXPECT_EQ(saved_by(sdl_save_options, p), "sdl.map_raw_keys=false\n");
    EXPECT_EQ(sdl_parse_option(p, "other", "yes"), 0);
    LogCapture cap;
    // A known name with a bad value still returns 1, unlike an unknown name; the 0 set by "false"
    // above stays.
    EXPECT_EQ(sdl_parse_option(p, "map_raw_keys", "perhaps"), 1);
    EXPECT_EQ(cap.text(), "Option `map_raw_keys' requires a value of either `yes' or `no'.\n");
    EXPECT_EQ(p->map_raw_keys, 0);
    delete p;
}

TEST(TargetOptions, PpcTarget)
{
    prefs_record *p = new prefs_record();
    tb_default_options(p);
    EXPECT_EQ(p->use_tbc, 1);
    EXPECT_EQ(saved_by(tb_save_options, p), "ppc.use_tbc=yes\n");
    EXPECT_EQ(tb_parse_option(p, "use_tbc", "no"), 1);
    EXPECT_EQ(p->use_tbc, 0);
    EXPECT_EQ(saved_by(tb_save_options, p), "ppc.use_tbc=no\n");
    EXPECT_EQ(tb_parse_option(p, "map_raw_keys", "yes"), 0);
    delete p;
}

TEST(TargetOptions, AmigaHostTargetAddsNothing)
{
    prefs_record *p = new prefs_record();
    // Snapshot of the whole record, so a change to any field by host_default_options fails the
    // comparison.
    prefs_record *before = new prefs_record(*p);
    host_default_options(p);
    EXPECT_EQ(std::memcmp(p, before, sizeof(prefs_record)), 0);
    EXPECT_EQ(host_parse_option(p, "rom_path", "x"), 0);
    EXPECT_EQ(saved_by(host_save_options, p), "");
    delete before;
    delete p;
}

}  // namespace
