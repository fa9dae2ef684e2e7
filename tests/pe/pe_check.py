#!/usr/bin/env python3
"""Checks a built Windows program file: machine type, subsystem, the DLLs it
needs, and the resources it carries (with their version strings).

    pe_check.py FILE --machine i386|amd64 [--subsystem gui|console|dll]
                [--resource TYPE:ID ...] [--no-import NAME ...]
                [--version-string KEY=VALUE ...] [--manifest-contains TEXT ...]

Exit code 0 when every check holds; each failed check is printed.
"""
import argparse
import struct
import sys

MACHINES = {"i386": 0x14C, "amd64": 0x8664}
SUBSYSTEMS = {"gui": 2, "console": 3}
RESOURCE_TYPES = {"TYPELIB": -1, "DIALOG": 5, "RCDATA": 10, "VERSION": 16, "MANIFEST": 24, "ICON": 3, "GROUP_ICON": 14,
                  "BITMAP": 2}


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, nsect, _, _, _, optsize, self.characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        magic = struct.unpack_from("<H", data, opt)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        dirs = opt + (96 if magic == 0x10B else 112)
        self.dirs = [struct.unpack_from("<II", data, dirs + 8 * i) for i in range(16)]
        self.sections = []
        s = opt + optsize
        for i in range(nsect):
            name, vsize, va, rawsize, rawptr = struct.unpack_from("<8sIIII", data, s + 40 * i)
            self.sections.append((va, max(vsize, rawsize), rawptr))

    def offset(self, rva):
        for va, size, raw in self.sections:
            if va <= rva < va + size:
                return raw + rva - va
        raise ValueError(f"rva {rva:#x} outside every section")

    def imports(self):
        rva, size = self.dirs[1]
        names = []
        if not rva:
            return names
        off = self.offset(rva)
        while True:
            desc = struct.unpack_from("<IIIII", self.data, off)
            if desc[3] == 0:
                break
            n = self.offset(desc[3])
            names.append(self.data[n:self.data.index(b"\0", n)].decode("ascii"))
            off += 20
        return names

    def exports(self):
        rva, _ = self.dirs[0]
        if not rva:
            return []
        off = self.offset(rva)
        count = struct.unpack_from("<I", self.data, off + 24)[0]  # number of names
        names_rva = struct.unpack_from("<I", self.data, off + 32)[0]
        out = []
        for i in range(count):
            n = self.offset(struct.unpack_from("<I", self.data, self.offset(names_rva) + 4 * i)[0])
            out.append(self.data[n:self.data.index(b"\0", n)].decode("ascii"))
        return out

    def resources(self):
        """{(type, id): bytes} for the first language of each resource."""
        rva, _ = self.dirs[2]
        out = {}
        if not rva:
            return out
        base = self.offset(rva)

        def entries(off):
            named, ids = struct.unpack_from("<HH", self.data, off + 12)
            for i in range(named + ids):
                name, target = struct.unpack_from("<II", self.data, off + 16 + 8 * i)
                yield name, target

        for tname, ttarget in entries(base):
            for iname, itarget in entries(base + (ttarget & 0x7FFFFFFF)):
                for _, ltarget in entries(base + (itarget & 0x7FFFFFFF)):
                    drva, dsize = struct.unpack_from("<II", self.data, base + ltarget)
                    key = (tname if not tname & 0x80000000 else "named",
                           iname if not iname & 0x80000000 else "named")
                    o = self.offset(drva)
                    out[key] = self.data[o:o + dsize]
                    break
        return out


def version_strings(block):
    """The string table values of a VS_VERSIONINFO block."""
    found = {}

    def walk(off, end):
        while off + 6 <= end:
            length, vlen, vtype = struct.unpack_from("<HHH", block, off)
            if length == 0:
                break
            key_end = off + 6
            while block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[off + 6:key_end].decode("utf-16-le")
            value_off = (key_end + 2 + 3) & ~3
            if vtype == 1 and vlen and key not in ("VS_VERSION_INFO",):
                raw = block[value_off:value_off + 2 * vlen].decode("utf-16-le").rstrip("\0")
                found[key] = raw
            if key in ("VS_VERSION_INFO",):
                children = (value_off + vlen + 3) & ~3
                walk(children, off + length)
            elif key in ("StringFileInfo", "VarFileInfo") or (len(key) == 8 and vtype == 1 and vlen == 0):
                walk(value_off, off + length)
            off = (off + length + 3) & ~3

    walk(0, len(block))
    return found


def main():
    p = argparse.ArgumentParser()
    p.add_argument("file")
    p.add_argument("--machine", choices=MACHINES, required=True)
    p.add_argument("--subsystem", choices=["gui", "console", "dll"])
    p.add_argument("--resource", action="append", default=[])
    p.add_argument("--no-import", action="append", default=[])
    p.add_argument("--version-string", action="append", default=[])
    p.add_argument("--manifest-contains", action="append", default=[])
    p.add_argument("--carried-version", help="resources 1 and 2 hold the components at this ProductVersion")
    p.add_argument("--export", action="append", default=[], help="a name the file exports")
    a = p.parse_args()

    failures = []
    pe = Pe(open(a.file, "rb").read())
    if pe.machine != MACHINES[a.machine]:
        failures.append(f"machine {pe.machine:#x}, expected {a.machine}")
    if a.subsystem == "dll":
        if not pe.characteristics & 0x2000:
            failures.append("not a DLL")
    elif a.subsystem and pe.subsystem != SUBSYSTEMS[a.subsystem]:
        failures.append(f"subsystem {pe.subsystem}, expected {a.subsystem}")
    imports = [n.lower() for n in pe.imports()]
    for name in a.no_import:
        if name.lower() in imports:
            failures.append(f"needs {name} (it must be linked in statically)")
    res = pe.resources()
    for spec in a.resource:
        t, i = spec.split(":")
        if t == "TYPELIB":
            found = any(k[0] == "named" and k[1] == int(i) for k in res)
        else:
            found = (RESOURCE_TYPES.get(t, None) or int(t), int(i)) in res
        if not found:
            failures.append(f"resource {spec} missing")
    if a.version_string:
        strings = version_strings(res.get((16, 1), b""))
        for kv in a.version_string:
            k, v = kv.split("=", 1)
            if strings.get(k) != v:
                failures.append(f"version string {k} is {strings.get(k)!r}, expected {v!r}")
    if a.manifest_contains:
        manifest = res.get((24, 1), b"").decode("utf-8", "replace")
        for text in a.manifest_contains:
            if text not in manifest:
                failures.append(f"manifest lacks {text!r}")
    if a.carried_version:
        import io
        import zipfile
        for rid, member in ((1, "NPQRVL32.dll"), (2, "QuorvelActiveX.ocx")):
            blob = res.get((10, rid))
            if blob is None:
                failures.append(f"resource RCDATA:{rid} missing")
                continue
            with zipfile.ZipFile(io.BytesIO(blob)) as z:
                names = z.namelist()
                if names != [member] or z.getinfo(member).compress_type != zipfile.ZIP_DEFLATED:
                    failures.append(f"resource {rid} holds {names}, expected one deflated {member}")
                    continue
                inner = Pe(z.read(member))
                version = version_strings(inner.resources().get((16, 1), b"")).get("ProductVersion")
                if version != a.carried_version:
                    failures.append(f"{member} in resource {rid} has ProductVersion {version!r}, "
                                    f"the program carries {a.carried_version!r}")
                if a.carried_version.encode() not in pe.data:
                    failures.append(f"the version literal {a.carried_version} is not in the program")
    if a.export:
        names = pe.exports()
        for e in a.export:
            if e not in names:
                failures.append(f"does not export {e} (exports {names})")
    for f in failures:
        print(f"{a.file}: {f}")
    if not failures:
        print(f"{a.file}: {a.machine}, imports {', '.join(imports)}; resources {sorted(res, key=str)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
