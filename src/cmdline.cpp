// The command line: long options, single-letter options and the option help.
// Entry points: cmdline_help_or_version (before anything of the host is opened),
// parse_cmdline (the start-up), cmdline_letter_option (one letter option), config_print_help
// and config_help_forward (the option help).
#include "cmdline.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cfgfile.h"
#include "filesys.h"
#include "log.h"
#include "main.h"
#include "missing.h"
#include "options.h"
#include "prefs.h"
#include "scsiemul.h"

// Letters that need an argument. Both the applying and the scanning walk depend on this table to
// decide whether the next word is consumed, so a new option with an argument must be entered here
// as well as in the switch. "n" is left out because its text is optional.
static const char LETTERS_WITH_ARGUMENT[] = "0123rKpImWSAJwNCZUFcblOdHRvM";

void config_print_help()
{
    log_message("KYT Configuration Help:\n=======================\n");
    for (const option_help_entry &e : config_option_help)
        log_message("%s: %s\n", e.key, e.text);
}

void config_help_forward()
{
    config_print_help();
}

// The [[noreturn]] matters to callers: case 'h' in cmdline_letter_option has no break after this
// call, and walk_cmdline leaves its count unset on that branch.
[[noreturn]] static void print_help_and_exit()
{
    config_help_forward();
    log_flush();
    std::exit(EXIT_NORMAL);
}

static bool letter_takes_argument(char letter)
{
    // strchr also finds the terminating null of the table, so without the first test a null letter
    // would count as one taking an argument.
    return letter != '\0' && std::strchr(LETTERS_WITH_ARGUMENT, letter) != nullptr;
}

// Decimal, converted as far as it goes, without a message; bounded to the 32-bit range.
static int32_t letter_number(const char *text)
{
    // strtol stops at the first character that is not a digit, so a field ending in ":" needs no
    // terminator of its own: "800:600" gives 800. Text without digits gives 0.
    long n = std::strtol(text, nullptr, 10);
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

// A size in units of scale bytes. One that is negative or does not fit in 32 bits becomes
// 0xFFFFFFFF, which validation refuses, rather than wrapping round to a size it accepts.
static uint32_t scaled(const char *text, uint32_t scale)
{
    int32_t n = letter_number(text);
    // Dividing first keeps the test itself from overflowing. With a scale of 0x100000 the limit is
    // 4095: 4095 gives 0xFFF00000, while 4096 would wrap to 0 and is refused.
    if (n < 0 || static_cast<uint32_t>(n) > UINT32_MAX / scale)
        return UINT32_MAX;
    return static_cast<uint32_t>(n) * scale;
}

// Looks for the next ":" of a field from its second character on; null when there is none.
static const char *next_field_colon(const char *field)
{
    // An empty field has no second character, and searching from field + 1 would start behind its
    // terminator.
    if (field[0] == '\0')
        return nullptr;
    return std::strchr(field + 1, ':');
}

static void letter_cpu(prefs_record *p, const char *arg)
{
    // An empty string fails this test too, as its null is below '0'. The record is still untouched
    // at this point.
    if (arg[0] < '0' || arg[0] > '4') {
        log_message("CPU parameter string must begin with '0', '1', '2', '3' or '4'.\n");
        return;
    }
    int level = arg[0] - '0';
    // The level sets its defaults first and the modifiers then adjust them, so settings from an
    // earlier -C do not linger. "2a" gives type 2 with 24-bit addressing, "0c" type 0 with the
    // compatible mode. A bad modifier is only reported; the level stays set.
    p->cpu_type = level;
    p->cpu_compatible = 0;
    p->cpu_24bit_addressing = level <= 1 ? 1 : 0;
    for (const char *c = arg + 1; *c != '\0'; c++) {
        if (*c == 'a') {
            if (level <= 1)
                log_message("In 68000/68010 emulation, the address space is always 24 bit.\n");
            else if (level <= 3)
                p->cpu_24bit_addressing = 1;
            else
                log_message("In 68040/060 emulation, the address space is always 32 bit.\n");
        } else if (*c == 'c') {
            if (level == 0)
                p->cpu_compatible = 1;
            else
                log_message("The more compatible CPU emulation is only available for 68000\n"
                            "emulation, not for 68010 upwards.\n");
        } else {
            log_message("Bad CPU parameter specified - type \"kyt -h\" for help.\n");
        }
    }
}

// Gives the joyport code of one letter, or -1 for anything else, the end of the string included,
// so callers need only test for a negative value.
static int joystick_code(char c)
{
    switch (c) {
    case '0': return 100;
    case '1': return 101;
    case 'a': case 'A': return 0;
    case 'b': case 'B': return 1;
    case 'c': case 'C': return 2;
    case 'm': case 'M': return 200;
    default: return -1;
    }
}

static void letter_joysticks(prefs_record *p, const char *arg)
{
    bool two = std::strlen(arg) == 2;
    int x = joystick_code(arg[0]);
    // The second character may be read only when the first is not the terminator.
    int y = arg[0] != '\0' ? joystick_code(arg[1]) : -1;
    if (two && x >= 0 && y >= 0 && x != y) {
        p->joyport0 = x;
        p->joyport1 = y;
        return;
    }
    log_message("Bad joystick mode specification. Use -J xy, where x and y\n"
                "can be 0 for joystick 0, 1 for joystick 1, M for mouse, and\n"
                "a, b or c for different keyboard settings.\n");
    // After the message the ports are still set, keeping what can be used. "0z" gives 100 for port
    // 0 and the default 0 for port 1; "0" alone gives the defaults 2 and 0.
    p->joyport0 = x < 0 || !two ? 2 : x;
    p->joyport1 = x < 0 || y < 0 ? 0 : y;
}

static void letter_display(prefs_record *p, const char *arg)
{
    const char *c1 = std::strchr(arg, ':');
    const char *c2 = c1 ? std::strchr(c1 + 1, ':') : nullptr;
    // Both colons are required even when no modifiers follow; otherwise nothing in the record
    // changes.
    if (c2 == nullptr) {
        log_message("Bad display mode specification.\n");
        log_message("The format to use is: \"width:height:modifiers\"\n");
        log_message("Type \"kyt -h\" for detailed help.\n");
        return;
    }
    int32_t width = letter_number(arg);
    int32_t height = letter_number(c1 + 1);
    p->gfx_width_windowed = p->gfx_width_fullscreen = width;
    p->gfx_height_windowed = p->gfx_height_fullscreen = height;
    const char *mods = c2 + 1;
    auto has = [mods](char m) { return std::strchr(mods, m) != nullptr; };
    // Each modifier field is written whether or not its letter is present, so an omitted letter
    // clears it. For "800:600:xd" horizontal centring is 1, the line mode is 1 and the rest are 0.
    // A small x or y wins over its capital.
    p->gfx_lores = has('l') ? 1 : 0;
    p->gfx_center_horizontal = has('x') ? 1 : has('X') ? 2 : 0;
    p->gfx_center_vertical = has('y') ? 1 : has('Y') ? 2 : 0;
    p->gfx_linemode = (has('d') ? 1 : 0) + (has('D') ? 2 : 0);
    if (has('d') && has('D'))
        log_message("You can't use both 'd' and 'D' modifiers in the display mode specification.\n");
    p->gfx_fullscreen_amiga = has('a') ? 1 : 0;
    p->gfx_fullscreen_picasso = has('p') ? 1 : 0;
    p->gfx_correct_aspect = has('c') ? 1 : 0;
}

static void letter_sound(prefs_record *p, const char *arg)
{
    // Fields are taken from left to right, and the first one missing ends the parse with the later
    // settings left as they were. "2:s:16:44100" sets output 2, one channel setting of 1 with
    // separation 16, 16 bits and 44100.
    p->sound_output = letter_number(arg);
    const char *c = std::strchr(arg, ':');
    if (c == nullptr)
        return;
    const char *field = c + 1;
    p->sound_stereo_separation = 16;
    if (field[0] == 'S') {
        p->sound_channels = 1;
        p->sound_stereo_separation = 10;
    } else if (field[0] == 's') {
        p->sound_channels = 1;
    } else {
        p->sound_channels = 0;
    }
    c = next_field_colon(field);
    if (c == nullptr)
        return;
    field = c + 1;
    p->sound_bits = letter_number(field);
    c = next_field_colon(field);
    if (c == nullptr)
        return;
    p->sound_frequency = letter_number(c + 1);
}

static void letter_mount_directory(char letter, const char *arg)
{
    char text[PREFS_TEXT];
    // The split writes a null over the colon, so it works on a copy of the argument. Only the
    // first colon divides; later ones stay in the mount point.
    copy_bounded(text, sizeof text, arg);
    char *colon = std::strchr(text, ':');
    if (colon == nullptr) {
        log_message("Usage: [-m | -M] VOLNAME:mount_point\n");
        return;
    }
    *colon = '\0';
    // The unit goes into the table of current_prefs, not into the record that
    // cmdline_letter_option was given. A non-null answer is the text of the refusal.
    const char *refusal = unit_add(current_prefs.mount_table, nullptr, text, colon + 1,
                                   letter == 'M', 0, 0, 0, 0, 0, nullptr);
    if (refusal != nullptr)
        log_message("%s\n", refusal);
}

static void letter_hardfile(const char *arg)
{
    const char *fields[5];
    fields[0] = arg;
    // Each entry points into the same string and runs on to its end; letter_number stops at the
    // colon. The fifth is never searched for a colon, so a path may contain some.
    for (int i = 1; i < 5; i++) {
        const char *c = next_field_colon(fields[i - 1]);
        if (c == nullptr) {
            log_message("Bad hardfile parameter specified - type \"kyt -h\" for help.\n");
            return;
        }
        fields[i] = c + 1;
    }
    const char *refusal = unit_add(current_prefs.mount_table, nullptr, nullptr, fields[4], 0,
                                   letter_number(fields[0]), letter_number(fields[1]),
                                   letter_number(fields[2]), letter_number(fields[3]), 0, nullptr);
    if (refusal != nullptr)
        log_message("%s\n", refusal);
}

// Returns 1 when the letter uses up its argument and 0 otherwise. The answer follows the table,
// not success, so a rejected value is still consumed and not read as an option.
int cmdline_letter_option(prefs_record *p, char letter, const char *argument)
{
    bool takes_argument = letter_takes_argument(letter);
    if (takes_argument && argument == nullptr) {
        log_message("Missing argument for option `-%c'!\n", letter);
        return 0;
    }
    const char key[2] = {letter, '\0'};
    // The option is recorded before it is acted on, so unknown letters and refused values are
    // listed too. Adding at the head leaves the latest option first.
    config_line *node = new_config_line(key, argument, 0);
    node->next = p->config_lines;
    p->config_lines = node;

    const char *arg = argument;
    switch (letter) {
    case '0': case '1': case '2': case '3':
        copy_bounded(p->floppy[letter - '0'], sizeof p->floppy[0], arg);
        break;
    case 'r': copy_bounded(p->kickstart_rom_file, sizeof p->kickstart_rom_file, arg); break;
    case 'K': copy_bounded(p->kickstart_key_file, sizeof p->kickstart_key_file, arg); break;
    case 'p': copy_bounded(p->printer_device, sizeof p->printer_device, arg); break;
    case 'm': case 'M': letter_mount_directory(letter, arg); break;
    case 'W': letter_hardfile(arg); break;
    case 'S': letter_sound(p, arg); break;
    case 'J': letter_joysticks(p, arg); break;
    case 'w': p->cpu_speed = letter_number(arg); break;
    case 'C': letter_cpu(p, arg); break;
    case 'Z': p->z3mem_size = scaled(arg, 0x100000); break;
    case 'U': p->gfxcard_size = scaled(arg, 0x100000); break;
    case 'F': p->fastmem_size = scaled(arg, 0x100000); break;
    // The unit here is 512 KB and for "b" 256 KB, unlike the megabytes above: "-c 4" gives
    // 0x200000 bytes.
    case 'c': p->chipmem_size = scaled(arg, 0x80000); break;
    case 'b': p->bogomem_size = scaled(arg, 0x40000); break;
    case 'l': {
        int lang = name_table_find(config_names.kbd_lang_names, arg);
        if (lang >= 0)
            p->kbd_lang = lang;
        break;
    }
    case 'O': letter_display(p, arg); break;
    case 'd':
        if (std::strchr(arg, 'S') || std::strchr(arg, 's')) {
            log_message("  Serial on demand.\n");
            p->serial_on_demand = 1;
        }
        if (std::strchr(arg, 'P') || std::strchr(arg, 'p')) {
            log_message("  Parallel on demand.\n");
            p->parallel_on_demand = 1;
        }
        break;
    case 'H': {
        int32_t mode = letter_number(arg);
        if (mode < 0) {
            log_message("Bad color mode selected. Using default.\n");
            mode = 0;
        }
        p->gfx_colour_mode = mode;
        break;
    }
    case 'R': p->gfx_framerate = letter_number(arg); break;
    case 'v': {
        int32_t chipset = letter_number(arg);
        // Values 0 to 3 are kept; anything else, negative numbers included, becomes 7.
        p->chipset = chipset >= 0 && chipset <= 3 ? static_cast<uint32_t>(chipset) : 7;
        break;
    }
    case 'n':
        // "n" takes no argument: as the last word it has none to look into.
        if (arg != nullptr && std::strchr(arg, 'i'))
            p->immediate_blits = 1;
        break;
    case 'D': p->use_debugger = 1; break;
    case 'G': p->use_gui = 0; break;
    case 'i': p->log_illegal_mem = 1; break;
    case 't': p->gfx_test_speed = 1; break;
    case 'h': print_help_and_exit();
    default:
        log_message("Unknown option `-%c'!\n", letter);
        break;
    }
    return takes_argument ? 1 : 0;
}

static void load_config_option(const char *filename)
{
    // The mount table is replaced before the file is read, so units added by earlier words are
    // dropped even if the load fails. Mount options must follow the configuration option to
    // survive.
    mount_table_free(current_prefs.mount_table);
    current_prefs.mount_table = mount_table_alloc();
    if (config_load_file(&current_prefs, filename, nullptr)) {
        copy_bounded(emulator.options_file_name, sizeof emulator.options_file_name, filename);
    }
}

// Walks the words argv[1] .. argv[argc-1] in their order. With apply false only a help or a
// version word is acted on, and every other word is passed over together with the words it
// takes, exactly as applying it would take them: a word that is another option's argument
// ("-s -h", "-r -h") is never read as an option.
static void walk_cmdline(int argc, char **argv, bool apply)
{
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        // The long words must be tested before the letter branch, which would read this one as
        // "-c" with the argument "fgparam".
        if (std::strcmp(word, "-cfgparam") == 0) {
            if (i + 1 >= argc)
                break;
            i++;
        } else if (std::strncmp(word, "-config=", 8) == 0) {
            if (apply)
                load_config_option(word + 8);
        } else if (std::strcmp(word, "-f") == 0) {
            if (i + 1 >= argc) {
                if (apply)
                    log_message("Missing argument for '-f' option.\n");
                break;
            }
            i++;
            if (apply)
                load_config_option(argv[i]);
        } else if (std::strcmp(word, "-s") == 0) {
            if (i + 1 >= argc) {
                if (apply)
                    log_message("Missing argument for '-s' option.\n");
                break;
            }
            i++;
            if (apply)
                config_parse_line(&current_prefs, argv[i], 0);
        } else if (std::strcmp(word, "-h") == 0 || std::strcmp(word, "-help") == 0) {
            print_help_and_exit();
        } else if (std::strcmp(word, "-version") == 0) {
            print_version_and_exit();
        } else if (std::strcmp(word, "-scsilog") == 0) {
            if (apply)
                scsi_log_enabled = 1;
        } else if (word[0] == '-' && word[1] != '\0') {
            const char *argument = word[2] != '\0' ? word + 2 : nullptr;
            bool from_next = false;
            if (argument == nullptr && i + 1 < argc) {
                // The next word is offered to any letter; whether it is used shows only in the
                // count returned. With "-G -t" the count is 0, and "-t" is read as an option in
                // the next round.
                argument = argv[i + 1];
                from_next = true;
            }
            int taken;
            if (apply)
                taken = cmdline_letter_option(&current_prefs, word[1], argument);
            else if (word[1] == 'h')
                print_help_and_exit();
            else
                taken = letter_takes_argument(word[1]) && argument != nullptr ? 1 : 0;
            // Only a separate word is skipped. In "-0disk.adf" the argument is part of the word
            // itself, so the index must not move again.
            if (taken == 1 && from_next)
                i++;
        }
    }
}

void parse_cmdline(int argc, char **argv)
{
    walk_cmdline(argc, argv, true);
}

void cmdline_help_or_version(int argc, char **argv)
{
    walk_cmdline(argc, argv, false);
}
