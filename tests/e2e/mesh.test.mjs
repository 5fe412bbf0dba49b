// The Mesh page in Chromium against the agent stand-in: the drawing, the node counters and a failed read.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

const now = () => Date.now() / 1000;
const TOPOLOGY = {
  nodes: [
    { id: 'n1', name: 'workstation-main', online: true, virtual_ip: '10.42.0.1', rx_bytes: 1536, tx_bytes: 1048575, last_handshake: now() - 5 },
    { id: 'n2', name: 'laptop', online: true, virtual_ip: '10.42.0.2', last_handshake: now() - 300 },
    { id: 'n3', name: 'phone', online: false, is_online: true, last_handshake: new Date().toISOString() },
    { id: 'n4', name: 'nas', online: false, virtual_ip: '10.42.0.4' },
  ],
};

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { topology: TOPOLOGY } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

test('draws the online nodes linked on a ring beside their counters', async () => {
  const page = await stack.open('/mesh');
  await page.getByText('3 of 4 nodes active').waitFor();
  const graph = page.getByTestId('mesh-graph');
  await graph.waitFor();
  const links = await graph.locator('line').evaluateAll((lines) => lines.map((l) => l.getAttribute('stroke')));
  assert.deepEqual(links, ['#22c55e', '#22c55e', '#22c55e']);
  assert.equal(await graph.locator('circle').count(), 3 * 3 + 1);
  assert.equal(await graph.getByText('workstation-…').count(), 1);

  const item = page.getByTestId('node-item').first();
  assert.equal(await item.textContent(), 'workstation-main10.42.0.1↓ 1.5 KB↑ 1024 KB');
  // The drawing follows its container rather than staying at its first size.
  const box = await graph.evaluate((svg) => [svg.getAttribute('width'), svg.parentElement.clientWidth]);
  assert.equal(Number(box[0]), box[1]);
  await screenshot(page, 'mesh');
  assert.deepEqual(page.errors, []);
});

test('a failed read replaces the drawing but keeps the node list', async () => {
  const page = await stack.open('/mesh');
  await page.getByTestId('mesh-graph').waitFor();
  await stack.agent.control.setRoute({ path: '/api/mesh/topology', status: 503, body: 'down' });
  await page.getByRole('button', { name: 'Refresh' }).click();
  await page.getByText('Could not load topology').waitFor();
  assert.equal(await page.getByText('HTTP 503').count(), 1);
  assert.equal(await page.getByTestId('node-item').count(), 4);
  assert.equal(await page.getByTestId('mesh-graph').count(), 0);
});
