"""The report inspector on reports made to harm: archives that inflate far
beyond their size, entries that overlap, headers that disagree, streamed
entries cut short or followed by junk, extraction into folders that hold the
user's own files, and report paths that are no file at all.

    inspector_hostile_test.py REPORT_INSPECTOR SAMPLE_REPORT [--asan]
"""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from hostile_inputs import (MiB, Case, Entry, build_zip, deflated_entry, finish, repeated_crc,  # noqa: E402
                            repeated_deflate, run_cases, write)

inspector, sample_report = sys.argv[1], sys.argv[2]
asan = '--asan' in sys.argv[3:]

PASSWORD = 'Tolvik_38'
COMMENT = b'learner 7\tcourse A'


def rehearsal(text=b'huis\thouse\r\n'):
    return deflated_entry('rehearsal.txt', text, PASSWORD)


def repeated_entry(name, block, count):
    return Entry(name, repeated_deflate(block, count), repeated_crc(block, count), len(block) * count,
                 password=PASSWORD)


def report_file(name, entries, records=None):
    def make(folder):
        made = entries()
        write(os.path.join(folder, name), build_zip(made, COMMENT, records(made) if records else None))
    return make


def at(name):
    return lambda folder: os.path.join(folder, name)


# --- what inflates far beyond its size ---

BOMB_MIB = 512  # inflated; stored, it is half a MiB


def bomb():
    return [rehearsal(), repeated_entry('ex1_100000', bytes(MiB), BOMB_MIB)]


def sixteen_records(entries):
    return [entries[0]] + [entries[1]] * 16


def rehearsal_bomb():
    return [repeated_entry('rehearsal.txt', b'\r\n' * (MiB // 2), 256)]


def extracted_size(expected):
    def check(folder):
        path = os.path.join(folder, 'out', 'ex1_100000')
        size = os.path.getsize(path) if os.path.exists(path) else None
        return [] if size == expected else ['the extracted file holds %s bytes, not %d' % (size, expected)]
    return check


def with_out(make):
    def both(folder):
        make(folder)
        os.mkdir(os.path.join(folder, 'out'))
    return both


# --- headers that disagree: the local header's field (offset, format) and a value ---

def mismatched(field, value):
    def entries():
        e = deflated_entry('ex1_100000', b'first result', PASSWORD)
        e.local[field] = value(e)
        return [rehearsal(), e]
    return entries


MISMATCHES = [
    ('name', lambda e: b'ex1_100001'),
    ('crc', lambda e: e.crc ^ 1),
    ('csize', lambda e: len(e.stored) - 1),
    ('usize', lambda e: e.size + 1),
    ('method', lambda e: 0),
    ('flags', lambda e: e.flags | 8),
]


# --- archives written by Info-ZIP's zip -P: every entry with a data descriptor ---

def zip_p(folder):
    """rehearsal.txt and two results zipped with zip -P; returns the archive and where its directory starts."""
    src = os.path.join(folder, 'src')
    os.mkdir(src)
    write(os.path.join(src, 'rehearsal.txt'), b'huis\thouse\r\n')
    write(os.path.join(src, 'ex1_100000'), b'first result ' * 40)
    write(os.path.join(src, 'ex1_100001'), b'second result')
    archive = os.path.join(folder, 'zipped.zip')
    subprocess.run(['zip', '-q', '-X', '-P', PASSWORD, archive, 'rehearsal.txt', 'ex1_100000', 'ex1_100001'],
                   cwd=src, check=True)
    data = open(archive, 'rb').read()
    os.remove(archive)
    directory = struct.unpack_from('<I', data, len(data) - 6)[0]
    return bytearray(data), directory


def zip_p_cut_in_directory(folder):
    data, directory = zip_p(folder)
    write(os.path.join(folder, 'r.qrvlrpt'), bytes(data[:directory + 2]))


def zip_p_followed_by_junk(folder):
    data, directory = zip_p(folder)
    write(os.path.join(folder, 'r.qrvlrpt'), bytes(data[:directory]) + b'junk, not a zip record')


def zip_p_lines(cut):
    def lines(folder):
        data = open(os.path.join(folder, 'r.qrvlrpt'), 'rb').read()
        if cut:
            directory = len(data) - 2
            damage = ('; the archive is cut off: it ends at byte %d inside the record at byte %d'
                      % (len(data), directory))
        else:
            directory = len(data) - len(b'junk, not a zip record')
            damage = '; the bytes from byte %d on are no zip record and are passed over' % directory
        return ['    ex1_100001  13 bytes  CRC %08X  ok' % (zlib_crc(b'second result')),
                "problem: the archive's end record is missing (cut off?), so its directory cannot be read; the "
                'entries were found by walking their headers' + damage]
    return lines


def zlib_crc(data):
    import zlib
    return zlib.crc32(data)


# --- extraction beside the user's own files ---

def sample(folder):
    subprocess.run([sample_report, os.path.join(folder, 'r.qrvlrpt')], check=True)
    os.mkdir(os.path.join(folder, 'out'))


def users_part_file(folder):
    sample(folder)
    write(os.path.join(folder, 'out', 'ex1_100000.part'), b'the user\'s own file')


def part_file_is_a_link(folder):
    sample(folder)
    write(os.path.join(folder, 'outside.txt'), b'a file outside the folder')
    os.symlink(os.path.join(folder, 'outside.txt'), os.path.join(folder, 'out', 'ex1_100000.part'))


def part_entry_and_entry(folder):
    entries = [rehearsal(), deflated_entry('ex1_100000.part', b'the entry named .part', PASSWORD),
               deflated_entry('ex1_100000', b'the entry itself', PASSWORD)]
    write(os.path.join(folder, 'r.qrvlrpt'), build_zip(entries, COMMENT))
    os.mkdir(os.path.join(folder, 'out'))


def both_extracted(folder):
    out = os.path.join(folder, 'out')
    found = {n: open(os.path.join(out, n), 'rb').read() for n in sorted(os.listdir(out))}
    expected = {'ex1_100000': b'the entry itself', 'ex1_100000.part': b'the entry named .part',
                'rehearsal.txt': b'huis\thouse\r\n'}
    return [] if found == expected else ['extracted: %r' % found]


def target_unreadable(folder):
    sample(folder)
    write(os.path.join(folder, 'out', 'ex1_100000'), b'the user\'s unreadable file', 0)


def target_dangling_link(folder):
    sample(folder)
    os.symlink(os.path.join(folder, 'nowhere'), os.path.join(folder, 'out', 'ex1_100000'))


def folder_at_target(full):
    def make(folder):
        sample(folder)
        os.makedirs(os.path.join(folder, 'out', 'ex1_100000'))
        if full:
            write(os.path.join(folder, 'out', 'ex1_100000', 'inside.txt'), b'the user\'s file in the folder')
    return make


# --- report paths that are no file ---

def fifo(folder):
    os.mkfifo(os.path.join(folder, 'r.qrvlrpt'))


def huge_sparse(folder):
    with open(os.path.join(folder, 'r.qrvlrpt'), 'wb') as f:
        f.truncate(513 * MiB)


def report(folder):
    return os.path.join(folder, 'r.qrvlrpt')


cases = [
    Case('an entry that inflates to 512 MiB is listed in bounded memory', report_file('r.qrvlrpt', bomb),
         lambda f: [report(f)], 0,
         ['    ex1_100000  %d bytes  CRC %08X  ok' % (BOMB_MIB * MiB, repeated_crc(bytes(MiB), BOMB_MIB)),
          'summary: the report is sound']),
    Case('... and extracted in bounded memory', with_out(report_file('r.qrvlrpt', bomb)),
         lambda f: ['--extract', 'ex1_100000', '--to', os.path.join(f, 'out'), report(f)], 0,
         lambda f: ['extracted: "ex1_100000" (%d bytes) to %s' % (BOMB_MIB * MiB, os.path.join(f, 'out', 'ex1_100000'))],
         outputs=['out/ex1_100000'], check=extracted_size(BOMB_MIB * MiB)),
    Case('sixteen directory records naming one entry are damage', report_file('r.qrvlrpt', bomb, sixteen_records),
         lambda f: ['--verify', report(f)], 1,
         ["problem: the archive's directory is damaged (entries of the archive overlap each other or its directory)"
          '; the entries were found by walking their headers']),
    Case('a rehearsal list of 256 MiB is not listed', report_file('r.qrvlrpt', rehearsal_bomb),
         lambda f: [report(f)], 0,
         ['rehearsal list: not listed: it holds %d bytes, more than the %d listed here' % (256 * MiB, MiB),
          'summary: the report is sound']),
] + [
    Case('a local header with another %s than the directory' % field, report_file('r.qrvlrpt', mismatched(field, v)),
         lambda f: ['--verify', report(f)], 1,
         ['problem: entry "ex1_100000": its local header disagrees with its directory record'])
    for field, v in MISMATCHES
] + [
    Case('zip -P entries, the directory cut short', zip_p_cut_in_directory, lambda f: [report(f)], 1,
         zip_p_lines(cut=True), outputs=['src']),
    Case('zip -P entries followed by junk', zip_p_followed_by_junk, lambda f: [report(f)], 1,
         zip_p_lines(cut=False), outputs=['src']),
    Case("the user's NAME.part beside the target stays", users_part_file,
         lambda f: ['--extract', 'ex1_100000', '--to', os.path.join(f, 'out'), report(f)], 0,
         lambda f: ['extracted: "ex1_100000" (12 bytes) to ' + os.path.join(f, 'out', 'ex1_100000')],
         outputs=['out/ex1_100000'], absent=['out/ex1_100000.1.part']),
    Case('a NAME.part that is a link to a file outside is not followed', part_file_is_a_link,
         lambda f: ['--extract', 'ex1_100000', '--to', os.path.join(f, 'out'), report(f)], 0,
         lambda f: ['extracted: "ex1_100000" (12 bytes) to ' + os.path.join(f, 'out', 'ex1_100000')],
         outputs=['out/ex1_100000'], absent=['out/ex1_100000.1.part']),
    Case('entries X.part and X both arrive', part_entry_and_entry,
         lambda f: ['--extract-all', '--to', os.path.join(f, 'out'), report(f)], 1,
         lambda f: ['extracted: "ex1_100000.part" (21 bytes) to ' + os.path.join(f, 'out', 'ex1_100000.part'),
                    'extracted: "ex1_100000" (16 bytes) to ' + os.path.join(f, 'out', 'ex1_100000')],
         outputs=['out'], check=both_extracted),
    Case('an unreadable target counts as there', target_unreadable,
         lambda f: ['--extract', 'ex1_100000', '--to', os.path.join(f, 'out'), report(f)], 1,
         lambda f: ['not extracted: "ex1_100000": %s exists (--overwrite replaces it)'
                    % os.path.join(f, 'out', 'ex1_100000')]),
    Case('a link to nowhere at the target counts as there', target_dangling_link,
         lambda f: ['--extract', 'ex1_100000', '--to', os.path.join(f, 'out'), report(f)], 1,
         lambda f: ['not extracted: "ex1_100000": %s exists (--overwrite replaces it)'
                    % os.path.join(f, 'out', 'ex1_100000')]),
] + [
    Case('--overwrite keeps a%s folder at the target' % (' full' if full else 'n empty'), folder_at_target(full),
         lambda f: ['--extract', 'ex1_100000', '--to', os.path.join(f, 'out'), '--overwrite', report(f)], 1,
         lambda f: ['not extracted: "ex1_100000": %s is a folder' % os.path.join(f, 'out', 'ex1_100000')],
         absent=['out/ex1_100000.part'])
    for full in (False, True)
] + [
    Case('a device as the report is not read', lambda f: None, lambda f: ['/dev/zero'], 3,
         ['report_inspector: cannot read /dev/zero: it is a device, pipe or socket, not a file']),
    Case('a pipe as the report is not waited on', fifo, lambda f: [report(f)], 3,
         lambda f: ['report_inspector: cannot read %s: it is a device, pipe or socket, not a file' % report(f)]),
    Case('a folder as the report', lambda f: os.mkdir(report(f)), lambda f: [report(f)], 3,
         lambda f: ['report_inspector: cannot read %s: it is a folder' % report(f)]),
    Case('a report of 513 MiB is not read', huge_sparse, lambda f: [report(f)], 3,
         lambda f: ['report_inspector: cannot read %s: it is larger than the %d bytes read here'
                    % (report(f), 512 * MiB)]),
]

# Imported by other tools' tests for its generators, it runs nothing.
if __name__ == '__main__':
    finish('inspector_hostile_test', run_cases(inspector, cases, asan))
