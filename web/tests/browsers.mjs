// Debian's own Chromium and Firefox ESR, started headless with a fresh
// profile each time; puppeteer-core drives them and downloads no browser.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const BROWSERS = {
  chromium: {
    browser: 'chrome',
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      // The tests play sounds without a click first.
      '--autoplay-policy=no-user-gesture-required',
    ],
  },
  firefox: {
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    args: [],
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 },
  },
};

// The browser of that name with a new empty profile, removed by its close().
export async function launch(name) {
  const spec = BROWSERS[name];
  if (!spec) throw new Error(`unknown browser ${name}; one of ${Object.keys(BROWSERS).join(', ')}`);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `qrvl-${name}-`));
  const browser = await puppeteer.launch({
    browser: spec.browser,
    executablePath: spec.executablePath,
    headless: true,
    userDataDir: profile,
    args: spec.args,
    extraPrefsFirefox: spec.extraPrefsFirefox,
    protocolTimeout: 60000,
  });
  // The profile goes once the browser has let go of it.
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  };
  return browser;
}
