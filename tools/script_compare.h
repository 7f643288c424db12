// Seeded random guest programs for the comparison of the speed shortcuts: the script_runner
// ROM interprets a script that make_script_program generates from a seed (custom register
// writes, beam waits, blits of every kind with register writes while they run, chip RAM
// writes, routines in ROM, chip and slow RAM, RESET, interrupts), over copper lists, sprite
// data and plane data generated with it. run_script runs one program on one machine with the
// shortcuts on or off and records, at each of the program's reports, the drawn frame, chip
// RAM, the blitter, the beam, the CPU's registers and the collision bits; compare_script_runs
// names the first report where two runs differ. Shared by the comparison test and the
// shortcut-compare tool.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The kinds of program: the first generator's (the ECS Agnus, PAL, 512 KB of chip RAM, the
// registers it has always written; kept so that the seeds found with it keep their programs)
// and the wide one's (the chipset, the video standard and chip RAM's size chosen by the seed;
// every register of the display, the copper, the blitter, audio, collisions, the beam and the
// CIAs; copper loops and copper blits; the values read kept in D6).
enum script_kind : int { SCRIPT_CLASSIC = 0, SCRIPT_WIDE = 1 };

// One generated program: the ROM image (the runner with its script), chip RAM as the host
// fills it at the program's first report (its first 512 KB; the rest stays as it is) and the
// machine it runs on.
struct script_program {
    uint32_t seed = 0;
    script_kind kind = SCRIPT_CLASSIC;
    std::vector<uint8_t> rom;
    std::vector<uint8_t> chip;
    uint32_t chipset = 1;          // the chipset mask (0 OCS, 3 ECS, 7 AGA)
    bool ntsc = false;
    uint32_t chip_size = 0x80000;  // chip RAM's size
    bool copper_blits = false;     // a copper list starts blits (no blit counts as stuck)
};

// The program of a seed with about steps script steps; the same seed, steps and kind give
// the same program.
script_program make_script_program(uint32_t seed, int steps, script_kind kind = SCRIPT_CLASSIC);
// "OCS PAL 512K" and the like.
std::string describe_script_machine(const script_program &program);

// The script's steps in the ROM image: 8 bytes each, the first (step 1) at this offset.
constexpr uint32_t SCRIPT_STEPS_OFFSET = 0x40000;
// Step n (from 1) as text ("write.w 0xe0 0x2"); empty past the image.
std::string describe_script_step(const script_program &program, uint32_t step);
// Step n made a read of DMACONR (that keeps nothing), or the script's end.
void script_step_to_nothing(script_program &program, uint32_t step);
void script_end_at(script_program &program, uint32_t step);
// The chip RAM offsets of the copper lists' MOVEs; a MOVE made one to the no-op register
// (0x1FE); a copper instruction as text ("0x1b6 0x86c").
std::vector<uint32_t> script_copper_moves(const script_program &program);
void script_copper_move_to_nothing(script_program &program, uint32_t offset);
std::string describe_copper_instruction(const script_program &program, uint32_t offset);

// What a report records.
struct script_report {
    uint32_t step;                 // the report's D0: the steps done (-1: the script's end)
    uint32_t frame, line, hpos;    // frames since the machine started, the beam
    uint64_t frame_hash;           // the last drawn frame's pixels
    uint64_t chip_hash;            // the whole of chip RAM
    // The blitter: its state and zero flag, its registers.
    uint32_t blit_state, blit_zero;
    uint32_t bltcon0, bltcon1, bltapt, bltbpt, bltcpt, bltdpt;
    uint32_t afwm, alwm, adat, bdat, cdat, vsize, hsize;
    int32_t amod, bmod, cmod, dmod;
    // The CPU at the report: D0-D7, A0-A7, SR and the PC; CLXDAT's collision bits (not
    // cleared).
    uint32_t cpu[16];
    uint32_t sr, pc;
    uint32_t clxdat;
};

struct script_run {
    std::vector<script_report> reports;
    bool ended = false;        // the script's end was reported
    bool hang = false;         // the frame limit was reached first
    bool fault = false;        // the guest took an exception
    // The first report at which a blit was still busy, with blitter DMA on, after the
    // program's long wait for its end (some 11 frames; -1: none).
    int stuck_report = -1;
    uint32_t frames = 0;
    double seconds = 0;
    // With capture_report set: chip RAM and the frame's pixels at that report.
    std::vector<uint8_t> chip_at_capture;
    std::vector<uint32_t> frame_at_capture;
};

// The frame buffer the runs draw into (32-bit pixels, 8 bits a gun).
constexpr int SCRIPT_FRAME_WIDTH = 720, SCRIPT_FRAME_HEIGHT = 300;

// Runs the program on the machine (a guest_machine_kind) in warp with every frame drawn and
// the shortcuts on or off; ends at the script's end, at a fault, or after frame_limit frames
// (a hang). The run takes place in a child process forked for it, so that every run starts
// from the same state whatever ran before in this process; a child that has not ended after
// two minutes of host time is ended and its run counts as a hang. capture_report >= 0 keeps
// chip RAM and the frame at that report.
script_run run_script(const script_program &program, int machine, bool shortcuts_off, uint32_t frame_limit,
                      int capture_report = -1);

// The first report at which the two runs differ, as text ("report N (step S): frame hash
// a / b, ..."); empty when they agree at every report and end alike. first_report, when
// given, gets that report's index (-1 when they agree).
std::string compare_script_runs(const script_run &on, const script_run &off, int *first_report = nullptr);

// Where chip RAM and the frames of two captures differ, as text.
std::string describe_capture_difference(const script_run &on, const script_run &off);
