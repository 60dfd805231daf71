#!/usr/bin/python3
"""Writes dxf/code_page_tables.cpp: the single-byte Windows code pages that
the names of older drawings may be written in, as tables of the characters
of the bytes 0x80 to 0xFF, taken from Python's codecs. Run from anywhere:
    tools/make_code_page_tables.py

A byte Python's codec leaves without a character reads as ICU (and so a Qt
built with ICU) reads it, so that every platform names layers as the Linux
build always has:
- a byte from 0x80 to 0x9F is the C1 control of its number, as Windows
  itself reads it;
- Windows-874's private-use letters of Microsoft's table, and Windows-1253's
  0xAA as U+00AA, as ICU's tables have them;
- any other such byte has no character (0): the reader drops it.
"""
import codecs
import os

CODE_PAGES = [874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]

# Characters ICU gives bytes that Python's codecs leave undefined, beyond the
# C1 controls.
ICU_EXTRA = {
    874: {0xDB: 0xF8C1, 0xDC: 0xF8C2, 0xDD: 0xF8C3, 0xDE: 0xF8C4,
          0xFC: 0xF8C5, 0xFD: 0xF8C6, 0xFE: 0xF8C7, 0xFF: 0xF8C8},
    1253: {0xAA: 0x00AA},
}


def character(code_page, byte):
    try:
        text = bytes([byte]).decode(f"cp{code_page}")
    except UnicodeDecodeError:
        if byte <= 0x9F:
            return byte
        return ICU_EXTRA.get(code_page, {}).get(byte, 0)
    if len(text) != 1:
        raise SystemExit(f"cp{code_page} gives 0x{byte:02X} {len(text)} characters")
    return ord(text)


def table(code_page):
    high = [character(code_page, byte) for byte in range(0x80, 0x100)]
    rows = []
    for start in range(0, 128, 8):
        rows.append("        " + ", ".join(f"0x{c:04X}" for c in high[start:start + 8]) + ",")
    return f"    {{{code_page}, {{{{\n" + "\n".join(rows) + "\n    }}},"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for code_page in CODE_PAGES:
        codecs.lookup(f"cp{code_page}")
    source = f"""// Written by tools/make_code_page_tables.py from Python's codecs; do not edit.
#include "dxf/code_page_tables.h"

#include <algorithm>

namespace dxf {{

namespace {{

struct CodePageTable {{
    int number;
    HighHalf high;
}};

// clang-format off
constexpr CodePageTable TABLES[] = {{
{chr(10).join(table(code_page) for code_page in CODE_PAGES)}
}};
// clang-format on

constexpr int NUMBERS[] = {{{", ".join(str(code_page) for code_page in CODE_PAGES)}}};

}} // namespace

const HighHalf *single_byte_code_page(int number)
{{
    const auto *found = std::find_if(std::begin(TABLES), std::end(TABLES),
                                     [number](const CodePageTable &table) {{ return table.number == number; }});
    return found == std::end(TABLES) ? nullptr : &found->high;
}}

std::span<const int> single_byte_code_pages() {{ return NUMBERS; }}

}} // namespace dxf
"""
    with open(os.path.join(here, "..", "dxf", "code_page_tables.cpp"), "w", encoding="utf-8") as out:
        out.write(source)


main()
