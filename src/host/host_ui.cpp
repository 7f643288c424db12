// The host front end: no window or requesters; information requesters become log lines.
// Entry points: host_ui_start and host_ui_exit, host_ui_frame_stats, host_ui_hd_led and
// host_ui_cd_led, host_ui_info.
#include "host_ui.h"

#include <cstdarg>
#include <cstdio>

#include "log.h"

ui_status_record ui_status;

// Consecutive off reports of each lamp.
static int hd_off_count;
static int cd_off_count;

int host_ui_start()
{
    return -1;
}

void host_ui_update() {}

void host_ui_exit() {}

void host_ui_frame_stats(int rate, int load)
{
    ui_status.frame_rate = rate;
    ui_status.cpu_idle = load;
}

// A lamp lights at once and goes out only after UI_LAMP_OFF_DELAY off reports in a row, so
// short activity stays visible.
static void lamp_report(uint8_t *lamp, int *off_count, int state)
{
    if (state != 0) {
        *lamp = static_cast<uint8_t>(state);
        *off_count = 0;
        return;
    }
    if (*off_count < UI_LAMP_OFF_DELAY && ++*off_count == UI_LAMP_OFF_DELAY)
        *lamp = 0;
}

void host_ui_hd_led(int state)
{
    lamp_report(&ui_status.hd_led, &hd_off_count, state);
}

void host_ui_cd_led(int state)
{
    lamp_report(&ui_status.cd_led, &cd_off_count, state);
}

// LED changes go to the ARexx feedback, and requesters and polling to the ARexx port and the
// front end; this host has neither.
void host_ui_led(int, int) {}
void host_ui_poll() {}
void host_ui_request(int) {}
void host_ui_display_changed() {}

// An "Orvo Information" requester with one "Okay" button; here only its text is logged.
void host_ui_info(const char *format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    log_message("%s", text);
}
