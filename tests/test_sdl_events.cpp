// The host event pump: cooked key translation by keyboard language, the hotkey matcher with
// its cooked and raw tables, the key modes, the raw keymap, and SDL events pushed into the
// dummy video driver's queue reaching the input entries.
#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <string>
#include <vector>

#include "gfx-sdl/hotkeys.h"
#include "gfx-sdl/rtg_screen.h"
#include "gfx-sdl/sdlevents.h"
#include "gfx-sdl/sdlgfx.h"
#include "input_support.h"
#include "inputdevice.h"
#include "gameports.h"
#include "keybuf.h"
#include "keymap/keymap.h"
#include "main.h"
#include "options.h"
#include "support.h"

namespace {

// Turns host key, mouse and focus input into Amiga key codes, port buttons, motion and emulator
// requests, and compares the results with literal values. The first tests call the lookup, hotkey
// and keymap functions directly. The later ones queue SDL events, run sdl_poll_events and then an
// input step, and read the outcome from the keyboard ring, inputdev and emulator.quit_state.
// Preferences, the active hotkey table and sdlgfx are globals shared between tests, so the order
// of set-up, draining and restoring matters throughout.
int ev(const char *name) { return input_event_by_name(name); }

TEST(CookedKeys, LanguageIndependentKeys)
{
    // A code of -1 means the symbol has no Amiga key. Some codes, such as 0x20E for Pause, do not
    // fit in a byte, so the result has to stay an int.
    struct key_case {
        int symbol, code;
    };
    const key_case cases[] = {
        {SDLK_BACKSPACE, 0x41}, {SDLK_TAB, 0x42},      {SDLK_RETURN, 0x44},    {SDLK_PAUSE, 0x20E},
        {SDLK_ESCAPE, 0x45},    {SDLK_SPACE, 0x40},    {SDLK_0, 0x0A},         {SDLK_1, 0x01},
        {SDLK_9, 0x09},         {SDLK_b, 0x35},        {SDLK_l, 0x28},         {SDLK_n, 0x36},
        {SDLK_p, 0x19},         {SDLK_r, 0x13},        {SDLK_v, 0x34},         {SDLK_x, 0x32},
        {SDLK_DELETE, 0x46},    {SDLK_KP0, 0x0F},      {SDLK_KP5, 0x2E},       {SDLK_KP9, 0x3F},
        {SDLK_KP_PERIOD, 0x3C}, {SDLK_KP_DIVIDE, 0x5C}, {SDLK_KP_MULTIPLY, 0x5D}, {SDLK_KP_MINUS, 0x4A},
        {SDLK_KP_PLUS, 0x5E},   {SDLK_KP_ENTER, 0x43}, {SDLK_UP, 0x4C},        {SDLK_DOWN, 0x4D},
        {SDLK_RIGHT, 0x4E},     {SDLK_LEFT, 0x4F},     {SDLK_INSERT, 0x5F},    {SDLK_HOME, 0x5A},
        {SDLK_END, 0x5B},       {SDLK_PAGEUP, 0x67},   {SDLK_PAGEDOWN, 0x66},  {SDLK_F1, 0x50},
        {SDLK_F10, 0x59},       {SDLK_CAPSLOCK, 0x62}, {SDLK_SCROLLOCK, 0x210}, {SDLK_RSHIFT, 0x61},
        {SDLK_LSHIFT, 0x60},    {SDLK_RCTRL, 0x7F},    {SDLK_LCTRL, 0x63},     {SDLK_RALT, 0x65},
        {SDLK_LALT, 0x64},      {SDLK_RMETA, 0x67},    {SDLK_RSUPER, 0x67},    {SDLK_LMETA, 0x66},
        {SDLK_LSUPER, 0x66},    {SDLK_PRINT, 0x201},   {SDLK_F11, -1},         {SDLK_F12, -1},
        {SDLK_NUMLOCK, -1},     {SDLK_UNKNOWN, -1},    {SDLK_EURO, -1},
    };
    // 7 and -1 lie outside the seven languages, yet these keys must still translate: their lookup
    // may not depend on a valid language.
    for (int lang : {0, 3, 6, 7, -1})
        for (const key_case &c : cases)
            EXPECT_EQ(sdl_cooked_key_to_amiga_lang(c.symbol, lang), c.code) << c.symbol << " lang " << lang;
    // Symbols outside SDL's range are refused before any table is indexed.
    for (int symbol : {-1, -1000, static_cast<int>(SDLK_LAST), 100000})
        EXPECT_EQ(sdl_cooked_key_to_amiga_lang(symbol, 0), -1) << symbol;
}

TEST(CookedKeys, LanguageDependentKeys)
{
    // The code array is indexed by the language number, 0 to 6. 0x00 is a real key code (the us
    // backquote), so only -1 can stand for no key.
    struct lang_case {
        int symbol;
        int code[7]; // us dk de se fr it es
    };
    // Y and Z show the pattern: SDLK_y gives 0x15 in us but 0x31 in de, and SDLK_z the reverse,
    // because the code names a key position and the symbol names what is printed on it.
    const lang_case cases[] = {
        {SDLK_HASH, {-1, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B}},
        {SDLK_QUOTE, {0x2A, -1, 0x0C, -1, -1, 0x0B, 0x0B}},
        {SDLK_RIGHTPAREN, {-1, -1, -1, -1, 0x0B, -1, -1}},
        {SDLK_MINUS, {0x0B, 0x3A, 0x3A, 0x3A, 0x0C, 0x3A, 0x3A}},
        {SDLK_SEMICOLON, {0x29, -1, -1, -1, 0x38, -1, -1}},
        {SDLK_AT, {-1, -1, -1, 0x00, -1, -1, -1}},
        {SDLK_BACKSLASH, {0x0D, -1, -1, 0x0B, 0x0D, 0x00, 0x00}},
        {SDLK_CARET, {-1, -1, 0x00, 0x1B, -1, -1, -1}},
        {SDLK_BACKQUOTE, {0x00, -1, -1, -1, -1, -1, -1}},
        {SDLK_a, {0x20, 0x20, 0x20, 0x20, 0x10, 0x20, 0x20}},
        {SDLK_m, {0x37, 0x37, 0x37, 0x37, 0x29, 0x37, 0x37}},
        {SDLK_q, {0x10, 0x10, 0x10, 0x10, 0x20, 0x10, 0x10}},
        {SDLK_w, {0x11, 0x11, 0x11, 0x11, 0x31, 0x11, 0x11}},
        {SDLK_y, {0x15, 0x15, 0x31, 0x15, 0x15, 0x15, 0x15}},
        {SDLK_z, {0x31, 0x31, 0x15, 0x31, 0x11, 0x31, 0x31}},
        {SDLK_WORLD_29, {-1, -1, -1, 0x00, -1, -1, -1}},
        {SDLK_WORLD_63, {-1, -1, 0x0B, -1, -1, -1, -1}},
        {SDLK_WORLD_68, {-1, 0x2A, 0x2A, 0x2A, -1, -1, -1}},
        {SDLK_WORLD_76, {-1, -1, -1, -1, -1, 0x0C, 0x0C}},
        {SDLK_WORLD_81, {-1, -1, -1, -1, -1, -1, 0x29}},
        {SDLK_WORLD_92, {-1, -1, 0x1A, -1, -1, -1, -1}},
    };
    for (const lang_case &c : cases) {
        for (int lang = 0; lang < 7; lang++)
            EXPECT_EQ(sdl_cooked_key_to_amiga_lang(c.symbol, lang), c.code[lang]) << c.symbol << " lang " << lang;
        // One past either end of the language range gives no code for these symbols, even for
        // SDLK_a, which has one in all seven languages.
        EXPECT_EQ(sdl_cooked_key_to_amiga_lang(c.symbol, 7), -1) << c.symbol;
        EXPECT_EQ(sdl_cooked_key_to_amiga_lang(c.symbol, -1), -1) << c.symbol;
    }
}

// The matcher keeps its table and the keys held so far between calls, so a test's sequences build
// on what the previous run left pressed.
class Hotkeys : public testing::Test {
protected:
    // The raw test leaves the Amiga keymap's table active; later tests expect the cooked one.
    void TearDown() override { hotkey_set_table(sdl_cooked_hotkeys()); }
    // The events a sequence of (key, pressed) reports, 0 where none.
    static std::vector<int> run(const std::vector<std::pair<int, int>> &keys)
    {
        // One result is stored per key change, in order, so an expected vector also shows at which
        // change an event was reported.
        std::vector<int> out;
        for (auto [key, pressed] : keys)
            out.push_back(hotkey_check(key, pressed));
        return out;
    }
};

TEST_F(Hotkeys, CookedSequencesStartWithF12)
{
    hotkey_set_table(sdl_cooked_hotkeys());
    const int quit = ev("SPC_QUIT");
    // 0 is what the matcher returns for no event, so an unknown name resolving to 0 would make the
    // comparisons below meaningless.
    ASSERT_GT(quit, 0);
    // A completed sequence reports its event twice: when its last key goes down and when the first
    // of its keys comes up. The F12 release that follows reports 0.
    EXPECT_EQ(run({{SDLK_F12, 1}, {SDLK_q, 1}, {SDLK_q, 0}, {SDLK_F12, 0}}), (std::vector<int>{0, quit, quit, 0}));
    // Order counts: q went down before the prefix, so holding both completes nothing.
    EXPECT_EQ(run({{SDLK_q, 1}, {SDLK_F12, 1}, {SDLK_q, 0}, {SDLK_F12, 0}}), (std::vector<int>{0, 0, 0, 0}));
    // With Shift between prefix and letter, r gives the hard reset, not the soft reset it gives
    // without Shift. The three keys stay down for the next run.
    EXPECT_EQ(run({{SDLK_F12, 1}, {SDLK_LSHIFT, 1}, {SDLK_r, 1}}), (std::vector<int>{0, 0, ev("SPC_HARDRESET")}));
    // Releasing the prefix ends the completed sequence.
    EXPECT_EQ(run({{SDLK_F12, 0}, {SDLK_LSHIFT, 0}, {SDLK_r, 0}}), (std::vector<int>{ev("SPC_HARDRESET"), 0, 0}));
    struct one_key {
        int symbol;
        const char *event;
    };
    const one_key table[] = {{SDLK_r, "SPC_SOFTRESET"},       {SDLK_d, "SPC_ENTERDEBUGGER"},
                             {SDLK_s, "SPC_TOGGLEFULLSCREEN"}, {SDLK_g, "SPC_TOGGLEMOUSEGRAB"},
                             {SDLK_i, "SPC_INHIBITSCREEN"},   {SDLK_p, "SPC_SCREENSHOT"},
                             {SDLK_a, "SPC_SWITCHINTERPOL"},  {SDLK_KP_PLUS, "SPC_INCRFRAMERATE"},
                             {SDLK_KP_MINUS, "SPC_DECRFRAMERATE"}, {SDLK_F1, "SPC_FLOPPY0"},
                             {SDLK_F4, "SPC_FLOPPY3"},        {SDLK_RETURN, "SPC_ENTERGUI"},
                             {SDLK_f, "SPC_FREEZEBUTTON"}};
    // Each pass releases both keys, so the next sequence starts with nothing held.
    for (const one_key &k : table) {
        EXPECT_EQ(run({{SDLK_F12, 1}, {k.symbol, 1}, {k.symbol, 0}, {SDLK_F12, 0}}),
                  (std::vector<int>{0, ev(k.event), ev(k.event), 0}))
            << k.event;
    }
    // This run deliberately leaves F12, Shift and F2 down, which gives the forgetting below some
    // progress to drop.
    EXPECT_EQ(run({{SDLK_F12, 1}, {SDLK_LSHIFT, 1}, {SDLK_F2, 1}}), (std::vector<int>{0, 0, ev("SPC_EFLOPPY1")}));
    // Forgetting the keys drops the progress.
    hotkey_forget_keys();
    // Without its prefix, q is an ordinary key again although F12 was never released.
    EXPECT_EQ(run({{SDLK_q, 1}}), (std::vector<int>{0}));
}

TEST_F(Hotkeys, RawSequencesOfTheAmigaKeymapStartWithCtrlAndLeftAlt)
{
    hotkey_entry *raw = raw_keymaps[0].hotkeys;
    // The codes below belong to this keymap alone, so a reordering of raw_keymaps should stop the
    // test here.
    ASSERT_STREQ(raw_keymaps[0].name, "amiga");
    hotkey_set_table(raw);
    // A keypad digit stored twice completes with one press.
    EXPECT_EQ(run({{0x63, 1}, {0x64, 1}, {0x1F, 1}, {0x1F, 0}}),
              (std::vector<int>{0, 0, ev("SPC_STATESAVE3"), ev("SPC_STATESAVE3")}));
    // Ctrl (0x63) and left Alt (0x64) are still held from the run above, so the digit alone
    // completes the sequence.
    EXPECT_EQ(run({{0x0F, 1}, {0x0F, 0}}), (std::vector<int>{ev("SPC_STATESAVE"), ev("SPC_STATESAVE")}));
    // Right Shift, then the digit, restores that slot.
    EXPECT_EQ(run({{0x61, 1}, {0x1F, 1}}), (std::vector<int>{0, ev("SPC_STATERESTORE3")}));
    // Right Shift has to come up before 0x10 goes down; Ctrl and left Alt, still held, then
    // complete the quit sequence.
    EXPECT_EQ(run({{0x1F, 0}, {0x61, 0}, {0x10, 1}}), (std::vector<int>{ev("SPC_STATERESTORE3"), 0, ev("SPC_QUIT")}));
    EXPECT_EQ(run({{0x10, 0}, {0x60, 1}, {0x54, 1}}), (std::vector<int>{ev("SPC_QUIT"), 0, ev("SPC_STATESAVEDIALOG")}));
}

TEST(RawKeymap, TheAmigaKeymapMapsCodesToTheirOwnKeys)
{
    // The result is a flat array of code and event pairs, closed by a code of -1. The caller owns
    // it and frees it with std::free.
    int32_t *lookup = keymap_build(raw_keymaps[0].pairs);
    ASSERT_NE(lookup, nullptr);
    // Walks the pairs two values at a time and returns the event of the first match. No entry is
    // -2 because 0 is a legal event value in the table.
    auto event_of = [&](int code) {
        for (int32_t *p = lookup; p[0] != -1; p += 2)
            if (p[0] == code)
                return p[1];
        return -2; // no entry
    };
    struct pair_case {
        int code, event;
    };
    // Event 0 marks a code that is listed but does nothing, as 0x4B; -2 marks a code that is not
    // listed, as 0x0E. Two codes may share an event: 0x48 and 0x67 are both the right Amiga key.
    const pair_case cases[] = {{0x00, ev("KEY_BACKQUOTE")}, {0x20, ev("KEY_A")},     {0x45, ev("KEY_ESC")},
                               {0x47, ev("KEY_HELP")},      {0x48, ev("KEY_AMIGA_RIGHT")},
                               {0x49, ev("KEY_AMIGA_LEFT")}, {0x4B, 0},              {0x67, ev("KEY_AMIGA_RIGHT")},
                               {0x6E, ev("SPC_PAUSE")},     {0x70, 0},               {0x0E, -2},
                               {0x2B, -2},                  {0x5F, -2},              {0x68, -2},
                               {0xFF, 0}};
    for (const pair_case &c : cases)
        EXPECT_EQ(event_of(c.code), c.event) << c.code;
    int count = 0;
    while (lookup[2 * count] != -1)
        count++;
    // The sum is 102 pairs. The count catches an entry added or lost among the codes that the
    // cases above do not sample.
    EXPECT_EQ(count, 0x68 - 8 + 6);
    std::free(lookup);
}

TEST(RawKeymap, APairListWithoutItsEndIsAnInternalError)
{
    // One slot more than the limit, so that the end marker can be placed just out of the builder's
    // reach.
    static keymap_pair endless[KEYMAP_MAX_PAIRS + 1];
    for (int i = 0; i < KEYMAP_MAX_PAIRS; i++)
        endless[i] = {static_cast<int16_t>(i), 0x20};
    // The marker comes after KEYMAP_MAX_PAIRS real pairs, so the builder has to give up by count
    // before it sees it.
    endless[KEYMAP_MAX_PAIRS] = {-1, 0};
    // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
    // program. The message is matched against the child's stderr.
    EXPECT_EXIT(keymap_build(endless), testing::ExitedWithCode(1),
                "Internal error; file ../../../src/keymap/keymap, line 166");
    // 255 pairs and the end fit.
    endless[KEYMAP_MAX_PAIRS - 1] = {-1, 0};
    int32_t *lookup = keymap_build(endless);
    ASSERT_NE(lookup, nullptr);
    // 255 pairs fill elements 0 to 509, so the closing -1 stands at element 510.
    EXPECT_EQ(lookup[2 * 255], -1);
    std::free(lookup);
}

TEST(KeyModes, RawModeWithoutARawKeymapFallsBackToCooked)
{
    EXPECT_EQ(sdl_video_driver_kind(), 0) << "the tests run on SDL's dummy video driver";
    EXPECT_EQ(sdl_find_raw_keymap(0), nullptr);
    // Both copies are set because the fallback has to clear both; a difference left between them
    // would look like a settings change still to be applied.
    current_prefs.map_raw_keys = pending_prefs.map_raw_keys = 1;
    // The flag is a global, so its value is kept and put back at the end.
    const int supported = sdl_raw_keys_supported;
    sdl_raw_keys_supported = 0;
    {
        LogCapture cap;
        sdl_select_keymap_mode();
        EXPECT_EQ(cap.text(), "Raw keys not supported\nUsing cooked keymap\n");
    }
    EXPECT_EQ(current_prefs.map_raw_keys, 0);
    EXPECT_EQ(pending_prefs.map_raw_keys, 0);
    // Only the current setting is raised; the pending one is still 0 from the fallback. Raw mode
    // being chosen below shows that the current setting decides.
    current_prefs.map_raw_keys = 1;
    sdl_raw_keys_supported = 1;
    {
        LogCapture cap;
        sdl_select_keymap_mode();
        EXPECT_EQ(cap.text(), "Using raw keymap\n");
    }
    sdl_raw_keys_supported = supported;
    current_prefs.map_raw_keys = pending_prefs.map_raw_keys = 0;
    // The mode is chosen once more so that the active keymap agrees with the restored settings
    // before another test runs.
    sdl_select_keymap_mode();
}

// ---- Events through the pump ----
class EventPump : public FakeInputTest {
protected:
    void SetUp() override
    {
        // SDL's event queue works only while the video subsystem is up, so this comes before
        // anything is pushed.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
        use_fake_drivers();
        // The configuration is applied after the fake drivers are in place, so that it is applied
        // to them.
        input_apply_config(&current_prefs);
        // Codes already waiting in the ring are thrown away; otherwise they would appear in a
        // test's first comparison.
        ring();
        emulator.quit_state = QUIT_STATE_RUNNING;
    }
    void TearDown() override
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // A special event that is still pending is performed before quit_state is put back, so it
        // cannot carry over into the next test.
        input_special_event();
        emulator.quit_state = QUIT_STATE_RUNNING;
        // The language test ends with language 6 selected.
        current_prefs.kbd_lang = 0;
        FakeInputTest::TearDown();
    }
    // SDL copies the event into its queue, so passing a local one is fine. A failed assertion here
    // leaves only push, not the test that called it.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
    // In cooked mode the symbol decides the key and the scan code can stay 0; the raw tests pass
    // the code in scancode, of which the low eight bits are kept.
    static void key(int symbol, bool down, int scancode = 0)
    {
        SDL_Event e{};
        e.type = e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = static_cast<SDLKey>(symbol);
        e.key.keysym.scancode = static_cast<uint8_t>(scancode);
        push(e);
    }
    static void tap(int symbol)
    {
        key(symbol, true);
        key(symbol, false);
    }
    // The number is not limited to SDL's named buttons, so a test can also send one without a
    // mapping.
    static void button(int which, bool down)
    {
        SDL_Event e{};
        e.type = e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<uint8_t>(which);
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        push(e);
    }
    // state is a mask of the kinds of focus that changed; a gain of 0 means lost and 1 gained.
    static void focus(int state, int gain)
    {
        SDL_Event e{};
        e.type = e.active.type = SDL_ACTIVEEVENT;
        e.active.state = static_cast<uint8_t>(state);
        e.active.gain = static_cast<uint8_t>(gain);
        push(e);
    }
    // What reached the keyboard ring since the last look.
    static std::vector<uint32_t> ring()
    {
        // Reading empties the ring, so each call returns only new codes, and a call whose result
        // is ignored serves to discard them.
        std::vector<uint32_t> out;
        while (keybuf_has_keys())
            out.push_back(keybuf_take());
        return out;
    }
    // The pump, then the frame end's special events.
    static void frame()
    {
        // The pump only notes some requests, which the special-event step then carries out, so
        // swapping the two would delay them by a frame.
        sdl_poll_events();
        input_special_event();
    }
};

TEST_F(EventPump, CookedKeysReachTheRingInEachLanguage)
{
    // Every key whose Amiga code depends on the language, pressed and released.
    const int symbols[] = {SDLK_HASH,      SDLK_QUOTE,    SDLK_RIGHTPAREN, SDLK_ASTERISK, SDLK_PLUS,
                           SDLK_COMMA,     SDLK_MINUS,    SDLK_PERIOD,     SDLK_SLASH,    SDLK_SEMICOLON,
                           SDLK_LESS,      SDLK_EQUALS,   SDLK_GREATER,    SDLK_QUESTION, SDLK_AT,
                           SDLK_LEFTBRACKET, SDLK_BACKSLASH, SDLK_RIGHTBRACKET, SDLK_CARET, SDLK_BACKQUOTE,
                           SDLK_a,         SDLK_m,        SDLK_q,          SDLK_w,        SDLK_y,
                           SDLK_z,         SDLK_WORLD_29, SDLK_WORLD_63,   SDLK_WORLD_64, SDLK_WORLD_68,
                           SDLK_WORLD_69,  SDLK_WORLD_70, SDLK_WORLD_72,   SDLK_WORLD_76, SDLK_WORLD_81,
                           SDLK_WORLD_82,  SDLK_WORLD_86, SDLK_WORLD_88,   SDLK_WORLD_92};
    // The ring bytes per language: (code << 1) pressed, then | 1 released; keys without a
    // code in a language send nothing.
    const char *const expected[7] = {
        // us
        "54 55 70 71 16 17 72 73 74 75 52 53 18 19 34 35 1a 1b 36 37 00 01 40 41 6e 6f 20 21 22 23 2a 2b "
        "62 63",
        // dk
        "56 57 16 17 70 71 74 75 72 73 60 61 60 61 40 41 6e 6f 20 21 22 23 2a 2b 62 63 54 55 34 35 00 01 "
        "52 53",
        // de
        "56 57 18 19 36 37 36 37 70 71 74 75 72 73 60 61 60 61 00 01 40 41 6e 6f 20 21 22 23 62 63 2a 2b "
        "16 17 54 55 52 53 34 35",
        // se
        "56 57 18 19 70 71 74 75 72 73 60 61 60 61 18 19 00 01 16 17 36 37 40 41 6e 6f 20 21 22 23 2a 2b "
        "62 63 00 01 54 55 34 35 52 53",
        // fr
        "56 57 16 17 6e 6f 18 19 70 71 72 73 70 71 60 61 74 75 60 61 34 35 1a 1b 36 37 20 21 52 53 40 41 "
        "62 63 2a 2b 22 23",
        // it
        "56 57 16 17 36 37 36 37 70 71 74 75 72 73 60 61 60 61 00 01 40 41 6e 6f 20 21 22 23 2a 2b 62 63 "
        "54 55 34 35 18 19 52 53",
        // es
        "56 57 16 17 36 37 36 37 70 71 74 75 72 73 60 61 60 61 00 01 40 41 6e 6f 20 21 22 23 2a 2b 62 63 "
        "18 19 52 53",
    };
    // For SDLK_a, language 0 gives code 0x20, hence the bytes 40 and 41; language 4 gives 0x10,
    // hence 20 and 21.
    for (int lang = 0; lang < 7; lang++) {
        current_prefs.kbd_lang = lang;
        // The 39 keys make 78 events, which wait in SDL's bounded queue until the frame below
        // drains them; hence one frame per language.
        for (int symbol : symbols)
            tap(symbol);
        frame();
        std::string bytes;
        char hex[4];
        for (uint32_t b : ring()) {
            std::snprintf(hex, sizeof hex, "%02x", b);
            bytes += (bytes.empty() ? "" : " ") + std::string(hex);
        }
        EXPECT_EQ(bytes, expected[lang]) << "kbd_lang " << lang;
    }
}

TEST_F(EventPump, AHotkeyPressedAndReleasedWithinOneFrameIsPerformedOnce)
{
    // All four changes reach one drain. The matcher reports the quit event at q's press and again
    // at its release, but the request must be made once.
    key(SDLK_F12, true);
    key(SDLK_q, true);
    key(SDLK_q, false);
    key(SDLK_F12, false);
    frame();
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    EXPECT_EQ(ring(), std::vector<uint32_t>{}) << "neither F12 nor q reaches the Amiga";
    emulator.quit_state = QUIT_STATE_RUNNING;
    key(SDLK_F12, true);
    key(SDLK_r, true);
    key(SDLK_r, false);
    key(SDLK_F12, false);
    frame();
    EXPECT_EQ(emulator.quit_state, RESET_REQUESTED);
    emulator.quit_state = QUIT_STATE_RUNNING;
    key(SDLK_F12, true);
    key(SDLK_LSHIFT, true);
    key(SDLK_r, true);
    // The frame ends with the keys still down, so the press alone has to be enough to request the
    // hard reset.
    frame();
    EXPECT_EQ(emulator.quit_state, HARD_RESET_REQUESTED);
    emulator.quit_state = QUIT_STATE_RUNNING;
    // Releasing r first makes the matcher report the event again. With quit_state set back to
    // running, a second request would show.
    key(SDLK_r, false);
    key(SDLK_LSHIFT, false);
    key(SDLK_F12, false);
    frame();
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING) << "the releases perform nothing";
}

TEST_F(EventPump, FocusLossReleasesHeldKeysAndForgetsHotkeyProgress)
{
    key(SDLK_a, true);
    key(SDLK_F12, true);
    focus(SDL_APPINPUTFOCUS, 0);
    key(SDLK_q, true);
    frame();
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
    // 0x40 is the press of A and 0x41 the release forced by the focus loss. 0x20 is q (0x10 << 1)
    // arriving as a plain key, since the F12 before it was forgotten. F12 itself sends nothing.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x40, 0x41, 0x20}));
    // Gaining the focus, or losing only the mouse, releases nothing.
    focus(SDL_APPINPUTFOCUS, 1);
    // q is still held from the frame above, so a release made by mistake would put 0x21 in the
    // ring.
    focus(SDL_APPMOUSEFOCUS, 0);
    frame();
    EXPECT_EQ(ring(), std::vector<uint32_t>{});
}

TEST_F(EventPump, TheAmigaResetKeysRequestAReset)
{
    key(SDLK_LCTRL, true);
    key(SDLK_PAGEDOWN, true); // left Amiga
    key(SDLK_PAGEUP, true);   // right Amiga
    frame();
    EXPECT_EQ(emulator.quit_state, RESET_REQUESTED);
    // The three keys still reach the Amiga as presses: 0x63, 0x66 and 0x67, each shifted left by
    // one.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0xC6, 0xCC, 0xCE}));
    emulator.quit_state = QUIT_STATE_RUNNING;
    key(SDLK_LCTRL, false);
    key(SDLK_PAGEDOWN, false);
    key(SDLK_PAGEUP, false);
    // The right Ctrl key and the Super keys stand in for the left Ctrl and page keys used above,
    // so either set has to be recognised. The earlier releases are drained first, in the same
    // frame.
    key(SDLK_RCTRL, true);
    key(SDLK_LALT, true);
    key(SDLK_LSUPER, true);
    key(SDLK_RSUPER, true);
    frame();
    EXPECT_EQ(emulator.quit_state, HARD_RESET_REQUESTED) << "with an Alt key held the reset is hard";
    ring();
}

TEST_F(EventPump, TheWheelSendsOnlyPressedCodesAndButtonsReachTheMouseMapping)
{
    button(SDL_BUTTON_WHEELUP, true);
    button(SDL_BUTTON_WHEELUP, false);
    button(SDL_BUTTON_WHEELDOWN, true);
    button(SDL_BUTTON_WHEELDOWN, false);
    button(SDL_BUTTON_LEFT, true);
    button(SDL_BUTTON_MIDDLE, true);
    // Button 6 has no mapping: it must change neither the ring nor the port's buttons.
    button(6, true);
    frame();
    // Each notch is one press code, 0x7A << 1 for up and 0x7B << 1 for down. The releases would be
    // 0xF5 and 0xF7 and must not appear.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0xF4, 0xF6}));
    // Mouse 0 drives port 0: left is the fire button, middle the third button.
    EXPECT_EQ(inputdev.port_buttons[0], 0x5u);
    button(SDL_BUTTON_RIGHT, true);
    button(SDL_BUTTON_LEFT, false);
    frame();
    // From 0x5 the right button adds bit 1, giving 0x7, and the left release clears bit 0, leaving
    // 0x6.
    EXPECT_EQ(inputdev.port_buttons[0], 0x6u);
}

// What the Amiga sees of the mouse's buttons on port 0 (bit 0 left, 1 right, 2 middle) in the
// frames that follow frame ends: each frame end runs the pump, then the frame's input work,
// and the frame's events are pushed before its end. A press and release that reach one
// drain hold the button down for a frame; those that reach different drains come as they
// are.
TEST_F(EventPump, AButtonPressedAndReleasedWithinOneFrameIsDownForAFrame)
{
    // One frame of a case. An empty event list still runs a frame, which shows when a release that
    // was held back takes effect.
    struct step {
        std::vector<std::pair<int, bool>> events;   // (button, down) pushed before the frame end
        uint32_t seen;                              // port 0's buttons in the frame after it
    };
    const int L = SDL_BUTTON_LEFT, R = SDL_BUTTON_RIGHT, M = SDL_BUTTON_MIDDLE;
    // In the last case, the right and middle clicks join the held left button as 1 + 2 + 4 = 7,
    // and a frame later only the left button's 1 remains. A release followed by another press in
    // the same drain leaves the button down.
    const struct {
        const char *what;
        std::vector<step> frames;
    } cases[] = {
        {"a quick click", {{{{L, true}, {L, false}}, 1}, {{}, 0}, {{}, 0}}},
        {"a press held over frames", {{{{L, true}}, 1}, {{}, 1}, {{{L, false}}, 0}, {{}, 0}}},
        {"a held press right after a quick click",
         {{{{L, true}, {L, false}}, 1}, {{}, 0}, {{{L, true}}, 1}, {{}, 1}, {{{L, false}}, 0}}},
        {"pressed, released and pressed again in one frame",
         {{{{L, true}, {L, false}, {L, true}}, 1}, {{}, 1}, {{{L, false}}, 0}}},
        {"quick clicks of the right and middle buttons while the left is held",
         {{{{L, true}}, 1}, {{{R, true}, {R, false}, {M, true}, {M, false}}, 7}, {{}, 1}, {{{L, false}}, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t f = 0; f < c.frames.size(); f++) {
            for (const auto &[b, down] : c.frames[f].events)
                button(b, down);
            sdl_poll_events();
            // The tick runs after the pump has drained this frame's events. It takes the place of
            // the special-event step in frame(), because it does the frame's input work.
            input_frame_tick();
            EXPECT_EQ(inputdev.port_buttons[0] & 7, c.frames[f].seen) << "frame " << f;
        }
    }
}

TEST_F(EventPump, MotionInAWindowIsAbsoluteAndQuitRequestsTheEnd)
{
    SDL_Event m{};
    m.type = m.motion.type = SDL_MOUSEMOTION;
    m.motion.x = 130;
    m.motion.y = 40;
    // The relative values differ from the position, so using them by mistake would fail the checks
    // below.
    m.motion.xrel = 3;
    m.motion.yrel = -2;
    push(m);
    frame();
    EXPECT_EQ(inputdev.pointer_x, 130);
    EXPECT_EQ(inputdev.pointer_y, 40);
    EXPECT_EQ(inputdev.pending_motion[0][0], 130);
    EXPECT_EQ(inputdev.pending_motion[0][1], 40);
    SDL_Event q{};
    q.type = q.quit.type = SDL_QUIT;
    push(q);
    // The pump alone sets the quit request; no special-event step is needed.
    sdl_poll_events();
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
}

TEST_F(EventPump, MotionInFullScreenIsRelativeAndScaledByTheMouseSpeed)
{
    // Only the flag is set; no full-screen surface is opened, as the pump reads the flag to choose
    // the kind of motion.
    sdlgfx.fullscreen = 1;
    current_prefs.input_mouse_speed = 50;
    SDL_Event m{};
    m.type = m.motion.type = SDL_MOUSEMOTION;
    m.motion.x = 300; // the window position plays no part
    m.motion.y = 200;
    m.motion.xrel = 3;
    m.motion.yrel = -4;
    // Three moves of 1.5 send 2, 2 and 1 (the sum sent may not run ahead by more than 1).
    for (int i = 0; i < 3; i++)
        push(m);
    // Each vertical move is -4 * 50 / 100 = -2 exactly, so three give -6. The horizontal 1.5 each
    // adds up to 4.5 and is sent as 5.
    sdl_poll_events();
    EXPECT_EQ(inputdev.pending_motion[0][0], 5);
    EXPECT_EQ(inputdev.pending_motion[0][1], -6);
    sdlgfx.fullscreen = 0;
}

// The pump's last step hands the card's changed rows to the screen and leaves no row dirty;
// while the chipset display is shown the rows are only forgotten.
TEST_F(EventPump, TheCardsChangedRowsAreHandedOnLast)
{
    for (int shown : {1, 0}) {
        // The screen is given 200 rows so that rows 10 to 12 lie inside it.
        rtg_host_screen.height = 200;
        sdlgfx.card_shown = shown;
        rtg_reset_dirty();
        sdl_mark_rtg_lines(10, 12);
        // Confirms that the row was really marked; otherwise the cleared state expected after the
        // pump would prove nothing.
        ASSERT_EQ(rtg_screen.rtg_dirty_lines[11], 1);
        sdl_poll_events();
        EXPECT_EQ(rtg_screen.rtg_dirty, 0) << shown;
        EXPECT_EQ(rtg_screen.rtg_last_dirty, -1) << shown;
        EXPECT_EQ(rtg_screen.rtg_dirty_lines[11], shown ? 0 : 1) << "a shown card's rows are walked and cleared";
    }
    // The pass with the card hidden resets the dirty range but leaves the row marks at 1, so they
    // are cleared by hand.
    std::fill(rtg_screen.rtg_dirty_lines.begin(), rtg_screen.rtg_dirty_lines.end(), 0);
    sdlgfx.card_shown = 0;
}

TEST_F(EventPump, TheDefaultKeyboardLayoutDrivesPort1)
{
    // "joyport1" is 0 by default: the numeric keypad moves port 1's joystick and its keys
    // never reach the Amiga.
    ASSERT_EQ(current_prefs.joyport1, 0);
    struct direction_case {
        std::vector<int> held;
        uint16_t joy1dat;
    };
    // In JOY1DAT, bit 1 is right and bit 9 left; down is bit 0 XOR bit 1 and up is bit 8 XOR bit
    // 9. So right alone is 0x0003, while right with down is 0x0002, because equal low bits would
    // mean no down.
    const direction_case cases[] = {
        {{SDLK_KP8}, 0x0100},           {{SDLK_KP2}, 0x0001},          {{SDLK_KP4}, 0x0300},
        {{SDLK_KP6}, 0x0003},           {{SDLK_KP6, SDLK_KP2}, 0x0002}, {{SDLK_KP4, SDLK_KP8}, 0x0200},
        {{}, 0x0000},
    };
    for (const direction_case &c : cases) {
        for (int symbol : c.held)
            key(symbol, true);
        frame();
        // The mask keeps the four direction bits and drops the rest of the counters.
        EXPECT_EQ(input_read_joy1dat() & 0x0303, c.joy1dat) << c.held.size();
        for (int symbol : c.held)
            key(symbol, false);
        frame();
        EXPECT_EQ(input_read_joy1dat() & 0x0303, 0) << c.held.size();
    }
    // The fire line is active low: bit 7 reads 1 while the button is up and 0 while it is pressed.
    EXPECT_EQ(input_cia_fire_read() & 0x80, 0x80);
    key(SDLK_KP0, true);
    frame();
    EXPECT_EQ(input_cia_fire_read() & 0x80, 0) << "keypad 0 is port 1's fire button";
    key(SDLK_KP0, false);
    frame();
    EXPECT_EQ(input_cia_fire_read() & 0x80, 0x80);
    EXPECT_EQ(ring(), std::vector<uint32_t>{});
}

class RawEventPump : public EventPump {
protected:
    void SetUp() override
    {
        // This has to be set before the base set-up, which puts the fake drivers in place and
        // applies the configuration.
        fake_input::raw_keyboard = true;
        EventPump::SetUp();
        current_prefs.map_raw_keys = 1;
        // In raw mode the matcher is fed scan codes, so its table must hold codes too; the cooked
        // table holds SDL symbols.
        hotkey_set_table(raw_keymaps[0].hotkeys);
    }
    void TearDown() override
    {
        // The mode and the table go back together, before the base class tears down the input.
        current_prefs.map_raw_keys = 0;
        hotkey_set_table(sdl_cooked_hotkeys());
        EventPump::TearDown();
    }
};

TEST_F(RawEventPump, RawModePassesTheScanCodeToTheKeyboardMapping)
{
    // Bit 7 of the scan code is dropped: 0xA0 still means code 0x20. Press or release is taken
    // from the event type.
    key(SDLK_a, true, 0x80 | 0x20);
    key(SDLK_a, false, 0x20);
    // The symbol is 0 from here on, so the key can be found only through its scan code.
    key(0, true, 0x47); // the raw code of Help
    key(0, true, 0x63);
    key(0, true, 0x64);
    key(0, true, 0x10);
    frame();
    // Help arrives as 0x47 but is sent as 0x5F << 1 = 0xBE, so the code goes through the mapping
    // and is not copied. Ctrl and Alt reach the ring as 0xC6 and 0xC8; 0x10 completes the quit
    // hotkey and is withheld.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x40, 0x41, 0xBE, 0xC6, 0xC8}));
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
}

} // namespace
