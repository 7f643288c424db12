// The table of configuration keys: each key is spelled once in the sources, names are unique,
// and the defaults and help lines come from it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config_support.h"
#include "prefs.h"

namespace {

// The string literals of a C++ source, comments left out (adjacent literals stay apart).
std::vector<std::string> string_literals(const std::string &code)
{
    std::vector<std::string> found;
    size_t i = 0;
    while (i < code.size()) {
        if (code.compare(i, 2, "//") == 0) {
            i = code.find('\n', i);
        } else if (code.compare(i, 2, "/*") == 0) {
            i = code.find("*/", i + 2);
            i = i == std::string::npos ? i : i + 2;
        } else if (code[i] == '\'') {
            for (i++; i < code.size() && code[i] != '\''; i++)
                i += code[i] == '\\';
            i++;
        } else if (code[i] == '"') {
            std::string text;
            for (i++; i < code.size() && code[i] != '"'; i++) {
                if (code[i] == '\\')
                    text += code[i++];
                text += code[i];
            }
            found.push_back(text);
            i++;
        } else {
            i++;
        }
    }
    return found;
}

std::vector<std::string> source_literals()
{
    std::vector<std::string> all;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(ORVO_SOURCE_DIR "/src")) {
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream code;
        code << in.rdbuf();
        for (std::string &s : string_literals(code.str()))
            all.push_back(s);
    }
    return all;
}

// Whether a literal spells the key: the key itself, or a line format that begins with it. A
// target's key ("amiga.rom_path") is also spelled by its name alone.
bool spells(const std::string &literal, const std::string &key)
{
    auto is_or_starts_line = [&literal](const std::string &k) {
        return literal == k || literal.rfind(k + "=", 0) == 0;
    };
    size_t dot = key.find('.');
    return is_or_starts_line(key) || (dot != std::string::npos && is_or_starts_line(key.substr(dot + 1)));
}

TEST(ConfigKeys, LiteralScannerSeesStringsOutsideComments)
{
    std::vector<std::string> got = string_literals(
        "a(\"one\"); // \"comment\"\n/* \"block\" */ b('\"', \"two\\\"x\", '\\'');");
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two\\\"x"}));
}

// Each key of the table, and each key of the host targets, appears as a string in the
// sources exactly once: the parser, the writer and the help cannot disagree on its spelling.
TEST(ConfigKeys, EachKeyIsSpelledOnceInTheSources)
{
    std::vector<std::string> keys = {"ppc.use_tbc", "sdl.map_raw_keys"};
    for (const config_key &k : config_key_table())
        if (k.name != nullptr)
            keys.push_back(k.name);
    ASSERT_GT(keys.size(), 100u);
    std::vector<std::string> literals = source_literals();
    ASSERT_GT(literals.size(), 1000u) << "sources not found below " ORVO_SOURCE_DIR;
    for (const std::string &key : keys) {
        int count = 0;
        for (const std::string &l : literals)
            count += spells(l, key);
        EXPECT_EQ(count, 1) << key;
    }
}

TEST(ConfigKeys, NamesAreUniqueAndNamelessRowsOnlyWrite)
{
    std::set<std::string> names;
    for (const config_key &k : config_key_table()) {
        if (k.name == nullptr) {
            EXPECT_EQ(k.section, config_section::none);
            EXPECT_NE(k.write, nullptr);
            continue;
        }
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        EXPECT_NE(k.section, config_section::none) << k.name;
        // Host keys are matched after folding to lower case, so they must be lower case.
        EXPECT_EQ(std::string(k.name).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << k.name;
    }
}

// A default is given as a file would give it: reading it logs nothing, and the written
// defaults read back without a message either.
TEST(ConfigKeys, DefaultsReadQuietlyAndRoundTrip)
{
    reset_config_state();
    for (const config_key &k : config_key_table())
        EXPECT_TRUE(k.default_value == nullptr || k.parse != nullptr) << k.name;
    LogCapture cap;
    static prefs_record fresh;
    config_set_key_defaults(&fresh);
    EXPECT_EQ(cap.text(), "");
    std::string written = written_config(&current_prefs);
    std::istringstream in(written);
    for (std::string line; std::getline(in, line);) {
        SCOPED_TRACE(line);
        config_parse_line(&current_prefs, line.c_str(), 0);
    }
    EXPECT_EQ(cap.text(), "");
    EXPECT_EQ(written_config(&current_prefs), written);
    reset_config_state();
}

}  // namespace
