"""Checks a picture of Tarvelo's main window for the sidebar and the page
header: the dark sidebar on the left, in it one orange button (the selected
menu entry) of a button's height with the other entries below it, and the
page header's frame with its light title on the right.

Usage: check_window_shot.py PICTURE
Exit status 0 when the picture shows both, 1 (with the reasons) otherwise.
"""

import subprocess
import sys

SIDEBAR = (0x02, 0x06, 0x17)
ORANGE = (0xF9, 0x73, 0x16)
HEADER = (0x11, 0x18, 0x27)
SIDEBAR_WIDTH = 270
MENU_TOP = 150


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return width, height, raw


def near(colour, wanted, slack=12):
    return all(abs(a - b) <= slack for a, b in zip(colour, wanted))


def main():
    width, height, raw = pixels(sys.argv[1])

    def at(x, y):
        i = 3 * (y * width + x)
        return tuple(raw[i:i + 3])

    problems = []
    if width < 1000 or height < 600:
        problems.append(f"the picture is {width}x{height}, not a main window")
        print("\n".join(problems))
        return 1

    # The sidebar's background, below the menu and beside its entries.
    if not near(at(SIDEBAR_WIDTH - 6, height // 2), SIDEBAR):
        problems.append(f"no sidebar background at the left: {at(SIDEBAR_WIDTH - 6, height // 2)}")

    # Orange runs down a column through the menu buttons' right part, beside their texts and below
    # the logo and the product's name.
    column = SIDEBAR_WIDTH - 36
    runs, start = [], None
    for y in range(MENU_TOP, height):
        orange = near(at(column, y), ORANGE, 24)
        if orange and start is None:
            start = y
        if not orange and start is not None:
            runs.append((start, y - start))
            start = None
    if start is not None:
        runs.append((start, height - start))
    if len(runs) != 1:
        problems.append(f"{len(runs)} orange blocks in the sidebar instead of one selected entry: {runs}")
    elif not 24 <= runs[0][1] <= 64:
        problems.append(f"the selected entry is {runs[0][1]} px tall, not a button's height")
    else:
        # The other entries' light text below the selected one.
        top = runs[0][0] + runs[0][1]
        texts = sum(1 for y in range(top, height - 80) for x in range(30, 200)
                    if min(at(x, y)) > 150)
        if texts < 500:
            problems.append(f"no menu entries below the selected one ({texts} light pixels)")

    # The page header: its frame across the top of the page, a light title in it.
    header_y = next((y for y in range(10, 120) if near(at(width // 2, y), HEADER, 6)), None)
    if header_y is None:
        problems.append(f"no page header frame at the top: {at(width // 2, 60)}")
    else:
        title = sum(1 for y in range(header_y, header_y + 60) for x in range(SIDEBAR_WIDTH + 20, SIDEBAR_WIDTH + 260)
                    if min(at(x, y)) > 200)
        if title < 100:
            problems.append(f"no title in the page header ({title} light pixels)")

    if problems:
        print("\n".join(problems))
        return 1
    print("window picture: sidebar with one selected entry, page header with its title")
    return 0


if __name__ == "__main__":
    sys.exit(main())
