"""Disc images written byte by byte, for tests that need images no image
builder would make: names that leave their folder, folders that point back at
themselves, files declared beyond the image's end or on one shared extent.
(Imported, not run.)

A tree is made of D (a folder) and F (a file). Names are text: a Joliet tree
holds them as UTF-16, the ISO 9660 tree as Latin-1 bytes, both unchecked.

    image = write_image(primary=D('', F('A.TXT;1', b'a')), joliet=D('', F('a.txt', b'a')),
                        volume_id='LABEL', joliet_id='Label')
"""

import struct

SECTOR = 2048


class D:
    """A folder; `same_as`: its record points at that folder's records (a loop, or one folder listed twice)."""

    def __init__(self, name, *children, same_as=None, system_use=b''):
        self.name, self.children, self.same_as, self.system_use = name, list(children), same_as, system_use
        self.extent = self.size = 0


class F:
    """A file: its data, or `size` bytes declared at the extent of `share` (another F) or at `extent`, or
    (neither given) of zeros laid out on the image.
    `sections`: the file's records (each declaring `size`), all but the last marked "more sections follow"."""

    def __init__(self, name, data=b'', size=None, share=None, extent=None, sections=1, system_use=b''):
        self.name, self.data, self.share, self.sections, self.system_use = name, data, share, sections, system_use
        self.declared = len(data) if size is None else size
        self.fixed_extent = extent
        self.extent = 0


def both16(v):
    return struct.pack('<H', v) + struct.pack('>H', v)


def both32(v):
    return struct.pack('<I', v) + struct.pack('>I', v)


def name_bytes(name, joliet):
    return name.encode('utf-16-be') if joliet else name.encode('latin-1')


def record(extent, size, flags, name, system_use=b''):
    n = len(name)
    length = 33 + n + (1 - n % 2) + len(system_use)
    length += length % 2
    r = bytearray(length)
    r[0] = length
    r[2:10] = both32(extent)
    r[10:18] = both32(size & 0xFFFFFFFF)
    r[18:25] = bytes([100, 1, 1, 0, 0, 0, 0])
    r[25] = flags
    r[28:32] = both16(1)
    r[32] = n
    r[33:33 + n] = name
    start = 33 + n + (1 - n % 2)
    r[start:start + len(system_use)] = system_use
    return bytes(r)


def records(folder, parent, joliet):
    """The folder's records, "." and ".." first."""
    out = [record(folder.extent, folder.size, 2, b'\x00'), record(parent.extent, parent.size, 2, b'\x01')]
    for c in folder.children:
        name = name_bytes(c.name, joliet)
        if isinstance(c, D):
            target = c.same_as or c
            out.append(record(target.extent, target.size, 2, name, c.system_use))
        else:
            extent = c.fixed_extent if c.fixed_extent is not None else (c.share.extent if c.share else c.extent)
            for i in range(c.sections):
                flags = 0x80 if i + 1 < c.sections else 0
                out.append(record(extent, c.declared, flags, name, c.system_use))
    return out


def packed(recs):
    """Records in sectors: none crosses a sector's end."""
    out = bytearray()
    for r in recs:
        if len(out) % SECTOR + len(r) > SECTOR:
            out += bytes(-len(out) % SECTOR)
        out += r
    out += bytes(-len(out) % SECTOR)
    return bytes(out)


def folders(root):
    """Every folder with its parent, breadth first (folders with `same_as` are records only)."""
    out, queue = [], [(root, root)]
    while queue:
        folder, parent = queue.pop(0)
        out.append((folder, parent))
        queue += [(c, folder) for c in folder.children if isinstance(c, D) and c.same_as is None]
    return out


def files(root):
    return [c for folder, _ in folders(root) for c in folder.children if isinstance(c, F)]


def descriptor(kind, volume_id, root, sectors, table, joliet):
    d = bytearray(SECTOR)
    d[0] = kind
    d[1:7] = b'CD001\x01'
    if joliet:
        ident = volume_id.encode('utf-16-be')[:32]
        ident += b'\x00 ' * ((32 - len(ident)) // 2)
    else:
        ident = volume_id.encode('latin-1').ljust(32)[:32]
    if joliet:
        d[8:40] = ' '.ljust(16).encode('utf-16-be')
        d[88:91] = b'%/E'
    else:
        d[8:40] = b' ' * 32
    d[40:72] = ident
    d[80:88] = both32(sectors)
    d[120:124] = both16(1)
    d[124:128] = both16(1)
    d[128:132] = both16(SECTOR)
    d[132:140] = both32(10)
    d[140:144] = struct.pack('<I', table)
    d[148:152] = struct.pack('>I', table + 1)
    d[156:190] = record(root.extent, root.size, 2, b'\x00')
    d[881] = 1
    return d


def path_table(root, big_endian):
    """Only the root's entry: readers walk the records, not this table."""
    return bytes([1, 0]) + struct.pack('>IH' if big_endian else '<IH', root.extent, 1) + b'\x00\x00'


def write_image(primary, joliet=None, volume_id='HOSTILE', joliet_id=None, path=None):
    """The image's bytes; when written to `path`, those up to the last data only (the rest is sparse)."""
    trees = [(primary, False)] + ([(joliet, True)] if joliet is not None else [])
    first = 16 + len(trees) + 1
    tables = first
    at = tables + 2 * len(trees)
    # Folder sizes depend on names only: lay them out, then the files.
    for tree, j in trees:
        for folder, parent in folders(tree):
            folder.size = len(packed(records(folder, parent, j)))
    for tree, j in trees:
        for folder, _ in folders(tree):
            folder.extent = at
            at += folder.size // SECTOR
    laid = set()
    for tree, _ in trees:
        for f in files(tree):
            if f.share is None and f.fixed_extent is None and id(f) not in laid and f.declared:
                laid.add(id(f))
                f.extent = at
                at += -(-f.declared // SECTOR)
    sectors = at
    # Files declared without data are zeros: left to the file's sparse end.
    written = max([f.extent * SECTOR + len(f.data) for tree, _ in trees for f in files(tree)] + [at * SECTOR
                  if path is None else first * SECTOR])
    written = max(written, max(folder.extent * SECTOR + folder.size for tree, _ in trees for folder, _ in
                               folders(tree)))
    image = bytearray(written)
    for i, (tree, j) in enumerate(trees):
        kind = 2 if j else 1
        ident = (joliet_id if joliet_id is not None else volume_id) if j else volume_id
        table = tables + 2 * i
        image[(16 + i) * SECTOR:(17 + i) * SECTOR] = descriptor(kind, ident, tree, sectors, table, j)
        image[table * SECTOR:table * SECTOR + 10] = path_table(tree, False)
        image[(table + 1) * SECTOR:(table + 1) * SECTOR + 10] = path_table(tree, True)
        for folder, parent in folders(tree):
            data = packed(records(folder, parent, j))
            image[folder.extent * SECTOR:folder.extent * SECTOR + len(data)] = data
        for f in files(tree):
            if f.data and f.share is None and f.fixed_extent is None:
                image[f.extent * SECTOR:f.extent * SECTOR + len(f.data)] = f.data
    end = (16 + len(trees)) * SECTOR
    image[end:end + 7] = b'\xffCD001\x01'
    if path:
        with open(path, 'wb') as out:
            out.write(image)
            out.truncate(sectors * SECTOR)
    return bytes(image)


def rock_ridge_link(target):
    """A Rock Ridge "SL" entry (with the "PX" of a link) for `target`, a path with '/'."""
    components = b''
    parts = target.split('/')
    if target.startswith('/'):
        components += bytes([0x08, 0])
        parts = parts[1:]
    for part in parts:
        if part == '..':
            components += bytes([0x04, 0])
        elif part == '.':
            components += bytes([0x02, 0])
        elif part:
            components += bytes([0, len(part)]) + part.encode()
    px = b'PX' + bytes([36, 1]) + both32(0o120777) + both32(1) + both32(0) + both32(0)
    return px + b'SL' + bytes([5 + len(components), 1, 0]) + components
