// What the page does through the desktop inside the host: copy buttons that fill the system
// clipboard, and the control-plane links that go to the default browser instead of the window.
import assert from 'node:assert/strict';
import { execFile as execFileCallback } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { follow, route, startHost, waitFor, waitForText } from './lib/host.mjs';

const execFile = promisify(execFileCallback);

let stack;
let browser;
before(async () => {
  stack = await startHost();
  browser = stack.browser;
  await waitForText(browser, 'Agent online');
});
after(() => stack?.stop());

async function clipboard() {
  try {
    const { stdout } = await execFile('xclip', ['-selection', 'clipboard', '-o'], { env: stack.env, timeout: 5_000 });
    return stdout;
  } catch {
    return null; // nothing owns the clipboard yet
  }
}

async function openedUrls() {
  try {
    return (await readFile(stack.home.openedLog, 'utf8')).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

test('each copy button in Settings puts its row value on the clipboard', async () => {
  await follow(browser, '/settings');
  await waitForText(browser, 'atlas-workstation');
  // The id and address rows get their buttons once the status has been read.
  await waitFor(
    () => browser.execute(() => document.querySelectorAll('button[title="Copy to clipboard"]').length === 4),
    'the four copy buttons',
  );
  const rows = await browser.execute(() =>
    [...document.querySelectorAll('button[title="Copy to clipboard"]')].map((button) => ({
      label: button.parentElement.parentElement.firstElementChild.textContent,
      value: button.previousElementSibling.textContent,
    })),
  );
  assert.deepEqual(
    rows.map((row) => row.label),
    ['API Endpoint', 'Device ID', 'Virtual IP', 'Control Plane'],
  );
  const buttons = await browser.$$('button[title="Copy to clipboard"]');
  for (const [index, { label, value }] of rows.entries()) {
    await buttons[index].click();
    const copied = await waitFor(async () => ((await clipboard()) === value ? value : null), `${label} on the clipboard`, {
      timeout: 5_000,
    }).catch(() => null);
    assert.equal(copied, value, `${label}: the clipboard holds ${JSON.stringify(await clipboard())}`);
  }
});

// The header's link by its text, and the Settings link through the icon inside it.
const LINKS = [
  { name: 'the header link', route: '/devices', target: 'header a[target="_blank"]' },
  { name: 'the icon inside the Settings link', route: '/settings', target: 'main a[target="_blank"] svg' },
];

for (const link of LINKS) {
  test(`a click on ${link.name} opens the control plane in the default browser, not in the window`, async () => {
    await follow(browser, link.route);
    const before = await openedUrls();
    const href = await browser.execute(() => document.querySelector('a[target="_blank"]').href);
    const windows = await browser.getWindowHandles();
    await browser.$(link.target).click();

    const opened = await waitFor(async () => {
      const now = await openedUrls();
      return now.length > before.length ? now.slice(before.length) : null;
    }, 'xdg-open to be called');
    // The fake launcher writes its argument count, then each argument on a line of its own.
    assert.deepEqual(opened, ['1', href]);
    assert.equal(await route(browser), link.route);
    assert.match(await browser.getUrl(), /^casement:/);
    assert.deepEqual(await browser.getWindowHandles(), windows);
  });
}
