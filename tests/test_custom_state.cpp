// The custom chips' "CHIP" and "AGAC" chunk bodies: their layout, the round trip of save,
// restore and save again, what a restore leaves alone, and hostile bodies (short, odd
// pointers, values beyond their registers) restored safely.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "audio.h"
#include "blitter.h"
#include "cia.h"
#include "keybuf.h"
#include "byteorder.h"
#include "chipset_fixture.h"
#include "copper.h"
#include "custom.h"
#include "custom_state.h"
#include "line_handler.h"
#include "disk.h"
#include "linerec.h"
#include "options.h"
#include "savestate.h"
#include "serial.h"
#include "sprites.h"

namespace {

// Where the field of a register lies in the state-file body: after the chipset mask, with
// neither the audio block (0x0A0-0x0DF) nor the sprite block (0x120-0x17F).
size_t field_at(uint32_t reg)
{
    size_t at = 4 + reg;
    if (reg >= 0x0E0)
        at -= 64;
    if (reg >= 0x180)
        at -= 96;
    return at;
}

using Writes = std::vector<std::pair<uint32_t, uint16_t>>;

// Two different register settings, written through the register space as a program would.
const Writes setting_a = {
    {0x02E, 0x0002}, {0x034, 0x0F00}, {0x040, 0x09F0}, {0x042, 0x1002}, {0x044, 0xFF0F},
    {0x046, 0xF0FF}, {0x048, 0x0001}, {0x04A, 0x2000}, {0x04C, 0x0002}, {0x04E, 0x4000},
    {0x050, 0x0007}, {0x052, 0xFFFE}, {0x054, 0x0003}, {0x056, 0x0100}, {0x060, 0x0028},
    {0x062, 0xFFD8}, {0x064, 0x0010}, {0x066, 0x0002}, {0x070, 0x1234}, {0x072, 0x5678},
    {0x074, 0x9ABC}, {0x07E, 0x4489}, {0x080, 0x0001}, {0x082, 0x0420}, {0x084, 0x0002},
    {0x086, 0x1000}, {0x08E, 0x2C81}, {0x090, 0x2CC1}, {0x092, 0x0038}, {0x094, 0x00D0},
    {0x098, 0x0FC3}, {0x09A, 0xC028}, {0x09C, 0x8004}, {0x09E, 0x8300}, {0x0E0, 0x0001},
    {0x0E2, 0x0000}, {0x0E4, 0x0001}, {0x0E6, 0x2800}, {0x0FC, 0x0005}, {0x0FE, 0x1230},
    {0x100, 0x4200}, {0x102, 0x0033}, {0x104, 0x0024}, {0x108, 0x0050}, {0x10A, 0xFFF0},
    {0x180, 0x0ABC}, {0x182, 0x0F00}, {0x1BE, 0x0123}, {0x1C0, 0x00E2}, {0x1C8, 0x0137},
    {0x1E2, 0x0047}, {0x1E4, 0x2100}, {0x096, 0x83C0},
};
const Writes setting_b = {
    {0x02E, 0x0000}, {0x034, 0x0300}, {0x040, 0x0DFC}, {0x042, 0x0000}, {0x044, 0xFFFF},
    {0x046, 0xFFFF}, {0x048, 0x0000}, {0x04A, 0x0100}, {0x04C, 0x0000}, {0x04E, 0x0200},
    {0x050, 0x0000}, {0x052, 0x0300}, {0x054, 0x0000}, {0x056, 0x0400}, {0x060, 0x0000},
    {0x062, 0x0002}, {0x064, 0x0004}, {0x066, 0x0006}, {0x070, 0x0001}, {0x072, 0x0002},
    {0x074, 0x0003}, {0x07E, 0x0000}, {0x080, 0x0000}, {0x082, 0x0800}, {0x084, 0x0000},
    {0x086, 0x0900}, {0x08E, 0x3091}, {0x090, 0x20B1}, {0x092, 0x0030}, {0x094, 0x00C8},
    {0x098, 0x0000}, {0x09A, 0x7FFF}, {0x09C, 0x7FFF}, {0x09E, 0x7FFF}, {0x0E0, 0x0000},
    {0x0E2, 0x4000}, {0x0E4, 0x0000}, {0x0E6, 0x6000}, {0x0FC, 0x0000}, {0x0FE, 0x0000},
    {0x100, 0x1200}, {0x102, 0x0000}, {0x104, 0x0000}, {0x108, 0x0000}, {0x10A, 0x0000},
    {0x180, 0x0000}, {0x182, 0x0FFF}, {0x1BE, 0x0000}, {0x1C0, 0x0000}, {0x1C8, 0x0000},
    {0x1E2, 0x0000}, {0x1E4, 0x0000}, {0x096, 0x7FFF}, {0x096, 0x8200},
};

class ChipState : public ChipsetMachine {
protected:
    void SetUp() override
    {
        ChipsetMachine::SetUp();
        chip_start_up_once();
        state_mode = STATE_MODE_IDLE;
        fresh_display(CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE);
    }
    void TearDown() override
    {
        state_mode = STATE_MODE_IDLE;
        ChipsetMachine::TearDown();
    }
    static void write_all(const Writes &w)
    {
        for (const auto &[reg, value] : w)
            put_word(0xDFF000 + reg, value);
    }
    static std::vector<uint8_t> chip_body(int full = 0)
    {
        std::vector<uint8_t> body(CHIP_CHUNK_ALLOC_BYTES, 0xEE);
        size_t length = 0;
        EXPECT_EQ(save_custom_state(&length, body.data(), full), body.data());
        body.resize(length);
        return body;
    }
    static std::vector<uint8_t> agac_body()
    {
        std::vector<uint8_t> body(AGAC_CHUNK_BYTES);
        size_t length = 0;
        EXPECT_EQ(save_aga_colors(&length, body.data()), body.data());
        EXPECT_EQ(length, AGAC_CHUNK_BYTES);
        return body;
    }
    static void restore_ok(const std::vector<uint8_t> &body)
    {
        ASSERT_EQ(restore_custom_state(body.data(), body.size()), body.data() + CHIP_CHUNK_BYTES);
    }
};

TEST_F(ChipState, TheBodiesHaveTheirSizesAndANewBufferWhenNoneIsGiven)
{
    EXPECT_EQ(chip_body(0).size(), CHIP_CHUNK_BYTES);
    EXPECT_EQ(chip_body(1).size(), CHIP_FULL_IMAGE_BYTES);
    size_t length = 0;
    uint8_t *own = save_custom_state(&length, nullptr, 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(length, CHIP_FULL_IMAGE_BYTES);
    std::free(own);
    uint8_t *colours = save_aga_colors(&length, nullptr);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(length, AGAC_CHUNK_BYTES);
    std::free(colours);
    chipset_pre_save_hook();
}

TEST_F(ChipState, EveryFieldStandsAtItsRegistersPlace)
{
    write_all(setting_a);
    spr.clxdat = 0x8123;
    serdat_write(0x0000);
    serper_write(0x0171);
    const std::vector<uint8_t> body = chip_body();
    EXPECT_EQ(get_be32(body.data()), CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE);
    struct field {
        uint32_t reg;
        uint32_t value;
        bool longword;
    };
    const field fields[] = {
        {0x000, 0, false},      {0x002, 0x03C0, false}, {0x004, read_vposr(), false},
        {0x00E, 0x0123, false}, {0x010, 0x0300, false}, {0x01C, 0x4028, false},
        {0x01E, 0x0004, false}, {0x02A, beam.long_frame, false}, {0x02E, 0x0002, false},
        {0x032, 0x0171, false}, {0x040, 0x09F0, false}, {0x042, 0x1002, false},
        {0x044, 0xFF0F, false}, {0x048, 0x00012000, true}, {0x04C, 0x00024000, true},
        {0x050, 0x0007FFFE, true}, {0x054, 0x00030100, true}, {0x060, 0x0028, false},
        {0x062, 0xFFD8, false}, {0x074, 0x9ABC, false}, {0x07C, 0x00FC, false},
        {0x07E, 0x4489, false}, {0x080, 0x00010420, true}, {0x084, 0x00021000, true},
        {0x08E, 0x2C81, false}, {0x094, 0x00D0, false}, {0x096, 0x03C0, false},
        {0x098, 0x0FC3, false}, {0x09A, 0x4028, false}, {0x09E, 0x0300, false},
        {0x0E0, 0x00010000, true}, {0x0FC, 0x00051230, true}, {0x100, 0x4200, false},
        {0x10A, 0xFFF0, false}, {0x180, 0x0ABC, false}, {0x1BE, 0x0123, false},
        {0x1C0, 0x00E2, false}, {0x1C8, 0x0137, false}, {0x1DC, beam.applied_beamcon0, false},
        {0x1E2, 0x0047, false}, {0x1E4, 0xA100, false}, {0x1FE, last_bus_value, false},
    };
    for (const field &f : fields) {
        const uint8_t *at = body.data() + field_at(f.reg);
        EXPECT_EQ(f.longword ? get_be32(at) : get_be16(at), f.value) << std::hex << "register " << f.reg;
    }
    // The debugger's image keeps the audio slots empty and shows the sprites.
    put_word(0xDFF130, 0x0001);
    put_word(0xDFF132, 0x2344);
    put_word(0xDFF160, 0x5060);
    const std::vector<uint8_t> image = chip_body(1);
    for (uint32_t reg = 0x0A0; reg < 0x0E0; reg += 2)
        EXPECT_EQ(get_be16(image.data() + 4 + reg), 0u);
    EXPECT_EQ(get_be32(image.data() + 4 + 0x120 + 4 * 12), 0x00012344u);
    EXPECT_EQ(get_be16(image.data() + 4 + 0x120 + 4 * 12 + 4), 0x5060u);
    EXPECT_EQ(get_be16(image.data() + 4 + 0x180), 0x0ABCu);
}

// The register offsets at which two bodies differ (for the failure message).
std::string differences(const std::vector<uint8_t> &x, const std::vector<uint8_t> &y)
{
    std::string out;
    for (size_t i = 0; i < x.size() && i < y.size(); i++) {
        if (x[i] != y[i])
            out += " byte " + std::to_string(i);
    }
    return out;
}

// Save, restore over a different setting, and save again: the same bytes, on every chipset.
TEST_F(ChipState, EveryChunkSavesRestoresAndSavesAgainTheSame)
{
    for (uint32_t mask : {0u, 3u, 7u}) {
        SCOPED_TRACE(mask);
        fresh_display(mask);
        write_all(setting_a);
        spr.clxdat = 0x1234;
        if (mask & CHIPSET_AGA) {
            put_word(0xDFF106, 0x4000);   // bank 2
            put_word(0xDFF184, 0x0357);
            put_word(0xDFF10C, 0x0011);
            put_word(0xDFF1FC, 0x0003);
        }
        line_records.chip_colors.aga_colors[255] = 0x00A1B2C3;
        const std::vector<uint8_t> a = chip_body(), a_colours = agac_body();

        write_all(setting_b);
        spr.clxdat = 0;
        line_records.chip_colors.aga_colors[255] = 0;
        pending_prefs.chipset = current_prefs.chipset = 7 - mask;
        const std::vector<uint8_t> b = chip_body(), b_colours = agac_body();
        ASSERT_NE(a, b);
        ASSERT_NE(a_colours, b_colours);

        restore_ok(a);
        ASSERT_EQ(restore_aga_colors(a_colours.data(), a_colours.size()), a_colours.data() + AGAC_CHUNK_BYTES);
        EXPECT_EQ(chip_body(), a) << differences(chip_body(), a);
        EXPECT_EQ(agac_body(), a_colours);
        EXPECT_EQ(pending_prefs.chipset, mask);
        restore_ok(b);
        EXPECT_EQ(chip_body(), b) << differences(chip_body(), b);
    }
}

// A chunk of the chipset's part of a state file: its name, its writer (the body as saved) and
// its reader, as the state file takes them.
struct state_chunk {
    std::string name;
    std::function<std::vector<uint8_t>()> save;
    std::function<const uint8_t *(const uint8_t *, size_t)> restore;
};

// The body a save answers (a new buffer), taken over.
template <class F> std::vector<uint8_t> owned_body(F &&save)
{
    size_t n = 0;
    uint8_t *p = save(&n);
    std::vector<uint8_t> v(p, p + n);
    std::free(p);
    return v;
}

// A chunk of its own, and the chunk of one unit of a set (a sprite, a CIA, an audio channel): every chunk
// function takes ([unit,] length, buffer) to save and ([unit,] body, length) to restore.
using plain_save = uint8_t *(*)(size_t *, uint8_t *);
using plain_restore = const uint8_t *(*)(const uint8_t *, size_t);
using unit_save = uint8_t *(*)(int, size_t *, uint8_t *);
using unit_restore = const uint8_t *(*)(int, const uint8_t *, size_t);

state_chunk plain_chunk(const char *name, plain_save save, plain_restore restore)
{
    return {name, [save] { return owned_body([save](size_t *n) { return save(n, nullptr); }); }, restore};
}

state_chunk unit_chunk(const std::string &name, int unit, unit_save save, unit_restore restore)
{
    return {name, [unit, save] { return owned_body([unit, save](size_t *n) { return save(unit, n, nullptr); }); },
            [unit, restore](const uint8_t *b, size_t n) { return restore(unit, b, n); }};
}

// Every chipset chunk in the state file's order: "CHIP" first, the blitter's after it.
std::vector<state_chunk> chipset_chunks()
{
    std::vector<state_chunk> chunks;
    chunks.push_back(plain_chunk("CHIP", [](size_t *n, uint8_t *b) { return save_custom_state(n, b, 0); },
                                 restore_custom_state));
    chunks.push_back(plain_chunk("AGAC", save_aga_colors, restore_aga_colors));
    for (int s = 0; s < 8; s++)
        chunks.push_back(unit_chunk("SPR" + std::to_string(s), s, save_sprite_state, restore_sprite_state));
    chunks.push_back(plain_chunk("BLIT", save_blitter_state, restore_blitter_state));
    chunks.push_back(unit_chunk("CIAA", CIA_A, save_cia_state, restore_cia_state));
    chunks.push_back(unit_chunk("CIAB", CIA_B, save_cia_state, restore_cia_state));
    chunks.push_back(plain_chunk("KEYB", save_keyboard_state, restore_keyboard_state));
    for (int a = 0; a < 4; a++)
        chunks.push_back(unit_chunk("AUD" + std::to_string(a), a, audio_state_save, audio_state_restore));
    return chunks;
}

// A machine in motion (display, sprites, audio and both CIAs running, a blit waiting for its
// DMA) saves every chipset chunk; restored into a fresh machine it saves the same bytes
// again, and those bytes are the ones this layout has always had.
TEST_F(ChipState, AMachineInMotionSavesRestoresIntoAFreshOneAndSavesTheSameBytes)
{
    current_prefs.sound_output = pending_prefs.sound_output = 2;
    fresh_display(CHIPSET_AGA | CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE);
    reset_cias();
    write_all(setting_a);
    put_word(0xDFF106, 0x4000);
    put_word(0xDFF184, 0x0357);
    put_word(0xDFF1FC, 0x0003);
    for (uint32_t n = 0; n < 4; n++) {   // the four audio channels playing from chip RAM
        const uint32_t base = 0xDFF0A0 + 0x10 * n;
        put_word(base + 0, 0x0001);
        put_word(base + 2, static_cast<uint16_t>(0x8000 + 0x100 * n));
        put_word(base + 4, static_cast<uint16_t>(8 + n));
        put_word(base + 6, static_cast<uint16_t>(200 + 17 * n));
        put_word(base + 8, static_cast<uint16_t>(16 * n + 5));
    }
    for (uint32_t s = 0; s < 8; s++) {   // sprites with pointers and data
        put_word(0xDFF120 + 4 * s, 0x0001);
        put_word(0xDFF122 + 4 * s, static_cast<uint16_t>(0x6000 + 0x40 * s));
        put_word(0xDFF140 + 8 * s, static_cast<uint16_t>(0x3040 + 0x0808 * s));
        put_word(0xDFF142 + 8 * s, static_cast<uint16_t>(0x4000 + s));
        put_word(0xDFF144 + 8 * s, static_cast<uint16_t>(0x1111 * s));
        put_word(0xDFF146 + 8 * s, static_cast<uint16_t>(0xF0F0 ^ s));
    }
    ciaa_register_write(2, 0x03);   // port directions, timers running, alarms
    ciaa_register_write(4, 0x34);
    ciaa_register_write(5, 0x02);
    ciaa_register_write(14, 0x11);
    ciab_register_write(3, 0xFF);
    ciab_register_write(1, 0x5A);
    ciab_register_write(6, 0x80);
    ciab_register_write(7, 0x01);
    ciab_register_write(15, 0x11);
    put_word(0xDFF096, 0x820F);      // audio DMA on
    run_to_line(40);
    beam_to(77);
    put_word(0xDFF096, 0x0040);      // a blit started without its DMA waits
    put_word(0xDFF058, static_cast<uint16_t>((6 << 6) | 5));
    spr.clxdat = 0x2345;
    serdat_write(0x0155);
    serper_write(0x0171);

    std::vector<state_chunk> chunks = chipset_chunks();
    std::vector<std::vector<uint8_t>> saved;
    for (const state_chunk &c : chunks)
        saved.push_back(c.save());

    // A fresh machine of another chipset with other registers, then the chunks in file order.
    current_prefs.sound_output = pending_prefs.sound_output = 0;
    fresh_display(0);
    write_all(setting_b);
    run_to_line(40);   // the beam where it was: its position is saved, not restored
    beam_to(77);
    reset_cias();
    audio_clear_channels();
    state_mode = STATE_MODE_RESTORING;
    for (size_t i = 0; i < chunks.size(); i++)
        ASSERT_EQ(chunks[i].restore(saved[i].data(), saved[i].size()), saved[i].data() + saved[i].size()) << chunks[i].name;
    EXPECT_EQ(state_mode, STATE_MODE_RESTORING);
    for (size_t i = 0; i < chunks.size(); i++)
        EXPECT_EQ(chunks[i].save(), saved[i]) << chunks[i].name << differences(chunks[i].save(), saved[i]);

    // What was under way is in the bodies: the waiting blit, playing channels.
    EXPECT_EQ(saved[10], (std::vector<uint8_t>{0, 0, 0, 1}));
    for (size_t i = 14; i < 18; i++)
        EXPECT_NE(saved[i][0], 0) << chunks[i].name;
    // The bytes themselves, chunk by chunk: the length and CRC-32 of each body.
    struct pinned_body {
        const char *name;
        size_t length;
        uint32_t crc;
    };
    const pinned_body pinned[] = {
        {"CHIP", 356, 0x84514F78u},
        {"AGAC", 1024, 0x799B626Au},
        {"SPR0", 25, 0xA3C529E2u},
        {"SPR1", 25, 0x0661C11Eu},
        {"SPR2", 25, 0x50D49672u},
        {"SPR3", 25, 0xF5707E8Eu},
        {"SPR4", 25, 0xA88DA46Au},
        {"SPR5", 25, 0x0D294C96u},
        {"SPR6", 25, 0xAF7D560Bu},
        {"SPR7", 25, 0x0AD9BEF7u},
        {"BLIT", 4, 0x5643EF8Au},
        {"CIAA", 30, 0x1C72C6D0u},
        {"CIAB", 30, 0x0BAAFD76u},
        {"KEYB", 8, 0x6522DF69u},
        {"AUD0", 24, 0x995C0B35u},
        {"AUD1", 24, 0xA190404Eu},
        {"AUD2", 24, 0xE9082A40u},
        {"AUD3", 24, 0x2D24DEC5u},
    };
    ASSERT_EQ(std::size(pinned), chunks.size());
    for (size_t i = 0; i < chunks.size(); i++) {
        EXPECT_EQ(chunks[i].name, pinned[i].name);
        EXPECT_EQ(saved[i].size(), pinned[i].length) << chunks[i].name;
        EXPECT_EQ(crc32_block(saved[i].data(), static_cast<uint32_t>(saved[i].size())), pinned[i].crc) << chunks[i].name;
    }
    state_mode = STATE_MODE_IDLE;
    chipset_reset();
    current_prefs.sound_output = pending_prefs.sound_output = 0;
    audio_clear_channels();
}

TEST_F(ChipState, ARestoreSetsTheRegistersWithoutRunningTheirHandlers)
{
    write_all(setting_b);
    std::vector<uint8_t> body = chip_body();
    put_be32(body.data() + field_at(0x050), 0x0007FFFE);
    put_be16(body.data() + field_at(0x096), 0x63F0);
    put_be16(body.data() + field_at(0x030), 0x0155);
    put_be16(body.data() + field_at(0x032), 0x0099);
    const uint16_t serper_before = serial_last_serper(), serdat_before = serial_last_serdat();
    const uint8_t shadow_before = reg_space.custom_reg_shadow[0x096];
    restore_ok(body);
    EXPECT_EQ(blt.bltapt, 0x0007FFFEu);
    EXPECT_EQ(irq_dma.dmacon, 0x03F0u);
    EXPECT_EQ(blt.blitter_state, 0);
    EXPECT_EQ(serial_last_serper(), serper_before);
    EXPECT_EQ(serial_last_serdat(), serdat_before);
    EXPECT_EQ(reg_space.custom_reg_shadow[0x096], shadow_before);
}

// INTREQ bit 5 and INTENA 0xC020 give a level-3 interrupt 4 colour clocks after the reset
// that completes the restore, which reports it done.
TEST_F(ChipState, ARestoredRequestIsTakenAfterTheCompletingReset)
{
    std::vector<uint8_t> body = chip_body();
    put_be16(body.data() + field_at(0x09A), 0xC020);
    put_be16(body.data() + field_at(0x09C), 0x0020);
    put_word(0xDFF09A, 0x7FFF);
    put_word(0xDFF09C, 0x7FFF);
    state_mode = STATE_MODE_RESTORING;
    LogCapture log;
    restore_ok(body);
    EXPECT_EQ(state_mode, STATE_MODE_RESTORING);
    chipset_reset();
    EXPECT_NE(log.text().find("State restored\n"), std::string::npos) << log.text();
    EXPECT_EQ(irq_dma.intena, 0x4020u);
    m68k.imask = 0;
    EXPECT_EQ(interrupt_level(), -1);
    cycle_clock += 4 * 512;
    EXPECT_EQ(interrupt_level(), 3);
}

// The completing reset keeps a restored BEAMCON0 (here NTSC on a PAL machine) and sets the
// beam up from it, where a plain reset takes the "ntsc" setting.
TEST_F(ChipState, ARestoredBeamcon0OutlastsTheCompletingReset)
{
    current_prefs.ntsc = pending_prefs.ntsc = 0;
    chipset_reset();
    ASSERT_EQ(beam.applied_beamcon0, 0x20u);
    std::vector<uint8_t> body = chip_body();
    EXPECT_EQ(get_be16(body.data() + field_at(0x1DC)), 0x20u);
    put_be16(body.data() + field_at(0x1DC), 0x0000);
    state_mode = STATE_MODE_RESTORING;
    restore_ok(body);
    chipset_reset();
    state_mode = STATE_MODE_IDLE;
    EXPECT_EQ(beam.beamcon0, 0u);
    EXPECT_EQ(beam.applied_beamcon0, 0u);
    EXPECT_EQ(beam.lines_per_frame, 262u);
    EXPECT_EQ(get_be16(chip_body().data() + field_at(0x1DC)), 0u);
    chipset_reset();
    EXPECT_EQ(beam.beamcon0, 0x20u);
    EXPECT_EQ(beam.lines_per_frame, 312u);
}

// Programmable timing comes back only where its chipset has it; the smallest frame it can
// set runs.
TEST_F(ChipState, ARestoredProgrammableBeamRunsAndNeedsEcsDenise)
{
    const struct {
        uint32_t chipset;
        uint32_t beamcon0, lines, clocks;
    } cases[] = {{CHIPSET_ECS_AGNUS, 0x20, 312, 227}, {CHIPSET_ECS_AGNUS | CHIPSET_ECS_DENISE, 0xA0, 3, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chipset);
        fresh_display(c.chipset);
        std::vector<uint8_t> body = chip_body();
        put_be16(body.data() + field_at(0x1DC), 0xFFA0);
        put_be16(body.data() + field_at(0x1C0), 0x0001);   // HTOTAL
        put_be16(body.data() + field_at(0x1C8), 0x0002);   // VTOTAL
        put_be16(body.data() + field_at(0x096), 0x03FF);   // every DMA channel
        state_mode = STATE_MODE_RESTORING;
        restore_ok(body);
        chipset_reset();
        state_mode = STATE_MODE_IDLE;
        EXPECT_EQ(beam.beamcon0 & 0xA0, c.beamcon0);
        EXPECT_EQ(beam.lines_per_frame, c.lines);
        EXPECT_EQ(beam.cck_per_line, c.clocks);
        for (int line = 0; line < 40; line++)
            advance_event_clock(beam.cck_per_line * 512);
        EXPECT_LT(beam.vpos, beam.lines_per_frame + 1);
    }
}

TEST_F(ChipState, WithoutAgaTheAgaColoursAreStillSaved)
{
    fresh_display(CHIPSET_ECS_AGNUS);
    line_records.chip_colors.aga_colors[17] = 0x00102030;
    const std::vector<uint8_t> body = agac_body();
    EXPECT_EQ(get_be32(body.data() + 17 * 4), 0x00102030u);
}

// A short chunk restores nothing, cancels the restore under way, and the reset that follows
// is a plain one that never says the state was restored.
TEST_F(ChipState, AShortChunkRestoresNothingAndCancelsTheRestore)
{
    const std::vector<uint8_t> chip = chip_body(), colours(AGAC_CHUNK_BYTES, 0x11);
    struct shortened {
        bool aga;
        size_t length;
    };
    const shortened cases[] = {{false, 0}, {false, 1}, {false, CHIP_CHUNK_BYTES - 1},
                               {true, 0}, {true, AGAC_CHUNK_BYTES - 4}};
    for (const shortened &c : cases) {
        SCOPED_TRACE(c.length);
        put_word(0xDFF09A, 0xC008);
        line_records.chip_colors.aga_colors[0] = 0x00445566;
        state_mode = STATE_MODE_RESTORING;
        LogCapture log;
        if (c.aga) {
            EXPECT_EQ(restore_aga_colors(colours.data(), c.length), nullptr);
            EXPECT_NE(log.text().find("State chunk AGAC is " + std::to_string(c.length) + " bytes, 1024 expected"),
                      std::string::npos);
        } else {
            EXPECT_EQ(restore_custom_state(chip.data(), c.length), nullptr);
            EXPECT_NE(log.text().find("State chunk CHIP is " + std::to_string(c.length) + " bytes, 356 expected"),
                      std::string::npos);
        }
        EXPECT_EQ(irq_dma.intena, 0x4008u);
        EXPECT_EQ(line_records.chip_colors.aga_colors[0], 0x00445566u);
        EXPECT_EQ(state_mode, STATE_MODE_IDLE);
        chipset_reset();
        EXPECT_EQ(log.text().find("State restored"), std::string::npos);
        EXPECT_EQ(irq_dma.intena, 0u);
    }
    EXPECT_EQ(restore_custom_state(nullptr, CHIP_CHUNK_BYTES), nullptr);
    EXPECT_EQ(restore_aga_colors(nullptr, AGAC_CHUNK_BYTES), nullptr);
}

// Every fixed-size chunk of the chipset takes its body only at its exact length: a body a byte
// short or a byte long restores nothing (the state saved again is what it was), says so, and
// cancels the restore under way.
TEST_F(ChipState, EveryChunkRefusesAShortOrOversizedBodyAndCancelsTheRestore)
{
    write_all(setting_a);
    const std::vector<state_chunk> chunks = chipset_chunks();
    for (const state_chunk &c : chunks) {
        const std::vector<uint8_t> before = c.save();
        const size_t size = before.size();
        // A body unlike the state, so that a restore would show.
        const std::vector<uint8_t> other(size + 1, 0x5A);
        for (size_t length : {size - 1, size + 1}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(length));
            state_mode = STATE_MODE_RESTORING;
            LogCapture log;
            EXPECT_EQ(c.restore(other.data(), length), nullptr);
            EXPECT_NE(log.text().find("State chunk " + std::string(c.name) + " is " + std::to_string(length) +
                                      " bytes, " + std::to_string(size) + " expected: not restored"),
                      std::string::npos)
                << log.text();
            EXPECT_EQ(state_mode, STATE_MODE_IDLE);
            EXPECT_EQ(c.save(), before);
        }
    }
}

// Bodies of all ones and all zeros: every value lands within its register, and the machine
// runs on from them (a whole blit of the restored size, frames with every DMA on).
TEST_F(ChipState, HostileBodiesRestoreWithinTheRegisters)
{
    struct hostile {
        uint8_t fill;
        uint32_t chipset;
        int height, width;
    };
    const hostile cases[] = {{0xFF, 7, 0x7FFF, 0x7FF}, {0x00, 0, 0x8000, 2048}, {0x55, 5, 0x5555, 0x555}, {0xF8, 0, 0x78F8, 0x0F8}};
    for (const hostile &h : cases) {
        SCOPED_TRACE(h.fill);
        fresh_display(0);
        const std::vector<uint8_t> body(CHIP_CHUNK_BYTES, h.fill), colours(AGAC_CHUNK_BYTES, h.fill);
        restore_ok(body);
        ASSERT_NE(restore_aga_colors(colours.data(), colours.size()), nullptr);
        EXPECT_EQ(current_prefs.chipset, h.chipset);
        EXPECT_EQ(pending_prefs.chipset, h.chipset);
        EXPECT_EQ(irq_dma.dmacon & ~0x1FFFu, 0u);
        EXPECT_EQ(irq_dma.intena & 0x8000u, 0u);
        EXPECT_EQ(irq_dma.intreq & 0x8000u, 0u);
        EXPECT_EQ(irq_dma.adkcon & 0x8000u, 0u);
        EXPECT_EQ(spr.clxdat & 0x8000u, 0u);
        for (uint16_t c : line_records.chip_colors.ecs_colors)
            EXPECT_EQ(c & ~0xFFFu, 0u);
        for (uint32_t c : line_records.chip_colors.aga_colors)
            EXPECT_EQ(c & ~0xFFFFFFu, 0u);
        for (uint32_t pt : {blt.bltapt, blt.bltbpt, blt.bltcpt, blt.bltdpt, cop_state.cop1lc, cop_state.cop2lc})
            EXPECT_EQ(pt & 1u, 0u);
        for (uint32_t pt : bpl.bplpt)
            EXPECT_EQ(pt & 1u, 0u);
        uint32_t disk_pointer;
        uint16_t dsklen, dsksync, dskbytr;
        disk_get_dma_regs(&disk_pointer, &dsklen, &dsksync, &dskbytr);
        EXPECT_EQ(disk_pointer & 1u, 0u);
        EXPECT_EQ(bpl.bpl1mod & 1, 0);
        EXPECT_EQ(bpl.bpl2mod & 1, 0);
        // The fetch positions and BEAMCON0 keep the bits their writes keep on the chipset.
        for (uint16_t ddf : {bpl.ddfstrt, bpl.ddfstop})
            EXPECT_EQ(ddf & ~((h.chipset & CHIPSET_ECS_AGNUS) ? 0xFEu : 0xFCu), 0u);
        EXPECT_EQ(bpl.diwhigh & 0x8000u, 0u);
        if (!(h.chipset & CHIPSET_ECS_DENISE)) {
            EXPECT_EQ(beam.beamcon0 & ~0x20u, 0u);
        }
        EXPECT_EQ(blit_info.vblitsize, h.height);
        EXPECT_EQ(blit_info.hblitsize, h.width);
        EXPECT_EQ(beam.long_frame & 0x7FFF, 0);

        state_mode = STATE_MODE_RESTORING;
        chipset_reset();
        state_mode = STATE_MODE_IDLE;
        blit_whole();
        EXPECT_EQ(blt.blitter_state, 0);
        // Two frames with every DMA channel on from the restored pointers.
        for (uint32_t line = 0; line < 2 * (beam.lines_per_frame + 1); line++)
            advance_event_clock(beam.cck_per_line * 512);
    }
}

} // namespace
