// Prints how long one poll's re-render takes in Chromium: the Devices view with 2,000 devices and
// the Transfer view with 500 history rows. A figure to read, not a test: nothing here fails on time.
//
// Usage: node bench/page/devices-transfer.mjs [built page folder, default web/dist] [rounds, default 9]
// It binds 127.0.0.1:9002 for its agent, so run it in a network namespace of its own when an agent
// may already be listening: unshare -n sh -c 'ip link set lo up && node bench/page/devices-transfer.mjs'
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { ROOT } from '../../tests/e2e/lib/paths.mjs';
import { serveDist } from '../../tests/e2e/lib/static-server.mjs';

const dist = resolve(process.argv[2] ?? join(ROOT, 'web/dist'));
const rounds = Number(process.argv[3] ?? 9);

const OS = ['linux', 'darwin', 'windows', 'freebsd'];
const devices = Array.from({ length: 2000 }, (_, i) => ({
  id: `dev-${i}`, name: `device-${i}`, online: i % 3 !== 0, virtual_ip: `10.7.${i >> 8}.${i & 255}`,
  os: OS[i % 4], last_seen: Date.now() - i * 37_000,
}));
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
const bodies = {
  '/api/devices': devicesBody,
  '/api/transfers': JSON.stringify({ transfers }),
  '/api/status': JSON.stringify({ device_name: 'bench', device_id: 'bench-id', virtual_ip: '10.7.0.1' }),
  '/api/channels': '[]',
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
// frame after that shows the new list, so its start minus the hand-over is the re-render.
const probe = (path) => {
  window.__renders = [];
  const original = window.fetch;
  window.fetch = async (...args) => {
    const reply = await original(...args);
    if (!String(args[0]).endsWith(path)) return reply;
    const json = reply.json.bind(reply);
    reply.json = async () => {
      const body = await json();
      const handed = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__renders.push(performance.now() - handed)));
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

const browser = await launchBrowser();
try {
  const show = (label, t) =>
    console.log(`${label}: median ${t.median.toFixed(1)} ms (min ${t.min.toFixed(1)}, max ${t.max.toFixed(1)}, ${rounds} rounds)`);
  show('Devices view, 2000 devices, one poll re-render',
    await measure(browser, '/devices', '/api/devices', 'main button:has-text("Refresh")', 'text=device-1999'));
  show('Transfer view, 500 history rows, one poll re-render',
    await measure(browser, '/transfer', '/api/transfers', 'button:has-text("Refresh")', 'text=file-499.bin'));
} finally {
  await browser.close();
  agent.close();
  await page.close();
}
