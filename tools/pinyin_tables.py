#!/usr/bin/env python3
"""Builds the pinyin-initials tables from the Unihan readings.

Writes, relative to the repository root:
  data/pinyin/initials.txt      one initial letter per character U+4E00..U+9FA5
  data/pinyin/polyphones.txt    the characters listed with several initials
  src/market/PinyinTables.cpp   the same two tables as C++ data

Sources (Debian package unicode-data):
  main letter   the first kMandarin reading (the customary one), else the first
                reading of kHanyuPinyin, kXHC1983 or kTGHZ2013;
  polyphones    characters of the GB2312 set (the common characters) whose readings
                in the Xiandai Hanyu Cidian (kXHC1983) begin with more than one
                distinct letter; the usual reading's letter comes first.
data/pinyin/overrides.txt is applied last.

Usage: tools/pinyin_tables.py [--unihan PATH] [--check]
  --check  write nothing; exit 1 when a committed output differs from what the
           sources give.
"""

import argparse
import bz2
import io
import pathlib
import sys
import unicodedata
import zipfile

FIRST, LAST = 0x4E00, 0x9FA5
MAX_LETTERS = 7  # the C++ entry holds up to 7 letters and a NUL
LETTERS_PER_LINE = 64

ROOT = pathlib.Path(__file__).resolve().parent.parent
OVERRIDES = ROOT / "data/pinyin/overrides.txt"
OUT_MAIN = ROOT / "data/pinyin/initials.txt"
OUT_POLY = ROOT / "data/pinyin/polyphones.txt"
OUT_CPP = ROOT / "src/market/PinyinTables.cpp"

DEFAULT_UNIHAN = [
    pathlib.Path("/usr/share/unicode/Unihan_Readings.txt.bz2"),
    pathlib.Path("/usr/share/unicode/Unihan_Readings.txt"),
    pathlib.Path("/usr/share/unicode/Unihan.zip"),
]


def open_readings(path):
    if path.suffix == ".bz2":
        return io.TextIOWrapper(bz2.open(path), encoding="utf-8")
    if path.suffix == ".zip":
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open("Unihan_Readings.txt"), encoding="utf-8")
    return open(path, encoding="utf-8")


def load_readings(path):
    fields = {}
    with open_readings(path) as stream:
        for line in stream:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            cp = int(code[2:], 16)
            if FIRST <= cp <= LAST:
                fields.setdefault(cp, {})[field] = value
    return fields


def syllables(field, value):
    """The readings of one Unihan field, in the order the field lists them."""
    if field == "kHanyuPinyin":  # "10002.050:dīng,zhēng 10003.010:..."
        return [r for entry in value.split() for r in entry.split(":", 1)[1].split(",")]
    if field in ("kXHC1983", "kTGHZ2013"):  # "0252.010:dīng 1472.010:zhēng"
        return [entry.split(":", 1)[1] for entry in value.split()]
    return value.split()  # kMandarin


def initial(syllable):
    # Decomposition strips the tone marks (ǹ, ḿ, ê) so the base letter remains.
    for ch in unicodedata.normalize("NFKD", syllable):
        if "a" <= ch.lower() <= "z":
            return ch.upper()
    raise ValueError(f"no letter in reading {syllable!r}")


def distinct_initials(readings):
    letters = []
    for r in readings:
        letter = initial(r)
        if letter not in letters:
            letters.append(letter)
    return letters


def is_common(cp):
    try:
        chr(cp).encode("gb2312")
        return True
    except UnicodeEncodeError:
        return False


def load_overrides():
    overrides = {}
    for number, line in enumerate(OVERRIDES.read_text(encoding="utf-8").splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        parts = line.split()
        if len(parts) != 3 or not parts[0].startswith("U+"):
            sys.exit(f"{OVERRIDES}:{number}: expected 'U+XXXX <char> <letters>'")
        cp = int(parts[0][2:], 16)
        if chr(cp) != parts[1] or not parts[2].isascii() or not parts[2].isupper():
            sys.exit(f"{OVERRIDES}:{number}: code point, character and letters disagree")
        overrides[cp] = parts[2]
    return overrides


def build_tables(fields, overrides):
    main = []
    polyphones = {}
    for cp in range(FIRST, LAST + 1):
        readings = fields.get(cp, {})
        letter = None
        for field in ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013"):
            if field in readings:
                letter = initial(syllables(field, readings[field])[0])
                break
        if "kXHC1983" in readings and is_common(cp):
            letters = distinct_initials(syllables("kXHC1983", readings["kXHC1983"]))
            if len(letters) > 1:
                if letter in letters:
                    letters.remove(letter)
                    letters.insert(0, letter)
                polyphones[cp] = "".join(letters)
        if cp in overrides:
            chosen = overrides[cp]
            if len(chosen) == 1:
                letter = chosen
                polyphones.pop(cp, None)
            else:
                polyphones[cp] = chosen
                if letter not in chosen:
                    letter = chosen[0]
        if letter is None:
            sys.exit(f"U+{cp:04X} has no reading; add it to {OVERRIDES.name}")
        main.append(letter)

    bad = sorted(set(main) & set("IUV"))
    if bad:
        sys.exit(f"pinyin syllables never begin with {bad}: check the readings")
    for cp, letters in polyphones.items():
        if len(letters) > MAX_LETTERS or len(set(letters)) != len(letters):
            sys.exit(f"U+{cp:04X}: bad alternatives {letters}")
    return "".join(main), polyphones


HEADER = "Generated by tools/pinyin_tables.py from the Unihan readings (package unicode-data)."


def render_main(main):
    lines = [
        f"# {HEADER}",
        "# Initial letter of the usual Mandarin reading of every character U+4E00..U+9FA5.",
        f"# Each line: the first code point in hex, then {LETTERS_PER_LINE} letters.",
    ]
    for start in range(0, len(main), LETTERS_PER_LINE):
        lines.append(f"{FIRST + start:04X} {main[start:start + LETTERS_PER_LINE]}")
    return "\n".join(lines) + "\n"


def render_polyphones(polyphones):
    lines = [
        f"# {HEADER}",
        "# Characters listed with several initial letters, the usual one first.",
        f"# {len(polyphones)} entries; each line: code point, character, letters.",
    ]
    for cp in sorted(polyphones):
        lines.append(f"U+{cp:04X} {chr(cp)} {polyphones[cp]}")
    return "\n".join(lines) + "\n"


def render_cpp(main, polyphones):
    out = [
        f"// {HEADER}",
        "// Do not edit: change data/pinyin/overrides.txt or the generator and run it again.",
        '#include "market/PinyinTables.h"',
        "",
        "namespace ostrel::pinyin {",
        "",
        "namespace {",
        "",
        "constexpr char kMainLetters[] =",
    ]
    for start in range(0, len(main), LETTERS_PER_LINE):
        end = ";" if start + LETTERS_PER_LINE >= len(main) else ""
        out.append(f'    "{main[start:start + LETTERS_PER_LINE]}"{end}  // U+{FIRST + start:04X}')
    out += [
        "",
        f"constexpr PolyphoneEntry kPolyphones[{len(polyphones)}] = {{",
    ]
    for cp in sorted(polyphones):
        out.append(f'    {{0x{cp:04X}, "{polyphones[cp]}"}},')
    out += [
        "};",
        "",
        "}  // namespace",
        "",
        "static_assert(sizeof(kMainLetters) == kMainTableSize + 1);",
        "",
        "std::string_view mainLetters() { return {kMainLetters, kMainTableSize}; }",
        "",
        "std::span<const PolyphoneEntry> polyphoneEntries() { return kPolyphones; }",
        "",
        "}  // namespace ostrel::pinyin",
    ]
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", type=pathlib.Path, help="Unihan_Readings.txt(.bz2) or Unihan.zip")
    parser.add_argument("--check", action="store_true", help="compare with the committed outputs")
    args = parser.parse_args()

    source = args.unihan or next((p for p in DEFAULT_UNIHAN if p.exists()), None)
    if source is None or not source.exists():
        sys.exit("Unihan readings not found: install unicode-data or pass --unihan")

    main_letters, polyphones = build_tables(load_readings(source), load_overrides())
    outputs = {
        OUT_MAIN: render_main(main_letters),
        OUT_POLY: render_polyphones(polyphones),
        OUT_CPP: render_cpp(main_letters, polyphones),
    }
    if args.check:
        stale = [p for p, text in outputs.items() if not p.exists() or p.read_text(encoding="utf-8") != text]
        for p in stale:
            print(f"out of date: {p.relative_to(ROOT)}", file=sys.stderr)
        return 1 if stale else 0
    for path, text in outputs.items():
        path.write_text(text, encoding="utf-8")
    print(f"{len(main_letters)} main letters, {len(polyphones)} polyphones")
    return 0


if __name__ == "__main__":
    sys.exit(main())
