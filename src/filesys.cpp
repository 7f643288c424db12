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
            config_write_line(f, "filesystem2=%s,%s:%s:%s,%d\n", access, device, u->volume_name,
                              path, u->boot_priority);
            config_write_line(f, "filesystem=%s,%s:%s\n", access, u->volume_name, path);
        } else {
            config_write_line(f, "hardfile2=%s,%s:%s,%d,%d,%d,%d,%d,%s\n", access, device, path,
                              u->sectors, u->surfaces, u->reserved, u->block_size,
                              u->boot_priority, u->filesys_file ? u->filesys_file : "");
            config_write_line(f, "hardfile=%s,%d,%d,%d,%d,%s\n", access, u->sectors, u->surfaces,
                              u->reserved, u->block_size, path);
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
