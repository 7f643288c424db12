// The freezer cartridges (Action Replay and HRTMon). This build carries no cartridge: the
// entries below keep both state words at ACTION_REPLAY_INACTIVE and map nothing.
#pragma once
#include <cstdint>

constexpr int ACTION_REPLAY_WAIT_PC = -3;
constexpr int ACTION_REPLAY_INACTIVE = -2;
constexpr int ACTION_REPLAY_WAITRESET = -1;
constexpr int ACTION_REPLAY_IDLE = 1;
constexpr int ACTION_REPLAY_ACTIVATE = 2;
constexpr int ACTION_REPLAY_ACTIVE = 3;
constexpr int ACTION_REPLAY_DORESET = 4;
constexpr int ACTION_REPLAY_HIDE = 5;

// The cartridges' state, written by the entries below and read by the run loops.
struct cart_state {
    // The two cartridge state words.
    int32_t action_replay_state = ACTION_REPLAY_INACTIVE;
    int32_t hrtmon_state = ACTION_REPLAY_INACTIVE;
    // The HRTMon ROM's guest start and size, and the PC on which a waiting Action Replay
    // activates.
    uint32_t hrtmon_rom_start;
    uint32_t hrtmon_rom_size;
    uint32_t action_replay_wait_pc;
};
extern cart_state cart;

// Loads the cartridge image named in the preferences.
int action_replay_load();
void cart_map_start(int first);
// Called at every memory rebuild, in this order.
void cart_reset_check();
void cart_hrt_map();
void cart_map_banks();
void cart_free_buffers();
// Adds the cartridge's step to the memory map (start-up).
void cart_register_banks();

// Run-loop hooks.
void cart_hrt_set_idle();
void cart_hrt_request_hide();
// The monitor, active, is entered again: it hides once the CPU leaves its ROM.
void cart_hrt_hide();
void cart_hrt_enter();
void cart_enter();
// The PC a waiting Action Replay waits for is reached: it activates.
void cart_wait_pc_reached();
int cart_pc_in_rom();
void cart_map_out();

// Chipset hooks: every CIA-A port A read, every chipset reset, and the freeze button.
void cart_cia_hook();
void cart_custom_reset();
void cart_freeze_button();
