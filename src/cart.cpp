// The freezer cartridges: this build carries none, so both state words stay inactive and
// nothing is mapped.
// Entry points: action_replay_load, cart_map_banks and the other hooks of cart.h (none with an
// effect).
#include "cart.h"

#include "memory.h"

cart_state cart;

// No cartridge image is ever loaded: report none.
int action_replay_load()
{
    cart.action_replay_state = ACTION_REPLAY_INACTIVE;
    cart.hrtmon_state = ACTION_REPLAY_INACTIVE;
    return 0;
}

void cart_map_start(int)
{
    cart.action_replay_state = ACTION_REPLAY_INACTIVE;
    cart.hrtmon_state = ACTION_REPLAY_INACTIVE;
}

void cart_reset_check() {}
void cart_hrt_map() {}
void cart_map_banks() {}
void cart_free_buffers() {}

// At every memory rebuild: the reset check, then the cartridge's banks.
static void cart_rebuild_map()
{
    cart_reset_check();
    cart_hrt_map();
    cart_map_banks();
}

void cart_register_banks()
{
    memory_map_register(map_step::cartridge, cart_rebuild_map);
}

void cart_hrt_set_idle() {}
void cart_hrt_request_hide() {}
void cart_hrt_hide() { cart.hrtmon_state = ACTION_REPLAY_HIDE; }
void cart_hrt_enter() {}
void cart_enter() {}
void cart_wait_pc_reached() { cart.action_replay_state = ACTION_REPLAY_ACTIVATE; }

int cart_pc_in_rom()
{
    return 0;
}

void cart_map_out() {}

// No cartridge is ever inserted: none waits to be armed, none resets, none freezes.
void cart_cia_hook() {}
void cart_custom_reset() {}
void cart_freeze_button() {}
