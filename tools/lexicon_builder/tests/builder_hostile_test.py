"""The lexicon builder on input made to harm: texts the lookup protocol
cannot carry, media that are devices, pipes or too large, an output folder
where the memo file cannot be written or the disk fills up, and input with no
entries at all. A refused or failed build leaves the old table pair as it was.

    builder_hostile_test.py LEXICON_BUILDER [--asan]
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from hostile_inputs import MiB, Case, finish, run_cases, write  # noqa: E402

builder = sys.argv[1]
asan = '--asan' in sys.argv[2:]

HEADER = 'word,text1,text2,text3,categories,media,mediatype\r\n'
OLD_TABLE = b'the table of the previous build'
OLD_MEMO = b'the memo file of the previous build'


def course(rows, header=True, bom=False, media=None):
    """The input CSV (UTF-8), an output folder holding the previous build's pair, and media files."""
    def make(folder):
        text = (HEADER if header else '') + ''.join(rows)
        write(os.path.join(folder, 'in.csv'), (b'\xef\xbb\xbf' if bom else b'') + text.encode('utf-8'))
        os.mkdir(os.path.join(folder, 'out'))
        write(os.path.join(folder, 'out', 'Lexicon.DBF'), OLD_TABLE)
        write(os.path.join(folder, 'out', 'Lexicon.DBT'), OLD_MEMO)
        if media:
            media(folder)
    return make


def args(folder):
    return [os.path.join(folder, 'in.csv'), os.path.join(folder, 'out')]


def refused(line):
    return lambda folder: ['lexicon_builder: %s: %s' % (os.path.join(folder, 'in.csv'), line)]


def fifo(folder):
    os.mkfifo(os.path.join(folder, 'sound.wav'))


def sparse(size):
    def make(folder):
        with open(os.path.join(folder, 'sound.wav'), 'wb') as f:
            f.truncate(size)
    return make


def large_media(folder):
    write(os.path.join(folder, 'sound.wav'), bytes(range(256)) * 800)  # 200 KiB, no 0x1A issue in dBASE IV


def memo_is_a_folder(folder):
    os.remove(os.path.join(folder, 'out', 'Lexicon.DBT'))
    os.mkdir(os.path.join(folder, 'out', 'Lexicon.DBT'))
    write(os.path.join(folder, 'out', 'Lexicon.DBT', 'inside.txt'), b'a file of the user')


def input_is(path):
    def make(folder):
        course([])(folder)
        os.remove(os.path.join(folder, 'in.csv'))
        os.symlink(path, os.path.join(folder, 'in.csv'))
    return make


def media_is(path):
    def make(folder):
        os.symlink(path, os.path.join(folder, 'sound.wav'))
    return make


def table_written(folder):
    table = open(os.path.join(folder, 'out', 'Lexicon.DBF'), 'rb').read()
    if table == OLD_TABLE or len(table) < 32 or table[0] != 0x83 or int.from_bytes(table[4:8], 'little') != 0:
        return ['the empty table was not written: %r' % table[:8]]
    return []


NO_PARTS = ['out/Lexicon.DBF.part', 'out/Lexicon.DBT.part', 'out/Lexicon.DBF.old', 'out/Lexicon.DBT.old']
EMPTY_WARNING = ('lexicon_builder: warning: %s holds no entries (it is empty, or holds a header only): the table is '
                 'written without records, and every lookup will answer "*"')

cases = [
    Case('a tab in an answer text', course(['huis,"ho\tuse",b,c,,,\r\n']), args, 1,
         refused('line 2: text1 holds a tab (0x09) at character 3: the player shows answer texts as they are'),
         absent=NO_PARTS),
    Case('a line break in an answer text', course(['huis,a,"two\nlines",c,,,\r\n']), args, 1,
         refused('line 2: text2 holds a line feed (0x0A) at character 4: the player shows answer texts as they are'),
         absent=NO_PARTS),
    Case('a tab in the word', course(['"hu\tis",a,b,c,,,\r\n']), args, 1,
         refused('line 2: the word holds a tab (0x09) at character 3: requests are split at tabs, and no lookup '
                 'would find it'), absent=NO_PARTS),
    Case('a zero in the media type', course(['huis,a,b,c,,,"mp\x003"\r\n']), args, 1,
         refused('line 2: the media type holds a zero character (0x00) at character 3: the reply to a lookup is '
                 'split at tabs'), absent=NO_PARTS),
    Case('a device as media is not read', course(['huis,a,b,c,,sound.wav,wav\r\n'], media=media_is('/dev/zero')),
         args, 3, lambda f: ['lexicon_builder: %s: line 2: cannot read %s: it is a device, pipe or socket, not a file'
                             % (os.path.join(f, 'in.csv'), os.path.join(f, 'sound.wav'))], absent=NO_PARTS),
    Case('a pipe as media is not waited on', course(['huis,a,b,c,,sound.wav,wav\r\n'], media=fifo), args, 3,
         lambda f: ['lexicon_builder: %s: line 2: cannot read %s: it is a device, pipe or socket, not a file'
                    % (os.path.join(f, 'in.csv'), os.path.join(f, 'sound.wav'))], absent=NO_PARTS),
    Case('media of 33 MiB are refused', course(['huis,a,b,c,,sound.wav,wav\r\n'], media=sparse(33 * MiB)), args, 3,
         lambda f: ['lexicon_builder: %s: line 2: cannot read %s: it is larger than the %d bytes read here'
                    % (os.path.join(f, 'in.csv'), os.path.join(f, 'sound.wav'), 32 * MiB)], absent=NO_PARTS),
    Case('a device as the input', input_is('/dev/zero'), args, 3,
         lambda f: ['lexicon_builder: cannot read %s: it is a device, pipe or socket, not a file'
                    % os.path.join(f, 'in.csv')], absent=NO_PARTS),
    Case('a folder where the memo file goes', course(['huis,a,b,c,,,\r\n'], media=memo_is_a_folder), args, 3,
         lambda f: ['lexicon_builder: cannot write the table: {0}/Lexicon.DBT is a folder: nothing was written; '
                    '{0}/Lexicon.DBF and {0}/Lexicon.DBT are as they were'.format(os.path.join(f, 'out'))],
         absent=NO_PARTS),
    Case('the disk fills up while the memo file is written',
         course(['huis,a,b,c,,sound.wav,wav\r\n'], media=large_media), lambda f: ['--dbase4'] + args(f), 3,
         lambda f: ['lexicon_builder: cannot write the table: cannot write {0}/Lexicon.DBT.part: File too large; '
                    '{0}/Lexicon.DBF and {0}/Lexicon.DBT are as they were'.format(os.path.join(f, 'out'))],
         absent=NO_PARTS, file_size_limit=64 * 1024),
] + [
    Case('an input with no entries: %s' % what, course([], header=header, bom=bom), args, 0,
         lambda f: [EMPTY_WARNING % os.path.join(f, 'in.csv')], outputs=['out/Lexicon.DBF', 'out/Lexicon.DBT'],
         absent=NO_PARTS, check=table_written)
    for what, header, bom in (('an empty file', False, False), ('a byte order mark only', False, True),
                              ('a header only', True, False))
]

finish('builder_hostile_test', run_cases(builder, cases, asan))
