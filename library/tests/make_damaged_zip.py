#!/usr/bin/env python3
"""Copies a zip archive with one byte of the first member's data changed, so
that the member no longer extracts (wrong CRC or bad deflate data).

    make_damaged_zip.py SOURCE DEST
"""
import struct
import sys

data = bytearray(open(sys.argv[1], "rb").read())
name_len, extra_len = struct.unpack_from("<HH", data, 26)
start = 30 + name_len + extra_len
data[start + 40] ^= 0xFF
open(sys.argv[2], "wb").write(data)
