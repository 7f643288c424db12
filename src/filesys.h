// The mount table: the configured host directories and hard-disk images, and the working
// table that the host file system serves between a reset and the shut-down.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int MAX_MOUNT_UNITS = 20;

// One configured unit: a host directory when volume_name is set, else a hard-disk image.
// All texts are owned copies; device_name, volume_name and filesys_file may be null.
struct mount_unit {
    char *device_name;
    char *volume_name;
    char *path;
    int32_t read_only;
    int32_t sectors;
    int32_t surfaces;
    int32_t reserved;
    int32_t block_size;
    int32_t boot_priority;
    char *filesys_file;
};

struct mount_table {
    int32_t unit_count;
    mount_unit units[MAX_MOUNT_UNITS];
};

// The table the host file system works from: the configured table of current_prefs from
// units_start until units_free or units_stop.
extern mount_table *working_mount_table;

mount_table *mount_table_alloc();
void mount_table_free(mount_table *table);

// Appends one unit, copying the texts it keeps. Answers null on success, else the reason.
const char *unit_add(mount_table *table, const char *device_name, const char *volume_name,
                     const char *path, int read_only, int sectors, int surfaces, int reserved,
                     int block_size, int boot_priority, const char *filesys_file);

// The keys of the mount lines: a host directory and a hard-disk image, each in the current
// form and in the old one (the configuration reader's table names them).
extern const char MOUNT_KEY_DIRECTORY[], MOUNT_KEY_DIRECTORY_OLD[], MOUNT_KEY_IMAGE[],
    MOUNT_KEY_IMAGE_OLD[];
// Writes the configuration lines of every unit, both forms of each; a leading path_prefix of
// a unit's path is written as token.
void units_write_config(const mount_table *table, const char *token, const char *path_prefix,
                        FILE *f);

// The host-directory file system: its resource, device name and traps in the ROM area, and
// the start-up hook that follows it.
void fs_install();
void filesys_late_hook();
// Frees the cached file-system nodes of every mounted unit.
void units_free_ainos();

void units_free();
void units_start();
void units_stop();
