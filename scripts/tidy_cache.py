#!/usr/bin/env python3
"""Which translation units scripts/lint.sh need not give clang-tidy again.

A unit is passed over when an earlier run found nothing in it and nothing it
is made of has changed since: its compile commands (a file of a unity unit:
the unit's, see compile_units.py), every file the build's
compiler read for it (ninja's dependency log) by content, the tidy
configuration and the clang-tidy program. When the build has not compiled
the unit since a change (its object is older than one of its files, or ninja
has no dependencies for it), it is checked again.

  tidy_cache.py select CACHE BUILD SALT FILE...   prints the files to check
  tidy_cache.py record CACHE BUILD SALT FILE...   remembers FILEs as clean
"""
import hashlib
import os
import re
import shlex
import subprocess
import sys

import compile_units


def commands_by_file(build):
    by_file = {}
    for entry in compile_units.load(os.path.join(build, "compile_commands.json")):
        by_file.setdefault(entry["file"], []).append(entry)
    return by_file


def object_of(entry):
    args = shlex.split(entry["command"])
    if "-o" not in args:
        return None
    return os.path.normpath(os.path.join(entry["directory"], args[args.index("-o") + 1]))


def dependencies(build, objects):
    """Object (absolute) -> the files its compiler read, or None when ninja has none valid."""
    rel = [os.path.relpath(o, build) for o in objects]
    out = subprocess.run(["ninja", "-C", build, "-t", "deps", *rel], capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        header = re.match(r"^(\S.*): #deps \d+, deps mtime \d+ \((\w+)\)", line)
        if header:
            current = os.path.normpath(os.path.join(build, header.group(1)))
            deps[current] = [] if header.group(2) == "VALID" else None
        elif line.startswith("    ") and current is not None and deps[current] is not None:
            deps[current].append(os.path.normpath(os.path.join(build, line.strip())))
    return deps


class Digests:
    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            h = hashlib.sha256()
            with open(path, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    h.update(block)
            self.known[path] = h.hexdigest()
        return self.known[path]


def keys(build, salt, files):
    """File -> its key, or None when it cannot be trusted to be unchanged."""
    by_file = commands_by_file(build)
    objects = {e_obj for f in files for e_obj in map(object_of, by_file.get(f, [])) if e_obj}
    deps = dependencies(build, sorted(objects))
    digests = Digests()
    result = {}
    for f in files:
        h = hashlib.sha256(salt.encode())
        ok = bool(by_file.get(f))
        for entry in by_file.get(f, []):
            obj = object_of(entry)
            read = deps.get(obj) if obj else None
            if not read or not os.path.exists(obj):
                ok = False
                break
            built = os.path.getmtime(obj)
            h.update(entry["command"].encode())
            for path in read:
                if not os.path.exists(path) or os.path.getmtime(path) > built:
                    ok = False
                    break
                h.update(path.encode() + b"\0" + digests.of(path).encode())
            if not ok:
                break
        result[f] = h.hexdigest() if ok else None
    return result


def slot(cache, f):
    return os.path.join(cache, hashlib.sha1(f.encode()).hexdigest())


def main():
    action, cache, salt, files = sys.argv[1], sys.argv[2], sys.argv[4], sys.argv[5:]
    build = os.path.abspath(sys.argv[3])
    os.makedirs(cache, exist_ok=True)
    for f, key in keys(build, salt, files).items():
        if action == "select":
            try:
                with open(slot(cache, f)) as s:
                    if key is not None and s.read() == key:
                        continue
            except OSError:
                pass
            print(f)
        elif action == "record" and key is not None:
            with open(slot(cache, f), "w") as s:
                s.write(key)


if __name__ == "__main__":
    main()
