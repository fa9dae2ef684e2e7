// The demo's walk through the web player (scripts/demo.sh): headless Chromium
// opens the page the starter handed to the browser (its token redirect), looks
// a word up, puts it on the rehearsal list, does the exercise, shows the
// report, and saves a screenshot of the page.
//
//   node demo-player.mjs REDIRECT_FILE SCREENSHOT.png
import { lookUp, openThroughRedirect, waitForReady } from './browser-helpers.mjs';
import { launch } from './browsers.mjs';

const [redirect, screenshot] = process.argv.slice(2);
if (!redirect || !screenshot) throw new Error('usage: demo-player.mjs REDIRECT_FILE SCREENSHOT.png');

const browser = await launch('chromium');
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await openThroughRedirect(page, redirect);
  await waitForReady(page);
  const step = async (what, action, done) => {
    await action();
    await page.waitForFunction(done, { timeout: 20000 });
    console.log(`demo-player: ${what}`);
  };
  await step('looked up "huis"', () => lookUp(page, 'huis'),
    () => document.getElementById('answer-2').textContent !== '' && !document.getElementById('lookup-button').disabled);
  await step('added it to the rehearsal list', () => page.click('#add-rehearsal'),
    () => document.querySelectorAll('#rehearsal-list li').length > 0);
  await step('did the exercise', async () => {
    for (const [id, answer] of [['q1', 'the house'], ['q2', 'the tree'], ['q3', 'the cheese']]) {
      await page.type(`#${id}`, answer);
    }
    await page.click('#check-exercise');
  }, () => document.getElementById('verdict').textContent !== '' &&
    document.querySelectorAll('#report-entries button').length > 0);
  await step('opened the report\'s first entry', () => page.click('#report-entries button'),
    () => document.getElementById('report-entry').textContent !== '');
  // The sound's length on its player, as a learner sees it once it has loaded.
  await page.waitForFunction(() => {
    const sound = document.getElementById('sound');
    return document.getElementById('sound-box').hidden || Number.isFinite(sound.duration);
  }, { timeout: 20000 });
  await page.focus('#word');
  const status = await page.$eval('#status', (e) => e.textContent);
  if (status) throw new Error(`the page says: ${status}`);
  await page.screenshot({ path: screenshot, fullPage: true });
  console.log(`demo-player: ${await browser.version()}, page ${page.url()}, screenshot ${screenshot}`);
} finally {
  await browser.close();
}
