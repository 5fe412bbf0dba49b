// The dashboard inside the real host while the agent stalls: the engine's six connections to it
// must not fill up with reads that never end. The page says the agent is offline within seconds,
// keeps asking, and shows fresh data within a poll once the agent answers again.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { sleep, startHost, waitForText } from './lib/host.mjs';

const READS = ['/api/status', '/api/devices', '/api/transfers', '/api/channels', '/api/mesh/topology'];
// As far as a test can tell, a reply that never comes.
const NEVER = 600_000;

let stack;
before(async () => {
  stack = await startHost();
});
after(() => stack?.stop());
beforeEach(async () => {
  stack.agent.resume();
  await stack.agent.control.reset();
  await stack.browser.refresh();
});

const STALLS = [
  ['accepts and never answers', {
    stall: () => stack.agent.control.setRoutes(READS.map((path) => ({ path, delay_ms: NEVER }))),
    release: () => stack.agent.control.clearRoutes(),
  }],
  ['is frozen (SIGSTOP)', {
    stall: async () => stack.agent.pause(),
    release: async () => stack.agent.resume(),
  }],
];

for (const [name, { stall, release }] of STALLS) {
  test(`an agent that ${name} is shown offline, and the page is fresh again within a poll of its return`, async () => {
    const { browser, agent } = stack;
    await waitForText(browser, 'Online · 5', { timeout: 20_000 });
    await waitForText(browser, 'Agent online');
    const stalled = Date.now();
    await stall();

    await waitForText(browser, 'Agent offline', { timeout: 15_000 });
    await waitForText(browser, 'Timed out: the agent did not answer within 4 s', { timeout: 20_000 });
    // Long enough for the old page to have filled every connection with reads that never end.
    await sleep(25_000);

    await release();
    await agent.control.applyScenario({ devices: [{ id: 'fresh', name: 'fresh-device', online: true, os: 'linux' }] });
    const asked = (await agent.control.requests()).filter((r) => r.path === '/api/status' && r.time_ms >= stalled);
    assert.ok(asked.length >= 5, `${asked.length} status reads reached the agent while it stalled`);
    // Within the Devices poll (10 s) of the agent's return, with room for a loaded machine.
    await waitForText(browser, 'fresh-device', { timeout: 15_000 });
    await waitForText(browser, 'Agent online', { timeout: 10_000 });
  });
}
