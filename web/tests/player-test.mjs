// The demo course's web player in a real browser against the real starter.
//
//   node player-test.mjs --browser chromium|firefox --harness wine-harness.sh
//                        --state WINE_STATE --starter-side web_player_gui_tests.exe
//
// The starter's side (WebPlayerGuiTest.cpp, under Wine) starts Start.exe on
// the course with a web player, opens practice from the menu and later leaves;
// this side plays the learner in the browser, a foreign page beside it, and
// at the end reads the saved report with unzip. They meet through files in a
// shared folder (see the C++ side's head comment for the signals).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import http from 'node:http';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { lookUp, openThroughRedirect, StarterSide, until, waitForReady } from './browser-helpers.mjs';
import { launch } from './browsers.mjs';

const { values: args } = parseArgs({
  options: {
    browser: { type: 'string' },
    harness: { type: 'string' },
    state: { type: 'string' },
    'starter-side': { type: 'string' },
  },
});
for (const name of ['browser', 'harness', 'state', 'starter-side']) {
  if (!args[name]) throw new Error(`--${name} is needed`);
}

const PASSWORD = 'Tolvik_38';
// The rehearsal list at the end: the continued report's entry, then the
// first tab's word (another removed, one added twice) and the second tab's.
const REHEARSAL_AT_END = 'kat\tcat\r\nhet huis\tthe house\r\nde kaas\tthe cheese\r\n';
const here = path.dirname(new URL(import.meta.url).pathname);
const exchange = fs.mkdtempSync(path.join(os.tmpdir(), 'qrvl-web-'));
let failures = 0;

// A check whose failure is reported and counted; the run goes on.
async function check(name, action) {
  try {
    await action();
    console.log(`ok - ${name}`);
  } catch (error) {
    failures++;
    console.log(`not ok - ${name}\n  ${String(error.stack ?? error).replace(/\n/g, '\n  ')}`);
  }
}
// A step the rest depends on: its failure ends the run.
async function must(name, action) {
  try {
    const result = await action();
    console.log(`ok - ${name}`);
    return result;
  } catch (error) {
    failures++;
    console.log(`not ok - ${name}\n  ${String(error.stack ?? error).replace(/\n/g, '\n  ')}`);
    throw new Error(`stopped after: ${name}`);
  }
}

// The starter's side: Start.exe and its windows, under Wine.
const starter = new StarterSide({
  harness: args.harness, state: args.state, program: args['starter-side'],
  testCase: 'PracticeInTheBrowserAndLeaving', exchange,
});

// The foreign site: a server on another loopback port that records what it receives.
const foreignRecord = path.join(exchange, 'foreign-record.jsonl');
const foreignServer = spawn('python3', ['-u', path.join(here, 'foreign', 'foreign_server.py'), foreignRecord],
  { stdio: ['ignore', 'pipe', 'pipe'] });
let foreignOutput = '';
foreignServer.stdout.on('data', (d) => (foreignOutput += d));

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const listItems = (page, selector) =>
  page.$$eval(`${selector} > li`, (items) => items.map((li) => li.querySelector('span, button').textContent));
const answers = (page) => page.$$eval('.answers bdi', (items) => items.map((e) => e.textContent));

async function waitForList(page, selector, expected) {
  await page.waitForFunction(
    (sel, want) => JSON.stringify(Array.from(document.querySelectorAll(`${sel} > li`),
      (li) => li.querySelector('span, button').textContent)) === want,
    { timeout: 20000 }, selector, JSON.stringify(expected)).catch(async () => {
    assert.deepEqual(await listItems(page, selector), expected);
  });
}
// A read of the learner's data as the signed-in page makes it: with the
// session secret its sign-in left in the origin's storage.
const sameOrigin = (page, address) => page.evaluate(async (a) => {
  const r = await fetch(a, { headers: { 'X-Quorvel-Session': localStorage.getItem('qrvl-session') ?? '' } });
  return r.ok ? r.text() : `status ${r.status}`;
}, address);

// What the test compares before and after an attack: the report's entries
// and rehearsal list as the learner's page reads them, the media folder, and
// every file of the course folder.
async function learnerState(page, mediaFolder, courseFolder) {
  const files = {};
  const walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const full = path.join(folder, entry.name);
      if (entry.isDirectory()) {
        if (entry.name !== 'browser') walk(full);  // the stand-in browser's own log
      } else {
        files[path.relative(courseFolder, full)] = fs.readFileSync(full).toString('base64');
      }
    }
  };
  walk(courseFolder);
  return {
    report: await sameOrigin(page, '/api/report'),
    rehearsal: await sameOrigin(page, '/api/report/entry?name=rehearsal.txt'),
    media: fs.readdirSync(mediaFolder).sort(),
    course: files,
  };
}

async function learnerSession(browser, redirect) {
  const page = await browser.newPage();
  const origin = await must('the page loads through the token redirect, the token gone from the address bar', async () => {
    await openThroughRedirect(page, redirect);
    await waitForReady(page);
    const address = await page.evaluate(() => location.href);
    assert.doesNotMatch(page.url() + address, /token/);
    return new URL(address).origin;
  });

  await check('a saved report is continued through the client module, its list shown', async () => {
    const bytes = savedReport().toString('base64');
    await page.evaluate(async (b64) => {
      const { QuorvelClient } = await import('/Web/quorvel-client.js');
      await new QuorvelClient().continueReport(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
    }, bytes);
    await page.reload();
    await waitForReady(page);
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat']);
    assert.equal(await sameOrigin(page, '/api/report/entry?name=earlier_100000'), 'an earlier result\r\n');
  });

  await check('a lookup typed with the keyboard shows the three answer texts', async () => {
    for (const [word, expected] of [
      ['huis', ['het huis', 'the house', 'de huizen (plural)']],
      [' Fiets ', ['de fiets', 'the bicycle', '"op de fiets" = by bike']],
      ['\u00e9\u00e9n', ['\u00e9\u00e9n', 'one', 'het getal 1']],
    ]) {
      await lookUp(page, word);
      assert.deepEqual(await answers(page), expected, word);
    }
    await lookUp(page, 'onbekend');
    assert.match(await text(page, '#status'), /not found/);
  });

  await check('the picture decodes', async () => {
    await lookUp(page, 'kaas');
    await page.waitForFunction(() => {
      const img = document.getElementById('picture');
      return !img.closest('[hidden]') && img.complete && img.naturalWidth > 0;
    }, { timeout: 20000 });
    assert.equal(await page.$eval('#picture', (img) => img.naturalWidth), 120);
  });

  await check("the sound's duration is known and a seek lands within what is seekable", async () => {
    await lookUp(page, 'huis');
    await page.waitForFunction(() => {
      const a = document.getElementById('sound');
      return !a.closest('[hidden]') && a.readyState >= 1 && Number.isFinite(a.duration) && a.duration > 0;
    }, { timeout: 20000 });
    const seek = await page.evaluate(async () => {
      const a = document.getElementById('sound');
      const target = a.duration * 0.6;
      await new Promise((resolve, reject) => {
        a.addEventListener('seeked', resolve, { once: true });
        setTimeout(() => reject(new Error('no seeked event')), 10000);
        a.currentTime = target;
      });
      const ranges = Array.from({ length: a.seekable.length }, (_, i) => [a.seekable.start(i), a.seekable.end(i)]);
      // The seek bar needs byte ranges from the starter, not only a buffered copy.
      const part = await fetch(a.currentSrc, { headers: { Range: 'bytes=10-19' } });
      return { duration: a.duration, target, now: a.currentTime, ranges, status: part.status,
        type: part.headers.get('Content-Type'), size: (await part.arrayBuffer()).byteLength };
    });
    assert.ok(Math.abs(seek.duration - 0.4) < 0.05, `duration ${seek.duration}`);
    assert.ok(Math.abs(seek.now - seek.target) < 0.02, `at ${seek.now}, not ${seek.target}`);
    assert.ok(seek.ranges.some(([s, e]) => s <= seek.target && seek.target <= e), JSON.stringify(seek.ranges));
    assert.deepEqual([seek.status, seek.size], [206, 10]);
    assert.match(seek.type, /^audio\//);
  });

  await check('playing the sound tells the starter, and its end comes back on the event stream', async () => {
    const played = await page.evaluate(async () => {
      const a = document.getElementById('sound');
      a.currentTime = 0;
      // A second client in the tab: the page's own holds the stream, this
      // one hears of the end over the tabs' channel.
      const { QuorvelClient } = await import('/Web/quorvel-client.js');
      const listener = new QuorvelClient();
      listener.keepAlive();
      const src = new URL(a.currentSrc).pathname;
      const eof = new Promise((resolve) => listener.onPlaybackEnd((m) => m === src && resolve(m)));
      const ended = new Promise((resolve) => a.addEventListener('ended', resolve, { once: true }));
      await a.play();
      await ended;
      const data = await Promise.race([eof, new Promise((resolve) => setTimeout(() => resolve('no end'), 10000))]);
      listener.stopKeepAlive();
      return { data, src: new URL(a.currentSrc).pathname };
    });
    assert.equal(played.data, played.src);
  });

  await check('the rehearsal list takes, keeps once and gives up entries', async () => {
    await lookUp(page, 'huis');
    await page.click('#add-rehearsal');
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat', 'het huis \u2014 the house']);
    await lookUp(page, 'boom');
    await page.click('#add-rehearsal');
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat', 'het huis \u2014 the house', 'de boom \u2014 the tree']);
    await lookUp(page, 'HUIS');
    await page.click('#add-rehearsal');
    await page.waitForFunction(() => !document.getElementById('add-rehearsal').disabled);
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat', 'het huis \u2014 the house', 'de boom \u2014 the tree']);
    await page.click('button[aria-label="Remove de boom"]');
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat', 'het huis \u2014 the house']);
  });

  await check('the exercise is done from the keyboard and its result stored', async () => {
    for (const [id, answer] of [['q1', 'the house'], ['q2', 'The Tree'], ['q3', 'the bread']]) {
      await page.focus(`#${id}`);
      await page.keyboard.type(answer);
    }
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('verdict').textContent !== '', { timeout: 20000 });
    assert.equal(await text(page, '#verdict'), '2 of 3 right. Saved in your report.');
    await waitForList(page, '#report-entries', ['earlier_100000', 'rehearsal.txt', 'meaning_100000']);
    await page.click('#report-entries button::-p-text(meaning_100000)');
    await page.waitForFunction(() => document.getElementById('report-entry').textContent !== '');
    assert.match(await text(page, '#report-entry'), /^What does it mean\? 2 of 3\r?\nhet huis = the house: right/);
  });

  await check('the controls are reached with Tab and show where the focus is', async () => {
    await page.focus('#word');
    const seen = [];
    // The sound's own controls take several stops; their focus is drawn by the browser.
    for (let i = 0; i < 40 && !seen.some((focus) => focus.id === 'show-report'); i++) {
      await page.keyboard.press('Tab');
      const focus = await page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        return { tag: e.tagName, id: e.id || e.textContent, outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
      });
      if (focus.tag === 'BUTTON' || focus.tag === 'INPUT') seen.push(focus);
    }
    assert.equal(seen[0].id, 'lookup-button');
    for (const id of ['add-rehearsal', 'q1', 'q2', 'q3', 'check-exercise', 'show-report']) {
      assert.ok(seen.some((focus) => focus.id === id), `Tab does not reach ${id}: ${seen.map((f) => f.id)}`);
    }
    for (const focus of seen) {
      assert.ok(focus.outline !== 'none' && focus.width >= 2, `no visible focus on ${focus.id}: ${JSON.stringify(focus)}`);
    }
  });

  await check('the page fits the window at 100%, 150% and 200% zoom', async () => {
    for (const zoom of [1, 1.5, 2]) {
      await page.setViewport({ width: Math.round(1280 / zoom), height: Math.round(800 / zoom), deviceScaleFactor: zoom });
      const layout = await page.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const outside = [];
        for (const e of document.querySelectorAll('section, input, button, img, audio, li')) {
          const r = e.getBoundingClientRect();
          const box = e.closest('section')?.getBoundingClientRect() ?? { left: 0, right: width };
          if (r.width > 0 && (r.left < box.left - 1 || r.right > box.right + 1 || r.right > width + 1)) {
            outside.push(`${e.tagName}#${e.id}`);
          }
        }
        return { scroll: document.documentElement.scrollWidth, width, outside };
      });
      assert.ok(layout.scroll <= layout.width, `at ${zoom * 100}% the page is ${layout.scroll} wide in ${layout.width}`);
      assert.deepEqual(layout.outside, [], `at ${zoom * 100}%`);
    }
    await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  });
  return { page, origin };
}

async function secondTab(browser, origin, first) {
  const page = await browser.newPage();
  await check('a second tab shares the report', async () => {
    await page.goto(`${origin}/Web/practice.html`);
    await waitForReady(page);
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat', 'het huis \u2014 the house']);
    await lookUp(page, 'kaas');
    await page.click('#add-rehearsal');
    await waitForList(page, '#rehearsal-list', ['kat \u2014 cat', 'het huis \u2014 the house', 'de kaas \u2014 the cheese']);
    await page.click('#show-report');
    // The rewritten list goes to the archive's end.
    await waitForList(page, '#report-entries', ['earlier_100000', 'meaning_100000', 'rehearsal.txt']);
    const list = await sameOrigin(first, '/api/report/entry?name=rehearsal.txt');
    assert.equal(list, REHEARSAL_AT_END);
  });
  return page;
}

async function foreignPage(browser, origin, first, mediaFolder, courseFolder) {
  const page = await browser.newPage();
  await check('a page of another origin can neither read nor change anything, nor frame the course', async () => {
    const port = await until('the foreign server', () => /port (\d+)/.exec(foreignOutput)?.[1], 15000);
    const before = await learnerState(first, mediaFolder, courseFolder);
    assert.ok(before.media.some((name) => /^~qweb\d+\.wav$/i.test(name)), `no media of the learner in ${mediaFolder}`);
    await page.goto(`http://127.0.0.1:${port}/foreign.html?target=${encodeURIComponent(origin)}`);
    await page.waitForSelector('body[data-results]', { timeout: 30000 });
    const results = JSON.parse(await page.$eval('body', (b) => b.dataset.results));
    console.log(`# the foreign page saw: ${JSON.stringify(results)}`);
    for (const [name, seen] of Object.entries(results)) {
      assert.doesNotMatch(seen, /the house|rehearsal|huis|: open/, `${name} read the starter's answer`);
      assert.match(seen, /^(threw |opaque 0 $|sent$)/, `${name}: ${seen}`);
    }
    // The framed course page shows nothing of the course: the browser
    // refused it, so its script never ran.
    for (const frame of page.frames()) {
      if (frame === page.mainFrame()) continue;
      const shown = await frame.evaluate(() => Boolean(document.getElementById('word'))).catch(() => false);
      assert.equal(shown, false, `the course page ran in a frame at ${frame.url()}`);
    }
    assert.deepEqual(await learnerState(first, mediaFolder, courseFolder), before, 'the foreign page changed something');
    assert.equal(before.rehearsal, REHEARSAL_AT_END);
  });
  return page;
}

// The learner visits another server of this machine: what the browser gave
// it, replayed by a plain client with no Origin, reads and changes nothing.
async function visitedServer(browser, origin, first, mediaFolder, courseFolder) {
  await check('a server on another loopback port that the learner visits learns nothing that opens the session',
    async () => {
      const port = await until('the foreign server', () => /port (\d+)/.exec(foreignOutput)?.[1], 15000);
      const before = await learnerState(first, mediaFolder, courseFolder);
      const visit = await browser.newPage();
      await visit.goto(`http://127.0.0.1:${port}/`);
      await visit.close();
      const recorded = fs.readFileSync(foreignRecord, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
      const secret = await first.evaluate(() => localStorage.getItem('qrvl-session'));
      assert.match(secret, /^[0-9a-f]{32}$/);
      assert.ok(recorded.length > 0, 'the visit was not recorded');
      assert.ok(!JSON.stringify(recorded).includes(secret), 'the session secret reached another port');
      const starter = new URL(origin);
      for (const { headers } of recorded) {
        const kept = Object.fromEntries(headers.filter(([name]) => !/^(host|origin|content-length)$/i.test(name)));
        for (const [method, target, body] of [
          ['GET', '/api/report', null],
          ['GET', '/api/report/entry?name=rehearsal.txt', null],
          ['GET', '/api/events', null],
          ['POST', '/api/request', '0\tR\treplayed\tvisit'],
          ['POST', '/api/store?base=replayed', 'replayed'],
        ]) {
          const status = await replay(starter, method, target, kept, body);
          assert.equal(status, 403, `${method} ${target} replayed with ${JSON.stringify(Object.keys(kept))}`);
        }
      }
      assert.deepEqual(await learnerState(first, mediaFolder, courseFolder), before, 'the replay changed something');
    });
}

// One request by a plain client (no browser, no Origin); its status.
function replay(starter, method, target, headers, body) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: starter.hostname, port: starter.port, method, path: target,
      headers: { ...headers, Host: starter.host, Connection: 'close' }, timeout: 15000 }, (response) => {
      response.resume();
      resolve(response.statusCode);
    });
    request.on('timeout', () => request.destroy(new Error('no answer')));
    request.on('error', reject);
    request.end(body ?? undefined);
  });
}

// Twelve tabs of the course at once: each loads, signs in by the storage the
// first left, looks up, and all reach the starter together; one of them
// holds the event stream for all, and a playback's end started in the last
// one reaches it.
async function manyTabs(browser, origin) {
  const tabs = [];
  await check('12 tabs of the course work together', async () => {
    for (let i = 0; i < 12; i++) {
      const tab = await browser.newPage();
      tabs.push(tab);
      await tab.goto(`${origin}/Web/practice.html`);
      await waitForReady(tab);
    }
    const looked = await Promise.all(tabs.map((tab) => tab.evaluate(async () => {
      const { QuorvelClient } = await import('/Web/quorvel-client.js');
      return (await new QuorvelClient({ timeout: 15000 }).lookup('kaas')).texts[1];
    })));
    assert.deepEqual(looked, Array(12).fill('the cheese'));
    const heard = await tabs[11].evaluate(async () => {
      const { QuorvelClient } = await import('/Web/quorvel-client.js');
      const q = new QuorvelClient({ timeout: 15000 });
      q.keepAlive();
      const media = await q.media('huis');
      const path = new URL(media, location.href).pathname;
      const end = new Promise((resolve) => q.onPlaybackEnd((m) => m === path && resolve(m)));
      await q.playback('START', media, { deleteWhenDone: true });
      await q.playback('STOP');
      const data = await Promise.race([end, new Promise((resolve) => setTimeout(() => resolve('no end'), 10000))]);
      q.stopKeepAlive();
      return { data, media: path };
    });
    assert.equal(heard.data, heard.media);
  });
  return tabs;
}

// A report saved earlier, as another zip program writes one: Info-ZIP's zip
// with the report's password (traditional encryption) and its keys as comment.
function savedReport() {
  const folder = fs.mkdtempSync(path.join(exchange, 'saved-'));
  fs.writeFileSync(path.join(folder, 'rehearsal.txt'), 'kat\tcat\r\n');
  fs.writeFileSync(path.join(folder, 'earlier_100000'), 'an earlier result\r\n');
  const report = path.join(folder, 'saved.qrvlrpt');
  execFileSync('zip', ['-q', '-j', '-P', PASSWORD, report, path.join(folder, 'rehearsal.txt'),
    path.join(folder, 'earlier_100000')]);
  execFileSync('zip', ['-q', '-z', report], { input: 'learner\tdemo course' });
  return fs.readFileSync(report);
}

function checkReport(report) {
  const unzip = (...a) => execFileSync('unzip', a, { encoding: 'latin1' });
  unzip('-P', PASSWORD, '-t', report);
  assert.deepEqual(unzip('-Z1', report).trim().split('\n').sort(), ['earlier_100000', 'meaning_100000', 'rehearsal.txt']);
  assert.equal(unzip('-P', PASSWORD, '-p', report, 'rehearsal.txt'), REHEARSAL_AT_END);
  assert.equal(unzip('-P', PASSWORD, '-p', report, 'earlier_100000'), 'an earlier result\r\n');
  assert.equal(unzip('-P', PASSWORD, '-p', report, 'meaning_100000'),
    'What does it mean? 2 of 3\r\nhet huis = the house: right\r\nde boom = The Tree: right\r\n' +
    'de kaas = the bread: wrong\r\n');
  assert.equal(unzip('-z', report).split('\n').slice(1).join('\n').trim(), 'learner\tdemo course');
}

async function main() {
  const [redirectWin, courseWin] = (await must('practice is opened from the menu', () => starter.awaitSignal('open')))
    .split('\n');
  const redirect = starter.unixPath(redirectWin);
  const courseFolder = starter.unixPath(courseWin);
  const mediaFolder = path.dirname(redirect);
  const browser = await launch(args.browser);
  console.log(`# ${args.browser}: ${await browser.version()}`);
  try {
    const { page, origin } = await learnerSession(browser, redirect);
    await check('the redirect file is gone once its token signed the browser in', () => {
      assert.equal(fs.existsSync(redirect), false, redirect);
    });
    const second = await secondTab(browser, origin, page);
    const foreign = await foreignPage(browser, origin, page, mediaFolder, courseFolder);
    await visitedServer(browser, origin, page, mediaFolder, courseFolder);
    const tabs = await manyTabs(browser, origin);
    starter.signal('tabs-open');
    await must('leaving with the pages open saves the report and asks before closing',
      () => starter.awaitSignal('close-asked', 120000));
    for (const p of [...tabs, foreign, second, page]) await p.close();
    starter.signal('tabs-closed');
  } finally {
    await browser.close();
  }
  const code = await starter.ended;
  await check("closing the tabs lets the starter's end close without asking", () => {
    assert.equal(code, 0, starter.output);
  });
  await check('the saved report holds the rehearsal list and the result (read with unzip)', () =>
    checkReport(path.join(exchange, 'report.qrvlrpt')));
  await check('at the end no redirect file and no media of the run is left', () => {
    assert.deepEqual(fs.readdirSync(mediaFolder).filter((name) => /^~(open|qweb)/i.test(name)), []);
  });
}

try {
  await main();
} catch (error) {
  if (!String(error.message).startsWith('stopped after')) {
    failures++;
    console.log(`not ok - ${error.stack}`);
  }
  // The starter's side gives up at once and ends Start.exe on its way out.
  starter.signal('abort');
  await starter.finish();
  console.log(`# the starter's side said:\n${starter.output}`);
} finally {
  foreignServer.kill();
  await starter.ended;
  fs.rmSync(exchange, { recursive: true, force: true });
}
console.log(failures ? `web player in ${args.browser}: ${failures} failed` : `web player in ${args.browser}: all passed`);
process.exit(failures ? 1 : 0);
