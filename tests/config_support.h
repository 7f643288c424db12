// Helpers shared by the configuration tests.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "cfgfile.h"
#include "filesys.h"
#include "options.h"
#include "savestate.h"
#include "support.h"

// Puts current_prefs and the reader's globals back to a fresh start-up state.
inline void reset_config_state()
{
    mount_table_free(current_prefs.mount_table);
    current_prefs.mount_table = nullptr;
    prefs_set_defaults(&current_prefs, 0);
    config_add_extra_param(nullptr);
    config_file.new_mount_syntax_seen = 0;
    state_mode = STATE_MODE_IDLE;
    state_file_path[0] = '\0';
}

// What config_write_all_keys writes for a record.
inline std::string written_config(const prefs_record *p, int type = 3)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    config_write_all_keys(f, p, type);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A file in /tmp that is removed with the object.
struct temp_file {
    std::string path;
    explicit temp_file(const std::string &contents)
    {
        char name[] = "/tmp/orvo-cfg-XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            ssize_t w = write(fd, contents.data(), contents.size());
            (void)w;
            close(fd);
        }
    }
    ~temp_file() { unlink(path.c_str()); }
};

// Parses one key and value into current_prefs and answers what was logged.
inline std::string parse_logged(const char *key, const char *value, int type = 0)
{
    LogCapture cap;
    config_parse_option(&current_prefs, key, value, type);
    return cap.text();
}

// Whether the log holds the unknown-entry report of key=value.
inline bool reported_unknown(const std::string &log, const std::string &key, const std::string &value)
{
    return log.find("unknown config entry: '" + key + "=" + value + "'\n") != std::string::npos;
}
