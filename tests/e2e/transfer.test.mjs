// The Transfer page in Chromium against the agent stand-in: a real multipart upload and a
// history that follows the agent's transfer offers.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

const DEVICES = [{ id: 'd1', name: 'alpha', online: true, virtual_ip: '10.9.0.2' }];
const OLD = { id: 't1', filename: 'old.bin', from_device: 'alpha', to_device: 'desk', size: 2048, status: 'completed' };

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: DEVICES, transfers: [OLD] } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

test('sending uploads each file as multipart form data to the chosen device', async () => {
  const page = await stack.open('/transfer');
  await page.getByText('old.bin').waitFor();
  await page.setInputFiles('#file-input', [
    { name: 'hello.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') },
    { name: 'second.txt', mimeType: 'text/plain', buffer: Buffer.from('second') },
  ]);
  await page.locator('main select').selectOption('d1');
  await screenshot(page, 'transfer-files');
  await page.getByRole('button', { name: 'Send 2 files' }).click();

  const isUpload = (name) => (r) => r.method === 'POST' && r.path === '/api/transfers/send' && r.files?.includes(name);
  const first = await stack.agent.control.waitForRequest(isUpload('hello.txt'));
  const second = await stack.agent.control.waitForRequest(isUpload('second.txt'));
  for (const upload of [first, second]) {
    assert.match(upload.content_type, /^multipart\/form-data; boundary=/);
    assert.deepEqual(upload.fields, ['file', 'target_device_id']);
  }
  // The log keeps the field names only; the agent's own record tells which device the file went to.
  const listed = await (await fetch(`${stack.agent.url}/api/transfers`)).json();
  const received = (listed.transfers ?? listed).filter((t) => t.target_device_id);
  assert.deepEqual(
    received.map((t) => [t.filename, t.target_device_id, t.size]).sort(),
    [['hello.txt', 'd1', 5], ['second.txt', 'd1', 6]],
  );
  await page.getByText('Drop files here to send').waitFor();
  await page.getByText('hello.txt').waitFor();
  assert.equal(await page.getByRole('alert').count(), 0);
  assert.deepEqual(page.errors, []);
});

test('a refused upload stops the run and shows its error', async () => {
  const page = await stack.open('/transfer');
  await stack.agent.control.setRoute({ path: '/api/transfers/send', method: 'POST', status: 413, body: 'too big' });
  await page.setInputFiles('#file-input', [
    { name: 'one.txt', mimeType: 'text/plain', buffer: Buffer.from('1') },
    { name: 'two.txt', mimeType: 'text/plain', buffer: Buffer.from('2') },
  ]);
  await page.locator('main select').selectOption('d1');
  await page.getByRole('button', { name: 'Send 2 files' }).click();
  await page.getByRole('alert').filter({ hasText: 'HTTP 413' }).waitFor();
  const uploads = (await stack.agent.control.requests()).filter((r) => r.path === '/api/transfers/send' && r.method === 'POST');
  assert.deepEqual(uploads.map((r) => r.files), [['one.txt']]);
});

test('a transfer offer from the agent brings the new row without waiting for the poll', async () => {
  const page = await stack.browser.newPage();
  // With the page's clock held, the 8 s poll cannot fire: only the offer can start a read.
  await page.clock.install();
  await page.goto(stack.server.url + '/transfer');
  await page.getByText('old.bin').waitFor();
  await stack.agent.control.waitForSockets(1);
  await stack.agent.control.applyScenario({
    transfers: [{ id: 't2', filename: 'offered.pdf', from_device: 'alpha', to_device: 'desk', size: 1536, status: 'pending' }, OLD],
  });
  await stack.agent.control.push({ type: 'transfer_offer', payload: { id: 't2' } });
  await page.getByText('alpha → desk · 1.5 KB').waitFor();
  assert.equal(await page.getByText('offered.pdf').isVisible(), true);
  await screenshot(page, 'transfer-offer');
});
