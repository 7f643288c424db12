// The event engine: the event table and its name lookup, the delayed-event queue (autofire,
// clicks, dormant entries, overflow), the host-input entries with their slot order and
// dead zones, the Amiga keyboard's held keys and reset combinations, the pointer trap, and
// the special events with warp and pause.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cfgfile.h"
#include "custom.h"
#include "drawing.h"
#include "exceptions.h"
#include "input_fixture.h"
#include "line_handler.h"
#include "main.h"
#include "newcpu.h"
#include "sound-sdl/sound.h"
#include "support.h"

namespace {

// An empty layer over the shared fixture: it gives the suites their name and a common base. The
// classes below extend its SetUp and must call it before adding their own mappings or state.
class Input : public InputMachine {};

TEST(InputEventTable, RowsNamesAndTheTerminator)
{
    // Spot checks spread over the table. The row numbers are literal, so a row inserted, removed
    // or moved in the event table shifts every later one and fails here, even though its own
    // fields are intact.
    const struct {
        int row;
        const char *confname, *name;
        uint32_t allow, type, unit, data;
    } rows[] = {
        {1, "JOYPORT1_START", "Joystick port 1", 0x40, 0, 1, 0},
        {10, "MOUSE1_WHEEL", "Mouse1 Wheel", 0x14, 8, 1, 2},
        {23, "JOY1_FIRE_BUTTON", "Joy1 Fire/Mouse1 Left Button", 0x2b, 4, 1, 0},
        {37, "MOUSE2_LAST", "", 0x80, 0, 0, 0},
        {42, "JOY2_HORIZ", "Joy2 Horizontal", 0x04, 0, 2, 3},
        {54, "JOY2_FIRE_BUTTON", "Joy2 Fire/Mouse2 Left Button", 0x2b, 4, 2, 0},
        {63, "JOY2_CD32_BLUE", "Joy2 CD32 Blue", 0x2b, 4, 2, 9},
        {64, "PAR_JOY1_START", "Parallel port joystick adapter", 0x40, 0, 3, 0},
        {76, "PAR_JOY2_START", "", 0x80, 0, 4, 0},
        {87, "PAR_JOY2_FIRE_BUTTON", "Parallel Joy2 Fire Button", 0x2b, 4, 4, 0},
        {88, "PAR_JOY_END", "", 0x80, 0, 0, 0},
        {89, "KEY_START", "Keyboard", 0x40, 0, 0, 0},
        {103, "KEY_CTRL_RIGHT", "Right CTRL", 0x2b, 0, 0, 0x7f},
        {188, "MOUSEWHEEL_UP", "Mouse Wheel Up", 0x2b, 0, 0, 0x7b},
        {198, "KEY_79", "Keycode 0x79", 0x2b, 0, 0, 0x79},
        {199, "SPC_ENTERGUI", "Enter GUI", 0x2b, 0, 0, 0x200},
        {213, "SPC_IRQ7", "Level 7 interrupt", 0x2b, 0, 0, 0x20d},
        {218, "SPC_QUIT", "Quit emulator", 0x2b, 0, 0, 0x215},
        {219, "SPC_SOFTRESET", "Reset emulation", 0x2b, 0, 0, 0x217},
        {231, "SPC_STATESAVE9", "Quick save state (slot 9)", 0x2b, 0, 0, 0x22a},
        {232, "SPC_STATERESTORE", "Quick restore state", 0x2b, 0, 0, 0x219},
        {244, "SPC_TOGGLEFULLSCREEN", "Toggle windowed/fullscreen", 0x2b, 0, 0, 0x20b},
        {255, "SPC_ARCADIA_COIN2", "Arcadia coin player 2", 0x2b, 0, 0, 0x238},
    };
    for (const auto &r : rows) {
        const input_event_def &e = input_event_table[r.row];
        EXPECT_STREQ(e.confname, r.confname) << r.row;
        EXPECT_STREQ(e.name, r.name) << r.row;
        EXPECT_EQ(e.allow, r.allow) << r.row;
        EXPECT_EQ(e.type, r.type) << r.row;
        EXPECT_EQ(e.unit, r.unit) << r.row;
        EXPECT_EQ(e.data, r.data) << r.row;
        EXPECT_EQ(input_event_by_name(r.confname), r.row) << "the lookup covers every row, the last too";
    }
    // Row 0 means "no event": its index is also what the lookup returns for a failed search, so it
    // has no name that could be displayed or matched.
    EXPECT_EQ(input_event_table[0].name, nullptr);
    EXPECT_EQ(input_event_table[0].allow, 0x2bu);
    // The terminator sits at index INPUT_EVENT_COUNT, so the array has one element more than the
    // count and this read stays inside it.
    const input_event_def &end = input_event_table[INPUT_EVENT_COUNT];
    EXPECT_TRUE(end.confname == nullptr && end.name == nullptr && end.allow == 0 && end.data == 0);
    // Every confname is distinct and every row from 1 has both texts.
    std::set<std::string> names;
    // The null checks are ASSERTs because the insert below builds a std::string from the pointer,
    // which is undefined for null; an EXPECT would carry on into it.
    for (int n = 1; n < INPUT_EVENT_COUNT; n++) {
        ASSERT_NE(input_event_table[n].confname, nullptr) << n;
        ASSERT_NE(input_event_table[n].name, nullptr) << n;
        names.insert(input_event_table[n].confname);
    }
    // A set drops duplicates, so 255 is reached only if no two names are equal: 256 rows less row
    // 0.
    EXPECT_EQ(names.size(), 255u);
    EXPECT_EQ(input_event_by_name("key_a"), 0) << "names are case-sensitive";
    EXPECT_EQ(input_event_by_name("NULL"), 0);
    EXPECT_EQ(input_event_by_name(nullptr), 0);
}

TEST_F(Input, NamedEventsArePerformedWithTheNumberOfTheirValue)
{
    // Leading blanks are skipped and the text after the number is ignored, so this is a press with
    // value 1. The result says whether the name was found, not what the event did: the release
    // with "0" returns 1 as well.
    EXPECT_EQ(input_fire_named_event("KEY_A", "  1 and more"), 1);
    EXPECT_EQ(input_fire_named_event("KEY_A", "0"), 1);
    // A plus sign is accepted. The largest positive value moves the pot to the top of its range,
    // 255.
    EXPECT_EQ(input_fire_named_event("JOY1_HORIZ_POT", "+32767"), 1);
    EXPECT_EQ(inputdev.pot_position[0][0], 255);
    EXPECT_EQ(input_fire_named_event("key_a", "1"), 0);
    EXPECT_EQ(input_fire_named_event("NO_SUCH_EVENT", "1"), 0);
    // A key byte is the key code shifted left by one with bit 0 set for a release: KEY_A is code
    // 0x20, giving 0x40 down and 0x41 up. The two unknown names add nothing. ring() also empties
    // the buffer, so each later call sees only the bytes sent since.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x40, 0x41}));
}

TEST_F(Input, EventsOutsideTheTableDoNothing)
{
    // Both ends of the signed 16-bit range, row 0, and 256, which is the terminator's index and
    // must not be performed although it can be read. A negative countdown marks a free queue
    // entry, so the loop below shows that none of these calls took one.
    const int32_t events[] = {0, -1, -32768, 256, 32767};
    for (int32_t e : events)
        input_do_event(e, 1, 1, 1);
    EXPECT_FALSE(keybuf_has_keys());
    for (const auto &q : inputdev.input_delay_queue)
        EXPECT_LT(q.countdown, 0);
}

// The fire button of port 0 with autofire: what the port shows at each frame end.
TEST_F(Input, AutofireAlternatesEveryIntervalUntilReleased)
{
    // An interval of three frames. The last argument of input_do_event asks for autofire; without
    // it the press would simply hold.
    current_prefs.input_autofire = 3;
    const int fire = ev("JOY1_FIRE_BUTTON");
    input_do_event(fire, 1, 1, 1);
    std::string timeline = std::to_string(inputdev.port_buttons[0] & 1);
    for (int frame = 1; frame <= 9; frame++) {
        input_frame_tick();
        timeline += std::to_string(inputdev.port_buttons[0] & 1);
    }
    // The first digit is the state right after the press, the others follow one frame end each.
    // The button flips at ticks 3, 6 and 9, so each state lasts three frames and the run ends on a
    // release.
    EXPECT_EQ(timeline, "1110001110");
    // Releasing frees the entry; the queue's last state was a release, so one more is sent.
    input_do_event(fire, 0, 1, 1);
    EXPECT_EQ(inputdev.port_buttons[0] & 1, 0u);
    for (const auto &q : inputdev.input_delay_queue)
        EXPECT_LT(q.countdown, 0);
    for (int frame = 0; frame < 7; frame++)
        input_frame_tick();
    EXPECT_EQ(inputdev.port_buttons[0] & 1, 0u);
}

TEST_F(Input, AutofireWithAnIntervalOf0HoldsAnEntryThatNeverRuns)
{
    current_prefs.input_autofire = 0;
    input_do_event(ev("KEY_A"), 1, 1, 1);
    for (int frame = 0; frame < 5; frame++)
        input_frame_tick();
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x40}));
    // The countdown has three meanings: negative is a free entry, positive is running down to the
    // next flip, and 0 is taken but never run. With an interval of 0 the entry therefore stays put
    // for all five frames and only the release frees it.
    EXPECT_EQ(inputdev.input_delay_queue[0].countdown, 0);
    input_do_event(ev("KEY_A"), 0, 1, 1);
    EXPECT_LT(inputdev.input_delay_queue[0].countdown, 0);
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x41}));
}

TEST_F(Input, AnUnqueuedReleaseLeavesADormantEntry)
{
    // No press came before, so no entry exists for this event. The release is still performed, and
    // an entry with countdown 0 is left behind to remember it.
    input_do_event(ev("KEY_B"), 0, 1, 1);
    EXPECT_EQ(inputdev.input_delay_queue[0].event, ev("KEY_B"));
    EXPECT_EQ(inputdev.input_delay_queue[0].countdown, 0);
    input_do_event(ev("KEY_B"), 1, 1, 1);   // found: performed once, no autofire
    for (int frame = 0; frame < 25; frame++)
        input_frame_tick();
    // The ring holds one press between two releases (KEY_B is 0x35, so 0x6A down and 0x6B up). Had
    // the second call started autofire instead of finding the dormant entry, the 25 frames could
    // have added further bytes.
    input_do_event(ev("KEY_B"), 0, 1, 1);   // frees it
    EXPECT_LT(inputdev.input_delay_queue[0].countdown, 0);
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x6B, 0x6A, 0x6B}));
}

TEST_F(Input, TheSeventeenthHeldAutofireEventOverflowsTheQueue)
{
    // The queue has 16 entries. A held autofire key occupies one until it is released, so sixteen
    // presses fill it and the next one finds no room.
    LogCapture log;
    // Seventeen different keys, A to ... by their rows.
    for (int i = 0; i < 17; i++)
        input_do_event(ev("KEY_A") + i, 1, 1, 1);
    EXPECT_NE(log.text().find("input queue overflow\n"), std::string::npos) << log.text();
    // Losing the entry costs only the autofire: the press itself goes out before or despite the
    // overflow, so no key is swallowed.
    EXPECT_EQ(ring().size(), 17u) << "the seventeenth is still performed";
    // Its release finds no entry and no free one for a dormant entry: one more message.
    input_do_event(ev("KEY_A") + 16, 0, 1, 1);
    // The check above emptied the ring, so this counts only the release. It must be sent even
    // without an entry, or the Amiga would see the key held for good.
    EXPECT_EQ(ring().size(), 1u);
}

// A mouse whose left button is mapped to port 0's fire button.
class InputMouseButtons : public Input {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since it prepares the maps that are filled here. The
        // arguments of map_event are the device, the widget, the slot and the event; button 1 gets
        // two slots so that their order can be observed.
        Input::SetUp();
        map_event(mouse_map(0), 0, 0, "JOY1_FIRE_BUTTON");
        map_event(mouse_map(0), 1, 0, "KEY_A");
        map_event(mouse_map(0), 1, 1, "KEY_B");
        map_event(mouse_map(0), 2, 0, "JOY1_2ND_BUTTON", 1);   // with autofire
        input_apply_config(&current_prefs);
    }
};

TEST_F(InputMouseButtons, EveryClickIsReleasedAtTheNextFrameEnd)
{
    // A state of -1 is a click: pressed at once, released by a queue entry at the frame end. Three
    // rounds are needed because an entry left over from the first click would only disturb the
    // second or third.
    for (int click = 0; click < 3; click++) {
        input_mouse_button(0, 0, -1);
        EXPECT_EQ(inputdev.port_buttons[0] & 1, 1u) << "click " << click;
        input_frame_tick();
        EXPECT_EQ(inputdev.port_buttons[0] & 1, 0u) << "click " << click << " released";
    }
}

TEST_F(InputMouseButtons, SlotsRunForwardOnPressAndBackwardOnRelease)
{
    input_mouse_button(0, 1, 1);
    input_mouse_button(0, 1, 1);   // no change: nothing sent
    input_mouse_button(0, 1, 0);
    // Slot 0 holds A and slot 1 holds B. The press goes A, B (0x40, 0x6A) and the release B, A
    // (0x6B, 0x41), so the keys nest like a chord and a modifier in slot 0 would enclose the key
    // after it.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x40, 0x6A, 0x6B, 0x41}));
    // Buttons above 31 and disabled mice do nothing.
    input_mouse_button(0, 32, 1);
    mouse_map(0).enabled = 0;
    input_mouse_button(0, 0, 1);
    EXPECT_EQ(inputdev.port_buttons[0], 0u);
}

TEST_F(InputMouseButtons, AutofireSurvivesAReappliedConfiguration)
{
    current_prefs.input_autofire = 2;
    // This press and release uses a queue entry once, so that its event field holds the fire event
    // when the configuration is applied again.
    input_mouse_button(0, 2, 1);
    input_mouse_button(0, 2, 0);
    input_apply_config(&current_prefs);   // frees the entries, their event fields left
    // A freed entry still names this event. The search must go by the countdown too: if it took
    // the old entry for a dormant one, the press would be performed once and autofire would never
    // start.
    input_mouse_button(0, 2, 1);
    std::string timeline;
    for (int frame = 0; frame < 4; frame++) {
        timeline += std::to_string((inputdev.port_buttons[0] >> 1) & 1);
        input_frame_tick();
    }
    // Bit 1 is the second button, read before each tick. With an interval of 2 it is down for two
    // frames and up for two, and the tick after the loop, the fourth, presses it again.
    EXPECT_EQ(timeline, "1100");
    input_frame_tick();
    EXPECT_EQ((inputdev.port_buttons[0] >> 1) & 1, 1u);
}

TEST_F(InputMouseButtons, MaskedButtonsTakeTheirStateAndTheOthersClick)
{
    // The second argument holds the buttons, the third says which of them report a real state.
    // Button 0 is masked and set, so it stays down; button 1 is unmasked and clear, so it is left
    // alone.
    input_mouse_buttons_mask(0, 0x1, 0x1);
    EXPECT_EQ(inputdev.port_buttons[0] & 1, 1u);
    // Bit 0 is masked and now clear, which is a release. Bit 1 is set but not masked, so it has no
    // state to follow and becomes a click.
    input_mouse_buttons_mask(0, 0x2, 0x1);   // button 0 released, button 1 clicked
    EXPECT_EQ(inputdev.port_buttons[0] & 1, 0u);
    input_frame_tick();
    // A click runs the slots backwards (B, then A pressed); the releases follow at the frame
    // end in the order of their queue entries.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x6A, 0x40, 0x6B, 0x41}));
}

// Joystick 0 drives the second port, which is index 1 in the port arrays. Its first axis and its
// first button are mapped, each with one event.
class InputJoystick : public Input {
protected:
    void SetUp() override
    {
        Input::SetUp();
        // Widgets 0 to 31 are the buttons and the axes follow them, so axis 0 is widget 32. The
        // same limit is why a button number of 32 or more must be refused: it would land on an
        // axis.
        map_event(joystick_map(0), 32, 0, "JOY2_HORIZ");
        map_event(joystick_map(0), 0, 0, "JOY2_FIRE_BUTTON");
        input_apply_config(&current_prefs);
    }
};

TEST_F(InputJoystick, AnAxisSendsOnlyChangesOutsideTheDeadZone)
{
    int sent = 0;
    // A value in the dead zone counts as 0 and is compared with the last value. 5000 and 6000
    // become 0 and equal the start, 20000 and 21000 differ from what came before, 100 falls back
    // to 0 and sends the centring, -100 is 0 again and sends nothing.
    const struct {
        int32_t value;
        bool sends;
        uint32_t direction;
    } steps[] = {{5000, false, 0}, {6000, false, 0}, {20000, true, 2}, {21000, true, 2}, {100, true, 0},
                 {-100, false, 0}, {-32767, true, 1}};
    for (const auto &s : steps) {
        const uint32_t before = inputdev.port_direction[1];
        // A marker no direction can equal. Without it a send that writes the same direction again,
        // as 21000 does after 20000, could not be told from no send at all.
        inputdev.port_direction[1] = 0xFF;
        input_joystick_axis(0, 0, s.value, 32767);
        const bool changed = inputdev.port_direction[1] != 0xFF;
        // Nothing was written, so the marker is replaced by the real direction before the
        // comparison below and before the next step.
        if (!changed)
            inputdev.port_direction[1] = before;
        EXPECT_EQ(changed, s.sends) << s.value;
        EXPECT_EQ(inputdev.port_direction[1], s.direction) << s.value;
        sent += changed;
    }
    // The four sends are 20000, 21000, 100 and -32767.
    EXPECT_EQ(sent, 4);
}

TEST_F(InputJoystick, ButtonsAreOnOrOff)
{
    // Any button state other than 0 counts as pressed, here 5. The fire bits read low while
    // pressed: the second port clears 0x80 and leaves 0x40, and with both buttons up the value is
    // 0xC0.
    input_joystick_button(0, 0, 5);
    EXPECT_EQ(input_cia_fire_read(), 0x40);
    input_joystick_button(0, 0, 0);
    EXPECT_EQ(input_cia_fire_read(), 0xC0);
    // Device numbers just above and below the valid range are ignored, for buttons and for axes,
    // instead of indexing past the maps.
    input_joystick_button(6, 0, 1);
    input_joystick_button(-1, 0, 1);
    input_joystick_axis(6, 0, 32767, 32767);
    EXPECT_EQ(input_cia_fire_read(), 0xC0);
}

TEST_F(InputJoystick, MaskedButtonsTakeTheirStateAndTheOthersClick)
{
    input_joystick_buttons_mask(0, 0x1, 0x1);
    EXPECT_EQ(input_cia_fire_read(), 0x40);
    // The button is masked, so its clear bit is a release straight away, without waiting for the
    // frame end as a click does.
    input_joystick_buttons_mask(0, 0x0, 0x1);
    EXPECT_EQ(input_cia_fire_read(), 0xC0);
    input_joystick_buttons_mask(0, 0x1, 0x0);   // a click: pressed now, released at the frame end
    EXPECT_EQ(input_cia_fire_read(), 0x40);
    input_frame_tick();
    EXPECT_EQ(input_cia_fire_read(), 0xC0);
    joystick_map(0).enabled = 0;
    input_joystick_buttons_mask(0, 0x1, 0x1);
    EXPECT_EQ(input_cia_fire_read(), 0xC0) << "a disabled joystick raises nothing";
}

TEST_F(Input, KeyboardKeysFollowTheKeyboardsList)
{
    // Every list entry is emptied with -1 first, so that just the two codes set below can match
    // whatever list the fixture supplied.
    input_device_map &k = keyboard_map(0);
    for (auto &codes : k.key_codes)
        codes[0] = -1;
    // A host key is looked up in the list and its position, not its code, is the widget of the
    // mapping: code 30 sits at position 0, and so do the two events that follow.
    k.key_codes[0][0] = 30;
    map_event(k, 0, 0, "KEY_A");
    map_event(k, 0, 1, "KEY_SHIFT_LEFT");
    k.key_codes[1][0] = 31;
    input_apply_config(&current_prefs);
    EXPECT_EQ(input_keyboard_key(0, 30, 1), 1);
    EXPECT_EQ(input_keyboard_key(0, 30, 0), 1);
    // The result says whether the key is in the list, even when no event is mapped to it.
    EXPECT_EQ(input_keyboard_key(0, 31, 1), 1) << "listed, nothing mapped";
    EXPECT_EQ(input_keyboard_key(0, 99, 1), 0);
    // -1 is the mark of an empty list entry, so it must be refused before the search or it would
    // match one.
    EXPECT_EQ(input_keyboard_key(0, -1, 1), 0);
    EXPECT_EQ(input_keyboard_key(6, 30, 1), 0);
    // A is 0x20 and the left shift 0x60: pressed in slot order as 0x40, 0xC0 and released in
    // reverse as 0xC1, 0x41.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x40, 0xC0, 0xC1, 0x41}));
}

TEST_F(Input, TheResetCombinationsRequestResets)
{
    // A soft reset takes 0x66, 0x67 and a Ctrl, which is 0x63 or 0x7F; holding 0x64 or 0x65 as
    // well makes it a hard one. The last key may be either 0x66 or 0x67. Code 0x78 needs no other
    // key but acts on the press only, and an unrelated key such as 0x20 completes nothing.
    const struct {
        std::vector<int> held;
        int key;
        int state;
        int32_t quit;
    } cases[] = {
        {{0x63, 0x66}, 0x67, 1, RESET_REQUESTED},
        {{0x7F, 0x67}, 0x66, 1, RESET_REQUESTED},
        {{0x64, 0x63, 0x66}, 0x67, 1, HARD_RESET_REQUESTED},
        {{0x65, 0x63, 0x67}, 0x66, 1, HARD_RESET_REQUESTED},
        {{}, 0x78, 1, RESET_REQUESTED},
        {{}, 0x78, 0, QUIT_STATE_RUNNING},
        {{0x63, 0x66}, 0x20, 1, QUIT_STATE_RUNNING},
    };
    for (const auto &c : cases) {
        emulator.quit_state = QUIT_STATE_RUNNING;
        for (int k : c.held)
            input_amiga_key(k, 1);
        // The held keys alone must not request anything; only the key that completes the set does.
        EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING);
        input_amiga_key(c.key, c.state);
        EXPECT_EQ(emulator.quit_state, c.quit) << std::hex << c.key;
        // The key's byte is still sent.
        std::vector<uint32_t> bytes = ring();
        // An ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(bytes.empty());
        const uint32_t last_code = c.key == 0x7F ? 0x63 : static_cast<uint32_t>(c.key);
        // The last byte is the completing key's own, after those of the held keys: 0x67 pressed
        // gives 0xCE and 0x78 released gives 0xF1.
        EXPECT_EQ(bytes.back(), (last_code << 1) | (c.state == 0)) << std::hex << c.key;
        if (c.quit != 0) {
            // All held keys were forgotten: a focus loss releases nothing.
            input_release_all_keys();
            EXPECT_FALSE(keybuf_has_keys());
        }
        // Cases without a reset still hold their keys. They are let go and their bytes thrown
        // away, so that the next case starts with no key down and an empty ring.
        input_release_all_keys();
        ring();
    }
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST_F(Input, ReleasingAllKeysSendsTheirReleases)
{
    input_amiga_key(0x20, 1);
    input_amiga_key(0x45, 1);
    input_amiga_key(0x21, 1);
    input_amiga_key(0x21, 0);
    ring();
    input_release_all_keys();
    // Only the keys still down are released: 0x20 as 0x41 and 0x45 as 0x8B. 0x21 was let go before
    // and gets no second release.
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x41, 0x8B}));
    input_release_all_keys();
    EXPECT_FALSE(keybuf_has_keys());
}

TEST_F(Input, ThePointerTrapAnswersByCommand)
{
    cpu_regs r{};
    inputdev.pointer_x = 100;
    inputdev.pointer_y = 60;
    // The command is in the first register and the answer is the return value. Command 0 asks for
    // the status, 1 and 2 for the horizontal and vertical position, and others such as 3 answer 0.
    r.regs[0] = 0;
    EXPECT_EQ(mouse_position_trap(&r), 1u) << "supported, not tracking";
    r.regs[0] = 1;
    // This first position query also switches tracking on, which changes the answer to command 0
    // from 1 to -1 further down.
    const uint32_t x = mouse_position_trap(&r);
    EXPECT_EQ(x, static_cast<uint32_t>(display_x_to_beam_x(100)));
    EXPECT_EQ(input_pointer_trap_active(), 1);
    r.regs[0] = 2;
    // The vertical answer is doubled, in half lines, while the horizontal one is passed on as
    // converted.
    EXPECT_EQ(mouse_position_trap(&r), static_cast<uint32_t>(display_y_to_raster_line(60) * 2));
    r.regs[0] = 0;
    EXPECT_EQ(mouse_position_trap(&r), 0xFFFFFFFFu) << "-1 while tracking";
    r.regs[0] = 3;
    EXPECT_EQ(mouse_position_trap(&r), 0u);
    // A row below the display is taken as its last row; the maps are never read outside.
    inputdev.pointer_y = 100000;
    r.regs[0] = 2;
    EXPECT_EQ(mouse_position_trap(&r), static_cast<uint32_t>(display_y_to_raster_line(host_display.height - 1) * 2));
    inputdev.pointer_y = -5;
    EXPECT_EQ(mouse_position_trap(&r), static_cast<uint32_t>(display_y_to_raster_line(0) * 2));
    // Tracking ends ten frames after the last position query.
    for (int frame = 0; frame < 9; frame++)
        input_frame_tick();
    // The queries for the clamped rows restarted the count, so it runs from the last of them: nine
    // ticks leave tracking on and the tenth ends it.
    EXPECT_EQ(input_pointer_trap_active(), 1);
    input_frame_tick();
    EXPECT_EQ(input_pointer_trap_active(), 0);
}

class InputSpecial : public Input {
protected:
    void SetUp() override
    {
        Input::SetUp();
        emulator.quit_state = QUIT_STATE_RUNNING;
        beam.vpos = 0;
    }
    // These are globals that outlive the fixture. A quit request, a posted interrupt or a pause
    // left behind would reach the next test.
    void TearDown() override
    {
        emulator.quit_state = QUIT_STATE_RUNNING;
        irq_dma.level7_request = 0;
        emulation_paused = 0;
        Input::TearDown();
    }
    static void raise(const char *name, int state) { input_do_event(ev(name), state, 1, 0); }
};

TEST_F(InputSpecial, APressAndReleaseWithinAFrameIsPerformedOnce)
{
    raise("SPC_QUIT", 1);
    // The release must not cancel the press that is still waiting, or a quick tap between two
    // frame ends would be lost.
    raise("SPC_QUIT", 0);
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING) << "special events wait for the frame end";
    input_frame_tick();
    EXPECT_EQ(emulator.quit_state, QUIT_REQUESTED);
    emulator.quit_state = QUIT_STATE_RUNNING;
    input_frame_tick();
    EXPECT_EQ(emulator.quit_state, QUIT_STATE_RUNNING) << "performed once";
    EXPECT_FALSE(keybuf_has_keys()) << "special events never reach the Amiga";
}

TEST_F(InputSpecial, EventsOfOneFrameArePerformedInOrder)
{
    // Each event leaves its own line in the log: the screenshot's, the interpolation switch's
    // (16-bit sound, interpolation off: it turns to the next one), the inhibit switch's bit.
    current_prefs.sound_bits = 16;
    current_prefs.sound_interpol = 0;
    drawing.inhibit_frame = 0;
    LogCapture log;
    raise("SPC_SCREENSHOT", 1);
    raise("SPC_SWITCHINTERPOL", 1);
    raise("SPC_ARCADIA_COIN1", 1);   // above the acted-on codes: dropped
    raise("SPC_INHIBITSCREEN", 1);
    raise("SPC_SCREENSHOT", 1);
    input_frame_tick();
    const std::string text = log.text();
    const size_t first = text.find("Screenshot not supported yet");
    const size_t interpol = text.find("Interpol on: rh");
    // The search starts one character after the first hit, otherwise it would find the same line
    // again.
    const size_t second = text.find("Screenshot not supported yet", first + 1);
    // The ASSERTs come before the order checks because npos is the largest size_t: a missing line
    // would pass as "later than" the others.
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(interpol, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, interpol);
    EXPECT_LT(interpol, second);
    // The switch came after the dropped code, so the set bit shows that dropping one event does
    // not stop those behind it.
    EXPECT_EQ(drawing.inhibit_frame, 1u);
    drawing.inhibit_frame = 0;
    pending_prefs.sound_interpol = 0;
}

TEST_F(InputSpecial, SpecialEventsOffLineZeroAreLoggedAndPerformed)
{
    LogCapture log;
    beam.vpos = 17;
    raise("SPC_PAUSE", 1);
    // Called directly and not through the frame tick, so that the line is still 17 when the event
    // is handled. 526 is the pause event's code 0x20E in decimal.
    input_special_event();
    EXPECT_EQ(emulation_paused, 1);
    EXPECT_NE(log.text().find("inputcode=526 but vpos = 17"), std::string::npos) << log.text();
    beam.vpos = 0;
    // -1 toggles, here from paused to running. The 3 that follows is kept as it is and not reduced
    // to 1.
    input_set_pause(-1);
    EXPECT_EQ(emulation_paused, 0);
    input_set_pause(3);
    EXPECT_EQ(emulation_paused, 3);
}

TEST_F(InputSpecial, TheLevel7InterruptIsTakenAtTheNextInstructionBoundary)
{
    // The highest mask blocks levels 1 to 6, but level 7 cannot be masked on a 68000, so the
    // request must be posted all the same. The flags are cleared so that INTERRUPT_CHECK can only
    // come from this event.
    m68k.imask = 7;
    m68k.special_flags = 0;
    raise("SPC_IRQ7", 1);
    input_frame_tick();
    EXPECT_EQ(irq_dma.level7_request, 1) << "posted, not taken inside the frame end";
    EXPECT_EQ(m68k.imask, 7u);
    EXPECT_NE(m68k.special_flags & INTERRUPT_CHECK, 0u);
}

TEST_F(InputSpecial, ResetsQuitAndFrameRates)
{
    // The frame rate events change only the pending preferences and stop at 1 and 20: 19 goes up
    // to 20, 20 stays, 2 goes down to 1, 1 stays. The current value is untouched by all of them.
    const struct {
        const char *event;
        int32_t framerate;
        int32_t quit;
        int32_t pending_framerate;
    } cases[] = {
        {"SPC_SOFTRESET", 1, RESET_REQUESTED, 1},
        {"SPC_HARDRESET", 1, HARD_RESET_REQUESTED, 1},
        {"SPC_QUIT", 1, QUIT_REQUESTED, 1},
        {"SPC_INCRFRAMERATE", 19, QUIT_STATE_RUNNING, 20},
        {"SPC_INCRFRAMERATE", 20, QUIT_STATE_RUNNING, 20},
        {"SPC_DECRFRAMERATE", 2, QUIT_STATE_RUNNING, 1},
        {"SPC_DECRFRAMERATE", 1, QUIT_STATE_RUNNING, 1},
    };
    for (const auto &c : cases) {
        emulator.quit_state = QUIT_STATE_RUNNING;
        current_prefs.gfx_framerate = pending_prefs.gfx_framerate = c.framerate;
        raise(c.event, 1);
        input_special_event();
        EXPECT_EQ(emulator.quit_state, c.quit) << c.event;
        EXPECT_EQ(current_prefs.gfx_framerate, c.framerate) << c.event;
        EXPECT_EQ(pending_prefs.gfx_framerate, c.pending_framerate) << c.event << " " << c.framerate;
    }
    emulator.quit_state = QUIT_STATE_RUNNING;
}

TEST_F(InputSpecial, QuickSavesAndRestoresPickTheirSlots)
{
    // The event without a number means slot 0, the numbered ones their own slot. The failure
    // message is enough to show both the slot and whether it was a save or a restore.
    const struct {
        const char *event;
        const char *logged;
    } cases[] = {
        {"SPC_STATESAVE", "State slot 0 not saved"},      {"SPC_STATESAVE9", "State slot 9 not saved"},
        {"SPC_STATERESTORE", "State slot 0 not restored"}, {"SPC_STATERESTORE3", "State slot 3 not restored"},
        {"SPC_STATESAVE5", "State slot 5 not saved"},
    };
    for (const auto &c : cases) {
        // A new capture for each case, so that a line logged by an earlier one cannot satisfy the
        // search.
        LogCapture log;
        raise(c.event, 1);
        input_special_event();
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.event << ": " << log.text();
    }
}

TEST_F(InputSpecial, TheScreenSwitchTogglesTheDisplayOffBit)
{
    // Bit 1 is set beforehand to show that only bit 0 is switched: 2 becomes 3 and then 2 again,
    // so another reason for inhibiting the frame survives.
    drawing.inhibit_frame = 2;
    raise("SPC_INHIBITSCREEN", 1);
    input_special_event();
    EXPECT_EQ(drawing.inhibit_frame, 3u);
    raise("SPC_INHIBITSCREEN", 1);
    input_special_event();
    EXPECT_EQ(drawing.inhibit_frame, 2u);
    drawing.inhibit_frame = 0;
}

// No hotkey switches warp; a mapping does. These lines of an options file give the mouse its
// axes and two buttons in configuration 1 and switch warp on its middle button.
TEST_F(InputSpecial, AMouseButtonMappedToWarpSwitchesIt)
{
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    for (const char *line : {"input.config=1", "input.1.mouse.0.axis.0=MOUSE1_HORIZ.0",
                             "input.1.mouse.0.axis.1=MOUSE1_VERT.0", "input.1.mouse.0.button.0=JOY1_FIRE_BUTTON.0",
                             "input.1.mouse.0.button.1=JOY1_2ND_BUTTON.0", "input.1.mouse.0.button.2=SPC_WARP.0"})
        config_parse_line(&current_prefs, line, 0);
    input_apply_config(&current_prefs);
    // The counters are compared with their earlier value, not with a fixed one, as only the
    // movement matters here.
    const uint16_t counters = input_read_joy0dat();
    input_mouse_axis(0, 0, 10, 0);
    input_frame_tick();
    EXPECT_NE(input_read_joy0dat(), counters) << "the mouse still moves the pointer";
    input_mouse_button(0, 0, 1);
    EXPECT_EQ(inputdev.port_buttons[0] & 1, 1u) << "the left button is still the fire button";
    input_mouse_button(0, 0, 0);
    // Two full clicks: the first switches warp on with a frame skip of 10, the second switches it
    // off and brings back 1. Each press and release lies within one frame and must count as a
    // single switch.
    for (uint32_t expect : {10u, 0u}) {
        input_mouse_button(0, 2, 1);
        input_mouse_button(0, 2, 0);
        input_frame_tick();
        EXPECT_EQ(pacing.warp_mode != 0, expect != 0);
        EXPECT_EQ(current_prefs.gfx_framerate, expect != 0 ? 10 : 1);
    }
}

TEST_F(InputSpecial, WarpSwitchesTheFrameSkip)
{
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 2;
    input_set_warp(1);
    // warp_mode is more than a flag: it keeps the frame skip from before, here 2, which is put
    // back when warp ends. Both sets of preferences are changed together, so the pending one does
    // not undo the switch.
    EXPECT_EQ(pacing.warp_mode, 2u);
    EXPECT_EQ(current_prefs.gfx_framerate, 10);
    EXPECT_EQ(pending_prefs.gfx_framerate, 10);
    raise("SPC_WARP", 1);
    input_special_event();
    EXPECT_EQ(pacing.warp_mode, 0u);
    EXPECT_EQ(current_prefs.gfx_framerate, 2);
    EXPECT_EQ(pending_prefs.gfx_framerate, 2);
    // With a cycle-exact CPU the frame skip stays; the host sound still pauses.
    current_prefs.cpu_cycle_exact = 1;
    sound_driver.device_paused = 0;
    // -1 toggles, and warp was off, so this turns it on. The mode still records 2 although the
    // frame skip itself is left alone.
    input_set_warp(-1);
    EXPECT_EQ(pacing.warp_mode, 2u);
    EXPECT_EQ(current_prefs.gfx_framerate, 2);
    EXPECT_EQ(sound_driver.device_paused.load(), 1);
    input_set_warp(0);
    EXPECT_EQ(pacing.warp_mode, 0u);
    EXPECT_EQ(sound_driver.device_paused.load(), 0) << "the host sound resumes";
    // A frame skip of 0 keeps warp off.
    current_prefs.gfx_framerate = 0;
    // The old frame skip doubles as the "on" mark, so with a skip of 0 there is no value that
    // could stand for warp being on.
    input_set_warp(1);
    EXPECT_EQ(pacing.warp_mode, 0u);
    current_prefs.cpu_cycle_exact = 0;
    current_prefs.gfx_framerate = pending_prefs.gfx_framerate = 1;
    // The preferences were put back by direct assignment, so the frame timing is worked out again
    // from them for the tests that follow.
    setup_frame_rate();
}

TEST_F(InputSpecial, ManyEventsInOneFrameAreAllKeptUpToTheQueuesSize)
{
    LogCapture log;
    // Six more than the queue's 64 places. None is handled until the call after the loop, so the
    // first 64 are kept and the rest are dropped with a message instead of overwriting waiting
    // ones.
    for (int i = 0; i < 70; i++)
        input_set_special_event(0x201, 1);   // the screenshot, which logs each time
    input_special_event();
    EXPECT_EQ(occurrences(log.text(), "Screenshot not supported yet"), 64);
    EXPECT_NE(log.text().find("Special event 0x201 dropped"), std::string::npos);
}

}   // namespace
