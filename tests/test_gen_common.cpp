// The handler generator's text formatting: generated code is never cut short.
#include <gtest/gtest.h>

#include <string>

#include "gen_common.h"

TEST(GeneratorFormat, KeepsTextsOfEveryLength)
{
    for (size_t length : {0u, 1u, 510u, 511u, 512u, 4096u, 100000u}) {
        std::string body(length, 'x');
        EXPECT_EQ(format("{%s} %d", body.c_str(), 42), "{" + body + "} 42") << length;
    }
}
