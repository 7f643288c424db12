// The host front end. This host has no front-end window or requesters: information
// requesters become log lines.
#pragma once

int host_ui_start();
void host_ui_update();
void host_ui_exit();
void host_ui_info(const char *format, ...) __attribute__((format(printf, 1, 2)));
