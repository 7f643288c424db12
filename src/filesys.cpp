// The mount table of host directories and hard-disk images, and the working table; the
// host file system itself is not built, so its hooks do nothing.
// Entry points: mount_table_alloc and mount_table_free, unit_add and units_write_config (the
// configuration's mount lines), units_start, units_stop and units_free (reset and shut-down),
// fs_install, filesys_late_hook and units_free_ainos.
#include "filesys.h"

#include <cstdlib>
#include <cstring>

#include "cfgfile.h"
#include "missing.h"
#include "options.h"

mount_table *working_mount_table;

mount_table *mount_table_alloc()
{
    return static_cast<mount_table *>(xcalloc(1, sizeof(mount_table)));
}

static void unit_release(mount_unit *u)
{
    std::free(u->device_name);
    std::free(u->volume_name);
    std::free(u->path);
    std::free(u->filesys_file);
    std::memset(u, 0, sizeof *u);
}

void mount_table_free(mount_table *table)
{
    if (table == nullptr)
        return;
    if (working_mount_table == table)
        working_mount_table = nullptr;
    for (int i = 0; i < table->unit_count && i < MAX_MOUNT_UNITS; i++)
        unit_release(&table->units[i]);
    std::free(table);
}

static bool holds_any(const char *text, const char *characters)
{
    return text != nullptr && std::strpbrk(text, characters) != nullptr;
}

static size_t text_length(const char *text)
{
    return text != nullptr ? std::strlen(text) : 0;
}

const char *unit_add(mount_table *table, const char *device_name, const char *volume_name,
                     const char *path, int read_only, int sectors, int surfaces, int reserved,
                     int block_size, int boot_priority, const char *filesys_file)
{
    if (table == nullptr)
        return "No mount table to add the unit to";
    if (table->unit_count >= MAX_MOUNT_UNITS)
        return "Maximum number of file systems mounted";
    if (path == nullptr || path[0] == '\0')
        return "No path given for the file system or hard file";
    // Mount lines separate their fields with commas, and device and volume names from the
    // path with colons, without any quoting: a unit whose texts would break its written line
    // apart is refused, so that every unit reads back as it was written.
    if (holds_any(path, ",\n") || holds_any(filesys_file, ",\n"))
        return "The path of a file system or hard file cannot hold a comma or a line end";
    if (holds_any(device_name, ":\n") || holds_any(volume_name, ":\n"))
        return "A device or volume name cannot hold a colon or a line end";
    // The line also holds its key, the access, the numbers, the separators and perhaps a
    // path token longer than the prefix it stands for: 128 characters cover them.
    if (text_length(device_name) + text_length(volume_name) + text_length(path) +
            text_length(filesys_file) > CONFIG_LINE_SIZE - 128)
        return "The names and paths of a file system or hard file are too long for its configuration line";
    mount_unit *u = &table->units[table->unit_count];
    u->device_name = xstrdup(device_name);
    u->volume_name = xstrdup(volume_name);
    u->path = xstrdup(path);
    u->read_only = read_only ? 1 : 0;
    u->sectors = sectors;
    u->surfaces = surfaces;
    u->reserved = reserved;
    u->block_size = block_size;
    u->boot_priority = boot_priority;
    u->filesys_file = xstrdup(filesys_file);
    table->unit_count++;
    return nullptr;
}

const char MOUNT_KEY_DIRECTORY[] = "filesystem2";
const char MOUNT_KEY_DIRECTORY_OLD[] = "filesystem";
const char MOUNT_KEY_IMAGE[] = "hardfile2";
const char MOUNT_KEY_IMAGE_OLD[] = "hardfile";

void units_write_config(const mount_table *table, const char *token, const char *path_prefix,
                        FILE *f)
{
    if (table == nullptr)
        return;
    for (int i = 0; i < table->unit_count && i < MAX_MOUNT_UNITS; i++) {
        const mount_unit *u = &table->units[i];
        const char *access = u->read_only ? "ro" : "rw";
        const char *device = u->device_name ? u->device_name : "";
        char *path = substitute_path_prefix(path_prefix, token, u->path);
        if (u->volume_name != nullptr) {
            config_write_line(f, "%s=%s,%s:%s:%s,%d\n", MOUNT_KEY_DIRECTORY, access, device,
                              u->volume_name, path, u->boot_priority);
            config_write_line(f, "%s=%s,%s:%s\n", MOUNT_KEY_DIRECTORY_OLD, access, u->volume_name,
                              path);
        } else {
            config_write_line(f, "%s=%s,%s:%s,%d,%d,%d,%d,%d,%s\n", MOUNT_KEY_IMAGE, access, device,
                              path, u->sectors, u->surfaces, u->reserved, u->block_size,
                              u->boot_priority, u->filesys_file ? u->filesys_file : "");
            config_write_line(f, "%s=%s,%d,%d,%d,%d,%s\n", MOUNT_KEY_IMAGE_OLD, access, u->sectors,
                              u->surfaces, u->reserved, u->block_size, path);
        }
        std::free(path);
    }
}

// The working table is a reference to the configured one, which lives as long as the
// preferences own it (it is only replaced while the configuration is read at start-up).
void units_free()
{
    working_mount_table = nullptr;
}

void units_start()
{
    working_mount_table = current_prefs.mount_table;
}

void units_stop()
{
    working_mount_table = nullptr;
}

// This build serves no host directory: no resource, no traps, no cached nodes.
void fs_install() {}
void filesys_late_hook() {}
void units_free_ainos() {}
