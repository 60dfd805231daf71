#!/usr/bin/python3
"""Writes the drawings of tests/dxf/data/ whose layer names are in a code
page, as a real writer (ezdxf, Debian's python3-ezdxf) saves them: one LINE
from (0, i) to (3, i + 4) on each layer. Run from the repository's root:
    tools/make_code_page_drawings.py
"""
import os

import ezdxf

DRAWINGS = [
    ("R2000", "cp1254", ["DÖŞEME", "KAPİ", "Çatı", "DEME"]),
    ("R2004", "cp1252", ["Façade", "Größe", "Été"]),
    ("R2000", "cp1251", ["Стена", "Пол"]),
    ("R2010", "cp1254", ["DÖŞEME", "KAPİ", "Çatı", "DEME"]),
]

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dxf", "data")
for version, encoding, names in DRAWINGS:
    doc = ezdxf.new(version)
    doc.encoding = encoding
    doc.header["$INSUNITS"] = 4
    space = doc.modelspace()
    for i, name in enumerate(names):
        doc.layers.add(name)
        space.add_line((0, i), (3, i + 4), dxfattribs={"layer": name})
    doc.saveas(os.path.join(here, f"{version.lower()}_{encoding}.dxf"))
