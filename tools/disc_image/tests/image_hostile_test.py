"""Disc images made to harm, given to the disc validator, the disc extractor
and the disc preview: Joliet names ".." and with separators or control
characters, a Rock Ridge link out of the disc, folders that loop, files
declared on one shared extent or in thousands of sections, a file beyond the
image's end, a tree 10,000 folders deep, cut-short images and files that are
no image. Each tool runs with its temporary folder (TMPDIR) two levels below
the case's folder, beside and below a canary file each: neither may change,
and the temporary folder must be empty afterwards. Then a sound image is
extracted whole, on a disk that fills up, and interrupted.

    image_hostile_test.py DISC_VALIDATOR DISC_EXTRACT DISC_PREVIEW DEMO_COURSE [--asan]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', '..'))
sys.path.insert(0, here)
from hostile_inputs import MiB, Case, finish, run_cases, write  # noqa: E402
from iso_writer import D, F, rock_ridge_link, write_image  # noqa: E402

validator, extractor, preview, demo = sys.argv[1:5]
asan = '--asan' in sys.argv[5:]

TMP = os.path.join('a', 'b', 'tmp')
CANARIES = [os.path.join('a', 'canary.txt'), os.path.join('a', 'b', 'canary.txt')]
MEMORY_MIB = 512
SECONDS = 30


def prepared(make_image):
    """The case's folder: the image, the canaries, the empty temporary folder, a stand-in starter."""
    def make(folder):
        os.makedirs(os.path.join(folder, TMP))
        for c in CANARIES:
            write(os.path.join(folder, c), b'canary\n')
        write(os.path.join(folder, 'start.exe'), b'MZ')
        make_image(os.path.join(folder, 'image.iso'))
    return make


def tmp_left_empty(folder):
    left = os.listdir(os.path.join(folder, TMP))
    return ['left behind in the temporary folder: %s' % ', '.join(sorted(left))] if left else []


# The images.

def joliet(*children, joliet_id='HOSTILE'):
    def make(path):
        write_image(D('', F('A.TXT;1', b'a')), D('', *children), joliet_id=joliet_id, path=path)
    return make


def dot_dot_names(path):
    up3 = D('..', D('..', D('..', F('canary.txt', b'overwritten\n'), F('new.txt', b'made\n'))))
    up4 = D('..', D('..', D('..', D('..', F('canary.txt', b'overwritten\n')))))
    joliet(up3, up4, F('readme.txt', b'hello'))(path)


def loop(path):
    root = D('')
    sub = D('sub', F('x.txt', b'x'))
    sub.children.append(D('up', same_as=root))
    sub.children.append(D('self', same_as=sub))
    root.children = [sub, F('a.txt', b'a')]
    write_image(D('', F('A.TXT;1', b'a')), root, path=path)


def shared_bomb(path):
    data = F('data.bin', b'\x55' * (4 * MiB))
    joliet(data, *[F('copy%04d.bin' % i, size=4 * MiB, share=data) for i in range(4000)])(path)


def sections_bomb(path):
    data = F('data.bin', b'\x55' * MiB)
    joliet(data, F('huge.bin', size=MiB, share=data, sections=4500))(path)


def beyond_end(path):
    joliet(F('far.bin', size=1 << 30, extent=5_000_000), F('a.txt', b'a'))(path)


def deep(path):
    node = F('bottom.txt', b'deep')
    for i in range(10000):
        node = D('d', node)
    joliet(node)(path)


def rock_ridge_links(path):
    write_image(D('', F('ESCAPE;1', system_use=rock_ridge_link('../../../../canary.txt')),
                  F('ROOT;1', system_use=rock_ridge_link('/')), F('A.TXT;1', b'a')), path=path)


def demo_image(path):
    subprocess.run(['xorriso', '-no_rc', '-as', 'mkisofs', '-quiet', '-J', '-V', 'QV_FRANS2', '-o', path, demo],
                   check=True, capture_output=True)


def cut(fraction=None, size=None):
    def make(path):
        demo_image(path)
        with open(path, 'r+b') as f:
            f.truncate(size if size is not None else int(os.path.getsize(path) * fraction) // 2048 * 2048)
    return make


def content(data):
    return lambda path: write(path, data)


def random_bytes(path):
    write(path, os.urandom(MiB))


# What each tool says.

NOT_AN_IMAGE = '%s: cannot read the disc image %s: it is not an ISO 9660 image'
NOT_TRUSTED = "error: the image's files were not read or checked: its records cannot be trusted (see above)"
WILL_NOT = ('%s: will not extract the disc image %s: its records cannot be trusted (see the errors above): '
            'nothing was extracted')
DOT_DOT = 'error: the name ".." in %s leads out of its folder: a reader that follows it writes or reads outside the disc'
SEPARATOR = ('error: the name "%s" in \\ holds a path separator (/ or \\): Windows cannot open it, and a reader may '
             'take it for folders')
LINK = ('error: \\%s (ISO 9660 names) is a Rock Ridge symbolic link to "%s", out of the disc: Windows does not follow '
        'links (it shows an empty file or nothing), and no tool of ours does')
DEEP = '\\d' * 30 + '\\...' + '\\d' * 26

# Findings on images with faults: name, image, findings lines, fragments of
# other lines, whether the faults stop the files from being read at all (any
# error in the records does).
FAULTY = [
    ('Joliet folders named ".."', dot_dot_names, [DOT_DOT % '\\', DOT_DOT % '\\..', DOT_DOT % '\\..\\..'], [], True),
    ('Joliet names with separators', joliet(F('a/b.txt', b'1'), F('c\\d.txt', b'2')),
     [SEPARATOR % 'a/b.txt', SEPARATOR % 'c\\d.txt'], [], True),
    ('control characters in a Joliet name and the label', joliet(F('x\x1b[2Jy.txt', b'1'), joliet_id='QV\x07\x1b[31m'),
     ['error: the name "x\\x1B[2Jy.txt" in \\ holds control characters: Windows cannot open it'], [], True),
    ('a control character below folders of 60 and 100 characters',
     joliet(D('y' * 60, D('x' * 100, F('bad\x01.txt', b'1')))),
     ['error: the name "bad\\x01.txt" in \\%s\\...%s holds control characters: Windows cannot open it'
      % ('y' * 59, 'x' * 50)], [], True),
    ('Rock Ridge links out of the disc', rock_ridge_links,
     [LINK % ('ESCAPE', '../../../../canary.txt'), LINK % ('ROOT', '/')], [], True),
    ('folders that loop', loop, ['error: the folder \\sub\\up leads back to \\ above it: a loop without end',
                                 'error: the folder \\sub\\self leads back to \\sub above it: a loop without end'],
     [], True),
    ('4000 files on one shared extent (15.6 GiB)', shared_bomb,
     ["error: the files declare 15.6 GiB in all, more than the image's 4.3 MiB (4000 files share their data with "
      "others): extracting it would fill a disk"], [], True),
    ('a file of 4500 sections on one extent (4.4 GiB)', sections_bomb,
     ["error: the files declare 4.4 GiB in all, more than the image's 1.3 MiB (4500 files share their data with "
      "others): extracting it would fill a disk"], [], True),
    ('a file beyond the end', beyond_end,
     ['error: the file \\far.bin (1.0 GiB) lies beyond the end of the image: the image is cut short or its records '
      'are false'], [], True),
    ('a tree 10,000 folders deep', deep,
     ['error: the folders go deeper than 100 levels (%s): Windows cannot open such paths; nothing below is read'
      % DEEP], [], True),
    ('the demo image cut short', cut(fraction=0.3), [], [') lies beyond the end of the image: the image is cut short'],
     True),
]

# Files that are no image: name, file, what follows the message.
NOT_IMAGES = [
    ('an image cut within its descriptors', cut(size=20 * 1024), ' (20.0 KiB, too short for one)'),
    ('a text file', content(b'not an image\n' * 8000), ''),
    ('an empty file', content(b''), ' (0 bytes, too short for one)'),
    ('a zip archive', content(b'PK\x03\x04' + bytes(60000)), ''),
    ('a MiB of random bytes', random_bytes, ''),
]


def image_arg(folder):
    return os.path.join(folder, 'image.iso')


TOOLS = {
    'disc_validator': lambda f: [image_arg(f)],
    'disc_extract': lambda f: [image_arg(f), os.path.join(f, TMP, 'disc')],
    'disc_preview': lambda f: [image_arg(f), '--start', os.path.join(f, 'start.exe'), '--extractor', extractor,
                               '--state', os.path.join(f, 'state')],
}


def output_check(fragments):
    """Each fragment on some line; no control character but the line ends (a label or name printed raw)."""
    def check(folder, text):
        problems = ['no line holds: ' + f for f in fragments if f not in text]
        raw = sorted({c for c in text if ord(c) < 32 and c not in '\n\r'})
        return problems + (['raw control characters in the output: %r' % raw] if raw else [])
    return check


def case(tool, name, make, code, lines, fragments=()):
    return Case('%s: %s' % (tool, name), prepared(make), TOOLS[tool], code, lines, memory_mib=MEMORY_MIB,
                outputs=(TMP, 'state'), check=tmp_left_empty, timeout=SECONDS,
                env=lambda f: {'TMPDIR': os.path.join(f, TMP)}, output_check=output_check(fragments))


cases = {tool: [] for tool in TOOLS}
for name, make, lines, fragments, unread in FAULTY:
    cases['disc_validator'].append(case('disc_validator', name, make, 1, lines + ([NOT_TRUSTED] if unread else []),
                                        fragments))
    for tool, code in (('disc_extract', 4), ('disc_preview', 3)):
        cases[tool].append(case(tool, name, make, code,
                                lambda f, t=tool, l=lines: ['%s: %s' % (t, x) for x in l] + [WILL_NOT % (t, image_arg(f))],
                                fragments))
for name, make, after in NOT_IMAGES:
    for tool in TOOLS:
        cases[tool].append(case(tool, name, make, 3, lambda f, t=tool, a=after: [NOT_AN_IMAGE % (t, image_arg(f)) + a]))

# Images the fuzzer found libarchive struggling with (kept from sector 16 on,
# as the fuzz target reads them; they seed it too): a Joliet folder named
# ".." on which it took a gigabyte and a minute, and one on which it gave
# entries without end; one whose root's own record made libarchive ask for
# 1.6 GiB, and one whose root's first record (a parent record in the place of
# its own) made it ask for 3.4 GiB; and one on which the validator aborted.
CORPUS = os.path.join(here, 'fuzzed')


def from_corpus(name):
    return lambda path: write(path, bytes(16 * 2048) + open(os.path.join(CORPUS, name), 'rb').read())


cases['disc_validator'] += [
    case('disc_validator', 'a fuzzed image with a Joliet folder named ".."', from_corpus('names-libarchive-oom'), 1,
         [NOT_TRUSTED]),
    case('disc_validator', 'a fuzzed image whose long folder names once made a message throw',
         from_corpus('long-name-path'), 1, [NOT_TRUSTED]),
    case('disc_validator', "a fuzzed image whose root's own record claims 1.6 GiB", from_corpus('root-claims-gigabytes'),
         1, ['error: the folder \\ declares itself at sector 20, 1.6 GiB (its entry: sector 20, 2.0 KiB): its records '
             'are false', 'warning: the image declares 9.3 GiB but holds 48.1 KiB: it is cut short, or its '
             'descriptor is false', NOT_TRUSTED]),
    case('disc_validator', "a fuzzed image whose root's first record, its parent's, claims 3.4 GiB",
         from_corpus('root-first-record-claims-gigabytes'), 1,
         ['error: the folder \\ declares itself at sector 20, 3.4 GiB (its entry: sector 20, 2.0 KiB): its records '
          'are false', NOT_TRUSTED]),
    case('disc_validator', 'a fuzzed image on which libarchive gives entries without end',
         from_corpus('link-libarchive-endless'), 1,
         ["error: the image's files cannot be listed: it gives more entries than the image's folders hold: they were "
          "not checked"]),
]

# The label Windows shows, as the preview prints it and gives it to Wine.
cases['disc_extract'].append(Case(
    'disc_extract --label: control characters in the label', prepared(FAULTY[2][1]),
    lambda f: ['--label', image_arg(f)], 0, ['QV\\x07\\x1B[31m'], memory_mib=MEMORY_MIB, outputs=(TMP,),
    timeout=SECONDS, output_check=output_check(())))



def same_as_demo(folder):
    """The extracted disc holds the demo course, file for file; then it is removed, as its user would."""
    disc = os.path.join(folder, TMP, 'disc')
    problems = []
    for root, _, names in os.walk(demo):
        for n in names:
            rel = os.path.relpath(os.path.join(root, n), demo)
            got = os.path.join(disc, rel)
            if not os.path.isfile(got) or open(got, 'rb').read() != open(os.path.join(demo, rel), 'rb').read():
                problems.append('not extracted alike: ' + rel)
    extracted = sum(len(names) for _, _, names in os.walk(disc))
    wanted = sum(len(names) for _, _, names in os.walk(demo))
    if extracted != wanted:
        problems.append('%d files extracted, the course has %d' % (extracted, wanted))
    shutil.rmtree(disc, ignore_errors=True)
    return problems + tmp_left_empty(folder)


def extract_case(name, code, lines, fragments=(), check=tmp_left_empty, file_size_limit=None, tool='disc_extract'):
    return Case('%s: %s' % (tool, name), prepared(demo_image), TOOLS[tool], code, lines, memory_mib=MEMORY_MIB,
                outputs=(TMP, 'state'), check=check, timeout=SECONDS, file_size_limit=file_size_limit,
                env=lambda f: {'TMPDIR': os.path.join(f, TMP)}, output_check=output_check(fragments))


FULL = ': the disk is full after '
cases['disc_extract'] += [
    extract_case('the demo image', 0, [], ['disc_extract: %d files in ' % sum(len(n) for _, _, n in os.walk(demo))],
                 check=same_as_demo),
    extract_case('the demo image on a disk that fills up', 5, [],
                 ['disc_extract: no room to extract the disc image ', FULL, 'File too large'],
                 file_size_limit=16 * 1024),
]
cases['disc_preview'].append(extract_case('the demo image on a disk that fills up', 4, [],
                                          ['disc_preview: no room to extract the disc image ', FULL],
                                          file_size_limit=16 * 1024, tool='disc_preview'))


def wait_for(condition, what, process, seconds=SECONDS):
    """Polls `condition` until it holds; False (with a message) when `process` ends first or time runs out."""
    deadline = time.monotonic() + seconds
    while not condition():
        if process.poll() is not None or time.monotonic() > deadline:
            print('  %s did not happen (exit %s)' % (what, process.poll()))
            return False
        time.sleep(0.001)
    return True


def interrupted(name, command, folder_made, signal_number, expected_code, group=False):
    """Stops the tool as soon as `folder_made()` (mid-way through a 64 MiB file), sends the signal, lets it go on:
    it must end with `expected_code` and leave the temporary folder empty, the canaries untouched."""
    folder = tempfile.mkdtemp(prefix='qrvl_hostile_')
    problems = []
    try:
        prepared(lambda path: write_image(D('', F('A.TXT;1', b'abc'), F('BIG.BIN;1', size=64 * MiB)), path=path))(
            folder)
        env = dict(os.environ, TMPDIR=os.path.join(folder, TMP))
        p = subprocess.Popen(command(folder), env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)
        send = (lambda s: os.killpg(p.pid, s)) if group else p.send_signal
        if wait_for(lambda: folder_made(folder), 'the extraction', p):
            send(signal.SIGSTOP)
            send(signal_number)
            send(signal.SIGCONT)
        out = p.communicate(timeout=SECONDS)[0].decode('latin-1')
        if p.returncode != expected_code:
            problems.append('exited %s, expected %d: %s' % (p.returncode, expected_code, out[-500:]))
        problems += tmp_left_empty(folder)
        for c in CANARIES:
            if open(os.path.join(folder, c), 'rb').read() != b'canary\n':
                problems.append('the canary %s changed' % c)
    except Exception as e:  # noqa: BLE001 (a failure of the case)
        problems.append('%s: %s' % (type(e).__name__, e))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(('FAIL: %s\n  ' % name + '\n  '.join(problems)) if problems else 'ok: ' + name)
    return 1 if problems else 0


def disc_folder(folder):
    return os.path.isdir(os.path.join(folder, TMP, 'disc'))


def preview_disc_folder(folder):
    tmp = os.path.join(folder, TMP)
    return any(os.path.isdir(os.path.join(tmp, w, 'disc')) for w in os.listdir(tmp))


failed = interrupted('disc_extract: SIGTERM mid-way', lambda f: [extractor] + TOOLS['disc_extract'](f), disc_folder,
                     signal.SIGTERM, 128 + signal.SIGTERM)
failed += interrupted('disc_extract: SIGINT mid-way', lambda f: [extractor] + TOOLS['disc_extract'](f), disc_folder,
                      signal.SIGINT, 128 + signal.SIGINT)
failed += interrupted('disc_preview: Ctrl-C (SIGINT to its process group) mid-way',
                      lambda f: [preview] + TOOLS['disc_preview'](f), preview_disc_folder, signal.SIGINT,
                      128 + signal.SIGINT, group=True)
failed += interrupted('disc_preview: SIGTERM mid-way', lambda f: [preview] + TOOLS['disc_preview'](f),
                      preview_disc_folder, signal.SIGTERM, 128 + signal.SIGTERM)
failed += sum(run_cases(os.path.abspath(program), cases[tool], asan)
             for tool, program in (('disc_validator', validator), ('disc_extract', extractor),
                                   ('disc_preview', preview)))
finish('image_hostile_test', failed)
