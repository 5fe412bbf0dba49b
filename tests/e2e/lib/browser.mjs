// Launches Debian's Chromium headless through playwright-core, and saves screenshots.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { ARTIFACTS, CHROMIUM } from './paths.mjs';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-quic',
  '--no-first-run',
  '--disable-component-update',
  '--disable-sync',
];

/**
 * Launches Chromium (headless unless told otherwise) with a fresh profile of its own.
 * Resolves to { browser, newPage(url?), close() }; newPage collects the page's uncaught errors
 * in page.errors and its console messages in page.consoleMessages.
 */
export async function launchBrowser({ headless = true, viewport = { width: 1100, height: 720 } } = {}) {
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless, args: CHROMIUM_ARGS });
  return {
    browser,
    async newPage(url) {
      const context = await browser.newContext({ viewport });
      const page = await context.newPage();
      page.errors = [];
      page.consoleMessages = [];
      page.on('pageerror', (error) => page.errors.push(error));
      page.on('console', (message) => page.consoleMessages.push({ type: message.type(), text: message.text() }));
      if (url) await page.goto(url);
      return page;
    },
    close: () => browser.close(),
  };
}

/** Saves a full-page screenshot as tests/e2e/artifacts/<name>.png and returns its path. */
export async function screenshot(page, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  const file = path.join(ARTIFACTS, `${name.replace(/[^\w.-]+/g, '-')}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}
