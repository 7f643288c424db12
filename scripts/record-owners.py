#!/usr/bin/env python3
"""Lists writes to a shared record outside the file that owns it.

Every global record of src/ has an owner: the file (or family of files) that writes its
members. Another file reads the record, or calls a named function of the owner to change it.
A write is an assignment (=, op=), an increment or decrement, or a memset/memcpy/memmove or
std::fill/std::copy into the record. A write through a reference or pointer is not followed:
instead a non-const reference or pointer taken to the record outside its owner is listed (a
declaration binding one, a range-for over a member, the address of a member handed to a
call); the owner hands out what others may write through its named functions. The line's slot map is marked only through the chip bus header's
named marks: a raw number or-ed into it anywhere is listed too.

Exits 1 and lists what it found, 0 when there is nothing (the pending list below aside).
Usage: record-owners.py [SOURCE_ROOT]   (default: the src/ beside this script's folder)
       record-owners.py --self-test     (the check's own cases, on planted sources)
"""
import os
import re
import sys

# record -> the files (paths relative to src/) that may write its members: the owner's source
# and its header (whose inline functions are the owner's too).
OWNERS = {
    # Custom chipset
    "reg_space": ["custom.cpp", "custom.h"],
    "irq_dma": ["irq_dma.cpp", "irq_dma.h"],
    "last_bus_value": ["chipset.cpp", "chipset.h"],
    "beam": ["beam.cpp", "beam.h", "line_handler.cpp"],
    "beam_messages": ["line_handler.cpp", "line_handler.h"],
    "pacing": ["pacing.cpp", "pacing.h"],
    "cop_state": ["copper.cpp", "copper.h"],
    "bpl": ["bitplanes.cpp", "bitplanes.h"],
    "spr": ["sprites.cpp", "sprites.h"],
    "line_records": ["linerec.cpp", "linerec.h"],
    # The blitter is one component in two files: the blit control and engine, the cycle-exact
    # blitter.
    "blt": ["blitter.cpp", "blitter_ce.cpp", "blitter.h", "blitter_internal.h"],
    "blit_info": ["blitter.cpp", "blitter_ce.cpp", "blitter.h", "blitter_internal.h"],
    "blitter_deferral": ["blitter.cpp", "blitter_ce.cpp", "blitter.h", "blitter_internal.h"],
    "chip_bus": ["chipbus.cpp", "chipbus.h", "chipbus_record.h"],
    "cias": ["cia.cpp", "cia.h"],
    "keybuf": ["keybuf.cpp", "keybuf.h"],
    "paula": ["audio.cpp", "audio.h"],
    # Drawing is one component in two files: the frame's work and the line painter.
    "drawing": ["drawing.cpp", "drawing_line.cpp", "drawing.h"],
    "line_drawing": ["drawing.cpp", "drawing_line.cpp", "drawing.h"],
    "line_tables": ["drawing.cpp", "drawing_line.cpp", "drawing.h"],
    "colour_tables": ["gfxutil.cpp", "gfxutil.h"],
    "rtg_state": ["picasso96.cpp", "picasso96.h"],
    "picasso": ["picasso96.cpp", "picasso96.h"],
    "inputdev": ["inputdevice.cpp", "inputdevice.h"],
    "input_maps": ["input_mappings.cpp", "inputdevice.h"],
    "gameports": ["gameports.cpp", "gameports.h"],
    # Host interface records: the core's side says what they hold, the host's driver fills
    # them in when it opens.
    "host_display": ["drawing.cpp", "drawing.h", "gfx-sdl/sdlgfx.cpp"],
    "rtg_host_screen": ["picasso96.cpp", "picasso96.h", "gfx-sdl/rtg_screen.cpp"],
    "input_drivers": ["input_drivers.cpp", "inputdevice.h", "host_drivers.cpp", "joy-sdl/sdljoy.cpp"],
    # Memory: the record, the memory map, and the Kickstart loader that fills the ROM fields.
    "mem": ["memory.cpp", "memory_map.cpp", "memory.h", "rom.cpp"],
    "bank_map": ["memory.cpp", "memory_map.cpp", "memory.h"],
    "unmapped": ["unmapped.cpp", "memory.h"],
    # The event scheduler's clock: other files move it through the scheduler's named functions.
    "cycle_clock": ["events.cpp", "events.h"],
    # The event slots: their owners arm and disarm them through the scheduler's named functions.
    "event_table": ["events.cpp", "events.h"],
    # The rest of the machine
    "expansion": ["expansion.cpp", "expansion.h"],
    "cart": ["cart.cpp", "cart.h"],
    "traps": ["traps.cpp", "traps.h"],
    "debugger": ["debug.cpp", "debug.h"],
    # The main program's run state: the restart loop, and the requests in a leaf of their own
    # that the components call.
    "emulator": ["main.cpp", "run_requests.cpp", "run_requests.h"],
    "config_file": ["cfgfile.cpp", "cfgfile.h"],
    "exceptions": ["exceptions.cpp", "exceptions.h"],
    "cpu_loop": ["cpuloop.cpp", "newcpu.h"],
    # The CPU's control registers: the core and its MOVEC.
    "cpu_core": ["newcpu.cpp", "newcpu.h", "cpu_muldiv.cpp"],
}

# Members that point at memory the record does not hold (guest RAM and ROM images): a write
# through them is not a write to the record.
POINTEES = {
    "mem": {"chip_ram", "slow_ram", "board_ram", "rom_image", "ext_rom_image", "a1000_boot_rom"},
    # The rows of the configuration in force are the preferences' own.
    "input_maps": {"selected_joystick_maps", "selected_mouse_maps", "selected_keyboard_maps"},
}

# Writes waiting for their owner's function, as (record, file): each is still listed, as
# pending, but does not fail the check. Empty now; kept for a move in progress.
PENDING: set = set()

# The header that holds the slot marks and the one function that sets them.
SLOT_MAP_OWNER = "chipbus.h"

# The calls that write into their destination argument.
WRITE_CALLS = ("memset", "memcpy", "memmove", "std::fill_n", "std::fill", "std::copy_n", "std::copy")
ASSIGN_OPS = r"(?:<<=|>>=|[-+*/%&|^]=|=(?!=)|\+\+|--)"
INDEX = r"\[(?:[^\[\]]|\[[^\[\]]*\])*\]"


def strip_comments_and_strings(text):
    """Blanks comments and string and character literals, keeping the line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' and i > 0 and text[i - 1] == "R" and not (i > 1 and (text[i - 2].isalnum() or text[i - 2] == "_")) \
                and re.match(r'"([^ ()\\]{0,16})\(', text[i:i + 20]):
            # A raw string literal, R"delim( ... )delim".
            delim = re.match(r'"([^ ()\\]{0,16})\(', text[i:i + 20]).group(1)
            end = text.find(")" + delim + '"', i)
            j = n if end < 0 else end + len(delim) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            if c == "'" and i > 0 and (text[i - 1].isalnum()):
                # A digit separator (1'000), not a literal.
                out.append(c)
                i += 1
                continue
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_args(text, start):
    """The arguments of the call whose '(' is at start, and the index past its ')'."""
    depth, args, cur, i = 0, [], [], start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
            if depth > 1:
                cur.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(cur).strip())
                return args, i + 1
            cur.append(c)
        elif c == "," and depth == 1:
            args.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    return args, i


def owned_by(rel, files):
    return rel in files


def record_writes(text, names):
    """(line, record, text of the write) for every write to one of the names."""
    found = []
    alt = "|".join(sorted(names, key=len, reverse=True))
    # A member chain of a record: rec.a.b[i]->c, not preceded by a member access of its own.
    chain = r"(?<![\w.>:])(?<!->)(" + alt + r")\b((?:\s*(?:\.|->)\s*\w+|\s*" + INDEX + r")*)"
    post = re.compile(chain + r"\s*" + ASSIGN_OPS)
    pre = re.compile(r"(?:\+\+|--)\s*" + chain)
    for rx in (post, pre):
        for m in rx.finditer(text):
            # A declaration of the record itself (its definition) is not a write.
            before = text[max(0, m.start() - 80):m.start()]
            if rx is post and re.search(r"(?:^|[;{}\n])\s*(?:extern\s+)?[\w:<>]+\s*[&*]?\s*$", before) \
                    and not m.group(2):
                continue
            found.append((m.start(), m.group(1), m.group(0)))
    for m in re.finditer(r"\b(" + "|".join(WRITE_CALLS) + r")\s*\(", text):
        args, _ = split_args(text, m.end() - 1)
        if not args:
            continue
        fn = m.group(1)
        dest = args[-1] if fn in ("std::copy", "std::copy_n") else args[0]
        dm = re.match(r"(&?)\s*\(?\s*(" + alt + r")\b\s*(?:\.|->)?\s*(\w*)", dest)
        if dm and not (not dm.group(1) and dm.group(3) in POINTEES.get(dm.group(2), ())):
            found.append((m.start(), dm.group(2), text[m.start():m.end()] + dest + ", ..."))
    return found


def callee(text, at):
    """The name of the call whose argument list holds the '(' or ',' at offset at."""
    depth, i = 0, at
    while i >= 0:
        c = text[i]
        if c in ")]}":
            depth += 1
        elif c in "([{":
            if depth == 0:
                break
            depth -= 1
        i -= 1
    m = re.search(r"([\w:]+)\s*$", text[:max(i, 0)])
    return m.group(1) if m and i >= 0 and text[i] == "(" else ""


def record_handles(text, names):
    """(offset, record, text) for every non-const reference or pointer taken to one of the
    names: a declaration binding a reference to a member chain of the record, or a pointer to
    one (its address, or an array member that decays), a range-for with a non-const reference
    over one, and the address of one handed to a call. A chain through a member that points
    outside the record (POINTEES) is not the record's."""
    found = []
    alt = "|".join(sorted(names, key=len, reverse=True))
    chain = r"(?<![\w.>:])(?<!->)(" + alt + r")\b((?:\s*(?:\.|->)\s*\w+|\s*" + INDEX + r")*)"

    def outside(rec, members):
        return any(m in POINTEES.get(rec, ()) for m in re.findall(r"\w+", re.sub(INDEX, "", members)))

    typ = r"((?:const\s+)?[\w:]+(?:\s*<[^;{}()]*?>)?(?:\s+const)?)"
    decl = re.compile(r"(?:^|[;{}(\n])\s*(?:static\s+)?" + typ + r"\s*([&*]|\s)\s*\w+\s*=\s*(&?)\s*" + chain
                      + r"\s*(?=[;,)])")
    for m in decl.finditer(text):
        kind, amp, rec, members = m.group(2).strip(), m.group(3), m.group(4), m.group(5)
        if re.search(r"\bconst\b", m.group(1)) or outside(rec, members):
            continue
        if (kind == "&" and not amp) or (kind == "*" and amp) or (kind == "*" and members) or \
                (not kind and amp and m.group(1) == "auto"):
            found.append((m.start(4), rec, text[m.start(1):m.end()]))
    rfor = re.compile(r"\bfor\s*\(\s*" + typ + r"\s*&\s*\w+\s*:\s*" + chain + r"\s*\)")
    for m in rfor.finditer(text):
        if not re.search(r"\bconst\b", m.group(1)) and not outside(m.group(2), m.group(3)):
            found.append((m.start(), m.group(2), m.group(0)))
    arg = re.compile(r"[(,]\s*&\s*" + chain + r"\s*(?=[,)])")
    for m in arg.finditer(text):
        # The address handed to memcpy and the like is that call's write, listed with the writes.
        if callee(text, m.start()) in WRITE_CALLS:
            continue
        if not outside(m.group(1), m.group(2)):
            found.append((m.start(1), m.group(1), "&" + text[m.start(1):m.end()].strip()))
    return found


def slot_marks(text):
    """(offset, text) for every raw write into the line's slot map."""
    found = []
    rx = re.compile(r"(?:\.|->)\s*line_dma_slots\s*" + INDEX + r"\s*" + ASSIGN_OPS + r"\s*([^;]*)")
    for m in rx.finditer(text):
        found.append((m.start(), m.group(0)))
    rx = re.compile(r"\bfor\s*\(\s*auto\s*&\s*(\w+)\s*:\s*[\w.>-]*line_dma_slots\s*\)")
    for m in rx.finditer(text):
        found.append((m.start(), m.group(0)))
    # A mark given as a number in place of its name.
    for m in re.finditer(r"\bchip_bus_mark(?:_dma)?_slot\s*\(", text):
        args, _ = split_args(text, m.end() - 1)
        if len(args) == 2 and re.search(r"\b(?:0[xX][0-9a-fA-F]+|\d+)[uU]?\b", args[1]):
            found.append((m.start(), text[m.start():m.end()] + ", ".join(args) + ")"))
    for m in re.finditer(r"\b(memset|std::fill_n|std::fill)\s*\(", text):
        args, _ = split_args(text, m.end() - 1)
        if args and "line_dma_slots" in args[0]:
            found.append((m.start(), text[m.start():m.end()] + args[0] + ", ..."))
    return found


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def scan(root):
    """The writes outside their owners under root: (failures, pending), each a list of lines."""
    failures, pending = [], []
    for dirpath, dirs, files in os.walk(root):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, f)
            rel = os.path.relpath(path, root).replace(os.sep, "/")
            with open(path, encoding="utf-8", errors="replace") as fh:
                text = strip_comments_and_strings(fh.read())
            for off, rec, what in record_writes(text, OWNERS):
                if owned_by(rel, OWNERS[rec]):
                    continue
                entry = f"src/{rel}:{line_of(text, off)}: {rec} (owner {', '.join(OWNERS[rec])}): " + \
                        " ".join(what.split())
                (pending if (rec, rel) in PENDING else failures).append(entry)
            for off, rec, what in record_handles(text, OWNERS):
                if owned_by(rel, OWNERS[rec]):
                    continue
                entry = f"src/{rel}:{line_of(text, off)}: {rec} (owner {', '.join(OWNERS[rec])}): " + \
                        "non-const reference or pointer: " + " ".join(what.split())
                (pending if (rec, rel) in PENDING else failures).append(entry)
            if rel != SLOT_MAP_OWNER:
                for off, what in slot_marks(text):
                    failures.append(f"src/{rel}:{line_of(text, off)}: raw slot mark (use the marks of "
                                    f"{SLOT_MAP_OWNER}): " + " ".join(what.split()))
    return failures, pending


# The check's own cases: (file, source, the records it must list as written there; "slot" for
# a raw slot mark). Run by --self-test.
SELF_TEST_CASES = [
    ("sprites.cpp", "void f() { bpl.cc_next = 0; }", ["bpl"]),
    ("sprites.cpp", "void f() { bpl.plane_out[k] += 2; }", ["bpl"]),
    ("sprites.cpp", "void f() { ++cop_state.hpos; blt.bltcon0--; }", ["cop_state", "blt"]),
    ("sprites.cpp", "void f() { x = bpl.cc_next == 0 || bpl.cc_next <= 3 || bpl.cc_next != 2; }", []),
    ("sprites.cpp", "void f() { std::memset(bpl.plane_out, 0, 8); memcpy(&spr, &x, 4); }", ["bpl"]),
    ("sprites.cpp", "void f() { std::copy(a, b, line_records.lines); }", ["line_records"]),
    ("sprites.cpp", "void f() { memcpy(mem.chip_ram, p, 4); memcpy(&mem.rom_mask, p, 4); }", ["mem"]),
    ("sprites.cpp", "// bpl.cc_next = 0;\nvoid f() { log(\"bpl.cc_next = 0\"); }", []),
    ("sprites.cpp", "void f() { my.bpl.cc_next = 0; other->bpl.x = 1; ns::bpl.y = 2; }", []),
    ("bitplanes.cpp", "void f() { bpl.cc_next = 0; }", []),
    ("chipbus.cpp", "void f() { cycle_clock += 512; x = cycle_clock; }", ["cycle_clock"]),
    ("chipbus.cpp", "void f() { const uint32_t clock = cycle_clock; ++cycle_clock; }", ["cycle_clock"]),
    ("events.h", "extern uint32_t cycle_clock;\ninline void f() { cycle_clock = 1; }", []),
    ("bitplanes.h", "inline void f() { bpl.cc_next = 0; }", []),
    ("gfx-sdl/sdlgfx.cpp", "void f() { host_display.width = 1; drawing.x = 2; }", ["drawing"]),
    ("copper.cpp", "void f() { chip_bus.line_dma_slots[c] |= 0x10; }", ["chip_bus", "slot"]),
    ("copper.cpp", "void f() { chip_bus_mark_slot(c, 0x10); }", ["slot"]),
    ("copper.cpp", "void f() { chip_bus_mark_slot(c, SLOT_COPPER); }", []),
    ("copper.cpp", "void f() { chip_bus_mark_dma_slot(c, 0x10); }", ["slot"]),
    ("line_handler.cpp", "void f() { for (auto &slot : chip_bus.line_dma_slots) slot = 0; }", ["chip_bus", "slot"]),
    ("chipbus.cpp", "void f() { chip_bus.line_dma_slots[c] = 1; }", ["slot"]),
    ("chipbus.h", "inline void f() { chip_bus.line_dma_slots[c] |= 1; }", []),
    # Non-const references and pointers taken to another owner's record.
    ("bitplanes.cpp", "void f() { line_playfield_record &rec = line_records.line_in_progress; rec.plane_count = 1; }",
     ["line_records"]),
    ("bitplanes.cpp", "void f() { const line_playfield_record &rec = line_records.line_in_progress; }", []),
    ("bitplanes.cpp", "void f() { line_playfield_record rec = line_records.line_in_progress; }", []),
    ("linerec.cpp", "void f() { line_playfield_record &rec = line_records.line_in_progress; }", []),
    ("cpuloop.cpp", "void f() { int32_t &state = cart.action_replay_state; }", ["cart"]),
    ("cpuloop.cpp", "void f() { int32_t *p = &cart.action_replay_state; auto q = &cart.x; }", ["cart", "cart"]),
    ("cpuloop.cpp", "void f() { const int32_t *p = &cart.action_replay_state; int32_t v = cart.x; }", []),
    ("cpuloop.cpp", "void f() { step(hpos, &cart.action_replay_state); }", ["cart"]),
    ("audio.cpp", "void f() { auto &s = event_table[EV_AUDIO]; }", ["event_table"]),
    ("audio.cpp", "void f() { event_slot &s = event_table[EV_AUDIO]; event_table[EV_AUDIO].active = 0; }",
     ["event_table", "event_table"]),
    ("events.h", "inline void f() { event_slot &s = event_table[slot]; s.due = 0; }", []),
    ("sprites.cpp", "void f() { uint32_t *w = line_records.line_plane_data[0][1]; }", ["line_records"]),
    ("cia.cpp", "void f() { for (auto &c : paula.audio_channel) c.x = 0; }", ["paula"]),
    ("cia.cpp", "void f() { for (const paula_channel &c : paula.audio_channel) g(c); }", []),
    ("inputdevice.cpp", "void f() { g(&input_maps.selected_mouse_maps[m]); input_device_map &k = "
     "input_maps.selected_keyboard_maps[k]; }", []),
]


def self_test():
    import tempfile
    bad = 0
    for name, source, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write(source + "\n")
            failures, _ = scan(root)
        got = sorted("slot" if ": raw slot mark" in f else f.split(": ")[1].split(" ")[0] for f in failures)
        if got != sorted(expected):
            print(f"self-test: {name}: {source!r}: listed {got}, expected {sorted(expected)}")
            bad += 1
    print(f"self-test: {len(SELF_TEST_CASES) - bad} of {len(SELF_TEST_CASES)} cases right")
    return 1 if bad else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    here = os.path.dirname(os.path.abspath(__file__))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    failures, pending = scan(os.path.normpath(root))
    for entry in pending:
        print("pending: " + entry)
    for entry in failures:
        print(entry)
    if failures:
        print(f"{len(failures)} write(s) or non-const reference(s) outside the owner's file", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
