// The Devices page in Chromium against the agent stand-in: sections, the failure banner and the
// hand-over of a device to the Execute and Transfer views.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

const DEVICES = [
  { id: 'd1', name: 'alpha', online: true, virtual_ip: '10.9.0.2', os: 'linux', last_seen: Date.now() },
  { id: 'd2', name: 'bravo', online: false, os: 'windows' },
  { id: 'd3', name: 'charlie', online: false, is_online: true, virtual_ip: '10.9.0.4', os: 'darwin' },
];

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: DEVICES, transfers: [] } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

const card = (page, name) => page.locator('.card', { hasText: name });

test('the start page shows online and offline devices in their sections', async () => {
  const page = await stack.open('/');
  await page.getByText('Online · 2').waitFor();
  assert.match(new URL(page.url()).pathname, /^\/devices$/);
  assert.equal(await page.getByText('Offline · 1').count(), 1);
  assert.equal(await page.locator('.page-header p').textContent(), '3 devices \u00a0•\u00a0 2 online');
  const online = page.locator('section', { hasText: 'Online · 2' }).locator('.card');
  assert.deepEqual(await online.locator('.status-dot + span').allTextContents(), ['alpha', 'charlie']);
  assert.equal(await card(page, 'bravo').getByRole('button', { name: 'Exec' }).isDisabled(), true);
  await screenshot(page, 'devices');
  assert.deepEqual(page.errors, []);
});

test('a failed read shows the banner above the cards it keeps', async () => {
  const page = await stack.open('/devices');
  await card(page, 'alpha').waitFor();
  await stack.agent.control.setRoute({ path: '/api/devices', status: 503, body: 'down' });
  await page.getByRole('button', { name: 'Refresh' }).click();
  await page.getByText('Agent unavailable — HTTP 503').waitFor();
  assert.equal(await card(page, 'alpha').isVisible(), true);
  await screenshot(page, 'devices-banner');

  await stack.agent.control.clearRoutes();
  await page.getByRole('button', { name: 'Refresh' }).click();
  await page.getByText('Agent unavailable').waitFor({ state: 'detached' });
});

test('Exec and Send File open their views with the device chosen', async () => {
  const page = await stack.open('/devices');
  await card(page, 'alpha').getByRole('button', { name: 'Exec' }).click();
  await page.waitForURL('**/exec');
  assert.equal(await page.locator('main select').inputValue(), 'd1');

  await page.goBack();
  await card(page, 'charlie').getByRole('button', { name: 'Send File' }).click();
  await page.waitForURL('**/transfer');
  await page.setInputFiles('#file-input', { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('a') });
  assert.equal(await page.locator('main select').inputValue(), 'd3');
  assert.equal(await page.getByRole('button', { name: 'Send 1 file' }).isEnabled(), true);
});
