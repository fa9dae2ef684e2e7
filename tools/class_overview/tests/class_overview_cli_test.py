"""The class overview's command as a teacher runs it: a demo class made by the
starter's report writer (make_class_reports), a report written byte by byte
with text made to break the page, folders to search, outputs in the way.
The CSV is read back with Python's csv module and compared with what Python's
zipfile finds in the same reports.

    class_overview_cli_test.py CLASS_OVERVIEW MAKE_CLASS_REPORTS
"""

import csv
import html.parser
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from hostile_inputs import build_zip, deflated_entry  # noqa: E402

overview, maker = sys.argv[1], sys.argv[2]
PASSWORD = 'Tolvik_38'
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(*args):
    r = subprocess.run([overview] + list(args), capture_output=True, text=True, timeout=120)
    return r.returncode, r.stdout + r.stderr


class PageReader(html.parser.HTMLParser):
    """The page's elements and text, as a browser's parser sees them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.links = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.links += [v for k, v in attrs if k in ('href', 'src', 'xlink:href', 'action')]

    def handle_data(self, data):
        self.text.append(data)


def read_page(path):
    reader = PageReader()
    reader.feed(open(path, encoding='utf-8').read())
    reader.all_text = ' '.join(reader.text)
    return reader


def read_table(path):
    raw = open(path, 'rb').read()
    check(raw.startswith(b'\xef\xbb\xbf'), 'the CSV has no byte order mark')
    check(b'\n' not in raw.replace(b'\r\n', b''), 'a CSV line does not end in CRLF')
    with open(path, encoding='utf-8-sig', newline='') as f:
        return list(csv.reader(f))


def expected_rows(report):
    """What Python's zipfile reads from a report: one row per exercise."""
    z = zipfile.ZipFile(report)
    z.setpassword(PASSWORD.encode())
    key1, key2 = z.comment.decode('cp1252').split('\t', 1)
    bases = {}
    for info in z.infolist():
        m = re.fullmatch(r'(.+)_(\d+)', info.filename)
        if m:
            bases.setdefault(m.group(1), []).append((int(m.group(2)), info))
    items = [line for line in re.split(r'\r\n|\r|\n', z.read('rehearsal.txt').decode('cp1252')) if line.strip()]
    last = max(i.date_time for i in z.infolist())
    stamp = lambda t: '%04d-%02d-%02d %02d:%02d' % t[:5]  # noqa: E731
    rows = []
    for base, entries in bases.items():
        newest = max(entries)[1]
        data = z.read(newest)[:512]
        text = all(b >= 32 and b != 127 or b in b'\t\r\n' for b in data)
        line = re.split(rb'\r|\n', data)[0][:160].decode('cp1252').replace('\t', '\\x09') if text else ''
        if line[:1] in ('=', '+', '-', '@'):
            line = "'" + line
        rows.append([key1, key2, report, base, str(len(entries)), stamp(newest.date_time), str(newest.file_size), line,
                     stamp(last), str(len(items))])
    return rows


work = tempfile.mkdtemp(prefix='class_overview_cli_')
try:
    # --- the demo class: twelve learners, an earlier copy of one, one cut off ---
    klass = os.path.join(work, 'class')
    os.mkdir(klass)
    subprocess.run([maker, klass, '--demo'], check=True)
    page, table = os.path.join(work, 'overview.html'), os.path.join(work, 'overview.csv')
    code, out = run(klass, '-o', page, '--csv', table)
    check(code == 1, 'demo class: exit %d, expected 1 (two files not counted)\n%s' % (code, out))
    damaged, older = os.path.join(klass, 'daan-bakker.qrvlrpt'), os.path.join(klass, 'emma-visser-week1.qrvlrpt')
    check('not counted: %s: damaged: the archive\'s end record is missing (cut off?)' % damaged in out,
          'the cut-off report is not named as damaged:\n' + out)
    check('not counted: %s: same keys twice: the same report keys as %s, which is newer and counts'
          % (older, os.path.join(klass, 'emma-visser.qrvlrpt')) in out, 'the older copy is not named:\n' + out)
    check('class_overview: 11 learners from 13 report files, 2 not counted' in out, 'summary line:\n' + out)

    rows = read_table(table)
    check(rows[0] == ['Key 1', 'Key 2', 'Report file', 'Exercise', 'Results', 'Newest result',
                      'Newest size (bytes)', 'First line of the newest', 'Last activity', 'Rehearsal list items'],
          'CSV header: %r' % rows[0])
    counted = sorted(os.path.join(klass, n) for n in os.listdir(klass))
    counted = [p for p in counted if p not in (damaged, older)]
    expected = sorted(row for report in counted for row in expected_rows(report))
    check(sorted(rows[1:]) == expected, 'CSV records differ from zipfile\'s reading:\n%r\n%r' % (rows[1:5], expected[:4]))
    check(any('\u2013' in r[1] for r in rows[1:]) and any('\u201cSam\u201d' in r[0] or '"Sam"' in r[0] for r in rows[1:]),
          'code page 1252 text not converted: %r' % rows[1])

    p = read_page(page)
    check('script' not in p.tags, 'the page holds a script element')
    check(all(link.startswith('#') for link in p.links), 'the page links outside itself: %r' % p.links)
    style = open(page, encoding='utf-8').read()
    check('url(' not in style and '@import' not in style, 'the style loads something')
    check('svg' in p.tags and 'rect' in p.tags, 'no SVG bar chart')
    for text in ('Anna de Vries', 'Sanne "Sam" Mulder', 'el a\u00f1o \u2014 het jaar', 'damaged', 'same keys twice',
                 'daan-bakker.qrvlrpt', 'emma-visser-week1.qrvlrpt'):
        check(text in p.all_text, 'the page does not show %r' % text)

    # --- text made to break the page, in a report written byte by byte ---
    hostile = os.path.join(work, 'hostile')
    os.mkdir(hostile)
    entries = [deflated_entry('rehearsal.txt', b'<script>x()</script>\t"y"\r\n', PASSWORD),
               deflated_entry('ex_100000', b'</td><script>line()</script>\r\n', PASSWORD)]
    with open(os.path.join(hostile, 'h.qrvlrpt'), 'wb') as f:
        f.write(build_zip(entries, b'<script>alert(1)</script>\t"q" \xe9'))
    page2, table2 = os.path.join(work, 'h.html'), os.path.join(work, 'h.csv')
    code, out = run(hostile, '-o', page2, '--csv', table2)
    check(code == 0, 'hostile text: exit %d\n%s' % (code, out))
    p = read_page(page2)
    check('script' not in p.tags, 'a report\'s <script> became an element')
    for text in ('<script>alert(1)</script>', '"q" \u00e9', '<script>x()</script> \u2014 "y"', '</td><script>line()</script>'):
        check(text in p.all_text, 'the page does not show %r as text' % text)
    rows = read_table(table2)
    check(rows[1][:4] == ['<script>alert(1)</script>', '"q" \u00e9', os.path.join(hostile, 'h.qrvlrpt'), 'ex'],
          'hostile CSV record: %r' % rows[1])

    # --- folders: sub-folders, any letter case, links that loop, a file named twice ---
    tree = os.path.join(work, 'tree')
    os.makedirs(os.path.join(tree, 'week 2', 'deeper'))
    shutil.copy(os.path.join(klass, 'anna-de-vries.qrvlrpt'), os.path.join(tree, 'week 2', 'deeper', 'ANNA.QRVLRPT'))
    shutil.copy(os.path.join(klass, 'bram-jansen.qrvlrpt'), os.path.join(tree, 'bram.qrvlrpt'))
    open(os.path.join(tree, 'notes.txt'), 'w').write('not a report')
    os.symlink('..', os.path.join(tree, 'week 2', 'up'))
    missing = os.path.join(work, 'no such folder')
    code, out = run(tree, os.path.join(tree, 'bram.qrvlrpt'), missing, '-o', os.path.join(work, 't.html'))
    check(code == 1, 'folder search: exit %d\n%s' % (code, out))
    check('class_overview: 2 learners from 3 report files, 1 not counted' in out, 'folder search summary:\n' + out)
    check('not counted: %s: cannot be read: there is no such file' % missing in out,
          'a missing path is not listed:\n' + out)

    # --- an empty folder ---
    empty = os.path.join(work, 'empty')
    os.mkdir(empty)
    code, out = run(empty, '-o', os.path.join(work, 'e.html'))
    check(code == 1, 'an empty folder: exit %d' % code)
    check('No report could be read.' in read_page(os.path.join(work, 'e.html')).all_text, 'empty class page')

    # --- outputs ---
    before = open(page, 'rb').read()
    code, out = run(klass, '-o', page)
    check(code == 2 and 'exists (--overwrite replaces it)' in out, 'an existing page: exit %d\n%s' % (code, out))
    check(open(page, 'rb').read() == before, 'an existing page was changed without --overwrite')
    code, out = run(klass, '-o', os.path.join(work, 'new.html'), '--csv', table)
    check(code == 2 and not os.path.exists(os.path.join(work, 'new.html')), 'an existing table: exit %d' % code)
    code, out = run(hostile, '-o', page, '--overwrite')
    check(code == 0 and open(page, 'rb').read() != before, '--overwrite did not replace the page: exit %d' % code)
    code, out = run(klass, '-o', klass)
    check(code == 2 and 'is a folder' in out, 'a folder as the page: exit %d\n%s' % (code, out))
    code, out = run(klass, '-o', os.path.join(work, 'x.html'), '--csv', os.path.join(work, 'x.html'))
    check(code == 2, 'one file for page and table: exit %d' % code)
    nowhere = os.path.join(work, 'missing folder', 'o.html')
    code, out = run(klass, '-o', nowhere)
    check(code == 3, 'a page in a missing folder: exit %d\n%s' % (code, out))
    readonly = os.path.join(work, 'readonly')
    os.mkdir(readonly)
    code, out = run(klass, '-o', os.path.join(readonly, 'o.html'), '--csv', os.path.join(work, 'missing folder', 'o.csv'))
    check(code == 3 and os.listdir(readonly) == [], 'a table that cannot be written left %r (exit %d)'
          % (os.listdir(readonly), code))
    check(run()[0] == 2 and run(klass)[0] == 2, 'a command line without reports or -o is not refused')
    code, out = run('--help')
    check(code == 0 and 'Exit codes:' in out, '--help')
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print('FAIL: ' + f)
print('class_overview_cli: %s' % ('%d failed' % len(failures) if failures else 'all passed'))
sys.exit(1 if failures else 0)
