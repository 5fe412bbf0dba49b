// Prints how long the Mesh and Channels views take to redraw in Chromium: the Mesh view with 120
// online nodes (7,140 links) after a store update and after a resize, and the Channels view with
// 5,000 messages in the selected channel when one more arrives. A figure to read, not a test.
//
// Usage: node bench/page/mesh-channels.mjs [built page folder, default web/dist] [rounds, default 9]
// It binds 127.0.0.1:9002 for its agent, so run it in a network namespace of its own when an agent
// may already be listening: unshare -n sh -c 'ip link set lo up && node bench/page/mesh-channels.mjs'
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const { chromium } = createRequire(join(root, 'tests/e2e/package.json'))('playwright-core');
const dist = resolve(process.argv[2] ?? join(root, 'web/dist'));
const rounds = Number(process.argv[3] ?? 9);

// Two topologies of the same 120 nodes: every link fresh in one, every link stale in the other,
// so each read changes all 7,140 links and the redraw is a whole one.
const topology = (ageSeconds) =>
  JSON.stringify({
    nodes: Array.from({ length: 120 }, (_, i) => ({
      id: `node-${i}`, name: `mesh-node-${i}`, online: true, virtual_ip: `10.9.0.${i}`,
      rx_bytes: i * 4096, tx_bytes: i * 1024, last_handshake: Date.now() / 1000 - ageSeconds,
    })),
  });
let reads = 0;
let flip = true;
const bodies = {
  '/api/status': () => JSON.stringify({ device_name: 'bench', device_id: 'bench-id', virtual_ip: '10.9.0.1' }),
  '/api/devices': () => '[]',
  '/api/transfers': () => '[]',
  '/api/channels': () => JSON.stringify({ channels: [{ id: 'bench', name: 'bench' }] }),
  '/api/mesh/topology': () => topology(flip && reads++ % 2 === 1 ? 600 : 5),
};

const agent = createServer((req, res) => {
  res.setHeader('Access-Control-Allow-Origin', '*');
  const body = bodies[new URL(req.url, 'http://x').pathname];
  res.writeHead(body ? 200 : 404, { 'Content-Type': 'application/json' });
  res.end(body ? body() : '{}');
});
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
const page = createServer(async (req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  const file = extname(path) ? join(dist, path) : join(dist, 'index.html');
  try {
    const data = await readFile(file);
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(data);
  } catch {
    res.writeHead(404).end();
  }
});
await new Promise((ok) => agent.listen(9002, '127.0.0.1', ok));
await new Promise((ok) => page.listen(0, '127.0.0.1', ok));
const pageUrl = `http://127.0.0.1:${page.address().port}`;

// Inside the page. `window.__mark()` notes a start; the first frame after it shows the result, so
// that frame's start minus the mark is the redraw. Topology reads mark when their body is handed
// over; the event socket is replaced by one the bench feeds, so messages take the page's real path.
const probe = () => {
  window.__times = [];
  window.__commits = [];
  window.__mark = () => {
    const start = performance.now();
    window.__armed = start;
    requestAnimationFrame(() => setTimeout(() => window.__times.push(performance.now() - start)));
  };
  // The first change to the page's tree after a mark ends the script part of the redraw.
  new MutationObserver(() => {
    if (window.__armed === undefined) return;
    window.__commits.push(performance.now() - window.__armed);
    window.__armed = undefined;
  }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
  const original = window.fetch;
  window.fetch = async (...args) => {
    const reply = await original(...args);
    if (!String(args[0]).endsWith('/api/mesh/topology')) return reply;
    const json = reply.json.bind(reply);
    reply.json = async () => {
      const body = await json();
      window.__mark();
      return body;
    };
    return reply;
  };
  class BenchSocket {
    static OPEN = 1;
    readyState = 1;
    constructor() {
      window.__socket = this;
      setTimeout(() => this.onopen?.());
    }
    close() {}
    send() {}
  }
  window.WebSocket = BenchSocket;
  window.__push = (count) => {
    for (let i = 0; i < count; i += 1) {
      const payload = { channel_id: 'bench', payload: { seq: window.__seq = (window.__seq ?? 0) + 1, text: 'reading' }, from_device: 'peer', sent_at: new Date().toISOString() };
      window.__socket.onmessage({ data: JSON.stringify({ type: 'channel_message', payload }) });
    }
  };
};

const stats = (times) => {
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], min: times[0], max: times[times.length - 1] };
};

async function openTab(browser, route, ready) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 720 } });
  const tab = await context.newPage();
  await tab.addInitScript(probe);
  await tab.goto(`${pageUrl}${route}`);
  await tab.waitForSelector(ready);
  return { context, tab };
}

async function collect(tab, act) {
  await tab.evaluate(() => {
    window.__times = [];
    window.__commits = [];
  });
  for (let i = 0; i < rounds; i += 1) {
    const before = await tab.evaluate(() => window.__times.length);
    await act(i);
    await tab.waitForFunction((n) => window.__times.length > n, before);
  }
  const { times, commits } = await tab.evaluate(() => ({ times: window.__times, commits: window.__commits }));
  return { frame: stats(times), commit: stats(commits) };
}

async function meshFigures(browser) {
  const { context, tab } = await openTab(browser, '/mesh', 'text=120 of 120 nodes active');
  await tab.waitForFunction(() => document.querySelectorAll('[data-testid=mesh-graph] line').length === 7140);
  const refresh = () => tab.getByRole('button', { name: 'Refresh' }).click();
  const update = await collect(tab, refresh);
  flip = false;
  const same = await collect(tab, refresh);
  // A resize is marked when the drawing's container reports its new size.
  await tab.evaluate(() => {
    const container = document.querySelector('[data-testid=mesh-graph]').parentElement;
    new ResizeObserver(() => window.__mark()).observe(container);
  });
  await tab.waitForFunction(() => window.__times.length > 0);
  const resize = await collect(tab, (i) => tab.setViewportSize({ width: i % 2 ? 1100 : 1000, height: i % 2 ? 720 : 680 }));
  const lines = await tab.evaluate(() => document.querySelectorAll('[data-testid=mesh-graph] line').length);
  await context.close();
  return { update, same, resize, lines };
}

async function channelFigures(browser) {
  const { context, tab } = await openTab(browser, '/channels', 'text=bench');
  await tab.getByRole('button', { name: '# bench' }).click();
  await tab.waitForFunction(() => window.__socket);
  await tab.evaluate(() => window.__push(5000));
  await tab.waitForFunction(() => document.body.textContent.includes('"seq": 5000'));
  const append = await collect(tab, () => tab.evaluate(() => {
    window.__push(1);
    window.__mark();
  }));
  await context.close();
  return append;
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking'],
});
try {
  const ms = (t) => `median ${t.median.toFixed(1)} ms (min ${t.min.toFixed(1)}, max ${t.max.toFixed(1)})`;
  const show = (label, t) => console.log(`${label}, ${rounds} rounds:\n  script until the page is updated: ${ms(t.commit)}\n  until the next frame is shown:    ${ms(t.frame)}`);
  const mesh = await meshFigures(browser);
  show(`Mesh view, 120 online nodes (${mesh.lines} links), store update turning every link fresh or stale`, mesh.update);
  show('Mesh view, 120 online nodes, store update with the same topology', mesh.same);
  show('Mesh view, 120 online nodes, resize of the window', mesh.resize);
  show('Channels view, 5000 messages, one more arriving', await channelFigures(browser));
} finally {
  await browser.close();
  agent.close();
  page.close();
}
