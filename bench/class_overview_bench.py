"""The class overview against the report inspector's --verify, side by side in
one run, on classes made by the starter's report writer (make_class_reports):
each report 20 exercises of 5 results and 50 rehearsal items.

  - 1,000 reports: class_overview over the folder against one pass of
    report_inspector --verify over the same files, one run per file as a
    teacher would check them (median of RUNS rounds, taken in turn); the
    ratio (goal: at most 1.0) and the files per second of each;
  - the overview's peak memory for 1,000 and for 10,000 reports (goal: at most
    64 MB each), and its files per second on 10,000 (the 1,000 ten times over,
    each copy with keys of its own).

    class_overview_bench.py NATIVE_BUILD WORK_FOLDER [RUNS]
"""

import os
import struct
import statistics
import subprocess
import sys
import time

build, work = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
overview = os.path.join(build, 'tools', 'class_overview', 'class_overview')
maker = os.path.join(build, 'tools', 'class_overview', 'make_class_reports')
inspector = os.path.join(build, 'tools', 'report_inspector', 'report_inspector')
SHAPE = ['--exercises', '20', '--results', '5', '--rehearsal', '50']


def make_class(count):
    """The class's folder, made once for these parameters and kept for later runs."""
    folder = os.path.join(work, 'class-%d' % count)
    stamp = os.path.join(folder, '.made')
    wanted = ' '.join([str(count)] + SHAPE + [str(os.path.getmtime(maker))])
    if os.path.exists(stamp) and open(stamp).read() == wanted:
        return folder
    subprocess.run(['rm', '-rf', folder], check=True)
    os.makedirs(folder)
    started = time.monotonic()
    subprocess.run([maker, folder, '--count', str(count)] + SHAPE, check=True)
    open(stamp, 'w').write(wanted)
    print('  made %d reports in %.1f s' % (count, time.monotonic() - started))
    return folder


def timed(command):
    """Wall time and peak resident memory (MB) of one run; it must succeed as expected."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.monotonic() - started
    code = os.waitstatus_to_exitcode(status)
    process.returncode = code
    return elapsed, usage.ru_maxrss / 1024, code


def run_overview(folder):
    page = os.path.join(work, 'overview.html')
    elapsed, peak, code = timed([overview, folder, '-o', page, '--csv', os.path.join(work, 'overview.csv'),
                                 '--overwrite'])
    if code != 0:
        sys.exit('class_overview exited %d on %s' % (code, folder))
    return elapsed, peak


def one_by_one(command, files):
    """One run per file, as the inspector is used: the time of all of them."""
    started = time.monotonic()
    for f in files:
        code = subprocess.run(command(f), stdout=subprocess.DEVNULL).returncode
        if code != 0:
            sys.exit('%s exited %d' % (' '.join(command(f)), code))
    return time.monotonic() - started


def run_verify(files):
    return one_by_one(lambda f: [inspector, '--verify', f], files)


def run_overview_one_by_one(files):
    """The overview run per file as well, as the inspector is: its start-up and its page in every run."""
    page = os.path.join(work, 'single.html')
    return one_by_one(lambda f: [overview, f, '-o', page, '--overwrite'], files)


def copies_of(folder, times):
    """The class `times` over, each copy of a report with report keys of its own (a new
    archive comment); the 10,000 are made so from the 1,000, as writing each anew
    with the report writer takes as long as the rest of the benchmark."""
    target = folder + '-x%d' % times
    stamp = os.path.join(target, '.made')
    wanted = open(os.path.join(folder, '.made')).read()
    if os.path.exists(stamp) and open(stamp).read() == wanted:
        return target
    subprocess.run(['rm', '-rf', target], check=True)
    os.makedirs(target)
    for name in sorted(n for n in os.listdir(folder) if n.endswith('.qrvlrpt')):
        data = open(os.path.join(folder, name), 'rb').read()
        comment_length = struct.unpack_from('<H', data, len(data) - 2 - len(comment_of(data)))[0]
        head = data[:len(data) - comment_length - 2]
        for copy in range(times):
            key1, key2 = comment_of(data).split(b'\t', 1)
            comment = key1 + b' (%d)' % (copy + 1) + b'\t' + key2
            with open(os.path.join(target, '%s-%d.qrvlrpt' % (name[:-8], copy + 1)), 'wb') as f:
                f.write(head + struct.pack('<H', len(comment)) + comment)
    open(stamp, 'w').write(wanted)
    return target


def comment_of(data):
    """The archive comment: after the end record, whose last field is its length."""
    at = data.rfind(b'PK\x05\x06')
    return data[at + 22:]


def size_mb(folder):
    return sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder)) / 1e6


os.makedirs(work, exist_ok=True)
print('== the class of 1,000 reports')
small = make_class(1000)
files = sorted(os.path.join(small, n) for n in os.listdir(small) if n.endswith('.qrvlrpt'))
over, verify, single, peaks = [], [], [], []
for _ in range(runs):
    elapsed, peak = run_overview(small)
    over.append(elapsed)
    peaks.append(peak)
    verify.append(run_verify(files))
    single.append(run_overview_one_by_one(files))
o, v = statistics.median(over), statistics.median(verify)
print('  %d reports, %.1f MB' % (len(files), size_mb(small)))
print('  class_overview            median %6.2f s (runs %s)  %7.0f files/s  peak %.1f MB'
      % (o, ' '.join('%.2f' % t for t in over), len(files) / o, max(peaks)))
print('  report_inspector --verify median %6.2f s (runs %s)  %7.0f files/s'
      % (v, ' '.join('%.2f' % t for t in verify), len(files) / v))
print('  ratio overview / verify: %.2f (goal: at most 1.0)' % (o / v))
s1 = statistics.median(single)
print('  for comparison, class_overview run once per file (each run also writes a page of its own): median %.2f s'
      ' (runs %s), %.0f files/s, ratio to verify %.2f' % (s1, ' '.join('%.2f' % t for t in single), len(files) / s1,
                                                         s1 / v))

print('== the class of 10,000 reports')
large = copies_of(small, 10)
elapsed, peak = run_overview(large)
count = len([n for n in os.listdir(large) if n.endswith('.qrvlrpt')])
print('  %d reports, %.1f MB; class_overview %.2f s, %.0f files/s, peak %.1f MB (goal: at most 64 MB);'
      ' page %.1f MB' % (count, size_mb(large), elapsed, count / elapsed, peak,
                         os.path.getsize(os.path.join(work, 'overview.html')) / 1e6))
print('  peak memory: %.1f MB for 1,000 reports, %.1f MB for 10,000 (goal: at most 64 MB each)' % (max(peaks), peak))
