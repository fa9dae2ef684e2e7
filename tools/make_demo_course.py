#!/usr/bin/env python3
"""Writes a complete demo course: the content tree the starter checks, the UI
texts it reads, the menu pictures (drawn with ImageMagick) and the lexicon.

    make_demo_course.py OUTPUT_FOLDER [--no-practice] [--ui-lines N]
                        [--lexicon-builder PROGRAM] [--web-player]

With --lexicon-builder the lexicon is made by our lexicon builder from
demo_lexicon.csv beside this script, with short sounds (WAV) and pictures as
the entries' media; without it the lexicon table is empty.

With --web-player the course declares a web player: WebPlayer.ini at the root
names Web/practice.html and Web/test.html; the practice page and the client
module come from web/ (the demo course's web player), the test page is a
minimal one. The starter then serves the course on the loopback address.

The pictures are drawn so that the hot spots of the default layout and the
menu items sit where the starter expects them; tests compare pixels against
the same files, so nothing here needs to be exact beyond the sizes.
"""
import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

MENU_W, MENU_H = 640, 480

# Menu items: name, left, top, width, height (the pointer-over picture's size).
ITEMS = [
    ("Oefen", 65, 313, 120, 36, "Practice"),
    ("Test", 456, 313, 120, 36, "Test"),
    ("Einde", 290, 423, 96, 26, "End"),
]

# Hot spots of the default layout, (left, top, right, bottom), inclusive.
START_SPOTS = [
    ("Help", (9, 10, 66, 25)),
    ("About", (535, 7, 623, 25)),
    ("Publisher", (11, 456, 101, 469)),
    ("Maker", (468, 456, 630, 468)),
    ("Start", (331, 275, 589, 316)),
]

UI_LINES = [
    "Quorvel demo course texts",
    "line 1 is not read",
    "line 2 is not read",
    "No browser with a plug-in folder was found.",
    "Please install a web browser and start the course again.",
    "Do you want to save your report?",
    "The report could not be saved.",
    "Do you want to try again?",
    "The page cannot be found",
    "The course is still open in your browser.",
    "Closing now ends the course.",
    "Do you really want to close?",
    "The browser could not be started.",
    "This part of the course is already open.",
    "Please use the browser window.",
    "Quorvel",
    "Yes",
    "No",
]

FONT = "DejaVu-Sans"


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def picture(path, width, height, background, drawing):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    convert("-size", f"{width}x{height}", f"xc:{background}", "-font", FONT, *drawing,
            "-quality", "92", "-sampling-factor", "1x1", path)


def box(rect, fill, stroke="white"):
    l, t, r, b = rect
    return ["-fill", fill, "-stroke", stroke, "-draw", f"rectangle {l},{t} {r},{b}", "-stroke", "none"]


def label(x, y, text, size=12, fill="white"):
    return ["-fill", fill, "-pointsize", str(size), "-annotate", f"+{x}+{y}", text]


def make_pictures(root):
    images = os.path.join(root, "UI", "images")
    start = ["-fill", "#24406e", "-draw", f"rectangle 0,0 {MENU_W},{MENU_H // 2}"]
    start += label(170, 200, "Quorvel demo course", 30)
    for name, rect in START_SPOTS:
        start += box(rect, "#c8a040" if name == "Start" else "#3a6ea5")
        start += label(rect[0] + 4, rect[3] - 3, name, 11 if name != "Start" else 20)
    picture(os.path.join(images, "MainStart.jpg"), MENU_W, MENU_H, "#10233f", start)

    menu = label(220, 120, "Choose a part", 28)
    for _, left, top, w, h, text in ITEMS:
        menu += box((left, top, left + w - 1, top + h - 1), "#2d5a8c")
        menu += label(left + 10, top + h - 10, text, 16)
    picture(os.path.join(images, "Main.jpg"), MENU_W, MENU_H, "#1b3550", menu)

    for name, _, _, w, h, text in ITEMS:
        picture(os.path.join(images, f"ME_{name}.jpg"), w, h, "#e0b040",
                label(10, h - 10, text, 16, "black"))
        picture(os.path.join(images, f"MD_{name}.jpg"), w, h, "#a03020",
                label(12, h - 8, text, 16, "white"))

    picture(os.path.join(root, "about", "about.jpg"), 400, 300, "#303030",
            label(40, 140, "Quorvel demo course", 24) + label(40, 180, "Made with the Quorvel starter", 14))


def write_text(path, text, newline="\r\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="cp1252", newline=newline) as f:
        f.write(text)


def make_pages(root, practice):
    page = "<html><head><title>{0}</title></head><body><h1>{0}</h1></body></html>\n"
    write_text(os.path.join(root, "help", "help.html"), page.format("Help"))
    write_text(os.path.join(root, "content", "test", "start.html"), page.format("Test"))
    if practice:
        write_text(os.path.join(root, "content", "oefen", "start.html"), page.format("Practice"))


WEB_PLAYER_MARKER = "[WebPlayer]\r\nPractice=Web/practice.html\r\nTest=Web/test.html\r\n"
WEB_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{0}</title></head>
<body><h1>{0}</h1><p id="status">The web player page goes here.</p></body></html>
"""


def make_ui_texts(root, lines):
    texts = UI_LINES[:lines] if lines is not None else UI_LINES
    write_text(os.path.join(root, "UI", "texts", "UI.txt"), "".join(t + "\r\n" for t in texts), newline="")


# An empty lexicon table: dBASE III with memo, the fields the lookups read.
LEXICON_FIELDS = [("VELD1", "C", 50), ("VELD2", "C", 254), ("VELD3", "C", 254), ("VELD4", "C", 100),
                  ("LEXTYPE", "C", 20), ("BLOBTYPE", "C", 4), ("BLOB", "M", 10)]


def make_lexicon(root):
    folder = os.path.join(root, "Lexicon")
    os.makedirs(folder, exist_ok=True)
    header_len = 32 + 32 * len(LEXICON_FIELDS) + 1
    record_len = 1 + sum(w for _, _, w in LEXICON_FIELDS)
    header = struct.pack("<BBBBIHH20x", 0x83, 126, 1, 1, 0, header_len, record_len)
    fields = b"".join(struct.pack("<11sc4xBB14x", n.encode(), t.encode(), w, 0) for n, t, w in LEXICON_FIELDS)
    with open(os.path.join(folder, "Lexicon.DBF"), "wb") as f:
        f.write(header + fields + b"\r" + b"\x1a")
    with open(os.path.join(folder, "Lexicon.DBT"), "wb") as f:
        f.write(struct.pack("<I", 1) + bytes(508))


WEB_SOURCES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web")
WEB_PLAYER_FILES = ["practice.html", "practice.js", "quorvel-client.js"]


def make_web_player(root):
    """The marker that makes the starter serve the course to today's browsers, and its pages."""
    write_text(os.path.join(root, "WebPlayer.ini"), WEB_PLAYER_MARKER, newline="")
    os.makedirs(os.path.join(root, "Web"), exist_ok=True)
    for name in WEB_PLAYER_FILES:
        shutil.copyfile(os.path.join(WEB_SOURCES, name), os.path.join(root, "Web", name))
    path = os.path.join(root, "Web", "test.html")
    if not os.path.exists(path):  # a real page put there is kept
        write_text(path, WEB_PAGE.format("Test"))


DEMO_LEXICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_lexicon.csv")


def tone(path, frequency, seconds=0.4, rate=8000):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(rate)
        w.writeframes(bytes(int(128 + 60 * math.sin(2 * math.pi * frequency * i / rate))
                            for i in range(int(rate * seconds))))


def make_built_lexicon(root, builder):
    """The demo lexicon through the builder, with the media its CSV names."""
    folder = os.path.join(root, "Lexicon")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        csv_path = os.path.join(work, "lexicon.csv")
        shutil.copyfile(DEMO_LEXICON, csv_path)
        for i, name in enumerate(["huis", "boom", "lopen", "zee"]):
            tone(os.path.join(work, "sounds", name + ".wav"), 330 + 110 * i)
        for name, colour in [("kaas", "#e8c040"), ("fiets", "#4070c0")]:
            picture(os.path.join(work, "pictures", name + ".jpg"), 120, 90, colour, label(10, 50, name, 18))
        # dBASE IV memos carry their length, so sounds may hold any byte.
        subprocess.run([builder, "--dbase4", csv_path, folder], check=True, stdout=subprocess.DEVNULL)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("output")
    p.add_argument("--no-practice", action="store_true", help="a test-only course (no practice start page)")
    p.add_argument("--ui-lines", type=int, help="write only the first N lines of the UI texts")
    p.add_argument("--lexicon-builder", help="the lexicon builder program, to fill the lexicon")
    p.add_argument("--web-player", action="store_true", help="declare a web player and carry its page")
    args = p.parse_args()
    if shutil.which("convert") is None:
        sys.exit("make_demo_course: ImageMagick's convert is needed")
    root = os.path.abspath(args.output)
    os.makedirs(root, exist_ok=True)
    make_pictures(root)
    make_pages(root, not args.no_practice)
    make_ui_texts(root, args.ui_lines)
    if args.web_player:
        make_web_player(root)
    if args.lexicon_builder:
        make_built_lexicon(root, args.lexicon_builder)
    else:
        make_lexicon(root)
    print(root)


if __name__ == "__main__":
    main()
