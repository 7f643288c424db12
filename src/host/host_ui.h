// The host front end. This host has no front-end window or requesters: information
// requesters become log lines.
#pragma once
#include <cstdint>

// What the status line shows: per drive its lamp, track, writing and disabled bytes, the
// power, hard-disk (0 off, 1 on, 2 on in red) and CD lamps, and the frame figures in tenths.
struct ui_drive_status {
    uint8_t motor;
    uint8_t track;
    uint8_t writing;
    uint8_t disabled;
};
struct ui_status_record {
    ui_drive_status drive[4];
    uint8_t power_led;
    uint8_t hd_led;
    uint8_t cd_led;
    int32_t frame_rate;   // tenths of a frame per second
    int32_t cpu_idle;     // the load figure of the frame statistics, per mille
};
extern ui_status_record ui_status;

// Consecutive off reports after which a lamp goes out.
constexpr int UI_LAMP_OFF_DELAY = 5;


int host_ui_start();
void host_ui_update();
void host_ui_exit();
// Frame statistics: rate in tenths of a frame per second, load per mille.
void host_ui_frame_stats(int rate, int load);
// Hard-disk and CD lamps: 0 off, otherwise the lamp state.
void host_ui_hd_led(int state);
void host_ui_cd_led(int state);
// LED change (0 power, 1-4 drives).
void host_ui_led(int number, int on);
// Once per frame.
void host_ui_poll();
// Requesters: 0-3 disk image of DF0-DF3, 4 load state, 5 save state; others nothing.
void host_ui_request(int kind);
// After the display settings were taken over.
void host_ui_display_changed();
void host_ui_info(const char *format, ...) __attribute__((format(printf, 1, 2)));
