// What the programs that drive a browser against the web player share: the
// tests (player-test.mjs), the demo's walk (demo-player.mjs) and the page
// benchmark (bench/web_player_bench.mjs). Waiting with a deadline; the
// starter's side, a case of web_player_gui_tests run under Wine that meets
// this side through signal files in a shared folder; and the page's steps
// as a learner takes them.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// The practice page of the demo course, served by the starter on the loopback address.
const PRACTICE_PAGE = /^http:\/\/127\.0\.0\.1:\d+\/Web\/practice\.html$/;

// Polls until `predicate` gives a true value and returns that value; throws
// when the time is up. `what` (or what it returns, at the time) names the
// wait in the error.
export async function until(what, predicate, timeout = 30000, interval = 100) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${typeof what === 'function' ? what() : what}`);
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

// A path of the Wine prefix in `state` (C:\...) as a path of this system.
export function unixPath(state, windowsPath) {
  const match = /^([A-Za-z]):\\(.*)$/.exec(windowsPath);
  if (!match) throw new Error(`not a Windows path: ${windowsPath}`);
  const drive = fs.realpathSync(path.join(state, 'prefix', 'dosdevices', `${match[1].toLowerCase()}:`));
  return path.join(drive, ...match[2].split('\\'));
}

// The starter's side: one case of the WebPlayerWorld fixture in the program
// `program`, run under Wine through the harness, with `exchange` as the
// folder both sides see (QRVL_WEB_EXCHANGE) and `env` added to its
// environment. Its output is kept for the report of a failure.
export class StarterSide {
  constructor({ harness, state, program, testCase, exchange, env = {} }) {
    this.state = state;
    this.exchange = exchange;
    this.output = '';
    this.process = spawn(harness, ['run', state, program, `--gtest_filter=WebPlayerWorld.${testCase}`], {
      env: { ...process.env, ...env, QRVL_WEB_EXCHANGE: exchange },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.process.stdout.on('data', (d) => (this.output += d));
    this.process.stderr.on('data', (d) => (this.output += d));
    // Its exit code once it has ended.
    this.ended = new Promise((resolve) => this.process.on('exit', (code) => resolve(code)));
  }

  // A signal to the starter's side, written under another name first: the
  // other side never reads half a file.
  signal(name, text = '') {
    fs.writeFileSync(path.join(this.exchange, `${name}.part`), text);
    fs.renameSync(path.join(this.exchange, `${name}.part`), path.join(this.exchange, name));
  }

  // The text of the starter's side's signal (a signal may carry none); throws
  // when the time is up or that side ended first.
  async awaitSignal(name, timeout = 150000) {
    const file = path.join(this.exchange, name);
    return (await until(`the starter's side to say "${name}"`, () => {
      if (this.process.exitCode !== null) throw new Error(`the starter's side ended (${this.process.exitCode})`);
      return fs.existsSync(file) && { text: fs.readFileSync(file, 'latin1') };
    }, timeout)).text;
  }

  // A path of the starter's side (C:\...) as a path of this system.
  unixPath(windowsPath) {
    return unixPath(this.state, windowsPath);
  }

  // Its exit code once it has ended, ended by force after `grace` ms.
  async finish(grace = 60000) {
    const timer = setTimeout(() => this.process.kill(), grace);
    const code = await this.ended;
    clearTimeout(timer);
    return code;
  }
}

// The token redirect the starter handed the browser, opened in `page`;
// resolves once it has led on to the practice page.
export async function openThroughRedirect(page, redirect) {
  // The redirect moves on by itself; its own load may be cut short by that.
  await page.goto(`file://${redirect}`).catch(() => {});
  await until(() => `the practice page (at ${page.url()})`, () => PRACTICE_PAGE.test(page.url()), 30000, 50);
}

// The practice page ready for the learner, without an error shown.
export async function waitForReady(page) {
  await page.waitForSelector('body[data-state="ready"]', { timeout: 30000 });
  const status = await page.$eval('#status', (e) => e.textContent);
  if (status) throw new Error(`the page reported an error: ${status}`);
}

// A word typed into the lookup field and sent with Enter, as a learner does;
// resolves once the page shows the word's entry or an error.
export async function lookUp(page, word) {
  await page.$eval('#word', (input) => {
    input.value = '';
    input.focus();
  });
  await page.keyboard.type(word);
  await page.keyboard.press('Enter');
  await page.waitForFunction(
    (w) => !document.getElementById('lookup-button').disabled &&
      (document.getElementById('entry-word').textContent === w || document.getElementById('status').textContent),
    { timeout: 20000 }, word.trim());
}
