#!/usr/bin/env python3
"""Prints the licence of part of a Debian package, from its machine-readable
copyright file, as plain text for a release to ship:

    debian-licence.py <copyright file> <path> [--except <path>]... [--title <text>]

Every "Files:" paragraph naming a file under <path> (and none under an
--except path) is printed with its copyright holders and licence, followed by
the full text of each licence those paragraphs name only by its name."""
import argparse
import re
import sys

parser = argparse.ArgumentParser()
parser.add_argument("copyright")
parser.add_argument("path")
parser.add_argument("--except", dest="excepted", action="append", default=[])
parser.add_argument("--title", default="")
args = parser.parse_args()

paragraphs = [p for p in re.split(r"\n\s*\n", open(args.copyright, encoding="utf-8").read()) if p.strip()]


def fields(paragraph):
    """The paragraph's fields: name -> (first line, continuation lines)."""
    out, name = {}, None
    for line in paragraph.splitlines():
        if line[:1] in (" ", "\t") and name:
            out[name][1].append(line)
        elif ":" in line:
            name, value = line.split(":", 1)
            out[name] = (value.strip(), [])
    return out


def text(lines):
    """Continuation lines as plain text: one leading space off, " ." blank."""
    return "\n".join("" if l.strip() == "." else l[1:] if l[:1] == " " else l.strip() for l in lines)


chosen, named = [], []
for p in paragraphs:
    f = fields(p)
    if "Files" not in f:
        continue
    files = [f["Files"][0]] + [l.strip() for l in f["Files"][1]]
    if any(x.startswith(args.path) for x in files) and not any(x.startswith(e) for x in files for e in args.excepted):
        chosen.append((files, f))
if not chosen:
    sys.exit(f"debian-licence: no paragraph of {args.copyright} names files under {args.path}")

out = []
if args.title:
    out += [args.title, "=" * len(args.title), ""]
for files, f in chosen:
    licence, body = f["License"]
    out.append("Files: " + ", ".join(files))
    out.append("Copyright: " + "\n           ".join([f["Copyright"][0]] + [l.strip() for l in f["Copyright"][1]]))
    out.append("License: " + licence)
    if body:
        out += ["", text(body)]
    elif licence not in named:
        named.append(licence)
    out.append("")
for licence in named:
    for p in paragraphs:
        f = fields(p)
        if "Files" not in f and f.get("License", ("",))[0] == licence:
            out += ["License " + licence + ":", "", text(f["License"][1]), ""]
            break
    else:
        sys.exit(f"debian-licence: the licence {licence} is named but not given in {args.copyright}")
sys.stdout.write("\n".join(out).rstrip("\n") + "\n")
