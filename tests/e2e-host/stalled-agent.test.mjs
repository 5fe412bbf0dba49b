// The dashboard inside the real host while the agent stalls: the engine's six connections to it
// must not fill up with reads that never end. The page says the agent is offline well within half
// a minute, keeps asking, and shows fresh data soon after the agent answers again. An agent that
// is only slow is not shown as gone.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { sleep, startHost, waitForText } from './lib/host.mjs';

const READS = ['/api/status', '/api/devices', '/api/transfers', '/api/channels', '/api/mesh/topology'];
// As far as a test can tell, a reply that never comes.
const NEVER = 600_000;
const FRESH = { devices: [{ id: 'fresh', name: 'fresh-device', online: true, os: 'linux' }] };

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
  test(`an agent that ${name} is shown offline, and the page is fresh again soon after its return`, async () => {
    const { browser, agent } = stack;
    await waitForText(browser, 'Online · 5', { timeout: 20_000 });
    await waitForText(browser, 'Agent online');
    const stalled = Date.now();
    await stall();

    // A status poll (5 s) and the read's 12 s: within half a minute, with room for a loaded machine.
    await waitForText(browser, 'Agent offline', { timeout: 30_000 });
    await waitForText(browser, 'Timed out: the agent did not answer within 12 s', { timeout: 30_000 });
    // Long enough for the old page to have filled every connection with reads that never end.
    await sleep(25_000);

    await release();
    await agent.control.applyScenario(FRESH);
    const asked = (await agent.control.requests()).filter((r) => r.path === '/api/status' && r.time_ms >= stalled);
    assert.ok(asked.length >= 3, `${asked.length} status reads reached the agent while it stalled`);
    // A read still out ends within 12 s, and the Devices poll (10 s) asks again.
    await waitForText(browser, 'fresh-device', { timeout: 30_000 });
    await waitForText(browser, 'Agent online', { timeout: 10_000 });
  });
}

test('an agent that answers every read and handshake only after 6 s is shown online, with its data', async () => {
  const { browser, agent } = stack;
  await agent.control.applyScenario(FRESH);
  await agent.control.setRoutes([...READS, '/ws/local'].map((path) => ({ path, delay_ms: 6_000 })));
  await browser.refresh();
  await waitForText(browser, 'fresh-device', { timeout: 30_000 });
  await waitForText(browser, 'Agent online');
  // From now on the page must not once say the agent is gone, or that it did not answer.
  await browser.execute(() => {
    window.sawGone = [];
    setInterval(() => {
      const text = document.body.textContent;
      for (const gone of ['Agent offline', 'Timed out']) if (text.includes(gone) && !window.sawGone.includes(gone)) window.sawGone.push(gone);
    }, 100);
  });
  await sleep(30_000);
  assert.deepEqual(await browser.execute(() => window.sawGone), []);
  const reads = (await agent.control.requests()).filter((r) => r.path === '/api/devices');
  assert.ok(reads.length >= 3, `${reads.length} device reads`);
  assert.ok(await browser.execute(() => document.body.textContent.includes('fresh-device')));
});
