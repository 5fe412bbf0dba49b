// Prints how long the Mesh and Channels views take to redraw in Chromium: the Mesh view with 120
// online nodes (7,140 links) after a store update and after a resize, with 300 nodes of which 200
// are online (19,900 links) after a store update, and the Channels view with 5,000 messages in
// the selected channel when one more arrives. Beside each Mesh figure that changes every link it
// prints the same drawing in a bare page (the same SVG elements written by a plain script, no
// React), the engine's own floor. A figure to read, not a test.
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

// Two topologies of the same nodes: every link fresh in one, every link stale in the other, so
// each read changes all links and the redraw is a whole one. The first `online` nodes are online.
const topology = (count, online, ageSeconds) =>
  JSON.stringify({
    nodes: Array.from({ length: count }, (_, i) => ({
      id: `node-${i}`, name: `mesh-node-${i}`, online: i < online, virtual_ip: `10.9.${i >> 8}.${i & 255}`,
      rx_bytes: i * 4096, tx_bytes: i * 1024, last_handshake: Date.now() / 1000 - ageSeconds,
    })),
  });
let reads = 0;
let mesh = { count: 120, online: 120, flip: true };
const bodies = {
  '/api/status': () => JSON.stringify({ device_name: 'bench', device_id: 'bench-id', virtual_ip: '10.9.0.1' }),
  '/api/devices': () => '[]',
  '/api/transfers': () => '[]',
  '/api/channels': () => JSON.stringify({ channels: [{ id: 'bench', name: 'bench' }] }),
  '/api/mesh/topology': () => topology(mesh.count, mesh.online, mesh.flip && reads++ % 2 === 1 ? 600 : 5),
};

// The Mesh view's drawing without React: its container where the view has it at 1100 × 720 (and
// at 1000 × 680 for a resize), the same SVG elements with the same
// attributes in the same order, written by a plain script. `__flip()` turns every link fresh or
// stale, `__resize(i)` changes the container's size and writes every position, as the view does.
const BARE_PAGE = `<!doctype html><html><head><meta charset="utf-8"><style>
*,*::before,*::after{box-sizing:border-box;margin:0;padding:0}
html,body{width:100%;height:100%;overflow:hidden;background:#0f0f13;color:#e2e8f0;font:14px/1.5 system-ui}
#box{position:absolute;left:224px;top:152px;right:260px;bottom:53px;display:flex;align-items:center;justify-content:center;
background:#1a1a24;border:1px solid #2a2a3a;border-radius:12px;overflow:hidden}
</style></head><body><div id="box"></div><script>
const [count, online] = location.search.slice(1).split(',').map(Number);
const NS = 'http://www.w3.org/2000/svg';
const box = document.getElementById('box');
const svg = document.createElementNS(NS, 'svg');
svg.style.display = 'block';
svg.innerHTML = '<defs><radialGradient id="nodeGrad" cx="50%" cy="50%" r="50%"><stop offset="0%" stop-color="#7c3aed" stop-opacity="0.9"/>' +
  '<stop offset="100%" stop-color="#4c1d95" stop-opacity="0.6"/></radialGradient></defs>';
box.appendChild(svg);
const group = document.createElementNS(NS, 'g');
svg.appendChild(group);
const lines = [];
for (let i = 0; i < online; i++) for (let j = i + 1; j < online; j++) {
  const line = document.createElementNS(NS, 'line');
  line.ends = [i, j];
  group.appendChild(line);
  lines.push(line);
}
const nodes = [];
for (let i = 0; i < count; i++) {
  const g = document.createElementNS(NS, 'g');
  const on = i < online;
  g.innerHTML = (on ? '<circle r="20" fill="none" stroke="#7c3aed" stroke-width="1" opacity="0.4" style="filter:blur(4px)"/>' : '') +
    '<circle r="14" fill="' + (on ? 'url(#nodeGrad)' : '#22222f') + '" stroke="' + (on ? '#7c3aed' : '#3a3a4a') + '" stroke-width="1.5"/>' +
    (on ? '<circle r="4" fill="#22c55e" stroke="#0f0f13" stroke-width="1.5"/>' : '') +
    '<text text-anchor="middle" style="fill:#e2e8f0;font-size:11px;font-weight:600">mesh-node-' + i + '</text>' +
    '<text text-anchor="middle" style="fill:#64748b;font-size:9px;font-family:monospace">10.9.0.' + i + '</text>';
  svg.appendChild(g);
  nodes.push(g);
}
function place() {
  const w = box.clientWidth, h = box.clientHeight;
  svg.setAttribute('width', w);
  svg.setAttribute('height', h);
  const R = 0.62 * Math.min(w / 2, h / 2);
  const at = nodes.map((_, i) => {
    const a = 2 * Math.PI * i / count - Math.PI / 2;
    return [w / 2 + R * Math.cos(a), h / 2 + R * Math.sin(a)];
  });
  nodes.forEach((g, i) => {
    const [x, y] = at[i];
    for (const c of g.children) {
      if (c.tagName === 'text') { c.setAttribute('x', x); c.setAttribute('y', y + (c.style.fontSize === '11px' ? 28 : 41)); }
      else if (c.getAttribute('r') === '4') { c.setAttribute('cx', x + 10); c.setAttribute('cy', y - 10); }
      else { c.setAttribute('cx', x); c.setAttribute('cy', y); }
    }
  });
  for (const line of lines) {
    const [i, j] = line.ends;
    line.setAttribute('x1', at[i][0]); line.setAttribute('y1', at[i][1]);
    line.setAttribute('x2', at[j][0]); line.setAttribute('y2', at[j][1]);
  }
}
let fresh = false;
function paint() {
  fresh = !fresh;
  for (const line of lines) {
    line.setAttribute('stroke', fresh ? '#22c55e' : '#3a3a4a');
    line.setAttribute('stroke-width', fresh ? '1.5' : '1');
    line.setAttribute('stroke-opacity', fresh ? '0.6' : '0.3');
    if (fresh) line.removeAttribute('stroke-dasharray'); else line.setAttribute('stroke-dasharray', '4 4');
  }
}
place();
paint();
window.__flip = () => { window.__mark(); paint(); };
window.__resize = (i) => {
  window.__mark();
  box.style.right = i % 2 ? '260px' : '360px';
  box.style.bottom = i % 2 ? '53px' : '93px';
  place();
};
</script></body></html>`;

const agent = createServer((req, res) => {
  res.setHeader('Access-Control-Allow-Origin', '*');
  const body = bodies[new URL(req.url, 'http://x').pathname];
  res.writeHead(body ? 200 : 404, { 'Content-Type': 'application/json' });
  res.end(body ? body() : '{}');
});
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
const page = createServer(async (req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  if (path === '/bare') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(BARE_PAGE);
    return;
  }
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
// the end of that frame's work minus the mark is the redraw. The script part ends when a task
// posted at the mark runs or the frame starts, whichever is first: by then the script that the
// mark's change set off (the store update, React's render, the writes) is done. (A mutation
// observer would be the obvious end, but with 28,000 attribute writes it costs as much as they do.)
// Topology reads mark when their body is handed over; the event socket is replaced by one the
// bench feeds, so messages take the page's real path.
const probe = () => {
  window.__times = [];
  window.__commits = [];
  window.__mark = () => {
    const start = performance.now();
    let scripted = false;
    const scriptDone = () => {
      if (scripted) return;
      scripted = true;
      window.__commits.push(performance.now() - start);
    };
    const channel = new MessageChannel();
    channel.port1.onmessage = scriptDone;
    channel.port2.postMessage(0);
    requestAnimationFrame(() => {
      scriptDone();
      setTimeout(() => window.__times.push(performance.now() - start));
    });
  };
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

const linkCount = (online) => (online * (online - 1)) / 2;
const drawn = (tab, links) =>
  tab.waitForFunction((n) => document.querySelectorAll('[data-testid=mesh-graph] line').length === n, links, { timeout: 120_000 });

async function meshFigures(browser, count, online, { same = false, resize = false } = {}) {
  mesh = { count, online, flip: true };
  const { context, tab } = await openTab(browser, '/mesh', `text=${online} of ${count} nodes active`);
  await drawn(tab, linkCount(online));
  const refresh = () => tab.getByRole('button', { name: 'Refresh' }).click();
  const figures = { update: await collect(tab, refresh) };
  if (same) {
    mesh.flip = false;
    figures.same = await collect(tab, refresh);
  }
  if (resize) {
    // A resize is marked when the drawing's container reports its new size.
    await tab.evaluate(() => {
      const container = document.querySelector('[data-testid=mesh-graph]').parentElement;
      new ResizeObserver(() => window.__mark()).observe(container);
    });
    await tab.waitForFunction(() => window.__times.length > 0);
    figures.resize = await collect(tab, (i) => tab.setViewportSize({ width: i % 2 ? 1100 : 1000, height: i % 2 ? 720 : 680 }));
  }
  figures.lines = await tab.evaluate(() => document.querySelectorAll('[data-testid=mesh-graph] line').length);
  await context.close();
  return figures;
}

async function bareFigures(browser, count, online, { resize = false } = {}) {
  const { context, tab } = await openTab(browser, `/bare?${count},${online}`, 'svg');
  const figures = { update: await collect(tab, () => tab.evaluate(() => window.__flip())) };
  if (resize) figures.resize = await collect(tab, (i) => tab.evaluate((k) => window.__resize(k), i));
  await context.close();
  return figures;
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
  const show = (label, t, bare) => {
    console.log(`${label}, ${rounds} rounds:\n  script until the page is updated: ${ms(t.commit)}\n  until the next frame is shown:    ${ms(t.frame)}`);
    if (bare) console.log(`  the same drawing in a bare page:  ${ms(bare.frame)}`);
  };
  const small = await meshFigures(browser, 120, 120, { same: true, resize: true });
  const smallBare = await bareFigures(browser, 120, 120, { resize: true });
  show(`Mesh view, 120 online nodes (${small.lines} links), store update turning every link fresh or stale`, small.update, smallBare.update);
  show('Mesh view, 120 online nodes, store update with the same topology', small.same);
  show('Mesh view, 120 online nodes, resize of the window', small.resize, smallBare.resize);
  const large = await meshFigures(browser, 300, 200);
  const largeBare = await bareFigures(browser, 300, 200);
  show(`Mesh view, 300 nodes, 200 online (${large.lines} links), store update turning every link fresh or stale`, large.update, largeBare.update);
  show('Channels view, 5000 messages, one more arriving', await channelFigures(browser));
} finally {
  await browser.close();
  agent.close();
  page.close();
}
