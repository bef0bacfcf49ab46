#!/usr/bin/env python3
"""Checks the readme.txt of a release zip: python3 dist_readme.py README VERSION SRC

- it decodes as Shift-JIS (code page 932) and every line ends in CRLF;
- its history names the release (a line "Ver<VERSION>"), so a new version
  cannot ship with the last one's history;
- every text it quotes in 「」 is a text of the program as the program has it:
  a string literal of the program's or the library's sources (adjacent
  literals joined, as the compiler joins them) or of the form description.
  "…" in a quote stands for a part the program fills in (a path, a name);
  each piece between them must be a whole literal, so a quote cannot drop
  or change a word and still pass. A literal also counts without the blanks
  and line breaks at its ends and without its access key ("OK(&S)" is
  quoted as 「OK」).

Prints one line per quote; exits 1 on any failure.
"""
import pathlib
import re
import sys

PROGRAM_SOURCES = ["app", "ui", "archive", "settings", "forms", "common", "unlha32/core", "unlha32/win"]
FORM_DESCRIPTION = "resources/MainForm.form"

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0", "?": "?", "a": "\a"}


def cxx_literals(text):
    """The string literals of a C++ source, adjacent ones joined."""
    literals, current, i, n = [], None, 0, len(text)
    prefix = re.compile(r'(?:u8|u|U|L)?(R?)"')
    while i < n:
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
            continue
        if text[i].isspace():
            i += 1
            continue
        m = prefix.match(text, i) if (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")) else None
        if m:
            if m.group(1):
                raw = re.compile(r'([^(\s]*)\((.*?)\)\1"', re.S).match(text, m.end())
                piece, i = raw.group(2), raw.end()
            else:
                chars, i = [], m.end()
                while i < n and text[i] != '"':
                    if text[i] == "\\":
                        chars.append(ESCAPES.get(text[i + 1], text[i + 1]))
                        i += 2
                    else:
                        chars.append(text[i])
                        i += 1
                piece, i = "".join(chars), i + 1
            current = piece if current is None else current + piece
            continue
        # Any other token ends a run of adjacent literals.
        if current is not None:
            literals.append(current)
            current = None
        if text[i] == "'":
            # A character literal, skipped whole so that '"' starts nothing.
            i += 1
            while i < n and text[i] != "'":
                i += 2 if text[i] == "\\" else 1
        i += 1
    if current is not None:
        literals.append(current)
    return literals


def form_literals(text):
    """The quoted texts of the form description ('it''s' is it's)."""
    found = []
    for line in text.splitlines():
        if line.lstrip().startswith("//"):
            continue
        found += [m.replace("''", "'") for m in re.findall(r"'((?:[^']|'')*)'", line)]
    return found


def program_texts(src):
    literals = []
    for folder in PROGRAM_SOURCES:
        for path in sorted((src / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                literals += cxx_literals(path.read_text(encoding="utf-8"))
    literals += form_literals((src / FORM_DESCRIPTION).read_text(encoding="utf-8"))
    texts = set()
    for lit in literals:
        texts.add(lit)
        texts.add(lit.strip("\r\n"))
        texts.add(re.sub(r"\(&.\)$", "", lit).strip(" \r\n"))
    texts.discard("")
    return texts


def main(readme_path, version, src):
    failures = 0

    def fail(what):
        nonlocal failures
        failures += 1
        print("FAIL: readme.txt: " + what)

    data = pathlib.Path(readme_path).read_bytes()
    try:
        text = data.decode("cp932")
    except UnicodeDecodeError as e:
        fail("not Shift-JIS: %s" % e)
        return 1
    print("ok: readme.txt decodes as Shift-JIS")
    bare = [i for i in range(len(data)) if data[i:i + 1] == b"\n" and data[i - 1:i] != b"\r"]
    lone = [i for i in range(len(data)) if data[i:i + 1] == b"\r" and data[i + 1:i + 2] != b"\n"]
    if bare or lone or not data.endswith(b"\r\n"):
        fail("line ends: %d bare LF, %d lone CR, ends in CRLF: %s" % (len(bare), len(lone), data.endswith(b"\r\n")))
    else:
        print("ok: readme.txt has CRLF line ends (%d lines)" % data.count(b"\r\n"))
    text = text.replace("\r\n", "\n")

    history = text.split("■ 履歴", 1)[-1].split("■", 1)[0]
    if not re.search(r"^\s*Ver%s\s" % re.escape(version), history, re.M):
        fail("its history has no entry for Ver%s" % version)
    else:
        print("ok: readme.txt's history has Ver%s" % version)

    texts = program_texts(pathlib.Path(src))
    quotes = re.findall(r"「([^」]*)」", text)
    if text.count("「") != len(quotes) or text.count("」") != len(quotes):
        fail("unbalanced 「」")
    if not quotes:
        fail("quotes no text of the program")
    for quote in dict.fromkeys(quotes):
        if "\n" in quote:
            fail("quote broken across lines: 「%s」" % quote)
            continue
        missing = [piece for piece in quote.split("…") if piece and piece not in texts]
        if missing:
            fail("「%s」 is not the program's text (not found: %s)" % (quote, ", ".join(repr(p) for p in missing)))
        else:
            print("ok: 「%s」" % quote)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
