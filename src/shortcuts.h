// The one switch for the machine's speed shortcuts: skips, batches, cached decisions,
// deferred steps and direct host pointers. With it set every step runs as written, one at a
// time; the comparison runs of the tests and tools set it to check that a shortcut changes
// nothing that can be observed. Not a user setting.
#pragma once

// Read on the hot paths (one load); written only through set_speed_shortcuts_off, between
// machine runs (the bank table's host pointers and PC blocks follow it at the next mapping).
extern bool speed_shortcuts_off;
void set_speed_shortcuts_off(bool off);
