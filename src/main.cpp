// The portable main program: the restart loop with its start-up and shut-down of every
// subsystem; it acts on the requests of run_requests.h.
// Entry points: emulator_main (called by the host entry), reset_all_subsystems (the CPU's
// reset), shutdown_subsystems.
#include "main.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "akiko.h"
#include "autoconf.h"
#include "cart.h"
#include "cfgfile.h"
#include "cia.h"
#include "cmdline.h"
#include "custom.h"
#include "pacing.h"
#include "keybuf.h"
#include "debug.h"
#include "disk.h"
#include "events.h"
#include "expansion.h"
#include "emuctl.h"
#include "filesys.h"
#include "hardfile.h"
#include "host_break.h"
#include "host_drivers.h"
#include "host_timer.h"
#include "host_ui.h"
#include "inputdevice.h"
#include "log.h"
#include "memory.h"
#include "missing.h"
#include "newcpu.h"
#include "options.h"
#include "remotecli.h"
#include "rtc.h"
#include "savestate.h"
#include "scsiemul.h"
#include "traps.h"
#include "zfile.h"

static int32_t front_end_off;

static const char version_banner[] = "Orvo 0.8.29-WIP3\n";
static const char build_date_line[] = "Build date: Jul 31 2006 16:00:22\n";

void print_version_and_exit()
{
    log_message("\n");
    log_message("%s", version_banner);
    log_message("%s", build_date_line);
    log_message("Orvo is an Amiga emulator by the Orvo developers. It is free software and comes\n"
                "with no warranty. Kickstart ROM images are not part of it and remain the\n"
                "property of their rights holders.\n");
    log_flush();
    std::exit(EXIT_NORMAL);
}

void register_memory_banks()
{
    custom_register_banks();
    cia_register_banks();
    rtc_register_banks();
    rtarea_register_banks();
    cart_register_banks();
}

void reset_all_subsystems()
{
    setup_event_table();
    memory_rebuild();
    units_free();
    units_start();
    hf_reset();
    emudev_reset();
    scsidev_start_threads();
}

void shutdown_subsystems()
{
    host_graphics.display_close();
    input_close_drivers();
    emudev_exit();
    disk_shutdown();
    host_sound.close();
    cpu_shutdown_stub();
    akiko_exit();
    if (!front_end_off)
        host_ui_exit();
    expansion_boards_free();
    units_stop();
    savestate_free_capture();
    memory_release();
    config_add_extra_param(nullptr);
}

// Whole-record copy; both records then share the configuration lines and the mount table.
static void copy_prefs(prefs_record *to, const prefs_record *from)
{
    std::memcpy(static_cast<void *>(to), from, sizeof(prefs_record));
}

// Builds the preferences for one pass: defaults, ".kytrc" and the command line when the
// configuration is to be read, else the preferences of the previous pass.
static void read_configuration(int argc, char **argv, bool read_config)
{
    if (read_config) {
        std::snprintf(emulator.options_file_name, sizeof emulator.options_file_name, "%s", ".kytrc");
        config_load_file(&current_prefs, emulator.options_file_name, nullptr);
        validate_prefs();
        parse_cmdline(argc, argv);
        validate_prefs();
    } else {
        copy_prefs(&current_prefs, &pending_prefs);
    }
}

// Starts the front end; answers false when the pass must go straight to the shut-down.
static bool start_front_end()
{
    front_end_off = current_prefs.use_gui == 0;
    if (emulator.restart_mode == RESTART_WITHOUT_FRONT_END)
        front_end_off = 1;
    if (emulator.restart_mode == RESTART_WITH_FRONT_END)
        front_end_off = 0;
    if (front_end_off)
        return true;
    int answer = host_ui_start();
    mount_table *mounts = current_prefs.mount_table;
    copy_prefs(&current_prefs, &pending_prefs);
    current_prefs.mount_table = mounts;
    if (answer == -1) {
        log_message("Failed to initialize the GUI\n");
        if (emulator.restart_mode == RESTART_WITH_FRONT_END) {
            emulator.restart_mode = RESTART_NONE;
            return false;
        }
    } else if (answer == -2) {
        emulator.restart_mode = RESTART_NONE;
        return false;
    }
    return true;
}

// Initialises the machine in its fixed order and runs it; answers when the pass is over.
static void run_machine()
{
    savestate_init_capture();
    scsidev_install();
    rtarea_early_hook();
    keybuf_reset();
    expansion_boards_init();
    register_memory_banks();
    memory_setup();
    memory_rebuild();
    fs_install();
    filesys_late_hook();
    emuctl_install();
    remotecli_install();
    guest_call_pipe_init();
    if (!custom_chip_init())
        return;
    disk_startup();
    rebase_frame_deadline();
    cpu_init();
    host_ui_update();
    // A display that cannot be opened fails the run (the driver has said why).
    if (!host_graphics.display_start()) {
        emulator.emulator_exit_code = EXIT_FAILURE_RUN;
        return;
    }
    host_install_break();
    if (current_prefs.use_debugger && host_graphics.debugger_usable())
        debugger_report_absent();
    if (host_sound.probe_ok() && current_prefs.sound_output > 1) {
        if (!host_sound.init_host()) {
            log_message("Sound driver unavailable: Sound output disabled\n");
            current_prefs.sound_output = 0;
        }
    }
    if (emulator.quit_state != QUIT_REQUESTED) {
        input_apply_config(&current_prefs);
        emulator.quit_state = RESET_NOW;
        m68k_go(1);
    }
}

static void run_pass(int argc, char **argv)
{
    copy_prefs(&pending_prefs, &current_prefs);
    if (!host_graphics.display_probe())
        std::exit(EXIT_FAILURE_RUN);
    bool read_config = emulator.restart_config_name[0] != '\0';
    if (read_config) {
        // The defaults give the record a fresh empty mount table of their own.
        mount_table_free(current_prefs.mount_table);
        current_prefs.mount_table = nullptr;
        prefs_set_defaults(&current_prefs, 0);
        validate_prefs();
    }
    rtarea_build();
    hf_install();
    read_configuration(argc, argv, read_config);

    if (current_prefs.use_tbc)
        tb_calibrate();
    else
        host_eclock_init();
    sleep_setup();
    host_init_hook();

    if (!host_sound.probe()) {
        log_message("Sound driver unavailable: Sound output disabled\n");
        current_prefs.sound_output = 0;
    }
    input_install_drivers();
    copy_prefs(&pending_prefs, &current_prefs);

    if (start_front_end()) {
        emulator.restart_mode = RESTART_NONE;
        validate_prefs();
        copy_prefs(&pending_prefs, &current_prefs);
        run_machine();
    }
    shutdown_subsystems();
    emulator.quit_state = QUIT_STATE_RUNNING;
}

void emulator_main(int argc, char **argv)
{
    log_message("%s", version_banner);
    log_message("%s", build_date_line);
    // A help or version request is answered before the first pass probes the host display.
    cmdline_help_or_version(argc, argv);
    emulator.restart_mode = RESTART_AS_CONFIGURED;
    std::strncat(emulator.restart_config_name, ".kytrc",
                 sizeof emulator.restart_config_name - std::strlen(emulator.restart_config_name) - 1);
    while (emulator.restart_mode != RESTART_NONE)
        run_pass(argc, argv);
    zfile_close_all();
}
