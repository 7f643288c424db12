// The preferences records, their defaults, the value-name tables and the option help table.
// Entry points: current_prefs and pending_prefs, prefs_set_defaults, config_names,
// name_table_find and name_table_at.
#include "prefs.h"

#include <cstring>
#include <strings.h>

#include "cfgfile.h"
#include "filesys.h"
#include "host/host_options.h"
#include "host_drivers.h"
#include "inputdevice.h"
#include "missing.h"
#include "options.h"

prefs_record current_prefs;
prefs_record pending_prefs;

static const char *const cpu_speed_names[] = {"max", "real", nullptr};
static const char *const cpu_type_names[] = {"68000",   "68000", "68010",         "68010",
                                             "68ec020", "68020", "68ec020/68881", "68020/68881",
                                             "68040",   "68040", "xxxxx",         "xxxxx",
                                             "68060",   "68060", nullptr};
static const char *const chipset_names[] = {"ocs", "ecs_agnus", "ecs_denise", "ecs", "aga", nullptr};
static const char *const collision_names[] = {"none", "sprites", "playfields", "full", nullptr};
static const char *const led_names[] = {"none", "POWER", "DF0", "DF1", "DF2", "DF3", "HD", "CD", nullptr};
static const char *const sound_channel_names[] = {"mono", "stereo", "4ch", "mixed", nullptr};
static const char *const colour_mode_short_names[] = {"8", "15", "16", "8d", "4d", "32", nullptr};
static const char *const colour_mode_names[] = {"8bit",        "15bit",       "16bit",
                                                "8bit_dither", "4bit_dither", "32bit", nullptr};
static const char *const centering_old_names[] = {"false", "true", "smart", nullptr};
static const char *const centering_names[] = {"none", "simple", "smart", nullptr};
static const char *const linemode_short_names[] = {"n", "d", "s", nullptr};
static const char *const linemode_names[] = {"none", "double", "scanlines", nullptr};
static const char *const gui_digit_names[] = {"0", "1", "nowait", nullptr};
static const char *const gui_bool_names[] = {"false", "true", "nowait", nullptr};
static const char *const gui_names[] = {"no", "yes", "nowait", nullptr};
static const char *const interpol_names[] = {"none", "rh", "crux", nullptr};
static const char *const sound_output_old_names[] = {"none", "interrupts", "good", "best", nullptr};
static const char *const sound_output_names[] = {"none", "interrupts", "normal", "exact", nullptr};
static const char *const obsolete_keys[] = {
    "accuracy",  "gfx_opengl",       "gfx_32bit_blits", "32bit_blits",    "gfx_immediate_blits",
    "gfx_ntsc",  "win32",            "sound_pri_cutoff", "sound_pri_time", "avoid_dga",
    "override_dga_address", "avoid_vid", "fast_copper", "sound_max_buf",  nullptr};

static const char *const kbd_lang_names[] = {"us", "dk", "de", "se", "fr", "it", "es", nullptr};

#define ROM_NOTICE " (the Kickstart ROM is the property of Amiga, Inc.; use only an image you own)"

static const option_help_entry option_help[OPTION_HELP_COUNT] = {
    {"config_description", ""},
    {"config_info", ""},
    {"use_gui", "Enable the GUI?  If no, then goes straight to emulator"},
    {"use_debugger", "Enable the debugger?"},
    {"cpu_speed", "can be max, real, or a number between 1 and 20"},
    {"cpu_type", "Can be 68000, 68010, 68020, 68020/68881"},
    {"cpu_compatible", "yes enables compatibility-mode"},
    {"cpu_24bit_addressing", "must be set to 'no' in order for Z3mem or P96mem to work"},
    {"log_illegal_mem", "print illegal memory access by Amiga software?"},
    {"fastmem_size", "Size in megabytes of fast-memory"},
    {"chipmem_size", "Size in 512 KB units of chip-memory (0 for 256 KB)"},
    {"bogomem_size", "Size in 256 KB units of bogo-memory at 0xC00000"},
    {"a3000mem_size", "Size in megabytes of A3000 memory"},
    {"gfxcard_size", "Size in megabytes of Picasso96 graphics-card memory"},
    {"z3mem_size", "Size in megabytes of Zorro-III expansion memory"},
    {"gfx_test_speed", "Test graphics speed?"},
    {"gfx_framerate", "Print every nth frame"},
    {"gfx_width", "Screen width"},
    {"gfx_height", "Screen height"},
    {"gfx_refreshrate", "Fullscreen refresh rate"},
    {"gfx_vsync", "Sync screen refresh to refresh rate"},
    {"gfx_lores", "Treat display as lo-res?"},
    {"gfx_linemode", "Can be none, double, or scanlines"},
    {"gfx_fullscreen_amiga", "Amiga screens are fullscreen?"},
    {"gfx_fullscreen_picasso", "Picasso screens are fullscreen?"},
    {"gfx_correct_aspect", "Correct aspect ratio?"},
    {"gfx_center_horizontal", "Center display horizontally?"},
    {"gfx_center_vertical", "Center display vertically?"},
    {"gfx_colour_mode", ""},
    {"immediate_blits", "Perform blits immediately"},
    {"hide_cursor", "Whether to hide host window manager's cursor"},
    {"show_leds", "LED display"},
    {"keyboard_leds", "Keyboard LEDs"},
    {"sound_output", ""},
    {"sound_frequency", ""},
    {"sound_bits", ""},
    {"sound_channels", ""},
    {"sound_latency", ""},
    {"parallel_on_demand", ""},
    {"serial_on_demand", ""},
    {"scsi", "scsi.device emulation"},
    {"scsi_device", "SCSI device/bus to scan for SCSI devices"},
    {"joyport0", ""},
    {"joyport1", ""},
    {"kickstart_rom_file", "Kickstart ROM image" ROM_NOTICE},
    {"kickstart_ext_rom_file", "Extended Kickstart ROM image" ROM_NOTICE},
    {"kickstart_key_file", "Key-file for encrypted ROM images (from Cloanto's Amiga Forever)"},
    {"flash_ram_file", "Flash/battery backed RAM image file."},
    {"cart_file", "Freezer cartridge ROM image file."},
    {"floppy0", "Diskfile for drive 0"},
    {"floppy1", "Diskfile for drive 1"},
    {"floppy2", "Diskfile for drive 2"},
    {"floppy3", "Diskfile for drive 3"},
    {"hardfile", "access,sectors, surfaces, reserved, blocksize, path format"},
    {"filesystem", "access,'Amiga volume-name':'host directory path' - where 'access' can be "
                   "'read-only' or 'read-write'"},
};

const config_name_tables config_names = {
    .cpu_speed_names = cpu_speed_names,
    .cpu_type_names = cpu_type_names,
    .chipset_names = chipset_names,
    .collision_names = collision_names,
    .led_names = led_names,
    .sound_channel_names = sound_channel_names,
    .colour_mode_short_names = colour_mode_short_names,
    .colour_mode_names = colour_mode_names,
    .centering_old_names = centering_old_names,
    .centering_names = centering_names,
    .linemode_short_names = linemode_short_names,
    .linemode_names = linemode_names,
    .gui_digit_names = gui_digit_names,
    .gui_bool_names = gui_bool_names,
    .gui_names = gui_names,
    .interpol_names = interpol_names,
    .sound_output_old_names = sound_output_old_names,
    .sound_output_names = sound_output_names,
    .obsolete_keys = obsolete_keys,
    .kbd_lang_names = kbd_lang_names,
    .option_help = option_help,
};

int name_table_find(const char *const *table, const char *value)
{
    for (int i = 0; table[i] != nullptr; i++)
        if (strcasecmp(table[i], value) == 0)
            return i;
    return -1;
}

const char *name_table_at(const char *const *table, int index)
{
    if (index < 0)
        return "";
    for (int i = 0; table[i] != nullptr; i++)
        if (i == index)
            return table[i];
    return "";
}

void prefs_set_defaults(prefs_record *p, int)
{
    std::memset(p, 0, sizeof *p);
    copy_bounded(p->config_description, sizeof p->config_description, "KYT default configuration");

    p->joyport0 = 200;
    p->sound_output = 3;
    p->sound_stereo_separation = 7;
    p->sound_bits = 16;
    p->sound_frequency = 44100;
    p->use_gui = 1;
    p->use_debugger = 0;
    p->config_lines = nullptr;
    p->log_illegal_mem = 0;
    p->unused_general = 0;
    p->serial_on_demand = 0;
    p->serial_hardware_ctsrts = 1;
    p->parallel_on_demand = 0;
    p->joyport1 = 0;
    p->kbd_lang = 0;
    p->sound_channels = 1;
    p->sound_stereo_mixing_delay = 0;
    p->sound_latency = 100;
    p->sound_interpol = 0;
    p->gfx_framerate = 1;
    p->gfx_width_fullscreen = 800;
    p->gfx_height_fullscreen = 600;
    p->gfx_width_windowed = 720;
    p->gfx_height_windowed = 568;
    p->gfx_lores = 0;
    p->gfx_linemode = 1;
    p->gfx_fullscreen_amiga = 0;
    p->gfx_fullscreen_picasso = 0;
    p->gfx_correct_aspect = 0;
    p->gfx_center_horizontal = 0;
    p->gfx_center_vertical = 0;
    p->gfx_colour_mode = 0;

    tb_default_options(p);
    host_default_options(p);
    host_graphics.default_options(p);
    host_sound.defaults(p);

    p->immediate_blits = 0;
    p->collision_level = 2;
    p->show_leds = 0;
    p->hide_cursor = 1;
    p->keyboard_leds[0] = p->keyboard_leds[1] = p->keyboard_leds[2] = 0;
    p->keyboard_leds_in_use = 0;
    p->scsi = 0;
    p->cpu_idle = 0;
    p->catweasel_io = 0;
    p->synchronize_clock = 0;
    p->maprom = 0;
    for (auto &name : p->floppy)
        name[0] = '\0';
    copy_bounded(p->kickstart_rom_file, sizeof p->kickstart_rom_file, "kick.rom");
    p->kickstart_key_file[0] = '\0';
    p->kickstart_ext_rom_file[0] = '\0';
    p->flash_file[0] = '\0';
    p->cart_file[0] = '\0';

    copy_bounded(p->rom_path, sizeof p->rom_path, "PROGDIR:Roms/");
    expand_home_prefix(p->rom_path, PREFS_TEXT);
    copy_bounded(p->floppy_path, sizeof p->floppy_path, "PROGDIR:Floppies/");
    expand_home_prefix(p->floppy_path, PREFS_TEXT);
    copy_bounded(p->hardfile_path, sizeof p->hardfile_path, "PROGDIR:HardFiles/");
    expand_home_prefix(p->hardfile_path, PREFS_TEXT);
    copy_bounded(p->savestate_path, sizeof p->savestate_path, "PROGDIR:SaveStates/");
    expand_home_prefix(p->savestate_path, PREFS_TEXT);

    copy_bounded(p->printer_device, sizeof p->printer_device, "par:");
    copy_bounded(p->serial_device, sizeof p->serial_device, "ser:");
    p->state_replay_buffer = 20971520;
    p->chipset = 1;
    p->bogomem_size = 0x80000;
    p->nr_floppies = 2;
    p->floppy_type[3] = -1;
    p->floppy_speed = 100;
    p->state_replay_rate = 250;
    p->state_replay = 0;
    p->cpu_type = 0;
    p->cpu_speed = 0;
    p->cpu_compatible = 1;
    p->cpu_24bit_addressing = 1;
    p->cpu_cycle_exact = 0;
    p->blitter_cycle_exact = 0;
    p->fastmem_size = 0;
    p->a3000mem_size = 0;
    p->z3mem_size = 0;
    p->chipmem_size = 0x80000;
    p->gfxcard_size = 0;
    p->floppy_type[0] = 0;
    p->floppy_type[1] = 0;
    p->floppy_type[2] = -1;

    p->mount_table = mount_table_alloc();

    input_default_mappings(p);
}
