#!/usr/bin/env python3
"""Member names of LHA archives, as the Wine tests check them:

  python3 lzh_names.py headers ARCHIVE
      per member of a level-2 archive, its extended header types in order, a
      tab, and its stored path (the exact one of 0x44/0x45 when present, else
      0x01/0x02 in code page 932), e.g. "00 01 44 02 45 40 41<TAB>폴더é/表.txt"
  python3 lzh_names.py misplaced ARCHIVE
      the members whose 0x44/0x45 are not where they belong (see below), one
      a line with its header types; nothing when all are right
  python3 lzh_names.py standins WHAT EXPECTED_DIR OUT_DIR
      checks what lhasa (OUT_DIR/l), 7-Zip (OUT_DIR/7) and jlha (OUT_DIR/j)
      extracted from an archive of EXPECTED_DIR: every file's bytes under
      its stand-in; prints ok or FAIL lines, exits 1 on a failure

A name is in code page 932 when it comes back from it unchanged: Python's
cp932 encoder also takes characters that only look alike (U+301C WAVE DASH
for 932's U+FF5E), as a best fit would.
"""
import collections
import os
import re
import struct
import sys


def in932(text):
    try:
        return text.encode("cp932").decode("cp932") == text
    except UnicodeEncodeError:
        return False


def headers(archive):
    """(types, path) per member; a folder's path ends in '/'."""
    data = open(archive, "rb").read()
    pos = 0
    while pos < len(data) and data[pos] != 0:
        size, = struct.unpack_from("<H", data, pos)
        packed, = struct.unpack_from("<I", data, pos + 7)
        if data[pos + 20] != 2:
            sys.exit(f"{archive}: member at {pos} has header level {data[pos + 20]}, not 2")
        types, name, folder, exact_name, exact_folder = [], b"", b"", None, None
        at, next_size = pos + 26, struct.unpack_from("<H", data, pos + 24)[0]
        while next_size:
            kind, body = data[at], data[at + 1:at + next_size - 2]
            types.append(f"{kind:02x}")
            if kind == 0x01:
                name = body
            elif kind == 0x02:
                folder = body
            elif kind == 0x44:
                exact_name = body.decode("utf-16-le")
            elif kind == 0x45:
                exact_folder = body.decode("utf-16-le")
            at, next_size = at + next_size, struct.unpack_from("<H", data, at + next_size - 2)[0]
        if exact_folder is not None:
            parts = exact_folder.split("\uffff")
        else:
            parts = [p.decode("cp932") for p in folder.split(b"\xff")]
        path = "".join(p + "/" for p in parts if p)
        path += exact_name if exact_name is not None else name.decode("cp932")
        yield types, path
        pos += size + packed


def misplaced(archive):
    """A member whose path 932 holds has neither 0x44 nor 0x45. Any other has
    its exact name in 0x44 after 0x01 (a file) and its exact folders in 0x45
    after 0x02 (when it lies in a folder, or is one): libarchive reads a
    member's whole path as UTF-16 once it has seen one of them, so a member
    below 폴더é carries both even when its own name is in 932."""
    for types, path in headers(archive):
        folder = path.endswith("/")
        exact = not in932(path)
        want44 = exact and not folder
        want45 = exact and (folder or "/" in path.rstrip("/"))

        def after(a, b):
            return a in types and b in types and types.index(a) < types.index(b)

        if (("44" in types) != want44 or ("45" in types) != want45 or (want44 and not after("01", "44"))
                or (want45 and not after("02", "45"))):
            yield path, types


def stand_in(component):
    return "".join(c if in932(c) else "_" for c in component)


def files(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = open(path, "rb").read()
    return found


def standins(what, expected_dir, out_dir):
    """Each component that 932 lacks a character of is stored with '_' for
    that character, and ~N before the extension only where another entry of
    its folder has the same base (compared without case); exact components
    stay exact. The files' contents must differ, to tell which file came out
    where. 7-Zip on Linux splits a name at each 0x5C byte (表, ソ), and the
    expectation does as well."""
    expected = {p.decode("utf-8"): data for p, data in files(os.fsencode(expected_dir)).items()}
    if len(set(expected.values())) != len(expected):
        sys.exit("the fixture's files must differ in content")
    entries = {tuple(p.split("/")[:i + 1]) for p in expected for i in range(p.count("/") + 1)}
    bases = collections.Counter(("/".join(e[:-1]), stand_in(e[-1]).lower()) for e in entries)

    def pattern(path, encoding, split_5c):
        def enc(text):
            raw = text.encode(encoding)
            return raw.replace(b"\\", b"/") if split_5c else raw

        parts = path.split("/")
        out = []
        for i, part in enumerate(parts):
            s = stand_in(part)
            dot = s.rfind(".")
            stem, ext = (s, "") if dot <= 0 else (s[:dot], s[dot:])
            if s != part and bases[("/".join(parts[:i]), s.lower())] > 1:
                out.append(re.escape(enc(stem)) + rb"(~[0-9]+)?" + re.escape(enc(ext)))
            else:
                out.append(re.escape(enc(s)))
        return re.compile(b"/".join(out) + rb"\Z")

    failed = False
    for tool, folder, encoding, split_5c in (("lhasa", "l", "cp932", False), ("7-Zip", "7", "cp932", True),
                                              ("jlha", "j", "utf-8", False)):
        by_content = {data: path for path, data in files(os.path.join(os.fsencode(out_dir), folder.encode())).items()}
        problems = []
        for path, data in sorted(expected.items()):
            where = by_content.pop(data, None)
            if where is None:
                problems.append(f"{path}: its bytes are missing")
            elif not pattern(path, encoding, split_5c).match(where):
                problems.append(f"{path}: extracted as {where!r}")
        problems += [f"an extra file {path!r}" for path in by_content.values()]
        if problems:
            failed = True
            print(f"FAIL: {what}: {tool}: " + "; ".join(problems[:6]), file=sys.stderr)
        else:
            print(f"ok: {what}: every file under its stand-in ({tool}, {len(expected)} files)")
    return not failed


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "headers":
        for types, path in headers(args[0]):
            print(" ".join(types) + "\t" + path)
    elif command == "misplaced":
        for path, types in misplaced(args[0]):
            print(path, " ".join(types))
    elif command == "standins":
        sys.exit(0 if standins(*args[:3]) else 1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
