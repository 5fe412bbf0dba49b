// The Settings page in Chromium against the agent stand-in, and after the agent has gone away.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

const STATUS = {
  device_name: 'workstation-main',
  device_id: 'dev-7f3a9c21',
  virtual_ip: '10.42.0.1',
  token: 'tok_abcdefghijklmnop1234',
  version: '1.4.2',
  network: 'home-mesh',
};

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { status: STATUS } } });
});
after(() => stack?.stop());

const rowValues = (page) =>
  page.locator('main section > div > div').evaluateAll((rows) =>
    rows.filter((r) => r.children.length === 2).map((r) => `${r.children[0].textContent}=${r.children[1].textContent}`));

test('the rows show the agent status, with the token masked', async () => {
  const page = await stack.open('/settings');
  await page.getByText('workstation-main', { exact: true }).last().waitFor();
  await page.getByText('Connected', { exact: true }).waitFor();
  const rows = await rowValues(page);
  assert.deepEqual(rows.filter((r) => !r.startsWith('Control Plane=')), [
    'API Endpoint=http://localhost:9002',
    'Status=Connected',
    'Agent Version=1.4.2',
    'Network=home-mesh',
    'Device Name=workstation-main',
    'Device ID=dev-7f3a9c21',
    'Virtual IP=10.42.0.1',
    'Device Token=tok_••••••••••••1234',
    'App Version=2.0.0',
    'Runtime=Casement + React 19',
  ]);
  assert.equal(await page.getByTitle('Copy to clipboard').count(), 4);
  await screenshot(page, 'settings');
});

test('with the agent stopped the rows fall back and Refresh still reads', async () => {
  const page = await stack.open('/settings');
  await page.getByText('Connected', { exact: true }).waitFor();
  await stack.agent.stop();
  await page.getByRole('button', { name: 'Refresh' }).click();
  await page.getByText('Disconnected', { exact: true }).waitFor();
  const rows = await rowValues(page);
  for (const label of ['Agent Version', 'Network', 'Device Name', 'Device ID', 'Virtual IP', 'Device Token'])
    assert.ok(rows.includes(`${label}=—`), `${label} falls back`);
  assert.equal(await page.getByTitle('Copy to clipboard').count(), 2);
  assert.equal(await page.getByRole('button', { name: 'Refresh' }).isEnabled(), true);
});
