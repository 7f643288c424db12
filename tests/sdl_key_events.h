// Host key events for the tests that run the whole machine: they wait in SDL's queue until the
// frame end's event pump takes them.
#pragma once
#include <gtest/gtest.h>

#include <SDL.h>

// A host key going down or up.
inline void push_key(int symbol, bool down)
{
    SDL_Event e{};
    e.type = e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(symbol);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}
