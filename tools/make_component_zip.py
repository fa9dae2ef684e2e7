#!/usr/bin/env python3
"""Archives one component file for embedding: one member, deflate, no
folder part, a fixed date so that a build is reproducible.

    make_component_zip.py ARCHIVE FILE
"""
import os
import sys
import zipfile


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    archive, member = sys.argv[1], sys.argv[2]
    info = zipfile.ZipInfo(os.path.basename(member), date_time=(2000, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    with open(member, "rb") as f:
        data = f.read()
    tmp = archive + ".tmp"
    with zipfile.ZipFile(tmp, "w") as z:
        z.writestr(info, data, compresslevel=9)
    os.replace(tmp, archive)


if __name__ == "__main__":
    main()
