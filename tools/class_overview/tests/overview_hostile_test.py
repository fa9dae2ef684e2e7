"""The class overview on reports made to harm, the report inspector's own:
archives that inflate far beyond their size, directory records that overlap,
local headers that disagree with the directory, entries cut off or followed by
junk, paths that are no file, a folder of many bombs and a full disk. Each is
listed or counted, never fatal, in bounded memory, and the user's files stay
as they were.

    overview_hostile_test.py CLASS_OVERVIEW [--asan]
"""

import functools
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'report_inspector', 'tests'))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from hostile_inputs import MiB, Case, build_zip, deflated_entry, finish, run_cases, write  # noqa: E402

overview = sys.argv[1]
asan = '--asan' in sys.argv[2:]
if asan:
    # AddressSanitizer keeps what is freed in a quarantine of 256 MiB; the
    # overview frees each report's memory as it goes, so the peak would
    # measure the quarantine, not what the overview holds.
    os.environ['ASAN_OPTIONS'] = os.environ.get('ASAN_OPTIONS', 'quarantine_size_mb=16')
# The inspector's own hostile archives (its test runs its cases when imported
# with its arguments; here only its generators are wanted).
sys.argv = [sys.argv[0], overview, overview]
import inspector_hostile_test as inspector  # noqa: E402

PAGE = 'out.html'


def args(folder):
    return [os.path.join(folder, 'class'), '-o', os.path.join(folder, PAGE)]


def in_class(make):
    """The generator's report written into the folder 'class'."""
    def both(folder):
        os.mkdir(os.path.join(folder, 'class'))
        make(os.path.join(folder, 'class'))
    return both


def not_counted(problem):
    return lambda folder: ['not counted: %s: %s' % (os.path.join(folder, 'class', 'r.qrvlrpt'), problem)]


@functools.lru_cache(maxsize=None)
def bomb_entries():
    # Made once: its CRC takes the time of reading 512 MiB.
    return inspector.bomb()


def many_bombs(count):
    def make(folder):
        os.mkdir(os.path.join(folder, 'class'))
        for n in range(count):
            write(os.path.join(folder, 'class', 'r%03d.qrvlrpt' % n),
                  build_zip(bomb_entries(), b'learner %d\tclass' % n))
    return make


def distinct_items(count):
    """Reports whose rehearsal lists hold 30,000 items each, none like another:
    a class the overview cannot keep whole (unencrypted, to be made quickly)."""
    def make(folder):
        os.mkdir(os.path.join(folder, 'class'))
        for n in range(count):
            items = b''.join(b'item %d-%06d\tsecond part %d\r\n' % (n, i, i) for i in range(30000))
            write(os.path.join(folder, 'class', 'r%03d.qrvlrpt' % n),
                  build_zip([deflated_entry('rehearsal.txt', items)], b'learner %d\tclass' % n))
    return make


def sparse(size):
    def make(folder):
        with open(os.path.join(folder, 'r.qrvlrpt'), 'wb') as f:
            f.truncate(size)
    return make


JUNK = b'junk, not a zip record'


def walked(damage, at):
    """The line for a report whose directory is gone: `damage` filled in from the report's size."""
    def lines(folder):
        report = os.path.join(folder, 'class', 'r.qrvlrpt')
        return not_counted("damaged: the archive's end record is missing (cut off?), so its directory cannot be read; "
                           'the entries were found by walking their headers' +
                           damage % at(os.path.getsize(report)))(folder)
    return lines


def listed(text):
    """The page names the damage in the list of files not read."""
    def check(folder):
        page = open(os.path.join(folder, PAGE), encoding='utf-8').read()
        return [] if text in page[page.index('id="unread"'):] else ['the page does not say: ' + text]
    return check


def page_written(folder):
    page = os.path.join(folder, PAGE)
    return [] if os.path.getsize(page) > 0 else ['no page']


HEADER = 'damaged: entry "ex1_100000": its local header disagrees with its directory record'

cases = [
    Case('an entry that inflates to 512 MiB counts, read in bounded memory',
         in_class(inspector.report_file('r.qrvlrpt', bomb_entries)), args, 0,
         lambda f: ['class_overview: 1 learner from 1 report file, 0 not counted; wrote ' + os.path.join(f, PAGE)],
         outputs=[PAGE], check=page_written),
    Case('sixteen directory records naming one entry are damage',
         in_class(inspector.report_file('r.qrvlrpt', bomb_entries, inspector.sixteen_records)), args, 1,
         not_counted("damaged: the archive's directory is damaged (entries of the archive overlap each other or its "
                     'directory); the entries were found by walking their headers'), outputs=[PAGE]),
    Case('a rehearsal list of 256 MiB is not inflated',
         in_class(inspector.report_file('r.qrvlrpt', inspector.rehearsal_bomb)), args, 1,
         not_counted('damaged: its rehearsal list holds %d bytes, more than the %d read here' % (256 * MiB, MiB)),
         outputs=[PAGE]),
] + [
    Case('a local header with another %s than the directory' % field,
         in_class(inspector.report_file('r.qrvlrpt', inspector.mismatched(field, v))), args, 1,
         not_counted(HEADER), outputs=[PAGE])
    for field, v in inspector.MISMATCHES
] + [
    Case('zip -P entries, the directory cut short', in_class(inspector.zip_p_cut_in_directory), args, 1,
         walked('; the archive is cut off: it ends at byte %d inside the record at byte %d', lambda n: (n, n - 2)),
         outputs=[PAGE, 'class/src'], check=listed('the archive is cut off: it ends at byte')),
    Case('zip -P entries followed by junk', in_class(inspector.zip_p_followed_by_junk), args, 1,
         walked('; the bytes from byte %d on are no zip record and are passed over', lambda n: (n - len(JUNK),)),
         outputs=[PAGE, 'class/src'], check=listed('are no zip record and are passed over')),
    Case('a folder of 100 reports that inflate to 512 MiB each', many_bombs(100), args, 0,
         lambda f: ['class_overview: 100 learners from 100 report files, 0 not counted; wrote ' + os.path.join(f, PAGE)],
         outputs=[PAGE], check=page_written),
    Case('a class of 360,000 rehearsal items, none like another, is shown as far as memory allows',
         distinct_items(12), args, 1,
         lambda f: ['not counted: %s: not shown: the overview\'s memory for report details is used up'
                    % os.path.join(f, 'class', 'r011.qrvlrpt')], outputs=[PAGE], check=page_written,
         # Natively 64 MiB. Under AddressSanitizer its runtime (about 30 MiB), its shadow and
         # the quarantine come on top of the 32 MiB of details the overview keeps.
         memory_mib=112 if asan else 64),
    Case('a device as a report is not read', lambda f: None,
         lambda f: ['/dev/zero', '-o', os.path.join(f, PAGE)], 1,
         ['not counted: /dev/zero: cannot be read: it is a device, pipe or socket, not a file'], outputs=[PAGE]),
    Case('a pipe named like a report is not waited on', in_class(lambda c: os.mkfifo(os.path.join(c, 'r.qrvlrpt'))),
         args, 1, not_counted('cannot be read: it is a device, pipe or socket, not a file'), outputs=[PAGE]),
    Case('a report of 17 MiB is not read', in_class(sparse(17 * MiB)), args, 1,
         not_counted('cannot be read: it is larger than the %d bytes read here' % (16 * MiB)), outputs=[PAGE]),
    Case('a full disk leaves no page and no part file', many_bombs(30), args, 3, [], file_size_limit=4096,
         absent=[PAGE, PAGE + '.part']),
]

finish('overview_hostile_test', run_cases(overview, cases, asan))
