#!/usr/bin/env python3
"""Writes a copy of a program whose embedded copy of a resource file is damaged.

    break-resource.py <program> <embedded file> <damaged copy>

The resource's bytes are found in the program (they are embedded verbatim,
exactly once) and the 32 bytes after the PNG signature, its header chunk, are
overwritten with zeros: the program still runs, and that one image no longer
decodes, as in a program file damaged on the way to the player."""
import os
import sys

program, embedded, out = sys.argv[1:4]
data = bytearray(open(program, "rb").read())
resource = open(embedded, "rb").read()
at = data.find(resource)
if at < 0 or data.find(resource, at + 1) >= 0:
    sys.exit(f"break-resource: {embedded} is not embedded exactly once in {program}")
data[at + 8:at + 40] = bytes(32)
with open(out, "wb") as f:
    f.write(data)
os.chmod(out, 0o755)
