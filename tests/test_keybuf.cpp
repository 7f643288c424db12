// The keyboard ring: its capacity and overrun, the right Ctrl key, the keyboard joysticks'
// diversion of layout keys to an emulated joystick, and the "KEYB" state chunk.
#include <gtest/gtest.h>

#include <cstdlib>

#include "input_fixture.h"
#include "support.h"

namespace {

// Checks where a key event ends up. input_amiga_key either changes a keyboard joystick's held
// state, read back through the port registers, or queues a code in the ring; keybuf_put goes
// straight to the ring. A code is the key number doubled, plus one for a release, so key 0x4C
// pressed gives 0x98. The joystick tests must call apply before sending keys, since it decides
// which port a layout drives.
class KeyboardRing : public InputMachine {};

TEST_F(KeyboardRing, HoldsAtMost255CodesAndDropsTheRest)
{
    LogCapture log;
    for (uint32_t i = 0; i < 255; i++)
        keybuf_put(i & 0xFF);
    // The 255th code still fits, so the log stays empty until the 256th.
    EXPECT_EQ(log.text(), "");
    keybuf_put(0x10);
    keybuf_put(0x11);
    const std::string text = log.text();
    const std::string message = "Keyboard buffer overrun. Congratulations.\n";
    EXPECT_EQ(text, message + message) << "each dropped event logs";
    std::vector<uint32_t> codes = ring();
    ASSERT_EQ(codes.size(), 255u);
    // Only the last code differs: 0xFE, key 0x7F pressed, comes back as 0xFE ^ 0x38 = 0xC6, which
    // is key 0x63 pressed.
    for (uint32_t i = 0; i < 255; i++)
        EXPECT_EQ(codes[i], i == 0x7F * 2 || i == 0x7F * 2 + 1 ? (i ^ 0x38) : i) << i;
    // The ring wraps: it keeps working after many rounds.
    for (int round = 0; round < 600; round++) {
        // Relies on ring() having emptied the buffer. The mask keeps codes below 0x80, clear of
        // the right Ctrl code that would come back changed.
        keybuf_put(static_cast<uint32_t>(round & 0x7F));
        ASSERT_TRUE(keybuf_has_keys());
        EXPECT_EQ(keybuf_take(), static_cast<uint32_t>(round & 0x7F));
    }
    EXPECT_FALSE(keybuf_has_keys());
}

TEST_F(KeyboardRing, TheHostsRightCtrlReachesTheAmigaAsCtrl)
{
    input_amiga_key(0x7F, 1);
    input_amiga_key(0x7F, 0);
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0xC6, 0xC7}));
}

class KeyboardJoystick : public KeyboardRing {
protected:
    // Port settings and configuration 0, which the application builds from them: a
    // keyboard layout gets the lowest joystick number no other port has taken.
    void apply(int joyport0, int joyport1)
    {
        // The ports must be set before input_apply_config, which builds the configuration from the
        // record it is given.
        current_prefs.input_config = pending_prefs.input_config = 0;
        current_prefs.joyport0 = pending_prefs.joyport0 = joyport0;
        current_prefs.joyport1 = pending_prefs.joyport1 = joyport1;
        input_apply_config(&current_prefs);
        keybuf.keyjoy_state[0] = keybuf.keyjoy_state[1] = {};   // the flags outlive configurations
    }
    static void key(int code, int pressed) { input_amiga_key(code, pressed); }
};

TEST_F(KeyboardJoystick, TheDefaultKeypadLayoutDrivesPort1)
{
    // Here 200 leaves port 0 without a keyboard joystick, while 0 to 2 pick a layout.
    apply(200, 0);
    EXPECT_EQ(input_maps.keyjoy_device[0], -1);
    EXPECT_EQ(input_maps.keyjoy_device[1], 0) << "joystick 0, though the host has none";
    const struct {
        int key;
        uint16_t joy1dat;
        uint8_t fire;
        uint16_t potgor;
    } cases[] = {
        {0x3E, 0x0100, 0xC0, 0x5500}, {0x1E, 0x0001, 0xC0, 0x5500}, {0x2D, 0x0300, 0xC0, 0x5500},
        {0x2F, 0x0003, 0xC0, 0x5500}, {0x0F, 0x0000, 0x40, 0x5500}, {0x2E, 0x0000, 0x40, 0x5500},
        {0x3C, 0x0000, 0xC0, 0x1500}, {0x43, 0x0000, 0xC0, 0x1500}, {0x5C, 0x0000, 0xC0, 0x1500},
    };
    // Drives the pot pins high, so they read 0x5500 at rest and a second button shows as bit 14
    // dropping: 0x1500.
    input_write_potgo(0xFF00);
    for (const auto &c : cases) {
        key(c.key, 1);
        EXPECT_EQ(input_read_joy1dat(), c.joy1dat) << std::hex << c.key;
        EXPECT_EQ(input_cia_fire_read(), c.fire) << std::hex << c.key;
        EXPECT_EQ(input_read_potgor(), c.potgor) << std::hex << c.key;
        key(c.key, 0);
        EXPECT_EQ(input_read_joy1dat(), 0) << std::hex << c.key;
        EXPECT_EQ(input_cia_fire_read(), 0xC0) << std::hex << c.key;
    }
    EXPECT_FALSE(keybuf_has_keys()) << "layout keys never reach the ring";
    key(0x4C, 1);   // cursor up is no key of layout 0
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x98}));
}

TEST_F(KeyboardJoystick, LeftWinsOverRightAndUpOverDown)
{
    apply(1, 200);   // cursor keys on port 0
    key(0x4E, 1);
    key(0x4F, 1);
    key(0x4D, 1);
    key(0x4C, 1);
    // Bit 9 is left and bit 8 is left xor up, so both together give 0x0200, not 0x0300.
    EXPECT_EQ(input_read_joy0dat(), 0x0200) << "left and up";
    key(0x4F, 0);
    key(0x4C, 0);
    EXPECT_EQ(input_read_joy0dat(), 0x0002) << "right and down";
    key(0x7F, 1);   // the host's right Ctrl is fire in this layout
    EXPECT_EQ(input_cia_fire_read(), 0x80);
    EXPECT_FALSE(keybuf_has_keys());
}

TEST_F(KeyboardJoystick, WithAnotherConfigurationLayoutKeysAreKeys)
{
    apply(200, 1);
    // Changed without applying again: the key routing must look at the current configuration
    // number at each event.
    current_prefs.input_config = 1;
    key(0x4C, 1);
    EXPECT_EQ(input_read_joy1dat(), 0);
    EXPECT_EQ(ring(), (std::vector<uint32_t>{0x98}));
}

TEST_F(KeyboardJoystick, BothPortsOnOneLayoutDriveOnlyPort0)
{
    apply(0, 0);
    key(0x3E, 1);
    EXPECT_EQ(input_read_joy0dat(), 0x0100);
    EXPECT_EQ(input_read_joy1dat(), 0);
    // Letters on port 1 and the keypad on port 0 at once.
    apply(0, 2);
    key(0x14, 1);
    // Key 0x3E was never released; had apply not cleared the held flags, port 0 would read 0x0103,
    // up and right.
    key(0x2F, 1);
    EXPECT_EQ(input_read_joy0dat(), 0x0003);
    EXPECT_EQ(input_read_joy1dat(), 0x0100);
    key(0x64, 1);
    EXPECT_EQ(input_cia_fire_read(), 0x40);
}

TEST_F(KeyboardJoystick, AFullRingNeverKeepsALayoutKeyHeld)
{
    apply(200, 0);
    key(0x3E, 1);
    // Fills the ring to its limit, so a release sent through it would be dropped and leave the
    // joystick pushed up.
    for (int i = 0; i < 255; i++)
        keybuf_put(0x40);
    LogCapture log;
    key(0x3E, 0);
    EXPECT_EQ(input_read_joy1dat(), 0) << "the release reached the joystick";
    EXPECT_EQ(log.text(), "");
    // One more code overruns, which proves the ring really was full during the release.
    keybuf_put(0x40);
    EXPECT_NE(log.text().find("Keyboard buffer overrun"), std::string::npos);
}

TEST_F(KeyboardRing, TheStateChunkIsEightZeroBytes)
{
    size_t len = 0;
    uint8_t *body = save_keyboard_state(&len, nullptr);
    ASSERT_EQ(len, 8u);
    for (size_t i = 0; i < len; i++)
        EXPECT_EQ(body[i], 0) << i;
    // Success answers the position just past the chunk; a wrong length answers null. The saved
    // block belongs to the caller, who frees it.
    EXPECT_EQ(restore_keyboard_state(body, len), body + 8);
    LogCapture log;
    EXPECT_EQ(restore_keyboard_state(body, 7), nullptr);
    EXPECT_EQ(restore_keyboard_state(nullptr, 0), nullptr);
    EXPECT_NE(log.text().find("State chunk KEYB is 7 bytes, 8 expected"), std::string::npos) << log.text();
    std::free(body);
}

TEST_F(KeyboardRing, TakingFromAnEmptyRingIsAnInternalError)
{
    // The death test runs the call in a child process, so the abort does not end the run. Callers
    // must ask keybuf_has_keys first.
    EXPECT_DEATH(keybuf_take(), "");
}

}   // namespace
