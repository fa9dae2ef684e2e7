"""The class overview's page in the browsers teachers use, Debian's headless
Chromium and Firefox ESR, run as programs (nothing is downloaded): it renders
with its style (the top bar, the shaded grid), and a report whose key holds a
script that would paint the page red shows it as text and runs nothing.

    class_overview_browser_test.py CLASS_OVERVIEW MAKE_CLASS_REPORTS
"""

import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
from hostile_inputs import build_zip, deflated_entry  # noqa: E402

overview, maker = sys.argv[1], sys.argv[2]
failures = []
SIZE = (1200, 1400)
TOP_BAR = (35, 54, 77)
FIVE_RESULTS = (47, 111, 181)
RED = (255, 0, 0)
SCRIPT = b"<script>document.documentElement.innerHTML='<body style=\"background:#ff0000\"></body>'</script>"


def check(condition, what):
    if not condition:
        failures.append(what)


def chromium(profile, *args):
    return subprocess.run(['chromium', '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
                           '--disable-background-networking', '--disable-component-update', '--disable-sync',
                           '--user-data-dir=' + profile] + list(args),
                          capture_output=True, text=True, timeout=120)


def firefox(profile, shot, url):
    os.makedirs(profile)
    env = dict(os.environ, HOME=profile, MOZ_HEADLESS='1')
    return subprocess.run(['firefox-esr', '--headless', '--no-remote', '--profile', profile, '--screenshot', shot,
                           '--window-size=%d,%d' % SIZE, url], capture_output=True, text=True, timeout=120, env=env)


def pixel(shot, x, y):
    text = subprocess.run(['convert', shot, '-format', '%[fx:int(255*p{%d,%d}.r)],%[fx:int(255*p{%d,%d}.g)],'
                           '%[fx:int(255*p{%d,%d}.b)]' % (x, y, x, y, x, y), 'info:'],
                          capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.split(','))


def count(shot, colour):
    spec = 'rgb(%d,%d,%d)' % colour
    text = subprocess.run(['convert', shot, '-alpha', 'off', '-fill', 'black', '+opaque', spec, '-fill', 'white',
                           '-opaque', spec, '-format', '%[fx:int(mean*w*h+0.5)]', 'info:'],
                          capture_output=True, text=True, check=True).stdout
    return int(text)


def near(a, b):
    return all(abs(x - y) <= 3 for x, y in zip(a, b))


def looks_right(browser, shot):
    if not check(os.path.exists(shot), '%s made no screenshot' % browser):
        return
    check(near(pixel(shot, 12, 12), TOP_BAR), '%s: no top bar at the top left: %r' % (browser, pixel(shot, 12, 12)))
    check(count(shot, FIVE_RESULTS) > 500, '%s: the grid has no cells shaded for five results' % browser)
    check(count(shot, RED) == 0, '%s: the page turned red: a report\'s script ran' % browser)


class Dom(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags, self.text, self.in_title, self.titles = [], [], False, []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        self.in_title = tag == 'title'
        if self.in_title:
            self.titles.append('')

    def handle_endtag(self, tag):
        self.in_title = False

    def handle_data(self, data):
        self.text.append(data)
        if self.in_title:
            self.titles[-1] += data


work = tempfile.mkdtemp(prefix='class_overview_browser_')
try:
    klass = os.path.join(work, 'class')
    os.mkdir(klass)
    subprocess.run([maker, klass, '--demo'], check=True)
    with open(os.path.join(klass, 'script.qrvlrpt'), 'wb') as f:
        f.write(build_zip([deflated_entry('rehearsal.txt', SCRIPT + b'\tsecond\r\n', 'Tolvik_38'),
                           deflated_entry('les01_woorden_100000', b'Score 1 of 10\r\n', 'Tolvik_38')],
                          SCRIPT + b'\tgroup B'))
    page = os.path.join(work, 'overview.html')
    code = subprocess.run([overview, klass, '-o', page], capture_output=True, timeout=120).returncode
    check(code == 1, 'class_overview exited %d' % code)
    url = 'file://' + page
    started = time.time()

    r = chromium(os.path.join(work, 'chromium-dom'), '--dump-dom', url)
    dom = Dom()
    dom.feed(r.stdout)
    # The first title is the page's (those after it are the chart's tooltips).
    check(dom.titles[:1] == ['Class overview'], 'Chromium: the title became %r' % dom.titles[:1])
    check('script' not in dom.tags, 'Chromium: a script element is in the page')
    check(SCRIPT.decode() in ' '.join(dom.text), 'Chromium: the key is not shown as text')
    check('svg' in dom.tags and 'rect' in dom.tags, 'Chromium: no SVG chart in the page')

    shot = os.path.join(work, 'chromium.png')
    chromium(os.path.join(work, 'chromium-shot'), '--screenshot=' + shot, '--window-size=%d,%d' % SIZE, url)
    looks_right('Chromium', shot)
    print('Chromium: %.1f s' % (time.time() - started))
    started = time.time()
    shot = os.path.join(work, 'firefox.png')
    firefox(os.path.join(work, 'firefox-profile'), shot, url)
    looks_right('Firefox ESR', shot)
    print('Firefox ESR: %.1f s' % (time.time() - started))
finally:
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print('FAIL: ' + f)
print('class_overview_browser: %s' % ('%d failed' % len(failures) if failures else 'all passed'))
sys.exit(1 if failures else 0)
