// The built page boots in Chromium against the agent stand-in and reads the agent's status.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

let stack;
before(async () => {
  stack = await startStack();
});
after(() => stack?.stop());

const rootFilled = (page) => page.waitForFunction(() => (document.querySelector('#root')?.childElementCount ?? 0) > 0);

test('the page boots and asks the agent for its status from its own origin', async () => {
  const page = await stack.open('/');
  await rootFilled(page);
  const status = await stack.agent.control.waitForRequest({ method: 'GET', path: '/api/status' });
  assert.equal(status.origin, stack.server.url);
  await screenshot(page, 'boot');
  assert.deepEqual(page.errors.map(String), []);
});

test('a reload at a deep route still serves the page', async () => {
  const page = await stack.open('/transfer');
  await rootFilled(page);
  assert.equal(new URL(page.url()).pathname, '/transfer');
});
