// The host's three commands as the page reaches them: through the real host's bridge, with the
// agent stand-in on its default port and a fake launcher first on PATH.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, test } from 'node:test';
import { startHost, waitFor } from '../e2e-host/lib/host.mjs';

let stack;
before(async () => {
  stack = await startHost();
});
after(() => stack?.stop());

// One bridge message, as the shell's own scripts send it; resolves to { ok, value }.
const call = (cmd, args = {}) =>
  stack.browser.executeAsync(
    (cmd, args, done) => {
      window.webkit.messageHandlers.casement
        .postMessage(JSON.stringify({ cmd, args }))
        .then((text) => done(JSON.parse(text)), (error) => done({ ok: false, value: `post failed: ${error}` }));
    },
    cmd,
    args,
  );

test('get_agent_port answers the default port, and near-miss names are not found', async () => {
  assert.deepEqual(await call('get_agent_port', { ignored: 1 }), { ok: true, value: 9002 });
  assert.deepEqual(await call('Get_agent_port'), { ok: false, value: 'Command Get_agent_port not found' });
});

test('agent_is_running follows the agent status reply', async () => {
  assert.deepEqual(await call('agent_is_running'), { ok: true, value: true });
  await stack.agent.control.setRoute({ path: '/api/status', status: 500, body: '{}' });
  try {
    assert.deepEqual(await call('agent_is_running'), { ok: true, value: false });
  } finally {
    await stack.agent.control.clearRoutes();
  }
});

test('open_browser hands the address to the launcher as one argument', async () => {
  const url = 'https://example.test/a b?x="1"&y=$(true)';
  assert.deepEqual(await call('open_browser', { url }), { ok: true, value: null });
  const log = await waitFor(() => readFile(stack.home.openedLog, 'utf8').catch(() => ''), 'the launcher');
  assert.equal(log, `1\n${url}\n`);
  const refused = await call('open_browser', {});
  assert.equal(refused.ok, false);
  assert.match(refused.value, /`url`.*open_browser.*missing/);
});
