#!/usr/bin/env python3
"""Lists the functions of src/ that no other object uses.

From `nm` of every object of a build tree (the core library, the handler generator, the tests
and the tools, as compile_commands.json names them), takes each function with external linkage
that a file of the core library defines (src/, the generator's own files in src/cpu-handlers/
aside: they make a program of their own) and looks for an object compiled from another file
that refers to it. For each one no other object uses, it looks at the function's own file and
the header beside it: a function they use should have internal linkage (static, or an
anonymous namespace); one that nothing uses should go. The allow-list below keeps, with a
reason each, the functions that stay exported all the same: the entry points of a component's
documented interface that only its own file reaches today.

    scripts/unused-functions.py BUILD_DIR

Prints one line per function found and exits 1 when there is any, else 0.
"""
import json
import os
import re
import shlex
import subprocess
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
from source_text import code_of  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Functions kept with external linkage though no other object uses them: name, reason.
ALLOWED = {
    # The chips.
    'audio_channel_step': "a channel's state-machine step, beside the audio catch-up and DMA change",
    'start_bitplane_dma': "the fetch start, beside the fetch-start decision in the display's interface",
    'cia_advance_timers': "the timers brought up to the clock, an entry of the CIA's timer interface",
    'cia_elapsed_ticks': "the timers' elapsed ticks for the register reads and the state save",
    'restart_copper': "the copper's jump, for COPJMP1/2, the frame restart and the reset",
    'update_variable_sync': "the beam's set-up after a beam-register write",
    # The boards: the cartridge's least form, mapped at every memory rebuild in this order.
    'cart_reset_check': "the cartridge's first step of the memory rebuild",
    'cart_hrt_map': "the cartridge's second step of the memory rebuild",
    'cart_map_banks': "the cartridge's third step of the memory rebuild",
    # Memory.
    'plain_bank_changed': "the plain-bank interface: a bank whose storage changes while mapped calls it",
    # Configuration and the command line.
    'config_read_file': "the reader behind the two configuration readers",
    'config_parse_hardware_option': "the hardware keys' parser of the configuration chain",
    'config_parse_host_option': "the host keys' parser of the configuration chain",
    'config_help_forward': "the help letter's entry of the command line",
    # Start-up, shut-down and the host process.
    'shutdown_subsystems': "the shut-down sequence of the start-up code",
    'host_cleanup': "the host process's exit handler",
    'init_host_timer': "the host process's timer set-up",
    # Drawing, input and the graphics card.
    'build_line_maps': "the line maps' rebuild of the display geometry",
    'input_button_event': "the shared step of the input component's four button entries",
    'picasso_draw_rect': "the card's rectangle to the host screen",
    # The host drivers, reached through their records.
    'sdl_add_rtg_modes': "the host RTG screen's mode list",
    'sdl_bits_per_gun': "the host RTG screen's bits per colour gun",
    'sdl_lock_rtg': "the host RTG screen's pixel access",
    'sdl_unlock_rtg': "the host RTG screen's end of pixel access",
    'sdl_cooked_key_to_amiga': "the event pump's cooked key translation",
    'sdl_modifier_key_change': "the event pump's raw modifier changes",
    'sdl_raw_hotkeys': "the event pump's raw hotkey table",
    'sdl_default_mouse_mapping': "the host input driver's default mouse mapping",
    'sdl_default_joystick_mapping': "the host input driver's default joystick mappings",
    'sdl_set_lock_keys': "the host keyboard driver's lock-key restore",
    'audio_init_host': "the host sound driver's open",
    'audio_clear_buffer': "the host sound driver's silence fill",
    'sound_driver_volume': "the host sound driver's volume hook",
    'sound_driver_defaults': "the host sound driver's option defaults hook",
    'sound_driver_save': "the host sound driver's option writer hook",
    'sound_driver_parse': "the host sound driver's option parser hook",
}


def objects(build):
    """(object path, source path) of every compiled file of the build."""
    with open(os.path.join(build, 'compile_commands.json')) as f:
        entries = json.load(f)
    result = []
    for e in entries:
        args = e['arguments'] if 'arguments' in e else shlex.split(e['command'])
        out = args[args.index('-o') + 1] if '-o' in args else e.get('output')
        if not out:
            continue
        obj = os.path.normpath(os.path.join(e['directory'], out))
        src = os.path.normpath(os.path.join(e['directory'], e['file']))
        if os.path.exists(obj):
            result.append((obj, src))
    return result


def symbols(obj):
    """(defined global functions, referenced symbols) of one object."""
    text = subprocess.run(['nm', '-P', obj], capture_output=True, text=True, check=True).stdout
    defined, used = set(), set()
    for line in text.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == 'T':
            defined.add(name)
        elif kind == 'U':
            # A wrapped entry (the reference runner's --wrap) refers to the real one.
            used.add(name[len('__real_'):] if name.startswith('__real_') else name)
    return defined, used


def demangle(names):
    names = list(names)
    if not names:
        return {}
    text = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True,
                          check=True).stdout
    return dict(zip(names, text.splitlines()))


def base_name(pretty):
    """The unqualified name of a demangled function: `ns::f(int)` gives `f`."""
    depth, end = 0, len(pretty)
    for i, c in enumerate(pretty):
        if c == '(' and depth == 0:
            end = i
            break
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
    head = pretty[:end]
    head = re.sub(r'\[abi:\w+\]', '', head)
    while re.search(r'<[^<>]*>', head):
        head = re.sub(r'<[^<>]*>', '', head)
    return head.split('::')[-1].strip()


def uses_in_own_files(fn, src):
    """How often the function's own file and its header use it, its definition and its
    declarations not counted."""
    word = r'(?<![\w.>])' + re.escape(fn) + r'\b'
    count = len(re.findall(word, code_of(src))) - 1
    header = os.path.splitext(src)[0] + '.h'
    if os.path.exists(header):
        declaration = re.compile(r'^\s*(?:[\w:<>,]+[\s*&]+)+' + re.escape(fn) + r'\s*\(')
        for line in code_of(header).splitlines():
            if not declaration.match(line):
                count += len(re.findall(word, line))
    return count


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    src_dir = os.path.join(ROOT, 'src') + os.sep
    generator_dir = os.path.join(ROOT, 'src', 'cpu-handlers') + os.sep
    defined_by = {}   # symbol -> source files of src/ that define it
    users = {}        # symbol -> source files whose objects refer to it
    for obj, src in objects(build):
        defined, used = symbols(obj)
        if src.startswith(src_dir) and not src.startswith(generator_dir):
            for name in defined:
                defined_by.setdefault(name, set()).add(src)
        for name in used:
            users.setdefault(name, set()).add(src)
    lonely = {}
    for name, sources in defined_by.items():
        if not users.get(name, set()) - sources:
            lonely[name] = sorted(sources)[0]
    pretty = demangle(lonely)
    found = []
    for name, src in sorted(lonely.items(), key=lambda kv: (kv[1], pretty[kv[0]])):
        fn = base_name(pretty[name])
        if fn in ALLOWED or fn == 'main':
            continue
        calls = uses_in_own_files(fn, src)
        verdict = 'called only in its own file: make it static' if calls > 0 else \
            'called nowhere: delete it'
        found.append('%s: %s: %s' % (os.path.relpath(src, ROOT), pretty[name], verdict))
    for line in found:
        print(line)
    stale = sorted(set(ALLOWED) - {base_name(p) for p in pretty.values()})
    for fn in stale:
        print('allow-list entry %s: the function is used by another object or gone' % fn)
    return 1 if found or stale else 0


if __name__ == '__main__':
    sys.exit(main())
