// Configuration files: the table of keys (each key's field, how it is read and written, its
// default and its help line), reading, the option parsers, writing, the path abbreviations
// and the guest's lookup of configuration lines.
// Entry points: config_load_file and config_read_file, config_parse_option and
// config_parse_line, config_save_file and config_write_all_keys, config_add_extra_param,
// config_set_key_defaults and prefs_set_defaults, config_key_table and config_option_help.
#include "cfgfile.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <unordered_set>

#include "events.h"
#include "filesys.h"
#include "host/host_options.h"
#include "host_drivers.h"
#include "inputdevice.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "prefs.h"
#include "savestate.h"
#include "zfile.h"

// Turns "key=value" text into fields of a preferences record and back, driven by one table whose
// rows pair a key with its field offset, a parse rule and a write form. A read runs each line
// through splitting, the hardware rules, then the host rules, and remembers its key in the
// record's list of lines; extra parameters and path expansion follow once the whole file is in.
// Defaults go through the same parse rules as file text. Saving walks the table top to bottom, so
// row order is file order. Mount lines also act on the mount table of current_prefs and on the
// flag held here.
config_file_state config_file;

// Stands for a directory that depends on the key: the ROM directory for ROM, flash and cartridge
// files, the floppy directory for drive images, the hardfile directory for mount lines. Writers
// and readers must pair the same directory with the same key, or a saved path comes back under
// another folder.
static const char FILE_PATH_TOKEN[] = "$(FILE_PATH)";

// ---------------------------------------------------------------------------------------------
// Small text helpers

static bool is_blank(char c)
{
    // The carriage return counts as blank, so a file with CR LF line ends reads the same as one
    // with plain newlines. The terminating zero is not blank, which is what stops the scan for
    // leading blanks in trim.
    return c == '\t' || c == ' ' || c == '\r' || c == '\n';
}

static void strip_trailing(char *s)
{
    // The test of n comes first, so an empty or all-blank text ends as an empty string and nothing
    // before its start is read.
    size_t n = std::strlen(s);
    while (n > 0 && is_blank(s[n - 1]))
        s[--n] = '\0';
}

static void trim(char *s)
{
    // The end is stripped first, so an all-blank text is already empty when the leading blanks are
    // counted. The remaining text and its terminator then move down within the same buffer; the
    // two ranges overlap, hence memmove.
    strip_trailing(s);
    size_t lead = 0;
    while (is_blank(s[lead]))
        lead++;
    if (lead > 0)
        std::memmove(s, s + lead, std::strlen(s + lead) + 1);
}

static const char *home_directory()
{
    // An empty HOME is treated like an unset one. With an empty replacement, "~/Roms" would
    // otherwise turn into "/Roms", a path at the root of the file system.
    const char *home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? home : nullptr;
}

// Replaces a leading prefix of a text field by replacement, keeping at most size-1 characters.
static void replace_field_prefix(char *field, int size, const char *prefix, const char *replacement)
{
    // The new text is built on the heap because the field is both source and destination and may
    // grow. A result longer than the field is cut when it is copied back.
    char *r = substitute_path_prefix(prefix, replacement, field);
    copy_bounded(field, static_cast<size_t>(size), r);
    std::free(r);
}

// ---------------------------------------------------------------------------------------------
// Paths

char *substitute_path_prefix(const char *prefix, const char *replacement, const char *path)
{
    // Example: prefix "~", replacement "/home/u/" and path "~/Roms" give "/home/u/Roms", while
    // "~bob/Roms" has neither a slash nor the end after the prefix and comes back unchanged. An
    // empty prefix matches nothing, so an unset directory abbreviates no path.
    size_t plen = std::strlen(prefix);
    // The prefix must end at a path boundary, so that "/home/u" does not match "/home/user2".
    bool matches = plen > 0 && std::strncmp(path, prefix, plen) == 0 &&
                   (prefix[plen - 1] == '/' || prefix[plen - 1] == ':' || path[plen] == '\0' ||
                    path[plen] == '/');
    // Both outcomes give a heap string that the caller owns and frees, so callers need not know
    // whether the prefix matched.
    if (!matches)
        return xstrdup(path);
    // Slashes at the end of the replacement and at the start of the rest are dropped and exactly
    // one is put between them. A replacement of "/" shrinks to length 0 and the joining slash
    // restores it.
    size_t rlen = std::strlen(replacement);
    while (rlen > 0 && replacement[rlen - 1] == '/')
        rlen--;
    const char *rest = path + plen;
    while (*rest == '/')
        rest++;
    size_t restlen = std::strlen(rest);
    // Room for the shortened replacement, the joining slash, the rest and the terminator. The last
    // copy takes restlen + 1 bytes, which brings the terminator along.
    char *result = static_cast<char *>(xmalloc(rlen + 1 + restlen + 1));
    std::memcpy(result, replacement, rlen);
    result[rlen] = '/';
    std::memcpy(result + rlen + 1, rest, restlen + 1);
    return result;
}

void expand_home_prefix(char *buffer, int size)
{
    // Without a usable home directory the text keeps its "~". Callers get no sign of this.
    const char *home = home_directory();
    if (home == nullptr || size <= 0)
        return;
    replace_field_prefix(buffer, size, "~", home);
}

// ---------------------------------------------------------------------------------------------
// Value rules

// The yes/no rule: the field keeps its value after the message.
static void flag_value(const char *key, const char *value, int32_t *out)
{
    // The position within either list does not matter, only which list holds the word. The
    // caller's field is left untouched on a bad value, so callers that need a known result set it
    // beforehand, as the file-kind lines do with 0.
    static const char *const yes[] = {"yes", "y", "true", "t", nullptr};
    static const char *const no[] = {"no", "n", "false", "f", nullptr};
    if (name_table_find(yes, value) >= 0)
        *out = 1;
    else if (name_table_find(no, value) >= 0)
        *out = 0;
    else
        log_message("Option `%s' requires a value of either `yes' or `no'.\n", key);
}

int config_parse_yesno(const char *key, const char *value, const char *name, int32_t *out)
{
    // The answer tells whether the key was this one, not whether the value was good. A bad value
    // is reported and still answers 1, so the caller does not go on to treat the line as unknown.
    if (std::strcmp(key, name) != 0)
        return 0;
    flag_value(key, value, out);
    return 1;
}

// Converts a decimal or "0x" hexadecimal number as far as it goes; answers 1 when the whole,
// non-empty text was a number.
static int convert_number(const char *value, long *out)
{
    // Only a lower-case "0x" selects base 16. A leading zero alone stays decimal, so "010" is 10
    // and not 8. A bare "0x" leaves no digits after the prefix and is refused.
    const char *digits = value;
    int base = 10;
    if (value[0] == '0' && value[1] == 'x') {
        digits = value + 2;
        base = 16;
    }
    char *end = nullptr;
    *out = std::strtol(digits, &end, base);
    // Comparing end with digits catches the empty text, for which strtol also stops at once on the
    // terminator. The output is written in every case, so after a refusal it holds the leading
    // number: "12abc" answers 0 with 12 stored.
    return end != digits && *end == '\0';
}

// The number rule with its message; answers the converted value times scale (wrapping).
static uint32_t number_value(const char *key, const char *value, uint32_t scale)
{
    // A text that is not wholly a number is reported, and what could be converted is still used:
    // "12abc" gives 12 and "abc" gives 0. Callers store this result, so such a line does change
    // the field.
    long n = 0;
    if (!convert_number(value, &n))
        log_message("Option `%s' requires a numeric argument.\n", key);
    // The product is taken in unsigned arithmetic, where wrapping is defined. "-1" with scale 1
    // becomes 0xFFFFFFFF, which the signed fields read back as -1.
    return static_cast<uint32_t>(n) * scale;
}

int config_parse_number(const char *key, const char *value, const char *name, int32_t *out,
                        int32_t scale)
{
    // Same answer convention as the yes/no parser: 0 means another key, 1 means the key was taken,
    // even when the number was bad.
    if (std::strcmp(key, name) != 0)
        return 0;
    *out = static_cast<int32_t>(number_value(key, value, static_cast<uint32_t>(scale)));
    return 1;
}

// A memory size given in units of scale bytes. A size that is negative or does not fit in
// 32 bits is refused with a message and the setting keeps its value; validation then
// checks what the emulation supports.
static void memory_size_value(const char *key, const char *value, uint32_t *out, uint32_t scale)
{
    // A text that is no number takes the path of the plain number rule, message included, and
    // stores the leading part times the scale. The range test below applies to whole numbers.
    long n = 0;
    if (!convert_number(value, &n)) {
        *out = number_value(key, value, scale);
        return;
    }
    // The limit is divided by the scale instead of multiplying the value, so the test itself
    // cannot wrap. With a scale of 0x100000 the largest accepted value is 4095; 4096 would need 2
    // to the power 32 bytes and is refused.
    if (n < 0 || static_cast<unsigned long>(n) > UINT32_MAX / scale) {
        log_message("Option `%s' is out of range: %s\n", key, value);
        return;
    }
    *out = static_cast<uint32_t>(n) * scale;
}

int config_parse_string(const char *key, const char *value, const char *name, char *out, int size)
{
    // The size is that of the destination with its terminator; a longer value is cut to fit and
    // still counts as handled.
    if (std::strcmp(key, name) != 0)
        return 0;
    copy_bounded(out, static_cast<size_t>(size), value);
    return 1;
}

int config_parse_choice(const char *key, const char *value, const char *name, int32_t *out,
                        const char *const *table, int silent)
{
    if (std::strcmp(key, name) != 0)
        return 0;
    // The stored value is the position in the table, so the order of a table's names is part of
    // the meaning of the field and a new name in the middle would shift the ones after it.
    int pos = name_table_find(table, value);
    if (pos >= 0) {
        *out = pos;
        return 1;
    }
    // A silent miss answers 0, as if the key were another one, which lets a caller try a second
    // table for the same key. Without silent, the miss is reported and the key is consumed.
    if (silent)
        return 0;
    log_message("Unknown value for option `%s'.\n", key);
    return 1;
}
// ---------------------------------------------------------------------------------------------
// Mount lines

static int parse_access(const char *text, int old_form, int *read_only)
{
    // These two words serve both line forms. The digits and the longer spellings below are
    // accepted just for the old form, so a new-form line with "readonly" is malformed.
    if (strcasecmp(text, "ro") == 0) {
        *read_only = 1;
        return 1;
    }
    if (strcasecmp(text, "rw") == 0) {
        *read_only = 0;
        return 1;
    }
    if (!old_form)
        return 0;
    if (std::strcmp(text, "1") == 0 || strcasecmp(text, "readonly") == 0 ||
        strcasecmp(text, "read-only") == 0) {
        *read_only = 1;
        return 1;
    }
    if (std::strcmp(text, "0") == 0 || strcasecmp(text, "readwrite") == 0 ||
        strcasecmp(text, "read-write") == 0) {
        *read_only = 0;
        return 1;
    }
    return 0;
}

// Cuts the text at the next separator and answers the text after it, or null when there is none.
static char *cut_at(char *text, char separator)
{
    // Works in place: the separator becomes the end of the first piece and the answer points into
    // the same buffer. Every piece of a mount line therefore lives only as long as the value
    // buffer it was cut from.
    char *s = std::strchr(text, separator);
    if (s == nullptr)
        return nullptr;
    *s = '\0';
    return s + 1;
}

static int complete_number(const char *text, int *out)
{
    // Unlike the number rule, this gives no message and leaves the output alone on a failure, so
    // one bad or empty number makes the whole mount line malformed.
    long n = 0;
    if (!convert_number(text, &n))
        return 0;
    *out = static_cast<int>(static_cast<uint32_t>(n));
    return 1;
}

static void add_mount_unit(prefs_record *p, const char *device, const char *volume, const char *path,
                           int read_only, int sectors, int surfaces, int reserved, int block_size,
                           int boot_priority, const char *filesys_file)
{
    // The token is resolved here, while the line is being read, and not in the pass after the
    // file. The hardfile directory must therefore come earlier in the file than the mount lines,
    // as it does in the table's order.
    char *full_path = substitute_path_prefix(FILE_PATH_TOKEN, p->hardfile_path, path);
    // An empty device name counts as none, as in ":Work:/data,0".
    if (device != nullptr && device[0] == '\0')
        device = nullptr;
    // The unit joins the mount table of current_prefs whichever record is being read; p supplies
    // just the directory for the token. A text in return is the reason for a refusal, null means
    // the unit was added.
    const char *refusal = unit_add(current_prefs.mount_table, device, volume, full_path, read_only,
                                   sectors, surfaces, reserved, block_size, boot_priority,
                                   filesys_file);
    std::free(full_path);
    if (refusal != nullptr)
        log_message("Error: %s\n", refusal);
}

// Answers 1 when the line was well formed (whether or not the unit was accepted).
static int parse_mount_line(prefs_record *p, const char *key, char *value)
{
    // The key's own spelling selects the form: a trailing '2' marks the new one and a leading 'f'
    // a directory. The key must not be empty, which holds because it has matched a row of the
    // table.
    bool new_form = key[std::strlen(key) - 1] == '2';
    bool directory = key[0] == 'f';
    char *rest = std::strchr(value, ',');
    // A file lists each unit in both forms, so once a new-form line has been seen, old-form lines
    // are skipped as duplicates and count as well formed. This needs the new form first: an old
    // line that comes before any new one is still mounted.
    if (!new_form && config_file.new_mount_syntax_seen)
        return 1;
    if (new_form)
        config_file.new_mount_syntax_seen = 1;
    if (rest == nullptr)
        return 0;
    *rest++ = '\0';
    int read_only = 0;
    // The access word is checked before anything else is cut, and the old form gets the wider set
    // of spellings.
    if (!parse_access(value, !new_form, &read_only))
        return 0;

    // Old directory form: "ro,Work:/data" gives volume "Work" and path "/data". The cut is at the
    // first colon, so later colons stay in the path. There is no device name and the boot priority
    // is 0.
    if (!new_form && directory) {
        char *path = cut_at(rest, ':');
        if (path == nullptr)
            return 0;
        add_mount_unit(p, nullptr, rest, path, read_only, 0, 0, 0, 0, 0, nullptr);
        return 1;
    }
    // Old image form: "rw,32,1,2,512,/a.hdf" gives the four numbers in order and then the path.
    // Each number must be followed by a comma; the path is whatever is left, so it may hold commas
    // itself.
    if (!new_form) {
        int geometry[4];
        char *field = rest;
        for (int &g : geometry) {
            char *next = cut_at(field, ',');
            if (next == nullptr || !complete_number(field, &g))
                return 0;
            field = next;
        }
        add_mount_unit(p, nullptr, nullptr, field, read_only, geometry[0], geometry[1], geometry[2],
                       geometry[3], 0, nullptr);
        return 1;
    }
    // New directory form: "rw,DH0:Work:/data,5" gives device "DH0", volume "Work", path "/data"
    // and boot priority 5. Each cut depends on the one before it, so a missing separator carries
    // null down to the single test.
    if (directory) {
        char *volume = cut_at(rest, ':');
        char *path = volume ? cut_at(volume, ':') : nullptr;
        char *priority = path ? cut_at(path, ',') : nullptr;
        int boot_priority = 0;
        if (priority == nullptr || !complete_number(priority, &boot_priority))
            return 0;
        add_mount_unit(p, rest, volume, path, read_only, 0, 0, 0, 0, boot_priority, nullptr);
        return 1;
    }
    // New image form: "rw,DH0:/a.hdf,32,1,2,512,0," gives device "DH0", the path, four numbers,
    // priority 0 and an empty file-system name. The path ends at the first comma because the
    // numbers follow it.
    char *path = cut_at(rest, ':');
    char *field = path ? cut_at(path, ',') : nullptr;
    if (field == nullptr)
        return 0;
    int geometry[4];
    for (int &g : geometry) {
        char *next = cut_at(field, ',');
        if (next == nullptr || !complete_number(field, &g))
            return 0;
        field = next;
    }
    // After the four numbers, field starts at the boot priority. The file-system name is optional,
    // so it is cut off first to leave the priority as a text of its own.
    char *filesys = cut_at(field, ',');
    long priority = 0;
    // A priority that is not a whole number does not refuse the line. The unit keeps what was
    // converted, 0 for an empty text, and the file-system name after it is dropped.
    if (!convert_number(field, &priority))
        filesys = nullptr;
    if (filesys != nullptr) {
        // Ends the name at the next comma; the answer is not needed, and text beyond that comma is
        // ignored.
        cut_at(filesys, ',');
        if (filesys[0] == '\0')
            filesys = nullptr;
    }
    add_mount_unit(p, rest, nullptr, path, read_only, geometry[0], geometry[1], geometry[2],
                   geometry[3], static_cast<int>(static_cast<uint32_t>(priority)), filesys);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The keys' rules: reading a value into the key's field

static int32_t *word_at(prefs_record *p, const config_key &k)
{
    // The row's offset leads straight into the record, with the member taken as a 32-bit word. A
    // row that uses a word rule must therefore name a 32-bit member; signed and unsigned ones
    // share this access.
    return reinterpret_cast<int32_t *>(reinterpret_cast<char *>(p) + k.field);
}

static int32_t word_of(const prefs_record *p, const config_key &k)
{
    return *reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(p) + k.field);
}

static char *text_at(prefs_record *p, const config_key &k)
{
    // For members that are text arrays. The text rules copy with PREFS_TEXT as the bound, so a
    // member used with them needs at least that much room.
    return reinterpret_cast<char *>(p) + k.field;
}

static const char *text_of(const prefs_record *p, const config_key &k)
{
    return reinterpret_cast<const char *>(p) + k.field;
}

static int parse_flag(prefs_record *p, const config_key &k, const char *key, char *value)
{
    flag_value(key, value, word_at(p, k));
    return 1;
}

// Signed and unsigned fields alike: the converted value times the key's scale.
static int parse_number(prefs_record *p, const config_key &k, const char *key, char *value)
{
    *word_at(p, k) = static_cast<int32_t>(number_value(key, value, k.scale));
    return 1;
}

static int parse_memory_size(prefs_record *p, const config_key &k, const char *key, char *value)
{
    // The field is passed as unsigned, since sizes from 2 GB up do not fit in a signed word. A
    // refused size leaves the old one in place.
    memory_size_value(key, value, reinterpret_cast<uint32_t *>(word_at(p, k)), k.scale);
    return 1;
}

static int parse_text(prefs_record *p, const config_key &k, const char *, char *value)
{
    // The text is stored as it stands, token included. The token is replaced after the whole file
    // has been read, when the directories are known.
    copy_bounded(text_at(p, k), PREFS_TEXT, value);
    return 1;
}

// A host directory: a leading "~" stands for the home directory.
static int parse_home_path(prefs_record *p, const config_key &k, const char *key, char *value)
{
    // The copy must come first, because the expansion works on the field itself. The bound applies
    // twice: to the raw text and again to the expanded one.
    parse_text(p, k, key, value);
    expand_home_prefix(text_at(p, k), PREFS_TEXT);
    return 1;
}

// The position of value in the first of the key's tables that holds it, or -1 after the
// message (only the last table's failure is reported).
static int choice_position(const config_key &k, const char *key, const char *value)
{
    // A key's tables are parallel: the same position must mean the same setting in each. The later
    // ones add spellings for reading; writers take the name from the first table, so an old
    // spelling is saved as the new one.
    for (config_name_table table : k.choices) {
        if (table == nullptr)
            break;
        int pos = name_table_find(config_names.*table, value);
        if (pos >= 0)
            return pos;
    }
    log_message("Unknown value for option `%s'.\n", key);
    return -1;
}

static int parse_choice(prefs_record *p, const config_key &k, const char *key, char *value)
{
    int pos = choice_position(k, key, value);
    if (pos >= 0)
        *word_at(p, k) = pos;
    return 1;
}

// A game port: "kbd" and a layout from 1, "joy" and a joystick from 0, "mouse" and an
// optional number; anything else is none (300).
static int parse_game_port(prefs_record *p, const config_key &k, const char *, char *value)
{
    // Ports share one number line: layouts from 0, joysticks from 100, mice from 200, and 300 for
    // none. The offset turns the written number into that line and base is the lowest port the
    // prefix may yield.
    struct port_prefix {
        const char *text;
        int32_t base;
        int32_t offset;
    };
    static const port_prefix prefixes[] = {{"kbd", 0, -1}, {"joy", 100, 100}, {"mouse", 200, 200}};
    int32_t port = 300;
    for (const port_prefix &pp : prefixes) {
        size_t n = std::strlen(pp.text);
        if (std::strncmp(value, pp.text, n) != 0)
            continue;
        int32_t number = 0;
        // Digits stop being added once the number reaches 1000000, which keeps it below ten
        // million and clear of overflow however long the digit string is. Scanning still runs to
        // the last digit.
        for (const char *c = value + n; *c >= '0' && *c <= '9'; c++)
            if (number < 1000000)
                number = number * 10 + (*c - '0');
        // "kbd1" gives 1 - 1 = 0, the first layout; "joy" without a number gives 100 and "mouse2"
        // gives 202. A plain "kbd" gives -1, below its base, and becomes 300.
        port = number + pp.offset;
        if (port < pp.base)
            port = 300;
        break;
    }
    *word_at(p, k) = port;
    return 1;
}

// Units of 512 KB; 0 stands for 256 KB.
static int parse_chipmem_size(prefs_record *p, const config_key &k, const char *key, char *value)
{
    // The current size is the starting value, so a refused number leaves it unchanged. "1" gives
    // 0x80000 and "4" gives 0x200000; a result of 0 is replaced by 0x40000, because 256 KB is half
    // a unit and has no number of its own.
    uint32_t chip = p->chipmem_size;
    memory_size_value(key, value, &chip, k.scale);
    p->chipmem_size = chip == 0 ? 0x40000 : chip;
    return 1;
}

// The chipset's name gives its mask: AGA comes with both ECS bits.
static const uint32_t chipset_masks[] = {0, 1, 2, 3, 7};

static int parse_chipset(prefs_record *p, const config_key &k, const char *key, char *value)
{
    // The position indexes the mask table above, so the chipset names and the masks must stay in
    // step: position 4 stores mask 7. An unknown name has been reported and the old mask remains.
    int pos = choice_position(k, key, value);
    if (pos >= 0)
        p->chipset = chipset_masks[pos];
    return 1;
}

// Each CPU level has two names, the even one for the 24-bit address space (up to the 68020).
static int parse_cpu_type(prefs_record *p, const config_key &k, const char *key, char *value)
{
    int pos = choice_position(k, key, value);
    if (pos >= 0) {
        // Position 4 gives level 2 with 24-bit addressing, position 5 the same level without it.
        // From position 8 on both names of a level give full addressing. Since this sets the
        // addressing flag too, the later of a "cpu_type" and a "cpu_24bit_addressing" line decides
        // it.
        p->cpu_24bit_addressing = pos <= 7 && pos % 2 == 0 ? 1 : 0;
        p->cpu_type = pos / 2;
    }
    return 1;
}

// Files older than 21.0.0 may give the speed as "max" (-1) or "real" (0).
static bool parse_old_cpu_speed(prefs_record *p, const char *value)
{
    // 0x150000 is 21 times 65536, that is 21.0.0 as the version parser packs it. A file without a
    // version line has version 0 and counts as old. This writer's own 0.8.29 packs to 8 * 256 + 29
    // = 2077, so the names it writes are accepted when read back.
    if (p->config_version >= 0x150000)
        return false;
    int pos = name_table_find(config_names.cpu_speed_names, value);
    if (pos < 0)
        return false;
    // The name table holds "max" at position 0 and "real" at 1, so subtracting 1 gives the stored
    // speeds -1 and 0.
    p->cpu_speed = pos - 1;
    return true;
}

static int parse_cpu_speed(prefs_record *p, const config_key &k, const char *key, char *value)
{
    // The names are tried first, because the number rule would report "max" as not numeric and
    // store 0. When the version rules the names out, the text goes to the number rule all the
    // same.
    return parse_old_cpu_speed(p, value) || parse_number(p, k, key, value);
}

// The old spelling of the fine-grained speed knows only the old names; any other value
// leaves the line unknown.
static int parse_old_finegrain_cpu_speed(prefs_record *p, const config_key &, const char *,
                                         char *value)
{
    return parse_old_cpu_speed(p, value) ? 1 : 0;
}

static int parse_finegrain_cpu_speed(prefs_record *p, const config_key &k, const char *key,
                                     char *value)
{
    // For "max" the number rule stores 0, and the name then replaces it with -1, so the order of
    // the two steps matters. Here the name is accepted at any file version.
    parse_number(p, k, key, value);
    if (strcasecmp(value, "max") == 0)
        p->cpu_speed = -1;
    return 1;
}

// The window size, which the full-screen size then follows.
static int parse_window_size(prefs_record *p, const config_key &k, const char *key, char *value)
{
    // The row's own field takes the number, then both full-screen fields are copied again
    // whichever of the two keys this was. In a written file the separate full-screen keys come
    // later, so their values replace this copy.
    parse_number(p, k, key, value);
    p->gfx_width_fullscreen = p->gfx_width_windowed;
    p->gfx_height_fullscreen = p->gfx_height_windowed;
    return 1;
}

// "mixed" is stereo with a separation and a mixing delay of its own; an unknown value leaves
// the line unknown.
static int parse_sound_channels(prefs_record *p, const config_key &k, const char *, char *value)
{
    // "mixed" sits at position 3, which is never stored: it becomes 1 channel mode with separation
    // 7 and delay 5. Saving therefore writes the name at position 1 and the two numbers under
    // their own keys. A later line for either number overrides these.
    int pos = name_table_find(config_names.*k.choices[0], value);
    if (pos < 0)
        return 0;
    if (pos == 3) {
        p->sound_channels = 1;
        p->sound_stereo_separation = 7;
        p->sound_stereo_mixing_delay = 5;
    } else {
        p->sound_channels = pos;
    }
    return 1;
}

static int parse_kbd_lang(prefs_record *p, const config_key &, const char *, char *value)
{
    int pos = name_table_find(config_names.kbd_lang_names, value);
    if (pos >= 0)
        p->kbd_lang = pos;
    else
        log_message("Unknown keyboard language\n");
    return 1;
}

// "major.minor.patch"; the minor number counts only when a second "." follows, and a text
// without any "." changes nothing.
static int parse_config_version(prefs_record *p, const config_key &, const char *, char *value)
{
    // The value is parsed from a bounded copy. Example: "21.0.0" gives 21 * 65536 = 0x150000, and
    // "1.2" has no second dot, so it gives 65536 with the 2 left out.
    char text[CONFIG_LINE_SIZE];
    copy_bounded(text, sizeof text, value);
    char *dot = std::strchr(text, '.');
    if (dot == nullptr)
        return 1;
    uint32_t version = static_cast<uint32_t>(std::strtol(text, nullptr, 10)) * 65536u;
    char *second = std::strchr(dot + 1, '.');
    if (second != nullptr) {
        version += static_cast<uint32_t>(std::strtol(dot + 1, nullptr, 10)) * 256u;
        version += static_cast<uint32_t>(std::strtol(second + 1, nullptr, 10));
    }
    p->config_version = version;
    return 1;
}

// The host's three lock lights, in the order of keyboard_leds.
static const char *const keyboard_locks[] = {"numlock", "capslock", "scrolllock", nullptr};

static int parse_keyboard_leds(prefs_record *p, const config_key &, const char *, char *value)
{
    // One byte beyond the usual line size leaves room for the comma appended below. With that
    // comma the last pair ends like the others, so a single cut serves all three.
    char text[CONFIG_LINE_SIZE + 1];
    copy_bounded(text, CONFIG_LINE_SIZE, value);
    std::strcat(text, ",");
    // Everything is cleared first: a line replaces the earlier assignment as a whole, and a light
    // it does not name is left at 0.
    p->keyboard_leds[0] = p->keyboard_leds[1] = p->keyboard_leds[2] = 0;
    p->keyboard_leds_in_use = 0;
    char *cursor = text;
    for (int i = 0; i < 3; i++) {
        char *led = cut_at(cursor, ':');
        // A piece without a colon ends the scan; pairs already read keep their effect.
        if (led == nullptr)
            break;
        char *next = cut_at(led, ',');
        if (next == nullptr)
            break;
        int lock = name_table_find(keyboard_locks, cursor);
        // The light is found by name, so the pairs may come in another order than the writer's. An
        // unknown light is passed over and the scan goes on with the next pair.
        if (lock >= 0) {
            int number = name_table_find(config_names.led_names, led);
            p->keyboard_leds[lock] = number;
            if (number != 0)
                p->keyboard_leds_in_use = 1;
        }
        cursor = next;
    }
    return 1;
}

// A state file to restore at the machine's next check.
static int parse_state_file(prefs_record *, const config_key &, const char *, char *value)
{
    // This key acts on the save-state globals and not on the record, so reading such a line
    // requests a restore whichever record is being filled. Its row has no write form, so a saved
    // file does not repeat the request.
    copy_bounded(state_file_path, sizeof state_file_path, value);
    state_mode = STATE_MODE_RESTORE_REQUESTED;
    return 1;
}

static int parse_mount(prefs_record *p, const config_key &, const char *key, char *value)
{
    // A malformed line is reported here and still counts as handled, so it is not kept as an
    // unknown line and written back.
    if (!parse_mount_line(p, key, value))
        log_message("Invalid filesystem/hardfile specification.\n");
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The keys' written forms

static const char *truth(int32_t flag)
{
    return flag ? "true" : "false";
}

static const char *yes_no(int32_t flag)
{
    return flag ? "yes" : "no";
}

static void write_truth(FILE *f, const prefs_record *p, const config_key &k, int)
{
    config_write_line(f, "%s=%s\n", k.name, truth(word_of(p, k)));
}

static void write_yes_no(FILE *f, const prefs_record *p, const config_key &k, int)
{
    config_write_line(f, "%s=%s\n", k.name, yes_no(word_of(p, k)));
}

// A flag that is written only when it is set.
static void write_true_when_set(FILE *f, const prefs_record *p, const config_key &k, int)
{
    // A missing line leaves the flag at its default of 0 on reading, so nothing is lost by leaving
    // it out.
    if (word_of(p, k))
        config_write_line(f, "%s=true\n", k.name);
}

// In the key's units: the field divided by its scale.
static void write_decimal(FILE *f, const prefs_record *p, const config_key &k, int)
{
    // The division is unsigned, so large sizes come out right: 0xFFF00000 divided by 0x100000 is
    // written as 4095. With scale 1 a stored -1 passes through unchanged and is written as -1.
    config_write_line(f, "%s=%d\n", k.name,
                      static_cast<int>(static_cast<uint32_t>(word_of(p, k)) / k.scale));
}

static void write_hex(FILE *f, const prefs_record *p, const config_key &k, int)
{
    // Written with the "0x" prefix that the number rule recognises, so the value reads back in the
    // same base.
    config_write_line(f, "%s=0x%x\n", k.name, static_cast<unsigned>(word_of(p, k)));
}

static void write_non_negative(FILE *f, const prefs_record *p, const config_key &k, int)
{
    int32_t v = word_of(p, k);
    config_write_line(f, "%s=%d\n", k.name, v < 0 ? 0 : v);
}

static void write_text(FILE *f, const prefs_record *p, const config_key &k, int)
{
    config_write_line(f, "%s=%s\n", k.name, text_of(p, k));
}

static void write_text_when_set(FILE *f, const prefs_record *p, const config_key &k, int type)
{
    if (text_of(p, k)[0] != '\0')
        write_text(f, p, k, type);
}

static void write_prefixed(FILE *f, const char *key, const char *prefix, const char *path)
{
    // Example: with the directory "/roms/", the file "/roms/kick.rom" is written as
    // "$(FILE_PATH)/kick.rom". A file outside the directory is written in full. Moving the
    // directory later then needs just one line of the file changed.
    char *text = substitute_path_prefix(prefix, FILE_PATH_TOKEN, path);
    config_write_line(f, "%s=%s\n", key, text);
    std::free(text);
}

// A file below the ROM directory, or below the disk-image directory.
static void write_rom_file(FILE *f, const prefs_record *p, const config_key &k, int)
{
    write_prefixed(f, k.name, p->rom_path, text_of(p, k));
}

static void write_floppy_file(FILE *f, const prefs_record *p, const config_key &k, int)
{
    write_prefixed(f, k.name, p->floppy_path, text_of(p, k));
}

// A host directory, with the home directory written as "~".
static void write_home_path(FILE *f, const prefs_record *p, const config_key &k, int)
{
    const char *home = home_directory();
    const char *path = text_of(p, k);
    // Either branch gives a heap string, so one free covers both. This is the reverse of
    // expand_home_prefix: "/home/u/Roms" becomes "~/Roms" when HOME is "/home/u".
    char *text = home ? substitute_path_prefix(home, "~", path) : xstrdup(path);
    config_write_line(f, "%s=%s\n", k.name, text);
    std::free(text);
}

static void write_choice(FILE *f, const prefs_record *p, const config_key &k, int)
{
    const char *const *table = config_names.*k.choices[0];
    config_write_line(f, "%s=%s\n", k.name, name_table_at(table, word_of(p, k)));
}

static void write_game_port(FILE *f, const prefs_record *p, const config_key &k, int)
{
    int32_t port = word_of(p, k);
    // The inverse of parse_game_port: port 0 is written as "kbd1" because layouts are counted from
    // 1 in the file, and 101 as "joy1". Port 200 needs no number. Anything outside the ranges
    // becomes "none", which reads back as 300.
    if (port >= 0 && port < 100)
        config_write_line(f, "%s=kbd%d\n", k.name, port + 1);
    else if (port >= 100 && port < 200)
        config_write_line(f, "%s=joy%d\n", k.name, port - 100);
    else if (port == 200)
        config_write_line(f, "%s=mouse\n", k.name);
    else if (port > 200 && port < 300)
        config_write_line(f, "%s=mouse%d\n", k.name, port - 200);
    else
        config_write_line(f, "%s=none\n", k.name);
}

// The kinds of settings the file holds, from the type word.
static void write_file_kind(FILE *f, const prefs_record *, const config_key &k, int type)
{
    // For these rows scale holds a type bit and not a factor. Saving with type 1 writes
    // config_hardware=true and config_host=false.
    config_write_line(f, "%s=%s\n", k.name, truth(type & static_cast<int>(k.scale)));
}

// The version of the format this writer writes.
static void write_config_version(FILE *f, const prefs_record *, const config_key &k, int)
{
    config_write_line(f, "%s=%d.%d.%d\n", k.name, 0, 8, 29);
}

static void write_chipmem_size(FILE *f, const prefs_record *p, const config_key &k, int)
{
    // 256 KB would divide to a fraction of a unit, so it is written as 0, the number
    // parse_chipmem_size turns back into 0x40000.
    config_write_line(f, "%s=%d\n", k.name,
                      p->chipmem_size == 0x40000 ? 0 : static_cast<int>(p->chipmem_size / k.scale));
}

static void write_chipset(FILE *f, const prefs_record *p, const config_key &k, int)
{
    // Any mask with bit 4 set is written as the last name, which reads back as 7. The other masks,
    // 0 to 3, equal their positions.
    int pos = p->chipset & 4 ? 4 : static_cast<int>(p->chipset & 3);
    config_write_line(f, "%s=%s\n", k.name, name_table_at(config_names.*k.choices[0], pos));
}

static void write_cpu_type(FILE *f, const prefs_record *p, const config_key &k, int)
{
    int pos = -1;
    // The inverse of parse_cpu_type: level 2 gives position 4 with 24-bit addressing and 5
    // without. A level outside 0 to 6 keeps position -1 and is left to the lookup of names.
    if (p->cpu_type >= 0 && p->cpu_type <= 6)
        pos = p->cpu_type * 2 + (p->cpu_24bit_addressing ? 0 : 1);
    config_write_line(f, "%s=%s\n", k.name, name_table_at(config_names.*k.choices[0], pos));
}

// A speed below 1 has a name ("max" for -1, else "real"); a fixed speed is written by the
// fine-grained key.
static void write_named_cpu_speed(FILE *f, const prefs_record *p, const config_key &k, int)
{
    // This and write_fixed_cpu_speed share the one speed field and split its range at 1, so a file
    // holds exactly one of the two lines and the order of reading them does not matter.
    if (p->cpu_speed < 1)
        config_write_line(f, "%s=%s\n", k.name,
                          name_table_at(config_names.cpu_speed_names, p->cpu_speed == -1 ? 0 : 1));
}

static void write_fixed_cpu_speed(FILE *f, const prefs_record *p, const config_key &k, int)
{
    if (p->cpu_speed >= 1)
        config_write_line(f, "%s=%d\n", k.name, p->cpu_speed);
}

static void write_kbd_lang(FILE *f, const prefs_record *p, const config_key &k, int)
{
    const char *lang = name_table_at(config_names.kbd_lang_names, p->kbd_lang);
    config_write_line(f, "%s=%s\n", k.name, lang[0] != '\0' ? lang : "FOO");
}

static void write_keyboard_leds(FILE *f, const prefs_record *p, const config_key &k, int)
{
    const char *const *leds = config_names.led_names;
    // Each pair joins a light to the name for its number, in the index order of keyboard_leds. The
    // colons and commas are the separators that parse_keyboard_leds cuts at.
    config_write_line(f, "%s=%s:%s,%s:%s,%s:%s\n", k.name, keyboard_locks[0],
                      name_table_at(leds, p->keyboard_leds[0]), keyboard_locks[1],
                      name_table_at(leds, p->keyboard_leds[1]), keyboard_locks[2],
                      name_table_at(leds, p->keyboard_leds[2]));
}

// The lines that no parser took, newest first.
static void write_unknown_lines(FILE *f, const prefs_record *p, const config_key &, int)
{
    // Keeping these lines means that settings this program does not know survive a load and a
    // save. The list grows at its head, so each such round trip reverses their order.
    for (const config_line *node = p->config_lines; node != nullptr; node = node->next)
        if (node->unknown)
            config_write_line(f, "%s=%s\n", node->key, node->value ? node->value : "");
}

// The keys of the host targets, written by their owners.
static void write_target_keys(FILE *f, const prefs_record *p, const config_key &, int)
{
    // These keys are not in the table; parse_target_option passes them to the same owners when it
    // reads them back.
    tb_save_options(f, p);
    host_save_options(f, p);
    host_graphics.save_options(f, p);
    host_sound.save(f, p);
}

static void write_mount_lines(FILE *f, const prefs_record *p, const config_key &, int)
{
    // Units come from the mount table of current_prefs, matching add_mount_unit, with their paths
    // shortened by the hardfile directory of p.
    units_write_config(current_prefs.mount_table, FILE_PATH_TOKEN, p->hardfile_path, f);
}

static void write_input_keys(FILE *f, const prefs_record *p, const config_key &, int)
{
    input_save_config(const_cast<prefs_record *>(p), f);
}

// ---------------------------------------------------------------------------------------------
// The keys

namespace {

using parse_rule = int (*)(prefs_record *, const config_key &, const char *, char *);
using write_form = void (*)(FILE *, const prefs_record *, const config_key &, int);

// A row of the table, built by the kinds below and refined by the member functions.
struct key_row : config_key {
    // The base is filled as an aggregate, so these values must follow the member order of
    // config_key. A row starts without choices, help or default, and a default is then required to
    // go with a parse rule.
    constexpr key_row(const char *name, config_section section, parse_rule parse, write_form write,
                      size_t field, uint32_t scale = 1)
        : config_key{name, section, parse, write, field, scale, {}, nullptr, 0, nullptr}
    {
    }
    constexpr key_row choices_of(config_name_table first, config_name_table second = nullptr,
                                 config_name_table third = nullptr) const
    {
        // Each refinement changes a copy and returns it, so calls can be chained within a constant
        // expression. key_row adds no data members, so storing a finished row as a plain
        // config_key loses nothing.
        key_row r = *this;
        r.choices[0] = first;
        r.choices[1] = second;
        r.choices[2] = third;
        return r;
    }
    constexpr key_row written(write_form form) const
    {
        key_row r = *this;
        r.write = form;
        return r;
    }
    constexpr key_row unwritten() const { return written(nullptr); }
    constexpr key_row by_default(const char *value) const
    {
        key_row r = *this;
        r.default_value = value;
        return r;
    }
    constexpr key_row help_line(int position, const char *text) const
    {
        key_row r = *this;
        r.help_position = position;
        r.help = text;
        return r;
    }
};

constexpr config_section HARDWARE = config_section::hardware;
constexpr config_section HOST = config_section::host;
constexpr uint32_t MB = 0x100000;

constexpr key_row flag(const char *name, config_section section, size_t field)
{
    // Each kind fixes the parse and write pair that belong together, so what one writes the other
    // reads. A row that swaps the write form must keep to something its parse rule still accepts.
    return {name, section, parse_flag, write_truth, field};
}

constexpr key_row number(const char *name, config_section section, size_t field)
{
    return {name, section, parse_number, write_decimal, field};
}

constexpr key_row memory_size(const char *name, size_t field, uint32_t unit)
{
    // The unit is both the factor on reading and the divisor on writing. With a unit of 0x40000
    // the default "2" of bogomem_size becomes 0x80000 bytes and is written as 2 again.
    return {name, HARDWARE, parse_memory_size, write_decimal, field, unit};
}

constexpr key_row text(const char *name, config_section section, size_t field)
{
    return {name, section, parse_text, write_text, field};
}

constexpr key_row home_path(const char *name, size_t field)
{
    return {name, config_section::amiga_target, parse_home_path, write_home_path, field};
}

constexpr key_row choice(const char *name, config_section section, size_t field)
{
    return {name, section, parse_choice, write_choice, field};
}

constexpr key_row game_port(const char *name, size_t field)
{
    return {name, HOST, parse_game_port, write_game_port, field};
}

constexpr key_row custom(const char *name, config_section section, parse_rule parse,
                         write_form write, size_t field = 0, uint32_t scale = 1)
{
    return {name, section, parse, write, field, scale};
}

// The kind of settings a file holds: the type bit it stands for.
constexpr key_row file_kind(const char *name, uint32_t type_bit)
{
    // There is no parse rule: config_read_file handles these lines itself and
    // config_parse_option_typed merely accepts them. They must not be given a default, which would
    // call the missing rule.
    return {name, config_section::file, nullptr, write_file_kind, 0, type_bit};
}

constexpr key_row lines(write_form write)
{
    // A row without a name writes a whole group of lines at its place in the file. Its section is
    // none, which keeps the lookups by name from comparing against the null name.
    return {nullptr, config_section::none, nullptr, write, 0};
}

using names = config_name_tables;

// Gives the byte offset that word_at and text_at add to the record. It also accepts array
// elements, so floppy[2] gets a row of its own.
#define FIELD(member) offsetof(prefs_record, member)
#define ROM_NOTICE " (the Kickstart ROM is the property of Amiga, Inc.; use only an image you own)"

// Every key, in the order of the written file. Keys that are not written (aliases, old
// spellings, keys written through another) sit beside the key they belong to.
constexpr config_key config_keys[] = {
    text("config_description", HOST, FIELD(config_description))
        .by_default("KYT default configuration")
        .help_line(1, ""),
    file_kind("config_hardware", 1),
    file_kind("config_host", 2),
    text("config_info", HOST, FIELD(config_info)).written(write_text_when_set).help_line(2, ""),
    custom("config_version", HOST, parse_config_version, write_config_version,
           FIELD(config_version)),
    lines(write_unknown_lines),

    home_path("amiga.rom_path", FIELD(rom_path)).by_default("PROGDIR:Roms/"),
    home_path("amiga.floppy_path", FIELD(floppy_path)).by_default("PROGDIR:Floppies/"),
    home_path("amiga.hardfile_path", FIELD(hardfile_path)).by_default("PROGDIR:HardFiles/"),
    home_path("amiga.savestate_path", FIELD(savestate_path)).by_default("PROGDIR:SaveStates/"),
    custom("amiga.cpu_idle", config_section::amiga_target, parse_number, write_decimal,
           FIELD(cpu_idle)),
    lines(write_target_keys),

    choice("use_gui", HOST, FIELD(use_gui))
        .choices_of(&names::gui_names, &names::gui_bool_names, &names::gui_digit_names)
        .by_default("yes")
        .help_line(3, "Enable the GUI?  If no, then goes straight to emulator"),
    flag("use_debugger", HOST, FIELD(use_debugger)).help_line(4, "Enable the debugger?"),

    text("kickstart_rom_file", HARDWARE, FIELD(kickstart_rom_file))
        .written(write_rom_file)
        .by_default("kick.rom")
        .help_line(45, "Kickstart ROM image" ROM_NOTICE),
    text("kickstart_ext_rom_file", HARDWARE, FIELD(kickstart_ext_rom_file))
        .written(write_rom_file)
        .help_line(46, "Extended Kickstart ROM image" ROM_NOTICE),
    text("kickstart_key_file", HARDWARE, FIELD(kickstart_key_file))
        .written(write_rom_file)
        .help_line(47, "Key-file for encrypted ROM images"),
    text("flash_file", HARDWARE, FIELD(flash_file))
        .written(write_rom_file)
        .help_line(48, "Flash/battery backed RAM image file."),
    text("cart_file", HARDWARE, FIELD(cart_file))
        .written(write_rom_file)
        .help_line(49, "Freezer cartridge ROM image file."),
    flag("kickshifter", HARDWARE, FIELD(kickshifter)),

    text("floppy0", HARDWARE, FIELD(floppy[0]))
        .written(write_floppy_file).help_line(50, "Diskfile for drive 0"),
    number("floppy0type", HARDWARE, FIELD(floppy_type[0])),
    text("floppy1", HARDWARE, FIELD(floppy[1]))
        .written(write_floppy_file).help_line(51, "Diskfile for drive 1"),
    number("floppy1type", HARDWARE, FIELD(floppy_type[1])),
    text("floppy2", HARDWARE, FIELD(floppy[2]))
        .written(write_floppy_file).help_line(52, "Diskfile for drive 2"),
    number("floppy2type", HARDWARE, FIELD(floppy_type[2])).by_default("-1"),
    text("floppy3", HARDWARE, FIELD(floppy[3]))
        .written(write_floppy_file).help_line(53, "Diskfile for drive 3"),
    number("floppy3type", HARDWARE, FIELD(floppy_type[3])).by_default("-1"),

    text("diskimage0", HOST, FIELD(diskimage[0])).written(write_text_when_set),
    text("diskimage1", HOST, FIELD(diskimage[1])).written(write_text_when_set),
    text("diskimage2", HOST, FIELD(diskimage[2])).written(write_text_when_set),
    text("diskimage3", HOST, FIELD(diskimage[3])).written(write_text_when_set),
    text("diskimage4", HOST, FIELD(diskimage[4])).written(write_text_when_set),
    text("diskimage5", HOST, FIELD(diskimage[5])).written(write_text_when_set),
    text("diskimage6", HOST, FIELD(diskimage[6])).written(write_text_when_set),
    text("diskimage7", HOST, FIELD(diskimage[7])).written(write_text_when_set),
    text("diskimage8", HOST, FIELD(diskimage[8])).written(write_text_when_set),
    text("diskimage9", HOST, FIELD(diskimage[9])).written(write_text_when_set),
    text("diskimage10", HOST, FIELD(diskimage[10])).written(write_text_when_set),
    text("diskimage11", HOST, FIELD(diskimage[11])).written(write_text_when_set),
    text("diskimage12", HOST, FIELD(diskimage[12])).written(write_text_when_set),
    text("diskimage13", HOST, FIELD(diskimage[13])).written(write_text_when_set),
    text("diskimage14", HOST, FIELD(diskimage[14])).written(write_text_when_set),
    text("diskimage15", HOST, FIELD(diskimage[15])).written(write_text_when_set),
    text("diskimage16", HOST, FIELD(diskimage[16])).written(write_text_when_set),
    text("diskimage17", HOST, FIELD(diskimage[17])).written(write_text_when_set),
    text("diskimage18", HOST, FIELD(diskimage[18])).written(write_text_when_set),
    text("diskimage19", HOST, FIELD(diskimage[19])).written(write_text_when_set),

    number("nr_floppies", HARDWARE, FIELD(nr_floppies)).by_default("2"),
    number("floppy_speed", HARDWARE, FIELD(floppy_speed)).by_default("100"),
    flag("parallel_on_demand", HARDWARE, FIELD(parallel_on_demand)).help_line(39, ""),
    flag("serial_on_demand", HARDWARE, FIELD(serial_on_demand)).help_line(40, ""),
    flag("serial_hardware_ctsrts", HARDWARE, FIELD(serial_hardware_ctsrts)).by_default("yes"),
    flag("serial_direct", HARDWARE, FIELD(serial_direct)),
    flag("scsi", HARDWARE, FIELD(scsi)).help_line(41, "scsi.device emulation"),
    text("scsi_device", HARDWARE, FIELD(scsi_device))
        .help_line(42, "SCSI device/bus to scan for SCSI devices"),

    choice("sound_output", HOST, FIELD(sound_output))
        .choices_of(&names::sound_output_names, &names::sound_output_old_names)
        .by_default("exact")
        .help_line(34, ""),
    number("sound_bits", HOST, FIELD(sound_bits)).by_default("16").help_line(36, ""),
    custom("sound_channels", HOST, parse_sound_channels, write_choice, FIELD(sound_channels))
        .choices_of(&names::sound_channel_names)
        .by_default("stereo")
        .help_line(37, ""),
    number("sound_stereo_separation", HOST, FIELD(sound_stereo_separation)).by_default("7"),
    number("sound_stereo_mixing_delay", HOST, FIELD(sound_stereo_mixing_delay))
        .written(write_non_negative),
    number("sound_frequency", HOST, FIELD(sound_frequency)).by_default("44100").help_line(35, ""),
    choice("sound_interpol", HOST, FIELD(sound_interpol)).choices_of(&names::interpol_names),
    number("sound_adjust", HOST, FIELD(sound_adjust)),
    number("sound_volume", HOST, FIELD(sound_volume)),
    number("sound_latency", HOST, FIELD(sound_latency)).by_default("100").help_line(38, ""),

    game_port("joyport0", FIELD(joyport0)).by_default("mouse").help_line(43, ""),
    game_port("joyport1", FIELD(joyport1)).help_line(44, ""),

    flag("bsdsocket_emu", HOST, FIELD(bsdsocket_emu)),
    flag("synchronize_clock", HOST, FIELD(synchronize_clock)).written(write_yes_no),
    number("maprom", HARDWARE, FIELD(maprom)).written(write_hex),
    number("gfx_framerate", HOST, FIELD(gfx_framerate))
        .by_default("1").help_line(17, "Print every nth frame"),
    // The window size; the full-screen size follows it.
    custom("gfx_width", HOST, parse_window_size, write_decimal, FIELD(gfx_width_windowed))
        .help_line(18, "Screen width"),
    custom("gfx_height", HOST, parse_window_size, write_decimal, FIELD(gfx_height_windowed))
        .help_line(19, "Screen height"),
    number("gfx_width_windowed", HOST, FIELD(gfx_width_windowed)).by_default("720"),
    number("gfx_height_windowed", HOST, FIELD(gfx_height_windowed)).by_default("568"),
    number("gfx_width_fullscreen", HOST, FIELD(gfx_width_fullscreen)).by_default("800"),
    number("gfx_height_fullscreen", HOST, FIELD(gfx_height_fullscreen)).by_default("600"),
    number("gfx_refreshrate", HOST, FIELD(gfx_refreshrate))
        .help_line(20, "Fullscreen refresh rate"),
    flag("gfx_vsync", HOST, FIELD(gfx_vsync)).help_line(21, "Sync screen refresh to refresh rate"),
    flag("gfx_lores", HOST, FIELD(gfx_lores)).help_line(22, "Treat display as lo-res?"),
    choice("gfx_linemode", HOST, FIELD(gfx_linemode))
        .choices_of(&names::linemode_names, &names::linemode_short_names)
        .by_default("double")
        .help_line(23, "Can be none, double, or scanlines"),
    flag("gfx_correct_aspect", HOST, FIELD(gfx_correct_aspect))
        .help_line(26, "Correct aspect ratio?"),
    flag("gfx_fullscreen_amiga", HOST, FIELD(gfx_fullscreen_amiga))
        .help_line(24, "Amiga screens are fullscreen?"),
    flag("gfx_fullscreen_picasso", HOST, FIELD(gfx_fullscreen_picasso))
        .help_line(25, "Picasso screens are fullscreen?"),
    choice("gfx_center_horizontal", HOST, FIELD(gfx_center_horizontal))
        .choices_of(&names::centering_names, &names::centering_old_names)
        .help_line(27, "Center display horizontally?"),
    choice("gfx_center_vertical", HOST, FIELD(gfx_center_vertical))
        .choices_of(&names::centering_names, &names::centering_old_names)
        .help_line(28, "Center display vertically?"),
    choice("gfx_colour_mode", HOST, FIELD(gfx_colour_mode))
        .choices_of(&names::colour_mode_names, &names::colour_mode_short_names)
        .help_line(29, ""),
    choice("gfx_color_mode", HOST, FIELD(gfx_colour_mode))
        .choices_of(&names::colour_mode_names, &names::colour_mode_short_names)
        .unwritten(),
    // A switch for the run, like the letter option "-t"; a file does not keep it.
    flag("gfx_test_speed", HOST, FIELD(gfx_test_speed))
        .unwritten().help_line(16, "Test graphics speed?"),
    flag("immediate_blits", HARDWARE, FIELD(immediate_blits))
        .help_line(30, "Perform blits immediately"),
    flag("ntsc", HARDWARE, FIELD(ntsc)),
    flag("hide_cursor", HOST, FIELD(hide_cursor))
        .by_default("yes")
        .help_line(31, "Whether to hide host window manager's cursor"),
    flag("show_leds", HOST, FIELD(show_leds)).help_line(32, "LED display"),
    custom("keyboard_leds", HOST, parse_keyboard_leds, write_keyboard_leds, FIELD(keyboard_leds))
        .help_line(33, "Keyboard LEDs"),

    custom("chipset", HARDWARE, parse_chipset, write_chipset, FIELD(chipset))
        .choices_of(&names::chipset_names)
        .by_default("ecs_agnus"),

    choice("collision_level", HARDWARE, FIELD(collision_level))
        .choices_of(&names::collision_names)
        .by_default("playfields"),
    memory_size("fastmem_size", FIELD(fastmem_size), MB)
        .help_line(10, "Size in megabytes of fast-memory"),
    memory_size("a3000mem_size", FIELD(a3000mem_size), MB)
        .help_line(13, "Size in megabytes of A3000 memory"),
    memory_size("z3mem_size", FIELD(z3mem_size), MB)
        .help_line(15, "Size in megabytes of Zorro-III expansion memory"),
    memory_size("bogomem_size", FIELD(bogomem_size), 0x40000)
        .by_default("2")
        .help_line(12, "Size in 256 KB units of bogo-memory at 0xC00000"),
    memory_size("gfxcard_size", FIELD(gfxcard_size), MB)
        .help_line(14, "Size in megabytes of Picasso96 graphics-card memory"),
    custom("chipmem_size", HARDWARE, parse_chipmem_size, write_chipmem_size, FIELD(chipmem_size),
           0x80000)
        .by_default("1")
        .help_line(11, "Size in 512 KB units of chip-memory (0 for 256 KB)"),

    // "cpu_speed" n is n times 512; the fine-grained key gives the speed itself.
    custom("cpu_speed", HARDWARE, parse_cpu_speed, write_named_cpu_speed, FIELD(cpu_speed), COLOUR_CLOCK_UNITS)
        .help_line(5, "can be max, real, or a number between 1 and 20"),
    custom("finegrain_cpu_speed", HARDWARE, parse_finegrain_cpu_speed, write_fixed_cpu_speed,
           FIELD(cpu_speed)),
    custom("finegraincpu_speed", HARDWARE, parse_old_finegrain_cpu_speed, nullptr,
           FIELD(cpu_speed)),
    custom("cpu_type", HARDWARE, parse_cpu_type, write_cpu_type, FIELD(cpu_type))
        .choices_of(&names::cpu_type_names)
        .help_line(6, "Can be 68000, 68010, 68020, 68020/68881"),
    // Written as part of the CPU type.
    flag("cpu_24bit_addressing", HARDWARE, FIELD(cpu_24bit_addressing))
        .unwritten()
        .by_default("yes")
        .help_line(8, "must be set to 'no' in order for Z3mem or P96mem to work"),
    flag("cpu_compatible", HARDWARE, FIELD(cpu_compatible))
        .by_default("yes").help_line(7, "yes enables compatibility-mode"),
    flag("cpu_cycle_exact", HARDWARE, FIELD(cpu_cycle_exact)),
    flag("blitter_cycle_exact", HARDWARE, FIELD(blitter_cycle_exact)),
    flag("log_illegal_mem", HOST, FIELD(log_illegal_mem))
        .help_line(9, "print illegal memory access by Amiga software?"),
    number("catweasel_io", HARDWARE, FIELD(catweasel_io)).written(write_hex),

    custom("kbd_lang", HOST, parse_kbd_lang, write_kbd_lang, FIELD(kbd_lang)),

    flag("state_replay", HOST, FIELD(state_replay)).written(write_yes_no),
    number("state_replay_rate", HOST, FIELD(state_replay_rate)).by_default("250"),
    number("state_replay_buffer", HOST, FIELD(state_replay_buffer)).by_default("20971520"),
    custom("statefile", HOST, parse_state_file, nullptr),

    // The mount table's units, each written in both forms by the mount table.
    custom(MOUNT_KEY_DIRECTORY, HARDWARE, parse_mount, nullptr),
    custom(MOUNT_KEY_IMAGE, HARDWARE, parse_mount, nullptr),
    custom(MOUNT_KEY_DIRECTORY_OLD, HARDWARE, parse_mount, nullptr)
        .help_line(55, "access,'Amiga volume-name':'host directory path' - where 'access' can be "
                       "'read-only' or 'read-write'"),
    custom(MOUNT_KEY_IMAGE_OLD, HARDWARE, parse_mount, nullptr)
        .help_line(54, "access,sectors, surfaces, reserved, blocksize, path format"),
    lines(write_mount_lines),

    flag("filesys_no_fsdb", HOST, FIELD(filesys_no_fsdb)).written(write_true_when_set),
    lines(write_input_keys),
};

#undef ROM_NOTICE
#undef FIELD

constexpr std::array<option_help_entry, OPTION_HELP_COUNT> option_help_lines()
{
    // Evaluated while compiling. Positions count from 1 and the array from 0, and a key without a
    // position is left out, so the order of the help is independent of the order in the file.
    std::array<option_help_entry, OPTION_HELP_COUNT> help{};
    for (const config_key &k : config_keys)
        if (k.help_position > 0)
            help[static_cast<size_t>(k.help_position - 1)] = {k.name, k.help};
    return help;
}

// Every line of the option help belongs to exactly one key.
constexpr bool help_lines_complete()
{
    // The first loop finds gaps and duplicates; the second rejects positions outside the list,
    // which the first would not notice. Adding a help line means raising OPTION_HELP_COUNT and
    // using the new number once.
    for (int position = 1; position <= OPTION_HELP_COUNT; position++) {
        int keys = 0;
        for (const config_key &k : config_keys)
            keys += k.help_position == position;
        if (keys != 1)
            return false;
    }
    for (const config_key &k : config_keys)
        if (k.help_position < 0 || k.help_position > OPTION_HELP_COUNT)
            return false;
    return true;
}
static_assert(help_lines_complete(), "each option help line needs one key");

}  // namespace

// constinit demands that the list is ready before any code runs, so other start-up code can use it
// whatever the order of initialisation.
constinit const std::array<option_help_entry, OPTION_HELP_COUNT> config_option_help =
    option_help_lines();

std::span<const config_key> config_key_table()
{
    // A view of the static table: nothing is copied, and it stays valid for the whole run.
    return config_keys;
}

static const config_key *find_key(config_section section, const char *key)
{
    // The section is compared first, and that order is needed: the rows that write groups of lines
    // have a null name, which must not reach strcmp. The comparison is case-sensitive.
    for (const config_key &k : config_keys)
        if (k.section == section && std::strcmp(k.name, key) == 0)
            return &k;
    return nullptr;
}

// The key "target.name" of a host target.
static const config_key *find_target_key(const char *target, const char *name)
{
    // Example: for "amiga" n is 5; the row "amiga.rom_path" has its dot at index 5 and "rom_path"
    // from index 6. The test for the dot keeps a target that is just the beginning of another from
    // matching.
    size_t n = std::strlen(target);
    for (const config_key &k : config_keys)
        if (k.section == config_section::amiga_target && std::strncmp(k.name, target, n) == 0 &&
            k.name[n] == '.' && std::strcmp(k.name + n + 1, name) == 0)
            return &k;
    return nullptr;
}

// The key that sets a field on its own (the first one, where an alias sets it too).
static const config_key *key_of_field(size_t field)
{
    // Rows without a field of their own carry offset 0, so a member at the start of the record
    // could match them as well. The first row wins, and config_description is the first row of the
    // table.
    for (const config_key &k : config_keys)
        if (k.name != nullptr && k.field == field)
            return &k;
    return nullptr;
}

void config_set_key_defaults(prefs_record *p)
{
    // Defaults are written as file text and run through the key's own rule, so they are in the
    // key's units: "1" for chipmem_size becomes 0x80000. Keys without a default keep the zero of
    // the cleared record; for joyport1 that is port 0, the first keyboard layout.
    for (const config_key &k : config_keys) {
        if (k.default_value == nullptr)
            continue;
        char value[PREFS_TEXT];
        // The parse rules take a writable text and may cut it up, so each gets a copy instead of
        // the constant.
        copy_bounded(value, sizeof value, k.default_value);
        k.parse(p, k, k.name, value);
    }
}

// A preferences record's defaults: the keys', then the host options' and the host drivers'.
void prefs_set_defaults(prefs_record *p, int)
{
    // This also clears the mount_table pointer, which gets a new table below. A caller that still
    // needs the old table or list of lines must take them out of the record first.
    std::memset(p, 0, sizeof *p);
    // Every key's default (the keys without one start at zero or empty).
    config_set_key_defaults(p);

    tb_default_options(p);
    host_default_options(p);
    host_graphics.default_options(p);
    host_sound.defaults(p);

    // The settings that no key sets.
    copy_bounded(p->printer_device, sizeof p->printer_device, "par:");
    copy_bounded(p->serial_device, sizeof p->serial_device, "ser:");
    p->mount_table = mount_table_alloc();

    input_default_mappings(p);
}

int config_parse_hardware_option(prefs_record *p, const char *key, char *value)
{
    // The key is compared as given, without folding its case. The value is handed over writable,
    // and a rule may cut it in place.
    const config_key *k = find_key(config_section::hardware, key);
    return k != nullptr ? k->parse(p, *k, key, value) : 0;
}

static int parse_target_option(prefs_record *p, const char *target, const char *name, char *value)
{
    // The table is asked before the target's owner, so a key listed there never reaches the host
    // parser. The rule is given the name without the target part, and that is the name its
    // messages show.
    const config_key *k = find_target_key(target, name);
    if (k != nullptr)
        return k->parse(p, *k, name, value);
    if (std::strcmp(target, "amiga") == 0)
        return host_parse_option(p, name, value) ? 1 : 0;
    if (std::strcmp(target, "ppc") == 0)
        return tb_parse_option(p, name, value) ? 1 : 0;
    if (std::strcmp(target, "sdl") == 0)
        return host_graphics.parse_option(p, name, value) ? 1 : 0;
    return 0;
}

int config_parse_host_option(prefs_record *p, char *key, char *value)
{
    // Input keys leave before the folding below, so their parser sees the key in its original
    // case. They count as handled whatever that parser made of them.
    if (std::strncmp(key, "input.", 6) == 0) {
        input_parse_option(p, key, value);
        return 1;
    }
    // Changes the caller's buffer: the key is folded to lower case and then, at a dot, cut in two.
    // A caller that needs the key as written must keep its own copy, as config_parse_option does.
    for (char *c = key; *c != '\0'; c++)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    char *name = cut_at(key, '.');
    if (name != nullptr)
        return parse_target_option(p, key, name, value);
    const config_key *k = find_key(config_section::host, key);
    return k != nullptr ? k->parse(p, *k, key, value) : 0;
}
// ---------------------------------------------------------------------------------------------
// Lines and files

int config_split_line(const char *line, char *key, char *value)
{
    // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c". Both output buffers
    // must be as large as the line with its terminator, since either part can take nearly all of
    // it. The blanks are removed after the copy.
    const char *eq = std::strchr(line, '=');
    if (eq == nullptr) {
        log_message("CFGFILE: line was incomplete with only %s\n", line);
        return 0;
    }
    size_t klen = static_cast<size_t>(eq - line);
    std::memcpy(key, line, klen);
    key[klen] = '\0';
    std::strcpy(value, eq + 1);
    trim(key);
    trim(value);
    return 1;
}

// The keys of one list of configuration lines, folded to lower case, so that looking a key
// up costs the same however many lines came before. Lists only grow at their head (lines
// are prepended, and nodes are never freed while a list is in use), so the index remembers
// the head it has seen and takes in the nodes in front of it; a list it does not know is
// indexed afresh.
static struct {
    // The newest node already taken in; null also means that nothing has been indexed. The set
    // holds keys alone, so it can tell that a key is there but not which line has it.
    const config_line *head = nullptr;
    std::unordered_set<std::string> keys;
} key_index;

static std::string folded_key(const char *key)
{
    // Folds the ASCII letters alone, so the result does not depend on the locale.
    std::string k(key);
    for (char &c : k)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return k;
}

static void index_list(const config_line *head)
{
    // Example: if B was the head last time and the list is now C, B, A, the walk stops at B and
    // only C is added. With another record's list the walk ends at null without meeting B, and the
    // set is rebuilt from all nodes.
    const config_line *stop = key_index.head;
    const config_line *node = head;
    while (node != nullptr && node != stop)
        node = node->next;
    // The second test covers the first use: the walk then ends at null, which equals the
    // remembered head, and the set still has to be built in full.
    if (node != stop || stop == nullptr) {
        key_index.keys.clear();
        stop = nullptr;
    }
    for (node = head; node != stop; node = node->next)
        key_index.keys.insert(folded_key(node->key));
    key_index.head = head;
}

bool config_line_key_known(const prefs_record *p, const char *key)
{
    // An unchanged head means an unchanged list, so repeated questions cost one lookup. Switching
    // back and forth between two records would rebuild the set each time.
    if (p->config_lines != key_index.head)
        index_list(p->config_lines);
    return key_index.keys.count(folded_key(key)) != 0;
}

config_line *new_config_line(const char *key, const char *value, int unknown)
{
    // The node starts zeroed, so its next pointer is null until the caller links it in. It owns
    // copies of both texts, and the caller's buffers can be reused at once.
    config_line *node = static_cast<config_line *>(xcalloc(1, sizeof(config_line)));
    node->key = xstrdup(key);
    node->value = xstrdup(value);
    node->unknown = unknown;
    return node;
}

int config_parse_option_typed(prefs_record *p, char *key, char *value, int type)
{
    // Lines that state the kind of file set nothing here; they are accepted so that they are not
    // recorded as unknown.
    if (find_key(config_section::file, key) != nullptr)
        return 1;
    // Hardware comes first, because the host parser folds and cuts the key. Type 0 tries both;
    // otherwise bit 1 admits hardware and bit 2 host settings, and a line of the kind not asked
    // for is passed over.
    if ((type == 0 || (type & 1)) && config_parse_hardware_option(p, key, value))
        return 1;
    if ((type == 0 || (type & 2)) && config_parse_host_option(p, key, value))
        return 1;
    // With a definite type an unmatched line may simply belong to the other kind, so it is
    // reported as handled. Only a read with type 0 can find a line unknown.
    return type > 0 ? 1 : 0;
}

void config_parse_option(prefs_record *p, const char *key, const char *value, int type)
{
    // The parsers cut and fold these copies, while the original key and value go into the list of
    // lines below.
    char key_copy[CONFIG_LINE_SIZE];
    char value_copy[CONFIG_LINE_SIZE];
    copy_bounded(key_copy, sizeof key_copy, key);
    copy_bounded(value_copy, sizeof value_copy, value);
    int handled = config_parse_option_typed(p, key_copy, value_copy, type);

    // The check comes after parsing and returns before a node is made, so an obsolete key is
    // neither written back by the next save nor found by the guest's lookup.
    if (name_table_find(config_names.obsolete_keys, key_copy) >= 0) {
        log_message("obsolete config entry '%s'\n", key_copy);
        return;
    }
    size_t klen = std::strlen(key_copy);
    if ((klen >= 10 && std::strncmp(key_copy, "gfx_opengl", 10) == 0) ||
        (klen >= 6 && std::strncmp(key_copy, "gfx_3d", 6) == 0)) {
        log_message("obsolete config entry '%s\n", key_copy);
        return;
    }
    // Whole keys are compared: the host parser cuts a target-prefixed copy at its dot, and
    // "a.b" is not the line "a".
    if (config_line_key_known(p, key))
        return;
    // A repeated key has already set its field again by now but adds no node, so the list keeps
    // the first line for a key while the field holds the last value.
    config_line *node = new_config_line(key, value, handled ? 0 : 1);
    node->next = p->config_lines;
    p->config_lines = node;
    if (!handled)
        log_message("unknown config entry: '%s=%s'\n", key, value);
}

void config_parse_line(prefs_record *p, const char *line, int type)
{
    // Sized from the line, since either half can be at most as long as the whole. The option
    // parser then works on its own bounded copies.
    size_t n = std::strlen(line) + 1;
    char *key = static_cast<char *>(xmalloc(n));
    char *value = static_cast<char *>(xmalloc(n));
    if (config_split_line(line, key, value))
        config_parse_option(p, key, value, type);
    std::free(key);
    std::free(value);
}

int config_add_extra_param(const char *text)
{
    // A null text empties the list. The next pointer is read before the node is freed.
    if (text == nullptr) {
        while (config_file.extra_params != nullptr) {
            config_line *next = config_file.extra_params->next;
            std::free(config_file.extra_params->key);
            std::free(config_file.extra_params->value);
            std::free(config_file.extra_params);
            config_file.extra_params = next;
        }
        return 1;
    }
    size_t n = std::strlen(text) + 1;
    char *key = static_cast<char *>(xmalloc(n));
    char *value = static_cast<char *>(xmalloc(n));
    int ok = config_split_line(text, key, value);
    // Just a text with an '=' is kept, and the answer reports this to the caller. The value is not
    // checked against the key here; that happens when the list is applied.
    if (ok) {
        config_line *node = new_config_line(key, value, 0);
        node->next = config_file.extra_params;
        config_file.extra_params = node;
    }
    std::free(key);
    std::free(value);
    return ok;
}

static void apply_extra_params(prefs_record *p)
{
    // The newest entry comes first in the list, so of two entries for one key the one added first
    // is applied last and sets the field. The list stays as it is and is applied again at every
    // full read.
    for (config_line *node = config_file.extra_params; node != nullptr; node = node->next) {
        const char *value = node->value ? node->value : "";
        // The 2 covers the '=' and the terminator. Key and value get buffers of the same size, as
        // config_split_line requires.
        size_t n = std::strlen(node->key) + std::strlen(value) + 2;
        char *line = static_cast<char *>(xmalloc(n));
        char *key = static_cast<char *>(xmalloc(n));
        char *val = static_cast<char *>(xmalloc(n));
        std::snprintf(line, n, "%s=%s", node->key, value);
        if (config_split_line(line, key, val))
            config_parse_option(p, key, val, 0);
        std::free(line);
        std::free(key);
        std::free(val);
    }
}

static void expand_read_paths(prefs_record *p)
{
    // The directories must be expanded before the files, whose token is replaced by the
    // directory's text. Doing this after the whole file means that a directory line may also come
    // after the files that use it.
    expand_home_prefix(p->rom_path, PREFS_TEXT);
    expand_home_prefix(p->floppy_path, PREFS_TEXT);
    expand_home_prefix(p->hardfile_path, PREFS_TEXT);
    for (auto &name : p->floppy)
        replace_field_prefix(name, PREFS_TEXT, FILE_PATH_TOKEN, p->floppy_path);
    replace_field_prefix(p->kickstart_rom_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    replace_field_prefix(p->kickstart_ext_rom_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    replace_field_prefix(p->kickstart_key_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    // The writer abbreviates these two as well, so they are expanded to read back the same.
    replace_field_prefix(p->flash_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
    replace_field_prefix(p->cart_file, PREFS_TEXT, FILE_PATH_TOKEN, p->rom_path);
}

// Reads one line, without its newline, into buf. A line that does not fit in the buffer
// (with its terminator) is read to its end and marked overlong, so that no part of it is
// taken for a line of its own. Answers false at the end of the file.
static bool read_config_line(FILE *f, char *buf, size_t size, bool *overlong)
{
    size_t n = 0;
    // Separates the end of the file from an empty line: a lone newline answers true with an empty
    // text, and so does a last line that has no newline.
    bool any = false;
    *overlong = false;
    int c;
    while ((c = getc_unlocked(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // One place is kept for the terminator. With a size of 4, "abc" fits and "abcd" is marked
        // overlong, with "abc" left in the buffer for the message.
        if (n + 1 < size)
            buf[n++] = static_cast<char>(c);
        else
            *overlong = true;
    }
    buf[n] = '\0';
    return any;
}

int config_read_file(prefs_record *p, const char *filename, int full, int *type)
{
    int parse_type = 0;
    // The word works both ways: on entry it selects which settings to apply, on return it tells
    // which kinds the file holds. It is cleared before the file is opened, so it is 0 after a
    // failed open.
    if (type != nullptr) {
        parse_type = *type;
        *type = 0;
    }
    // Version and mount form belong to one file, so they start afresh and do not carry over from
    // an earlier read. Reading just the description leaves this state alone.
    if (full) {
        p->config_version = 0;
        config_file.new_mount_syntax_seen = 0;
        input_reset_counters(p);
    }
    log_message("Opening cfgfile '%s'...", filename);
    bool not_regular = false;
    FILE *f = open_regular_file(filename, "r", &not_regular);
    if (f == nullptr) {
        log_message("failed\n");
        if (not_regular)
            log_message("'%s' is not a regular file\n", filename);
        return 0;
    }
    log_message("okay.\n");

    const config_key *description = key_of_field(offsetof(prefs_record, config_description));
    // All three have the same size, which is what makes the split below fit for any line that was
    // read whole.
    char line[CONFIG_LINE_SIZE];
    char key[CONFIG_LINE_SIZE];
    char value[CONFIG_LINE_SIZE];
    bool overlong = false;
    while (read_config_line(f, line, sizeof line, &overlong)) {
        if (overlong) {
            log_message("Configuration line longer than %d characters ignored: %.40s...\n",
                        CONFIG_LINE_SIZE - 1, line);
            continue;
        }
        // Blanks go before the tests, so a line of spaces counts as empty. The comment sign must
        // be the very first character, since leading blanks are still there.
        strip_trailing(line);
        if (line[0] == '\0' || line[0] == '#')
            continue;
        if (!config_split_line(line, key, value))
            continue;
        if (const config_key *kind = find_key(config_section::file, key)) {
            int32_t flag = 0;
            // The flag starts at 0, so a value that is neither yes nor no counts as no. Two set
            // lines combine to 1 | 2 = 3.
            flag_value(key, value, &flag);
            if (flag && type != nullptr)
                *type |= static_cast<int>(kind->scale);
            continue;
        }
        // Without full, the other lines are skipped: no unit is mounted, no input setting changes
        // and no line is recorded.
        if (full)
            config_parse_option(p, key, value, parse_type);
        else if (std::strcmp(key, description->name) == 0)
            copy_bounded(p->config_description, 128, value);
    }
    // A file that declares no kind is taken to hold both.
    if (type != nullptr && *type == 0)
        *type = 3;
    std::fclose(f);

    // Extra parameters come after the file so that they override it, and before the expansion so
    // that a "~" or a token in them is expanded too.
    if (full) {
        apply_extra_params(p);
        expand_read_paths(p);
    }
    return 1;
}

int config_load_file(prefs_record *p, const char *filename, int *type)
{
    return config_read_file(p, filename, 1, type);
}

int config_read_description(const char *filename, char *description, int *type)
{
    // A zeroed record on the heap is enough as a target, because a read without full writes just
    // the description into it. The caller's buffer must hold 128 bytes and is left alone when the
    // file cannot be opened.
    prefs_record *temp = static_cast<prefs_record *>(xcalloc(1, sizeof(prefs_record)));
    int ok = config_read_file(temp, filename, 0, type);
    if (ok)
        copy_bounded(description, 128, temp->config_description);
    std::free(temp);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Writing

void config_write_line(FILE *f, const char *format, ...)
{
    char line[CONFIG_LINE_SIZE];
    va_list ap;
    va_start(ap, format);
    // The answer is the length the line would have had without a limit, so a value of
    // CONFIG_LINE_SIZE or more means that it was cut.
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (n >= CONFIG_LINE_SIZE) {
        // A cut loses the newline, and the next key would then run on in the same line. The last
        // character kept, at CONFIG_LINE_SIZE - 2, becomes the newline; the terminator stays
        // behind it.
        size_t flen = std::strlen(format);
        if (flen > 0 && format[flen - 1] == '\n')
            line[CONFIG_LINE_SIZE - 2] = '\n';
        log_message("Configuration line of %d characters cut to %d: %.40s...\n", n,
                    CONFIG_LINE_SIZE - 1, line);
    }
    std::fputs(line, f);
}

void config_write_all_keys(FILE *f, const prefs_record *p, int type)
{
    // Rows without a write form are skipped. Aliases and old spellings are thus read but vanish
    // from the file at the next save. Write errors are not checked here; config_save_file asks the
    // stream afterwards.
    for (const config_key &k : config_keys)
        if (k.write != nullptr)
            k.write(f, p, k, type);
}

// Creates a new file beside path (same folder, so that it can be renamed over path) with
// the permissions of path when it exists. Answers the stream and its name, or null.
static FILE *create_beside(const char *path, std::string *temp_name)
{
    // Permissions are taken over only from a regular file; otherwise the new file gets 0666 less
    // the process's umask.
    struct stat old_st;
    bool have_old = stat(path, &old_st) == 0 && S_ISREG(old_st.st_mode);
    for (unsigned attempt = 0; attempt < 100; attempt++) {
        *temp_name = std::string(path) + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        // O_EXCL makes the call fail when the name exists, so no other file is overwritten. A name
        // left over from an earlier run just moves on to the next number, up to 100 tries.
        int fd = open(temp_name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return nullptr;
        // The mode given to open is reduced by the umask, so the old permissions are set
        // explicitly afterwards.
        if (have_old)
            fchmod(fd, old_st.st_mode & 07777);
        FILE *f = fdopen(fd, "w");
        if (f == nullptr) {
            close(fd);
            unlink(temp_name->c_str());
        }
        return f;
    }
    return nullptr;
}

int config_save_file(const prefs_record *p, const char *filename, int type)
{
    log_message("save config '%s'\n", filename);
    // A link is followed, so that the file it names is replaced, not the link.
    char *resolved = realpath(filename, nullptr);
    // realpath fails when the file does not exist yet; the name is then used as given and the save
    // creates it.
    std::string target = resolved != nullptr ? resolved : filename;
    std::free(resolved);
    // The whole configuration goes to a new file that replaces the old one only once every
    // write, the flush and the close have succeeded: a failed or interrupted save leaves the
    // old configuration as it was.
    struct stat st;
    // The rename would put an ordinary file in the place of a device or pipe of that name, so
    // these are refused. A missing file passes, since stat then fails.
    if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        log_message("Cannot save the configuration to '%s': not a regular file\n", filename);
        return 0;
    }
    std::string temp;
    FILE *f = create_beside(target.c_str(), &temp);
    if (f == nullptr) {
        log_message("Cannot save the configuration to '%s': %s\n", filename, std::strerror(errno));
        return 0;
    }
    // Cleared so that a stale code is not reported: if the stream has an error but no code was set
    // since, EIO stands in. Type 0 is written as 3, hardware and host together.
    errno = 0;
    config_write_all_keys(f, p, type == 0 ? 3 : type);
    int error = 0;
    if (std::fflush(f) != 0 || std::ferror(f))
        error = errno != 0 ? errno : EIO;
    else if (fsync(fileno(f)) != 0)
        error = errno;
    // The stream is closed whatever happened before, and its error counts only if none came
    // earlier, so the message names the first cause. The rename follows the close and is skipped
    // after an error.
    if (std::fclose(f) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        // Removes the new file after any failure. The old file has not been touched at this point,
        // because the rename is the only step that replaces it.
        unlink(temp.c_str());
        log_message("Cannot save the configuration to '%s': %s\n", filename, std::strerror(error));
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The guest's lookup of a configuration line by key

uint32_t config_lookup_for_guest(uint32_t mode, uint32_t name, uint32_t destination, uint32_t size)
{
    // Only mode 0 is served. An answer of 0 means that nothing was found or the request was not
    // understood; a hit answers the destination address.
    if (mode != 0)
        return 0;
    char key[CONFIG_LINE_SIZE];
    size_t n = 0;
    // The name is read byte by byte from guest memory until its zero, and at most CONFIG_LINE_SIZE
    // - 1 characters are taken, so a name without an end cannot run past the buffer.
    while (n < CONFIG_LINE_SIZE - 1) {
        uint8_t c = static_cast<uint8_t>(get_byte(name + static_cast<uint32_t>(n)));
        if (c == 0)
            break;
        key[n++] = static_cast<char>(c);
    }
    key[n] = '\0';
    if (n == 0)
        return 0;
    // Looks in the recorded lines and not in the fields, so the guest sees the text as it was
    // read. Upper and lower case are not distinguished, and unknown lines are found as well.
    const config_line *node = current_prefs.config_lines;
    while (node != nullptr && strcasecmp(node->key, key) != 0)
        node = node->next;
    if (node == nullptr)
        return 0;
    // With size 0 the guest can ask whether a key exists without receiving the value.
    if (size == 0)
        return destination;
    const char *value = node->value ? node->value : "";
    // The length includes the terminator, which is copied when there is room. "true" needs 5
    // bytes; with a size of 3 the guest receives "tru" and no zero after it.
    size_t len = std::strlen(value) + 1;
    for (uint32_t i = 0; i < size && i < len; i++)
        put_byte(destination + i, static_cast<uint8_t>(value[i]));
    return destination;
}
