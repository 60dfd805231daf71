#!/usr/bin/env python3
"""Checks the packaged AppStream metainfo against what it describes: the
desktop entry it launches (name and summary), the README's pictures (the
screenshots, in the README's order and with its captions) and the package's
version (the newest release). The format itself is left to appstreamcli.

Usage: check_metainfo.py METAINFO DESKTOP_FILE README VERSION
Prints one line per fault and exits 1 when there is any."""

import configparser
import os
import re
import sys
import xml.etree.ElementTree as ET

LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def untranslated(parent, tag):
    return [e for e in parent.findall(tag) if LANG not in e.attrib]


def text_of(parent, tag, lang=None):
    for element in parent.findall(tag):
        if element.attrib.get(LANG) == lang:
            return (element.text or "").strip()
    return None


def desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str  # keys keep their case: Comment[en]
    with open(path, encoding="utf-8") as file:
        parser.read_file(file)
    return parser["Desktop Entry"]


def readme_pictures(path):
    """(file name, caption) of each picture of docs/ in the README, in order."""
    with open(path, encoding="utf-8") as file:
        return [(name, caption) for caption, name in re.findall(r"!\[([^\]]*)\]\(docs/([^)\s]+)\)", file.read())]


def check(metainfo, desktop_file, readme, version):
    faults = []
    component = ET.parse(metainfo).getroot()
    entry = desktop_entry(desktop_file)

    launchables = [e.text for e in component.findall("launchable") if e.get("type") == "desktop-id"]
    if launchables != [os.path.basename(desktop_file)]:
        faults.append(f"launchable {launchables}, not the packaged {os.path.basename(desktop_file)}")
    if text_of(component, "name") != entry.get("Name"):
        faults.append(f"name {text_of(component, 'name')!r}, not the desktop entry's {entry.get('Name')!r}")
    for lang, key in ((None, "Comment"), ("en", "Comment[en]")):
        if text_of(component, "summary", lang) != entry.get(key):
            faults.append(f"summary ({lang or 'default'}) {text_of(component, 'summary', lang)!r} "
                          f"is not the desktop entry's {key} {entry.get(key)!r}")

    description = component.find("description")
    if description is None or not untranslated(description, "p") or \
            not [p for p in description.findall("p") if p.get(LANG) == "en"]:
        faults.append("the description lacks a paragraph in the default language or in English")

    shots = []
    for shot in component.findall("screenshots/screenshot"):
        images = [i.text.strip() for i in shot.findall("image") if i.get("type") == "source"]
        if len(images) != 1 or not images[0].startswith("https://"):
            faults.append(f"a screenshot needs one https source image, not {images}")
            continue
        shots.append((images[0].rsplit("/", 1)[-1], text_of(shot, "caption")))
    pictures = readme_pictures(readme)
    if not pictures:
        faults.append("the README shows no picture of docs/")
    if shots != pictures:
        faults.append(f"screenshots {shots} are not the README's pictures {pictures}")
    docs = os.path.join(os.path.dirname(readme), "docs")
    for name, _ in pictures:
        if not os.path.isfile(os.path.join(docs, name)):
            faults.append(f"docs/{name} does not exist")
    defaults = [s for s in component.findall("screenshots/screenshot") if s.get("type") == "default"]
    if len(defaults) != 1 or component.find("screenshots/screenshot") is not defaults[0]:
        faults.append("the first screenshot, and it alone, must be the default")

    releases = component.findall("releases/release")
    if not releases or releases[0].get("version") != version:
        newest = releases[0].get("version") if releases else None
        faults.append(f"the newest release is {newest}, not the package's {version}")
    elif not re.fullmatch(r"\d{4}-\d{2}-\d{2}", releases[0].get("date", "")):
        faults.append(f"release {version} has no date YYYY-MM-DD")
    return faults


def main():
    if len(sys.argv) != 5:
        print("Usage: check_metainfo.py METAINFO DESKTOP_FILE README VERSION", file=sys.stderr)
        return 2
    faults = check(*sys.argv[1:])
    for fault in faults:
        print(f"metainfo: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
