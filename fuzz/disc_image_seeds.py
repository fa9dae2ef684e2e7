"""Seeds of fuzz_disc_image: small images made byte by byte, from sector 16
on (the fuzz target puts the system area before them), and the inputs the
fuzzer once found faults with (tools/disc_image/tests/fuzzed), which the
hostile-image test also runs.

    disc_image_seeds.py FOLDER
"""

import os
import shutil
import sys

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tools', 'disc_image', 'tests')
sys.path.insert(0, TESTS)
from iso_writer import D, F, rock_ridge_link, write_image  # noqa: E402

SYSTEM_AREA = 16 * 2048


def seeds():
    yield 'iso9660', write_image(D('', F('A.TXT;1', b'hello'), D('SUB', F('B.TXT;1', b'b' * 3000))))
    yield 'joliet', write_image(D('', F('A.TXT;1', b'hello')), D('', F('a.txt', b'hello'), D('UI', D('texts', F(
        'UI.txt', b'line\r\n' * 20)))), joliet_id='QV_FRANS2')
    data = F('data', b'x' * 4096)
    yield 'shared', write_image(D('', data, *[F('F%d' % i, size=4096, share=data) for i in range(4)]))
    yield 'sections', write_image(D('', data, F('BIG', size=4096, share=data, sections=3)))
    root = D('')
    root.children = [D('LOOP', same_as=root), F('A', b'a')]
    yield 'loop', write_image(root)
    yield 'names', write_image(D('', F('A', b'a')), D('', D('..', F('x', b'1')), F('a/b', b'2'), F('c\x01', b'3')))
    yield 'link', write_image(D('', F('L', system_use=rock_ridge_link('../../etc/passwd')), F('A', b'a')))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, image in seeds():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(image[SYSTEM_AREA:])
    fuzzed = os.path.join(TESTS, 'fuzzed')
    for name in os.listdir(fuzzed):
        shutil.copy(os.path.join(fuzzed, name), os.path.join(folder, name))


if __name__ == '__main__':
    main()
