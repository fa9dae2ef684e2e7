// The web player's first lookup against a static page, in headless Chromium
// against the real Start.exe under Wine (scripts/bench.sh webplayer runs it):
// from the start of the navigation to the lookup's texts on screen, for the
// demo course's practice page opened with a word (practice.html?word=huis),
// and for a page of the same server that shows a fixed text (the floor).
// Both take turns, 15 runs each; prints both medians and their ratio, and
// where the time goes: each step's median from the Navigation and Resource
// Timing entries, and the browser's own round trip for a course file and a
// lookup fetched from the page (20 each, on a warm connection).
//
//   node bench/web_player_bench.mjs --harness wine-harness.sh --state WINE_STATE
//                                   --starter-side web_player_gui_tests.exe [--runs N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { openThroughRedirect, StarterSide } from '../web/tests/browser-helpers.mjs';
import { launch } from '../web/tests/browsers.mjs';

const { values: args } = parseArgs({
  options: {
    harness: { type: 'string' },
    state: { type: 'string' },
    'starter-side': { type: 'string' },
    runs: { type: 'string', default: '15' },
  },
});
const runs = Number(args.runs);
const exchange = fs.mkdtempSync(path.join(os.tmpdir(), 'qrvl-web-bench-'));
// The floor: the same three texts, in the page itself, marked as the player
// page marks them once they are painted.
const floorPage = path.join(exchange, 'floor.html');
fs.writeFileSync(floorPage, `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Floor</title></head>
<body><p>het huis</p><p>the house</p><p>de huizen (plural)</p>
<script>requestAnimationFrame(() => requestAnimationFrame(() => performance.mark('texts-shown')));</script>
</body></html>
`);

const starter = new StarterSide({
  harness: args.harness, state: args.state, program: args['starter-side'],
  testCase: 'ServesTheBrowserUntilItIsDone', exchange, env: { QRVL_WEB_EXTRA_PAGE: floorPage },
});
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Navigation start to the texts painted: the page's own mark, on its clock
// that starts with the navigation. With `parts`, each step of the page's
// Navigation and Resource Timing entries is added to its list there.
async function timeToTexts(page, address, parts) {
  await page.goto(address);
  await page.waitForFunction(() => performance.getEntriesByName('texts-shown').length > 0, { timeout: 30000 });
  const steps = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    const out = {
      'page response start': nav.responseStart,
      'page response end': nav.responseEnd,
      'page parsed (domInteractive)': nav.domInteractive,
      'DOMContentLoaded': nav.domContentLoadedEventStart,
      'first contentful paint': performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? -1,
    };
    for (const r of performance.getEntriesByType('resource')) {
      // The web media's names change from run to run: one key for all.
      const name = r.name.replace(/^.*\//, '').replace(/\?.*$/, '').replace(/^~qweb[0-9]+/, '~qweb<N>');
      out[`${name}: fetch start`] = r.startTime;
      out[`${name}: request sent`] = r.requestStart;
      out[`${name}: response start`] = r.responseStart;
      out[`${name}: response end`] = r.responseEnd;
    }
    out['texts on screen'] = performance.getEntriesByName('texts-shown')[0].startTime;
    return out;
  });
  if (parts) for (const [step, ms] of Object.entries(steps)) (parts[step] ??= []).push(ms);
  return steps['texts on screen'];
}

let status = 0;
let browser;
try {
  const redirect = starter.unixPath((await starter.awaitSignal('open')).split('\n')[0]);
  const floorName = await starter.awaitSignal('extra-page');
  browser = await launch('chromium');
  const page = await browser.newPage();
  await openThroughRedirect(page, redirect);
  const origin = new URL(page.url()).origin;
  const player = `${origin}/Web/practice.html?word=huis`;
  const floor = `${origin}/Web/${floorName}`;
  // One of each first, untimed: the browser's own start-up costs are not the page's.
  await timeToTexts(page, player);
  await timeToTexts(page, floor);
  const times = { player: [], floor: [] };
  const parts = { player: {}, floor: {} };
  for (let i = 0; i < runs; i++) {
    const order = i % 2 ? ['floor', 'player'] : ['player', 'floor'];
    for (const which of order)
      times[which].push(await timeToTexts(page, which === 'player' ? player : floor, parts[which]));
  }
  // The browser's own round trip from the page, on a warm connection: a
  // course file and a lookup through the client module, 20 of each in turn.
  const probe = await page.evaluate(async () => {
    const { QuorvelClient } = await import('./quorvel-client.js');
    const client = new QuorvelClient();
    const out = { 'course file': [], lookup: [] };
    const timed = async (name, action) => {
      const t0 = performance.now();
      await action();
      out[name].push(performance.now() - t0);
    };
    for (let i = 0; i < 20; i++) {
      await timed('course file', async () => (await fetch('practice.js', { cache: 'no-store' })).text());
      await timed('lookup', () => client.lookup('huis'));
    }
    return out;
  });
  const p = median(times.player);
  const f = median(times.floor);
  console.log(`browser: ${await browser.version()}`);
  console.log(`web player, first lookup (navigation start to texts on screen): median ${p.toFixed(1)} ms ` +
    `(min ${Math.min(...times.player).toFixed(1)}, max ${Math.max(...times.player).toFixed(1)}, ${runs} runs)`);
  console.log(`static page with a fixed text (floor):                        median ${f.toFixed(1)} ms ` +
    `(min ${Math.min(...times.floor).toFixed(1)}, max ${Math.max(...times.floor).toFixed(1)}, ${runs} runs)`);
  console.log('where the time goes (medians from navigation start, ms):');
  for (const which of ['player', 'floor'])
    for (const [k, v] of Object.entries(parts[which])) console.log(`  ${which} ${k}: ${median(v).toFixed(1)}`);
  for (const [k, v] of Object.entries(probe))
    console.log(`the browser's round trip from the page, ${k}: median ${median(v).toFixed(2)} ms (20)`);
  console.log(`ratio player / floor: ${(p / f).toFixed(2)} (goal: at most 1.2)`);
} catch (error) {
  status = 1;
  console.error(`web_player_bench: ${error.stack}\n${starter.output}`);
} finally {
  if (browser) await browser.close();
  starter.signal('tabs-closed');
  await starter.finish();
  fs.rmSync(exchange, { recursive: true, force: true });
}
process.exit(status);
