"""A build's compile commands with each unity unit taken apart.

CMake compiles a test program as a few unity units (Unity/unity_N_cxx.cxx,
each including up to eight of its files) and lists only those in
compile_commands.json. The lint checks every file on its own, so each unit
here becomes one entry per file it includes, with the unit's command (its
object stays the unit's: the tidy cache then takes the unit's dependencies,
all of its files among them, for each file).
"""
import json
import re

_UNIT = re.compile(r"/Unity/unity_[0-9]+_(cxx|c)\.(cxx|c)$")
_INCLUDE = re.compile(r'^#include "([^"]+)"\s*$')


def _included(unit):
    with open(unit) as f:
        return [m.group(1) for m in map(_INCLUDE.match, f) if m]


def _for_file(entry, unit, source):
    out = dict(entry, file=source)
    if "arguments" in entry:
        out["arguments"] = [source if a == unit else a for a in entry["arguments"]]
    else:
        out["command"] = entry["command"].replace(unit, source)
    return out


def expand(entries):
    """The entries, a unity unit's replaced by one per file it includes."""
    out = []
    for e in entries:
        if _UNIT.search(e["file"]):
            out.extend(_for_file(e, e["file"], source) for source in _included(e["file"]))
        else:
            out.append(e)
    return out


def load(path):
    with open(path) as f:
        return expand(json.load(f))
