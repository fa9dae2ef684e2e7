"""The disc validator on a disc image against the same course as a folder,
side by side in one run, and on an image of 100,000 files.

    disc_image_bench.py DISC_VALIDATOR DEMO_COURSE [RUNS]

1. The demo course as a folder and as an image of it (Joliet, written by
   xorriso as the disc builder writes it): RUNS runs of each (default 15),
   taken in turn, their median wall and CPU times and the ratio image /
   folder (goal: at most 1.5).
2. An image of 100,000 small files (100 folders of 1,000): one run's wall
   time, CPU time and peak resident memory, and the same tree as a folder.
Prints figures only; asserts nothing. Needs xorriso.
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    """Wall seconds, CPU seconds and peak resident MiB of one run (in a fresh interpreter: the peak is its own)."""
    probe = ('import resource, subprocess, sys, time\n'
             't = time.monotonic()\n'
             'subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n'
             'w = time.monotonic() - t\n'
             'u = resource.getrusage(resource.RUSAGE_CHILDREN)\n'
             'print(w, u.ru_utime + u.ru_stime, u.ru_maxrss / 1024)\n')
    out = subprocess.run([sys.executable, '-S', '-c', probe] + command, capture_output=True, text=True, check=True)
    wall, cpu, peak = (float(x) for x in out.stdout.split())
    return wall, cpu, peak


def image_of(folder, path):
    subprocess.run(['xorriso', '-no_rc', '-as', 'mkisofs', '-quiet', '-J', '-joliet-long', '-V', 'QV_FRANS2', '-o',
                    path, folder], check=True, capture_output=True)


def side_by_side(validator, folder, image, runs):
    times = {'folder': [], 'image': []}
    for _ in range(runs):
        for kind, target in (('folder', folder), ('image', image)):
            times[kind].append(run([validator, target])[:2])
    med = {k: (statistics.median(t[0] for t in v), statistics.median(t[1] for t in v)) for k, v in times.items()}
    for kind in ('folder', 'image'):
        print('  %-6s median of %d: %.3f s wall, %.3f s CPU' % (kind, runs, med[kind][0], med[kind][1]))
    print('  image / folder: %.2f wall, %.2f CPU (goal: at most 1.5)' % (med['image'][0] / med['folder'][0],
                                                                         med['image'][1] / med['folder'][1]))


def many_files(folder):
    for d in range(100):
        sub = os.path.join(folder, 'folder%03d' % d)
        os.makedirs(sub)
        for f in range(1000):
            with open(os.path.join(sub, 'file%04d.txt' % f), 'wb') as out:
                out.write(b'%d\n' % f)


def main():
    validator, demo = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    work = tempfile.mkdtemp(prefix='qrvl_image_bench_')
    try:
        print('== the demo course: folder against image')
        image = os.path.join(work, 'demo.iso')
        image_of(demo, image)
        side_by_side(validator, demo, image, runs)

        print('== 100,000 files')
        tree = os.path.join(work, 'many')
        many_files(tree)
        image = os.path.join(work, 'many.iso')
        image_of(tree, image)
        print('  image of %.1f MiB' % (os.path.getsize(image) / (1 << 20)))
        for kind, target in (('image', image), ('folder', tree)):
            wall, cpu, peak = run([validator, target])
            print('  %-6s %.2f s wall, %.2f s CPU, peak %.0f MiB resident' % (kind, wall, cpu, peak))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
