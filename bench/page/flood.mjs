// Prints how long the page takes, after a flood of channel messages from the agent stand-in into
// the channel whose feed is open (10,000 frames a second for 30 s, and 1,000 a second for 10 s),
// to be idle and show the last message; beside it the same flood into a bare page that only reads
// the frames, as fast as the engine lets any page be; then the heap the page keeps, and the
// transfer reads a storm of offers costs. A figure to read, not a test.
//
// Usage: node bench/page/flood.mjs [built page folder, default web/dist] [rounds, at most and by
//        default 3: a round is well over a minute]
// It starts the stand-in ($BUILD_DIR/platform/agent/lumenvale-agent) on 127.0.0.1:9002, so run
// it in a network namespace of its own: unshare -n sh -c 'ip link set lo up && node bench/page/flood.mjs'
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { startAgent } from '../../tests/e2e/lib/agent.mjs';
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { ROOT } from '../../tests/e2e/lib/paths.mjs';
import { serveDist } from '../../tests/e2e/lib/static-server.mjs';

const dist = resolve(process.argv[2] ?? join(ROOT, 'web/dist'));
const rounds = Math.min(3, Number(process.argv[3] ?? 3));
const FLOODS = { fast: { rate: 10_000, seconds: 30 }, slow: { rate: 1_000, seconds: 10 } };
const GOAL_MS = 2000;
// A page that is not idle and up to date this long after the flood counts as never.
const GIVE_UP_MS = 60_000;
const STORM = 9_040;

const frame = {
  type: 'channel_message',
  payload: { channel_id: 'bench', payload: { seq: '{{n}}', text: 'reading' }, from_device: 'peer', sent_at: '2026-01-01T12:00:00Z' },
};

// Inside the page, once the flood has ended: wait until `shown()` holds (the last message is
// drawn, or read), then until the engine hands out a long idle period (nothing left to run or
// draw). Both as epoch milliseconds, comparable with the agent's clock on this machine.
const settle = async ({ last, giveUp, bare }) => {
  const now = () => performance.timeOrigin + performance.now();
  const deadline = now() + giveUp;
  const shown = last === null
    ? () => true
    : bare
    ? () => window.__last === last
    : () => {
        const cards = document.querySelectorAll('[data-testid=message-card]');
        return cards.length > 0 && cards[cards.length - 1].textContent.includes(`"seq": "${last}"`);
      };
  while (!shown()) {
    if (now() > deadline) return null;
    await new Promise((ok) => setTimeout(ok, 20));
  }
  const upToDate = now();
  for (;;) {
    const remaining = await new Promise((ok) => requestIdleCallback((idle) => ok(idle.timeRemaining())));
    if (remaining >= 45) return { upToDate, idle: now(), cards: document.querySelectorAll('[data-testid=message-card]').length };
    if (now() > deadline) return null;
  }
};

// The floor: a page of a few lines that reads each frame as the dashboard does, and nothing else.
const BARE = `<!doctype html><script>
window.__last = 0;
new WebSocket('ws://localhost:9002/ws/local').onmessage = (event) => {
  window.__last = Number(JSON.parse(event.data).payload.payload.seq);
};
</script>`;

async function heapMiB(tab) {
  const cdp = await tab.context().newCDPSession(tab);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usedSize / 2 ** 20;
}

// One flood into the Channels view with its feed open (or into the bare page): the time from the
// agent's last frame to an idle page that shows it.
async function floodRound(browser, agent, { rate, seconds, bare = false }) {
  const count = rate * seconds;
  await agent.control.reset();
  const tab = await browser.newPage(bare ? bareUrl : `${page.url}/channels`);
  try {
    if (!bare) {
      await tab.getByRole('button', { name: '# bench' }).click();
      await tab.getByText('No messages yet').waitFor();
    }
    await agent.control.waitForSockets(1);
    const before = bare ? NaN : await heapMiB(tab);
    await agent.control.flood(frame, { count, perSecond: rate });
    const { ended_ms: ended } = await agent.control.waitForFlood({ timeout: seconds * 1000 + 60_000 });
    const settled = await tab.evaluate(settle, { last: count, giveUp: GIVE_UP_MS, bare });
    if (!settled) return { ms: Infinity };
    const after = bare ? NaN : await heapMiB(tab);
    return { ms: settled.idle - ended, shown: settled.upToDate - ended, cards: settled.cards, before, after };
  } finally {
    await tab.context().close();
  }
}

// The heap the page keeps after the fast flood with no feed open, once it is idle (or has given up).
async function heapAfterFlood(browser, agent) {
  const { rate, seconds } = FLOODS.fast;
  await agent.control.reset();
  const tab = await browser.newPage(`${page.url}/channels`);
  try {
    await tab.getByRole('button', { name: '# bench' }).waitFor();
    await agent.control.waitForSockets(1);
    const before = await heapMiB(tab);
    await agent.control.flood(frame, { count: rate * seconds, perSecond: rate });
    await agent.control.waitForFlood({ timeout: seconds * 1000 + 60_000 });
    const idle = await tab.evaluate(settle, { last: null, giveUp: GIVE_UP_MS, bare: false });
    return { before, after: await heapMiB(tab), idle: idle !== null };
  } finally {
    await tab.context().close();
  }
}

// Offers pushed as fast as the agent sends them while the Transfer view is open: the transfer
// reads they cost, and when the last one arrived after the storm's end.
async function storm(browser, agent) {
  await agent.control.reset();
  const tab = await browser.newPage(`${page.url}/transfer`);
  try {
    await agent.control.waitForSockets(1);
    await tab.getByText('Drop files here to send').waitFor();
    await new Promise((ok) => setTimeout(ok, 500));
    await agent.control.clearRequests();
    await agent.control.flood({ type: 'transfer_offer', payload: { id: 't-{{n}}' } }, { count: STORM, perSecond: FLOODS.fast.rate });
    const { ended_ms: ended } = await agent.control.waitForFlood();
    await new Promise((ok) => setTimeout(ok, 3000));
    const reads = (await agent.control.requests()).filter((r) => r.method === 'GET' && r.path === '/api/transfers');
    return { reads: reads.length, lastAfter: reads.length ? reads[reads.length - 1].time_ms - ended : NaN };
  } finally {
    await tab.context().close();
  }
}

const agent = await startAgent({ scenario: { channels: [{ id: 'bench', name: 'bench' }], devices: [], transfers: [] } });
const page = await serveDist({ root: dist });
const bareServer = createServer((_, res) => res.writeHead(200, { 'Content-Type': 'text/html' }).end(BARE));
await new Promise((ok) => bareServer.listen(0, '127.0.0.1', ok));
const bareUrl = `http://127.0.0.1:${bareServer.address().port}/`;
const browser = await launchBrowser();
const ms = (t) => (Number.isFinite(t) ? t.toFixed(1) : `> ${GIVE_UP_MS}`);
const flood = ({ rate, seconds }) => `${rate.toLocaleString('en-US')} frames/s for ${seconds} s`;

async function measure(label, options, count) {
  const results = [];
  for (let round = 0; round < count; round += 1) {
    const result = await floodRound(browser, agent, options);
    process.stderr.write(`flood: ${label}, round ${round}: ${ms(result.ms)} ms\n`);
    results.push(result);
  }
  const times = results.map((r) => r.ms).sort((a, b) => a - b);
  const figure = `median ${ms(times[Math.floor(times.length / 2)])} ms (min ${ms(times[0])}, max ${ms(times[times.length - 1])}, ${count} rounds`;
  return { figure, last: results.filter((r) => Number.isFinite(r.ms)).pop() };
}

try {
  const fast = `Channels flood, ${flood(FLOODS.fast)} into the open feed, from its end to an idle, up-to-date page`;
  const { figure, last } = await measure(fast, FLOODS.fast, rounds);
  console.log(`${fast}: ${figure}, goal < ${GOAL_MS} ms)`);
  if (last) {
    console.log(`  last message shown ${last.shown.toFixed(0)} ms after the end; ${last.cards} cards drawn`);
    console.log(`  JS heap after a collection: ${last.before.toFixed(1)} MiB before the flood, ${last.after.toFixed(1)} MiB after it`);
  }
  const heap = await heapAfterFlood(browser, agent);
  console.log(`  JS heap after the same flood with no feed open: ${heap.before.toFixed(1)} MiB before, ${heap.after.toFixed(1)} MiB after${heap.idle ? '' : ` (still busy ${GIVE_UP_MS / 1000} s after the end)`}`);
  const floor = await measure('bare page', { ...FLOODS.fast, bare: true }, 1);
  console.log(`  the engine's floor, a bare page that only reads each frame, to an idle page that has read the last: ${floor.figure})`);
  const slow = `Channels flood, ${flood(FLOODS.slow)} into the open feed, from its end to an idle, up-to-date page`;
  console.log(`${slow}: ${(await measure(slow, FLOODS.slow, rounds)).figure}, goal < ${GOAL_MS} ms)`);
  const offers = await storm(browser, agent);
  console.log(`  ${STORM.toLocaleString('en-US')} transfer_offer frames: ${offers.reads} transfer reads, the last ${offers.lastAfter.toFixed(0)} ms after the storm's end`);
} finally {
  await browser.close();
  bareServer.close();
  await page.close();
  await agent.stop();
}
