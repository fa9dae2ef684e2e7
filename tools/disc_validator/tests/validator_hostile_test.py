"""The disc validator on courses made to harm: lexicon tables whose memo
check took time that grew with the square of the records, a UI text file of
64 MiB of short lines, folders that cannot be read, links that loop, and a
UI text file that is a folder or a pipe.

    validator_hostile_test.py DISC_VALIDATOR DEMO_COURSE [--asan]
"""

import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from hostile_inputs import MiB, Case, finish, run_cases, write  # noqa: E402

validator, demo = sys.argv[1], sys.argv[2]
asan = '--asan' in sys.argv[3:]

RECORDS = 20000
FIELDS = [(b'VELD1', b'C', 50), (b'VELD2', b'C', 254), (b'VELD3', b'C', 254), (b'VELD4', b'C', 100),
          (b'LEXTYPE', b'C', 40), (b'BLOBTYPE', b'C', 4), (b'BLOB', b'M', 10)]


def dbase3_table(blocks):
    """A dBASE III table with memo (0x83) whose record i is the word wI with its media in memo block blocks[i]."""
    header_length = 32 + 32 * len(FIELDS) + 1
    record_length = 1 + sum(width for _, _, width in FIELDS)
    out = bytearray(32)
    out[0:4] = bytes([0x83, 124, 1, 1])
    struct.pack_into('<IHH', out, 4, len(blocks), header_length, record_length)
    for name, kind, width in FIELDS:
        field = bytearray(32)
        field[0:len(name)] = name
        field[11] = kind[0]
        field[16] = width
        out += field
    out += b'\r'
    # Empty answer texts unscramble to empty texts: nothing else to find.
    blank = b' ' * (254 + 254 + 100 + 40)
    for i, block in enumerate(blocks):
        out += b' ' + ('w%d' % i).encode().ljust(50) + blank + b'wav ' + str(block).rjust(10).encode()
    return bytes(out + b'\x1a')


def dbase3_memo(memos, mark):
    """Memo blocks of 512 bytes: block 0 the header, then each memo followed by `mark`."""
    out = bytearray(512)
    out[16] = 3
    blocks = []
    for memo in memos:
        blocks.append(len(out) // 512)
        out += memo + mark
        out += bytes(-len(out) % 512)
    struct.pack_into('<I', out, 0, len(out) // 512)
    return bytes(out), blocks


def course(change):
    def make(folder):
        shutil.copytree(demo, os.path.join(folder, 'course'), symlinks=True)
        change(os.path.join(folder, 'course'))
    return make


def lexicon(memos, mark, shared=False):
    def change(root):
        memo, blocks = dbase3_memo(memos, mark)
        write(os.path.join(root, 'Lexicon', 'Lexicon.DBT'), memo)
        write(os.path.join(root, 'Lexicon', 'Lexicon.DBF'), dbase3_table([blocks[0]] * RECORDS if shared else blocks))
    return change


def huge_ui_texts(root):
    path = os.path.join(root, 'UI', 'texts', 'UI.txt')
    text = open(path, 'rb').read()
    with open(path, 'ab') as f:
        if not text.endswith(b'\r\n'):
            f.write(b'\r\n')
        f.write(b'a\r\n' * ((64 * MiB - len(text)) // 3))


def ui_text_lines(folder):
    data = open(os.path.join(folder, 'course', 'UI', 'texts', 'UI.txt'), 'rb').read()
    breaks = data.replace(b'\r\n', b'\n').replace(b'\r', b'\n')
    lines = breaks.count(b'\n') + (0 if breaks.endswith(b'\n') or not breaks else 1)
    return ['info: \\UI\\texts\\UI.txt has %d lines (%d bytes); the starter reads lines 3 to 17' % (lines, len(data)),
            SUMMARY_GOOD]


def ui_texts_is(kind):
    def change(root):
        path = os.path.join(root, 'UI', 'texts', 'UI.txt')
        os.remove(path)
        if kind == 'folder':
            os.mkdir(path)
        else:
            os.mkfifo(path)
    return change


def unreadable_images(root):
    os.chmod(os.path.join(root, 'UI', 'images'), 0)


def root_loop(folder):
    os.symlink('loop', os.path.join(folder, 'loop'))


def images_loop(root):
    images = os.path.join(root, 'UI', 'images')
    shutil.rmtree(images)
    os.symlink('images', images)


def args(folder):
    return [os.path.join(folder, 'course')]


SUMMARY_GOOD = 'summary: 0 errors, 0 warnings: the disc is good'
TABLE = ('info: the lexicon table \\Lexicon\\Lexicon.DBF: dBASE III with memo, %d records, 0 of them deleted '
         '(lookups pass over them)' % RECORDS)
# In the order the starter asks for them.
IMAGES = ['\\UI\\images\\%s.jpg' % n for n in ('MainStart', 'Main', 'ME_Oefen', 'MD_Oefen', 'ME_Test', 'MD_Test',
                                                'ME_Einde', 'MD_Einde')]
UI_CONSEQUENCE = (': the starter shows an error as its menu window is created, then loads no pictures and no layout, '
                  'and every course text is empty')


def unreachable_images(reason):
    def lines(folder):
        found = ['error: the folder \\UI\\images cannot be read: %s: 8 required files (%s) cannot be checked'
                 % (reason, ', '.join(IMAGES))]
        return found
    return lines


cases = [
    Case('%d memos that end in a single mark' % RECORDS, course(lexicon([b'sound'] * RECORDS, b'\x1a')), args, 0,
         [TABLE, SUMMARY_GOOD], memory_mib=96),
    Case('%d records pointing at one memo of 8 MiB' % RECORDS,
         course(lexicon([b'x' * (8 * MiB)], b'\x1a\x1a', shared=True)), args, 0, [TABLE, SUMMARY_GOOD],
         memory_mib=96),
    Case('%d memos without an end mark' % RECORDS, course(lexicon([b'sound'] * RECORDS, b'')), args, 1,
         [TABLE, 'error: %d more faulty records of \\Lexicon\\Lexicon.DBF are not listed' % (RECORDS - 25),
          'error: record 1 ("w0"): memo block 1: a memo has no end mark (10240512 bytes, blocks of '
          '512): its media lookup answers "*"'], memory_mib=96),
    Case('a UI text file of 64 MiB of short lines', course(huge_ui_texts), args, 0, ui_text_lines),
    Case('a UI text file that is a folder', course(ui_texts_is('folder')), args, 1,
         ['error: \\UI\\texts\\UI.txt is a folder, not a file' + UI_CONSEQUENCE]),
    Case('a UI text file that is a pipe', course(ui_texts_is('pipe')), args, 1,
         ['error: \\UI\\texts\\UI.txt is no file but a device, pipe or socket' + UI_CONSEQUENCE]),
    Case('a folder of required files that links to itself', course(images_loop), args, 1,
         unreachable_images('Too many levels of symbolic links')),
    Case('a folder of required files that cannot be read', course(unreadable_images), args, 1,
         unreachable_images('Permission denied'), as_nobody=True),
    Case('a course folder that links to itself', root_loop, lambda f: [os.path.join(f, 'loop')], 3,
         lambda f: ['disc_validator: cannot read %s: Too many levels of symbolic links' % os.path.join(f, 'loop')]),
]

finish('validator_hostile_test', run_cases(validator, cases, asan))
