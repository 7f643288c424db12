// The sound of an in-process run captured through SDL's disk audio device: 16-bit samples
// written to a file as fast as the emulation hands them over.
#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound-sdl/sound.h"

// Opens the sound device on the disk audio driver, writing to path; called where the run
// opens its devices, before the memory set-up.
inline void open_disk_audio(const std::string &path)
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    ASSERT_EQ(audio_probe(), 1);
    ASSERT_EQ(audio_open(), 1);
}

// Closes the device after the run and puts the tests' dummy driver back.
inline void close_disk_audio()
{
    audio_close();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline std::vector<int16_t> read_samples(const std::string &path)
{
    std::vector<int16_t> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return out;
    int16_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 2, 4096, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}
