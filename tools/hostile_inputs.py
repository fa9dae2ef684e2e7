"""Shared by the tools' hostile-input tests (imported, not run).

A test is a table of cases. Each case makes its input with a small generator
in a fresh folder (no large files in the repository; large inputs are made
from repeated compressed blocks or as sparse files), runs the tool on it as a
user would, and checks:
  - the exit code;
  - the lines that must be in the output (whole lines, as cli_expect.sh);
  - memory: the tool runs under an address-space limit (RLIMIT_AS), and its
    peak resident memory must stay below the case's bound; under
    AddressSanitizer, which reserves terabytes of address space, only the
    peak is checked;
  - that nothing of the user changed: every file, folder and link in the
    folder is the same afterwards, except the outputs the case names.
A case that runs longer than two minutes (or its own `timeout`) is a hang,
not slowness: it fails.
"""

import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

MiB = 1 << 20


class Case:
    def __init__(self, name, make, args, code, lines=(), memory_mib=64, outputs=(), absent=(), check=None,
                 file_size_limit=None, as_nobody=False, timeout=120, env=None, output_check=None):
        self.name = name
        self.make = make            # make(folder): writes the input, returns nothing
        self.args = args            # args(folder): the command line after the program
        self.code = code
        self.lines = lines          # lines(folder) or a list: lines the output must hold
        self.memory_mib = memory_mib
        self.outputs = outputs      # names (relative to the folder) the tool may create or change
        self.absent = absent        # names that must not exist afterwards
        self.check = check          # check(folder): further failures, as a list of texts
        self.file_size_limit = file_size_limit  # bytes a file may grow to (RLIMIT_FSIZE): a full disk
        self.as_nobody = as_nobody  # run as the user nobody when the test runs as root, whom no mode keeps out
        self.timeout = timeout      # seconds before the run is killed and the case fails
        self.env = env              # env(folder): variables set for the run (TMPDIR, say)
        self.output_check = output_check  # output_check(folder, text): further failures, as a list of texts


def snapshot(folder, ignore):
    """Every entry below `folder` with what it is: content digest, link target, or folder."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if any(rel == i or rel.startswith(i + os.sep) for i in ignore):
                continue
            if os.path.islink(path):
                seen[rel] = 'link ' + os.readlink(path)
            elif os.path.isdir(path):
                seen[rel] = 'folder %o' % (os.stat(path).st_mode & 0o7777)
            elif os.path.isfile(path):
                st = os.stat(path)
                digest = hashlib.sha256()
                if st.st_mode & 0o444 or os.geteuid() == 0:
                    with open(path, 'rb') as f:
                        for block in iter(lambda: f.read(MiB), b''):
                            digest.update(block)
                seen[rel] = 'file %o %d %s' % (st.st_mode & 0o7777, st.st_size, digest.hexdigest())
            else:
                seen[rel] = 'special'
    return seen


# Runs one program under the limits and reports its exit status and peak
# memory. It runs in a small interpreter of its own: a child's peak counts
# the memory of the process it was forked from, and this test's own process
# grows with the inputs it makes.
RUNNER = r"""
import json, os, resource, signal, sys
spec = json.loads(sys.argv[1])
def limits():
    os.environ.update(spec['env'])
    if spec['as_nobody'] and os.geteuid() == 0:
        os.setgroups([])
        os.setgid(65534)
        os.setuid(65534)
    if spec['address_space'] is not None:
        resource.setrlimit(resource.RLIMIT_AS, (spec['address_space'], spec['address_space']))
    if spec['file_size'] is not None:
        # A write past the limit then fails as on a full disk, instead of killing the program.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (spec['file_size'], spec['file_size']))
    out = os.open(spec['output'], os.O_WRONLY)
    os.dup2(out, 1)
    os.dup2(out, 2)
    null = os.open(os.devnull, os.O_RDONLY)
    os.dup2(null, 0)
pid = os.fork()
if pid == 0:
    try:
        limits()
        os.execv(spec['command'][0], spec['command'])
    finally:
        os._exit(127)
def expire(signum, frame):
    os.kill(pid, signal.SIGKILL)
signal.signal(signal.SIGALRM, expire)
signal.alarm(spec['timeout'])
while True:
    try:
        _, status, usage = os.wait4(pid, 0)
        break
    except InterruptedError:
        continue
print(json.dumps({'code': os.waitstatus_to_exitcode(status), 'peak_kib': usage.ru_maxrss}))
"""


def run_bounded(command, memory_mib, asan, file_size_limit=None, as_nobody=False, timeout=120, env=None):
    """Runs `command`; returns (exit code, output, peak resident MiB). A run of more than `timeout` s is killed."""
    import json
    with tempfile.NamedTemporaryFile() as out:
        if as_nobody:
            os.chmod(out.name, 0o666)
        spec = {
            'command': command,
            # Address space: the bound plus the program's own mappings.
            'address_space': None if asan else (memory_mib + 256) * MiB,
            'file_size': file_size_limit,
            'as_nobody': as_nobody,
            'output': out.name,
            'timeout': timeout,
            'env': env or {},
        }
        result = subprocess.run([sys.executable, '-S', '-c', RUNNER, json.dumps(spec)], capture_output=True,
                                text=True, check=True)
        report = json.loads(result.stdout)
        text = open(out.name, 'rb').read().decode('latin-1')
    return report['code'], text, report['peak_kib'] / 1024


def run_cases(program, cases, asan=False, extra_peak_mib=0):
    """Runs every case; prints one line per case and returns the number that failed."""
    failed = 0
    for case in cases:
        folder = tempfile.mkdtemp(prefix='qrvl_hostile_')
        problems = []
        try:
            case.make(folder)
            before = snapshot(folder, case.outputs)
            if case.as_nobody:
                os.chmod(folder, 0o755)
            code, text, peak = run_bounded([program] + case.args(folder), case.memory_mib, asan, case.file_size_limit,
                                           case.as_nobody, case.timeout, case.env(folder) if case.env else None)
            if code != case.code:
                problems.append('exited %s, expected %d' % (code, case.code))
            lines = case.lines(folder) if callable(case.lines) else case.lines
            got = text.splitlines()
            for line in lines:
                if line not in got:
                    problems.append('no line: ' + line)
            bound = case.memory_mib + extra_peak_mib
            if peak > bound:
                problems.append('peak memory %.0f MiB, more than %d MiB' % (peak, bound))
            after = snapshot(folder, case.outputs)
            for rel in sorted(set(before) | set(after)):
                if before.get(rel) != after.get(rel):
                    problems.append('the user\'s %s changed: %s -> %s' % (rel, before.get(rel), after.get(rel)))
            for rel in case.absent:
                if os.path.lexists(os.path.join(folder, rel)):
                    problems.append('left behind: ' + rel)
            if case.check:
                problems += case.check(folder)
            if case.output_check:
                problems += case.output_check(folder, text)
        except Exception as e:  # a generator or a check that breaks is a failure of the case
            problems.append('%s: %s' % (type(e).__name__, e))
            text, peak = '', 0
        finally:
            make_removable(folder)
            shutil.rmtree(folder, ignore_errors=True)
        if problems:
            failed += 1
            print('FAIL: %s' % case.name)
            for p in problems:
                print('  ' + p)
            print('--- output:\n%s---' % text[-3000:])
        else:
            print('ok: %s (peak %.0f MiB)' % (case.name, peak))
    return failed


def make_removable(folder):
    for root, dirs, files in os.walk(folder):
        for name in dirs:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, 0o755)


def finish(name, failed):
    if failed:
        print('%s: %d failed' % (name, failed))
        sys.exit(1)
    print('%s: all passed' % name)


# --- Zip archives, written byte by byte so that any field can be wrong ---

class ZipCrypto:
    """The traditional PKWARE encryption."""
    TABLE = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        TABLE.append(c)

    def __init__(self, password):
        self.k = [0x12345678, 0x23456789, 0x34567890]
        for c in password.encode('latin-1'):
            self.update(c)

    def crc(self, reg, b):
        return (reg >> 8) ^ ZipCrypto.TABLE[(reg ^ b) & 0xFF]

    def update(self, b):
        k = self.k
        k[0] = self.crc(k[0], b)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = self.crc(k[2], k[1] >> 24)

    def encrypt(self, data):
        out = bytearray(len(data))
        for i, b in enumerate(data):
            t = (self.k[2] | 2) & 0xFFFF
            out[i] = b ^ (((t * (t ^ 1)) >> 8) & 0xFF)
            self.update(b)
        return bytes(out)


def repeated_deflate(block, count):
    """A raw deflate stream of `block` repeated `count` times, made without
    compressing all of it: after a full flush the compressor starts afresh,
    so every further copy of the block compresses to the same bytes."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    first = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
    second = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
    third = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
    assert second == third, 'the compressor does not repeat itself'
    return first + second * (count - 1) + c.flush()


def repeated_crc(block, count):
    crc = 0
    for _ in range(count):
        crc = zlib.crc32(block, crc)
    return crc


class Entry:
    def __init__(self, name, stored, crc, size, method=8, password=None, flags=0, time=0x6000, date=0x5A21):
        self.name = name.encode('latin-1') if isinstance(name, str) else name
        self.method = method
        self.crc = crc
        self.size = size
        self.flags = flags | (1 if password else 0)
        self.time = time
        self.date = date
        if password:
            header = bytes(range(11)) + bytes([crc >> 24])
            stored = ZipCrypto(password).encrypt(header + stored)
        self.stored = stored
        self.local = {}    # field overrides of the local header
        self.central = {}  # of the directory record
        self.offset = None


def deflated_entry(name, data, password=None):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return Entry(name, c.compress(data) + c.flush(), zlib.crc32(data), len(data), password=password)


FIELDS = ('version', 'flags', 'method', 'time', 'date', 'crc', 'csize', 'usize')


def header_values(e, overrides):
    v = dict(version=20, flags=e.flags, method=e.method, time=e.time, date=e.date, crc=e.crc,
             csize=len(e.stored), usize=e.size, name=e.name)
    v.update(overrides)
    return v


def build_zip(entries, comment=b'', records=None):
    """The archive; `records` lists the entries named by the directory (all by default, in order)."""
    body = bytearray()
    for e in entries:
        e.offset = len(body)
        v = header_values(e, e.local)
        body += struct.pack('<IHHHHHIIIHH', 0x04034B50, v['version'], v['flags'], v['method'], v['time'], v['date'],
                            v['crc'], v['csize'], v['usize'], len(v['name']), 0) + v['name'] + e.stored
    directory = bytearray()
    named = entries if records is None else records
    for e in named:
        v = header_values(e, e.central)
        directory += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 20, v['version'], v['flags'], v['method'],
                                 v['time'], v['date'], v['crc'], v['csize'], v['usize'], len(v['name']), 0, 0, 0, 0,
                                 0, v.get('offset', e.offset)) + v['name']
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, len(named), len(named), len(directory), len(body), len(comment))
    return bytes(body + directory + end + comment)


def write(path, data, mode=None):
    with open(path, 'wb') as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)
