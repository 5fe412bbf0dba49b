// The dashboard in Chromium against an agent stand-in that misbehaves: it stalls, trickles or
// freezes, never completes a socket handshake, or floods the socket with frames.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { startStack } from './lib/stack.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const READS = ['/api/status', '/api/devices', '/api/transfers', '/api/channels', '/api/mesh/topology'];
// As far as a test can tell, a reply that never comes.
const NEVER = 600_000;
const TIMED_OUT = 'Agent unavailable — Timed out: the agent did not answer within 12 s';
const FRESH = { devices: [{ id: 'fresh', name: 'fresh-device', online: true, os: 'linux' }] };

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { channels: [{ id: 'general', name: 'general' }] } } });
});
after(() => stack?.stop());
beforeEach(async () => {
  // Every open page has a socket and reads transfers on an offer: one page at a time.
  for (const context of stack.browser.browser.contexts()) await context.close();
  stack.agent.resume();
  await stack.agent.control.reset();
});

const bodyText = (page) => page.evaluate(() => document.body.innerText);
const waitForText = (page, text, timeout) =>
  page.waitForFunction((wanted) => document.body.innerText.includes(wanted), text, { timeout });
// A channel button's text is "#", the name and the badge's count.
const waitForBadge = (page, name, count, timeout) =>
  page.waitForFunction(
    (wanted) => [...document.querySelectorAll('button')].some((button) => button.textContent === wanted),
    `#${name}${count}`,
    { timeout },
  );
const requestsTo = async (path, since) =>
  (await stack.agent.control.requests()).filter((r) => r.path === path && r.time_ms >= since);

const STALLS = [
  ['accepts and never answers', {
    stall: () => stack.agent.control.setRoutes(READS.map((path) => ({ path, delay_ms: NEVER }))),
    release: () => stack.agent.control.clearRoutes(),
  }],
  ['sends the head and trickles the body a byte a second', {
    stall: () => stack.agent.control.setRoutes(READS.map((path) => ({ path, trickle_ms: 1000 }))),
    release: () => stack.agent.control.clearRoutes(),
  }],
  ['is frozen (SIGSTOP)', {
    stall: async () => stack.agent.pause(),
    release: async () => stack.agent.resume(),
  }],
];

for (const [name, { stall, release }] of STALLS) {
  test(`an agent that ${name}: the page says so, keeps asking, and shows fresh data soon after it answers`, async () => {
    const page = await stack.open('/devices');
    await page.getByText('ines-macbook').waitFor();
    await waitForText(page, 'Agent online');
    const stalled = Date.now();
    await stall();

    // The status read gives up after 12 s: at most one poll and a time-out later.
    await waitForText(page, 'Agent offline', 25_000);
    await waitForText(page, TIMED_OUT, 30_000);
    assert.match(await bodyText(page), /ines-macbook/, 'the last good list stays under the banner');
    await sleep(6_000);

    await release();
    await stack.agent.control.applyScenario(FRESH);
    // Requests kept leaving the page all along, one status read at a time.
    const asked = await requestsTo('/api/status', stalled);
    assert.ok(asked.length >= 2, `${asked.length} status reads while the agent stalled`);
    // A read still out ends within 12 s, and the Devices poll (10 s) asks again.
    await waitForText(page, 'fresh-device', 30_000);
    await waitForText(page, 'Agent online', 8_000);
    assert.doesNotMatch(await bodyText(page), /Timed out/);
    assert.deepEqual(page.errors, []);
  });
}

test('a socket handshake that never completes is given up and tried again until one opens', async () => {
  const page = await stack.open('/channels');
  await page.getByRole('button', { name: /^# ?general/ }).waitFor();
  await stack.agent.control.waitForSockets(1);
  await stack.agent.control.setRoute({ path: '/ws/local', delay_ms: NEVER });
  const cut = Date.now();
  await stack.agent.control.closeSockets();

  // Closed after 12 s and tried again 3 s later: a second attempt within about 15 s.
  const deadline = Date.now() + 30_000;
  while ((await requestsTo('/ws/local', cut)).length < 2) {
    assert.ok(Date.now() < deadline, 'no second handshake attempt');
    await sleep(200);
  }
  await stack.agent.control.clearRoutes();
  await stack.agent.control.waitForSockets(1, { timeout: 15_000 });
  await stack.agent.control.push({ type: 'channel_message', payload: { channel_id: 'general', payload: 'back' } });
  await waitForBadge(page, 'general', 1, 5_000);
});

test('a flood of channel messages leaves the newest 5,000 of the channel, the last one shown, each in its place', async () => {
  const page = await stack.open('/channels');
  const general = page.getByRole('button', { name: /^# ?general/ });
  await general.waitFor();
  await stack.agent.control.waitForSockets(1);
  const count = 50_000;
  await stack.agent.control.flood(
    { type: 'channel_message', payload: { channel_id: 'general', payload: { seq: '{{n}}' }, from_device: 'peer' } },
    { count, perSecond: 10_000 },
  );
  await stack.agent.control.waitForFlood();
  // The store has taken the flood in: the badge counts the messages it keeps.
  await waitForBadge(page, 'general', 5000, 30_000);

  await general.click();
  await page.waitForFunction(
    (last) => {
      const cards = document.querySelectorAll('[data-testid=message-card]');
      return cards.length > 0 && cards[cards.length - 1].textContent.includes(`"seq": "${last}"`);
    },
    count,
    { timeout: 30_000 },
  );
  assert.ok((await page.getByTestId('message-card').count()) < 500, 'only the cards near the screen are drawn');

  // Step through the feed from its top, two screens at a time: every card near the screen is
  // drawn, so each is seen. Each must stand where a feed of every card would put it: right below
  // the one before, one gap further, and the feed as tall as its cards.
  const report = await page.evaluate(async () => {
    const feed = document.querySelector('[data-testid=message-card]').parentElement.parentElement;
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    const places = new Map();
    const moved = [];
    for (let top = 0; ; top += 2 * feed.clientHeight) {
      feed.scrollTop = top;
      await frame();
      await frame();
      const origin = feed.getBoundingClientRect().top - feed.scrollTop;
      for (const card of feed.querySelectorAll('[data-testid=message-card]')) {
        const seq = Number(/"seq": "(\d+)"/.exec(card.textContent)[1]);
        const { top: at, bottom } = card.getBoundingClientRect();
        const place = [at - origin, bottom - origin];
        if (places.has(seq) && Math.abs(places.get(seq)[0] - place[0]) > 1) moved.push(seq);
        places.set(seq, place);
      }
      if (top + feed.clientHeight >= feed.scrollHeight) break;
    }
    const seqs = [...places.keys()].sort((a, b) => a - b);
    const misplaced = seqs.filter((seq, i) => i > 0 && Math.abs(places.get(seq)[0] - places.get(seqs[i - 1])[1] - 10) > 1);
    const end = places.get(seqs[seqs.length - 1])[1] + 10 + 16;
    return { seqs, misplaced: misplaced.slice(0, 5), moved: moved.slice(0, 5), height: [feed.scrollHeight, Math.round(end)] };
  });
  const { seqs } = report;
  assert.equal(seqs.length, 5000);
  assert.deepEqual([seqs[0], seqs[4999]], [count - 4999, count]);
  assert.ok(seqs.every((seq, i) => i === 0 || seq === seqs[i - 1] + 1), 'oldest first, none twice');
  assert.deepEqual({ misplaced: report.misplaced, moved: report.moved }, { misplaced: [], moved: [] });
  assert.ok(Math.abs(report.height[0] - report.height[1]) <= 1, `feed ${report.height[0]} high for cards ending at ${report.height[1]}`);
  assert.deepEqual(page.errors, []);
});

test('a storm of transfer offers costs one transfer read and one more after it', async () => {
  const page = await stack.open('/transfer');
  await page.getByText('Drop files here to send').waitFor();
  await stack.agent.control.waitForSockets(1);
  // Each read takes a second, so the storm finds one out; the engine may queue reads of one
  // address behind each other, so only a window of several seconds shows how many were asked for.
  await stack.agent.control.setRoute({ path: '/api/transfers', delay_ms: 1000 });
  await sleep(1500);
  const start = Date.now();
  await stack.agent.control.flood({ type: 'transfer_offer', payload: { id: 't-{{n}}' } }, { count: 2_000, perSecond: 10_000 });
  await stack.agent.control.waitForFlood();
  await sleep(5_000);
  const reads = (await requestsTo('/api/transfers', start)).map((r) => r.time_ms);
  // The view's own 8 s poll may add one; none starts while another is out.
  assert.ok(reads.length >= 1 && reads.length <= 3, `${reads.length} transfer reads for 2,000 offers`);
  for (let i = 1; i < reads.length; i += 1) assert.ok(reads[i] - reads[i - 1] >= 950, `reads ${reads[i] - reads[i - 1]} ms apart`);
});
