// The Execute console in Chromium against the agent stand-in: runs, an unknown device, the history.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

const DEVICES = [
  { id: 'd1', name: 'alpha', online: true, virtual_ip: '10.9.0.2', os: 'linux' },
  { id: 'd2', name: 'bravo', online: false, os: 'windows' },
];

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: DEVICES } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

const outputLines = (page) =>
  page.locator('[data-testid=output] [data-kind]').evaluateAll((lines) => lines.map((l) => [l.dataset.kind, l.textContent]));

async function run(page, command) {
  const input = page.getByPlaceholder('Enter command... (↑/↓ for history)');
  await input.fill(command);
  await input.press('Enter');
  await page.getByRole('button', { name: 'Run' }).waitFor();
  await page.waitForFunction(() => !document.querySelector('input[placeholder^="Enter command"]').disabled);
  return input;
}

test('a command run shows its output and error lines', async () => {
  const page = await stack.open('/exec');
  // The device list arrives after the first render.
  await page.waitForFunction(() => document.querySelectorAll('main select option').length > 1);
  assert.deepEqual(await page.locator('main select option').allTextContents(), ['Select device...', 'alpha — 10.9.0.2']);
  await page.locator('main select').selectOption('d1');
  await run(page, 'ls');
  const input = await run(page, 'cat secrets.txt');
  assert.deepEqual(await outputLines(page), [
    ['info', '❯\u00a0$ ls'],
    ['stdout', 'Desktop\nDocuments\nDownloads\nnotes.md\n'],
    ['info', '❯\u00a0$ cat secrets.txt'],
    ['stderr', 'stderr\u00a0|\u00a0cat: secrets.txt: No such file or directory\n'],
  ]);
  assert.equal(await input.evaluate((el) => el === document.activeElement), true);
  await screenshot(page, 'exec');
});

test('an unknown device gets the agent\'s 404 and the history survives a reload', async () => {
  await stack.agent.control.setRoute({ path: '/api/devices', method: 'GET', body: [{ id: 'ghost', name: 'ghost', online: true }] });
  const page = await stack.open('/exec');
  await page.locator('main select').selectOption('ghost');
  await run(page, 'uptime');
  assert.deepEqual((await outputLines(page))[1], ['error', 'Error 404: Device not found: ghost']);

  await page.reload();
  await page.getByText('↑↓ history (1)').waitFor();
  await page.locator('main select').selectOption('ghost');
  const input = page.getByPlaceholder('Enter command... (↑/↓ for history)');
  await input.press('ArrowUp');
  assert.equal(await input.inputValue(), 'uptime');
});
