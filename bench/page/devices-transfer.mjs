// Prints how long one poll's re-render takes in Chromium: the Devices view with 2,000 and with a
// large number of devices (5,000 by default), the Transfer view with 500 history rows; and how long
// the large device list, and a list of 50,000 channels, take from the start of their read to the
// first frame that shows them. Figures to read, not tests: nothing here fails on time.
//
// Usage: node bench/page/devices-transfer.mjs [built page folder, default web/dist] [rounds, default 9]
//                                             [large device count, default 5000]
// It binds 127.0.0.1:9002 for its agent, so run it in a network namespace of its own when an agent
// may already be listening: unshare -n sh -c 'ip link set lo up && node bench/page/devices-transfer.mjs'
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { ROOT } from '../../tests/e2e/lib/paths.mjs';
import { serveDist } from '../../tests/e2e/lib/static-server.mjs';

const dist = resolve(process.argv[2] ?? join(ROOT, 'web/dist'));
const rounds = Number(process.argv[3] ?? 9);
const large = Number(process.argv[4] ?? 5000);

const OS = ['linux', 'darwin', 'windows', 'freebsd'];
const deviceList = (count) => Array.from({ length: count }, (_, i) => ({
  id: `dev-${i}`, name: `device-${i}`, online: i % 3 !== 0, virtual_ip: `10.7.${i >> 8}.${i & 255}`,
  os: OS[i % 4], last_seen: Date.now() - i * 37_000,
}));
let devices = deviceList(2000);
const STATES = ['completed', 'failed', 'pending', 'in_progress', 'sending'];
const transfers = Array.from({ length: 500 }, (_, i) => ({
  id: `t-${i}`, filename: `file-${i}.bin`, from_device: `device-${i % 40}`, to_device: 'this-machine',
  size: 1000 + i * 7919, status: STATES[i % 5],
}));
// Online devices report a fresh last contact on every read, as a live agent's do.
const devicesBody = () => {
  const now = Date.now();
  return JSON.stringify({ devices: devices.map((d, i) => (d.online ? { ...d, last_seen: now - (i % 50) * 1000 } : d)) });
};
let channelsBody = '[]';
const LISTED_CHANNELS = 50_000;
const bodies = {
  '/api/devices': devicesBody,
  '/api/transfers': JSON.stringify({ transfers }),
  '/api/status': JSON.stringify({ device_name: 'bench', device_id: 'bench-id', virtual_ip: '10.7.0.1' }),
  '/api/channels': () => channelsBody,
  '/api/mesh/topology': '{"nodes":[]}',
};

const agent = createServer((req, res) => {
  res.setHeader('Access-Control-Allow-Origin', '*');
  const entry = bodies[new URL(req.url, 'http://x').pathname];
  const body = typeof entry === 'function' ? entry() : entry;
  res.writeHead(body ? 200 : 404, { 'Content-Type': 'application/json' });
  res.end(body ?? '{}');
});
await new Promise((ok) => agent.listen(9002, '127.0.0.1', ok));
const page = await serveDist({ root: dist });
const pageUrl = page.url;

// Inside the page: when a read of `path` hands its parsed body over, note the time; the next
// frame after that shows the new list, so its start minus the hand-over is the re-render. The same
// frame minus the read's start is what the first read of a view costs (`__reads`).
const probe = (path) => {
  window.__renders = [];
  window.__reads = [];
  const original = window.fetch;
  window.fetch = async (...args) => {
    const started = performance.now();
    const reply = await original(...args);
    if (!String(args[0]).endsWith(path)) return reply;
    const json = reply.json.bind(reply);
    reply.json = async () => {
      const body = await json();
      const handed = performance.now();
      requestAnimationFrame(() => setTimeout(() => {
        window.__renders.push(performance.now() - handed);
        window.__reads.push(performance.now() - started);
      }));
      return body;
    };
    return reply;
  };
};

async function measure(browser, route, path, button, ready) {
  const tab = await browser.newPage();
  await tab.addInitScript(probe, path);
  await tab.goto(`${pageUrl}${route}`);
  await tab.waitForSelector(ready);
  await tab.waitForFunction(() => window.__renders.length >= 1);
  for (let i = 0; i < rounds; i += 1) {
    const before = await tab.evaluate(() => window.__renders.length);
    await tab.locator(button).click();
    await tab.waitForFunction((n) => window.__renders.length > n, before);
  }
  const times = (await tab.evaluate(() => window.__renders)).slice(1);
  await tab.context().close();
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], min: times[0], max: times[times.length - 1] };
}

// A fresh tab per round: from the start of the list's read to the first frame that shows it.
async function firstRender(browser, route, path, ready) {
  const times = [];
  for (let i = 0; i < rounds; i += 1) {
    const tab = await browser.newPage();
    await tab.addInitScript(probe, path);
    await tab.goto(`${pageUrl}${route}`);
    await tab.waitForFunction(() => window.__reads.length >= 1, null, { timeout: 600_000 });
    await tab.waitForSelector(ready, { timeout: 600_000 });
    times.push(await tab.evaluate(() => window.__reads[0]));
    await tab.context().close();
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], min: times[0], max: times[times.length - 1] };
}

const browser = await launchBrowser();
try {
  const show = (label, t, goal = 50) =>
    console.log(`${label}: median ${t.median.toFixed(1)} ms (min ${t.min.toFixed(1)}, max ${t.max.toFixed(1)}, ${rounds} rounds, goal < ${goal} ms)`);
  show('Devices view, 2000 devices, one poll re-render',
    await measure(browser, '/devices', '/api/devices', 'main button:has-text("Refresh")', 'text=device-1'));
  show('Transfer view, 500 history rows, one poll re-render',
    await measure(browser, '/transfer', '/api/transfers', 'button:has-text("Refresh")', 'text=file-1.bin'));
  devices = deviceList(large);
  show(`Devices view, ${large} devices, first render from the read's start`,
    await firstRender(browser, '/devices', '/api/devices', 'text=device-1'), 1000);
  show(`Devices view, ${large} devices, one poll re-render`,
    await measure(browser, '/devices', '/api/devices', 'main button:has-text("Refresh")', 'text=device-1'), 100);
  channelsBody = JSON.stringify({ channels: Array.from({ length: LISTED_CHANNELS }, (_, i) => ({ id: `ch-${i}`, name: `channel-${i}` })) });
  show(`Channels view, ${LISTED_CHANNELS} channels, first render from the read's start`,
    await firstRender(browser, '/channels', '/api/channels', 'text=channel-1'), 1000);
} finally {
  await browser.close();
  agent.close();
  await page.close();
}
