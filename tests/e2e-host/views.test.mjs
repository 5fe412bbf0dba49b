// Every view of the dashboard inside the real host's web view, against the agent's demo mesh:
// start route and reloads under the application scheme, then each view's main work.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fillUnlikeFeed, walkFeed } from '../e2e/lib/feed.mjs';
import { follow, route, screenshot, startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
let browser;
before(async () => {
  stack = await startHost();
  browser = stack.browser;
});
after(() => stack?.stop());

const CONTENT = 'hello from the host\n';
const bodyText = () => browser.execute(() => document.body.textContent);

test('the page starts at "/" under the application scheme and lands on /devices; a reload keeps its route', async () => {
  await waitFor(async () => (await route(browser)) === '/devices', 'the redirect to /devices');
  const url = new URL(await browser.getUrl());
  assert.equal(url.protocol, 'casement:');
  assert.equal(url.pathname, '/devices');
  // The redirect replaced "/" rather than adding to the history.
  assert.equal(await browser.execute(() => history.length), 1);
  const status = await stack.agent.control.waitForRequest({ path: '/api/status' });
  assert.equal(status.origin, `${url.protocol}//${url.host}`);

  await follow(browser, '/transfer');
  await browser.refresh();
  await waitForText(browser, 'Drop files here to send');
  assert.equal(await route(browser), '/transfer');
  assert.equal(new URL(await browser.getUrl()).protocol, 'casement:');
});

test('Devices lists the online and offline devices of the mesh', async () => {
  await follow(browser, '/devices');
  await waitForText(browser, 'Online · 5');
  // innerText follows the stylesheet, which capitalises the section labels.
  const text = await bodyText();
  for (const wanted of ['Offline · 3', 'ines-macbook', 'studio-imac', '8 devices']) assert.ok(text.includes(wanted), wanted);
  await screenshot(stack, 'devices');
});

test('a file chosen through the drop zone input is uploaded to the chosen device', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'lumenvale-upload-'));
  try {
    const file = path.join(dir, 'report-from-host.txt');
    await writeFile(file, CONTENT);
    await follow(browser, '/transfer');
    await waitForText(browser, 'holiday-photos.zip');
    await browser.$('#file-input').addValue(file);
    await waitForText(browser, 'report-from-host.txt');
    await browser.$('main select').selectByAttribute('value', 'dev-ines-mbp');
    await screenshot(stack, 'transfer-chosen');
    await browser.$('button=Send 1 file').click();

    const upload = await stack.agent.control.waitForRequest(
      (r) => r.method === 'POST' && r.path === '/api/transfers/send' && r.files?.includes('report-from-host.txt'),
    );
    assert.match(upload.content_type, /^multipart\/form-data; boundary=/);
    assert.deepEqual(upload.fields, ['file', 'target_device_id']);
    // The agent keeps what arrived: the file's real size and the device it was meant for.
    const { transfers } = await (await fetch(`${stack.agent.url}/api/transfers`)).json();
    const sent = transfers.find((t) => t.filename === 'report-from-host.txt');
    assert.equal(sent.target_device_id, 'dev-ines-mbp');
    assert.equal(sent.size, CONTENT.length);
    await waitForText(browser, 'Drop files here to send');
    await waitForText(browser, 'report-from-host.txt');
    await screenshot(stack, 'transfer');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('Mesh draws a node for every device of the topology, with the links between them', async () => {
  await follow(browser, '/mesh');
  const graph = await browser.$('[data-testid="mesh-graph"]');
  await graph.waitForExist();
  // The graph takes its size from its box through a resize observer: a drawing of size zero
  // would mean the observer never reported.
  const drawn = await waitFor(
    () =>
      browser.execute(() => {
        const svg = document.querySelector('[data-testid="mesh-graph"]');
        const box = svg.getBoundingClientRect();
        const names = [...svg.querySelectorAll('text')].map((t) => t.textContent);
        return box.width > 100 && names.includes('basement-nas') ? { names, links: svg.querySelectorAll('line').length } : null;
      }),
    'the mesh drawing',
  );
  assert.ok(drawn.names.includes('studio-imac'));
  assert.ok(drawn.links >= 8, `only ${drawn.links} links drawn`);
  await screenshot(stack, 'mesh');
});

test('a channel message pushed by the agent appears in the open channel', async () => {
  await follow(browser, '/channels');
  await browser.$('button*=general').click();
  await stack.agent.control.waitForSockets(1);
  const sent = await stack.agent.control.push({
    type: 'channel_message',
    payload: { channel_id: 'general', payload: { text: 'pushed into the host' }, from_device: 'pixel-8', sent_at: Date.now() },
  });
  assert.ok(sent >= 1);
  await waitForText(browser, 'pushed into the host');
  await screenshot(stack, 'channels');
});

test('a long feed in the web view draws only the cards near the screen, each where it belongs as it scrolls', async () => {
  await follow(browser, '/channels');
  await stack.agent.control.waitForSockets(1);
  await fillUnlikeFeed(stack.agent.control, 'alerts');
  await waitForText(browser, 'alerts600', { timeout: 20_000 });
  await browser.$('button*=alerts').click();
  await waitForText(browser, 'short 200');
  const drawn = await browser.execute(() => document.querySelectorAll('[data-testid=message-card]').length);
  assert.ok(drawn < 600, `${drawn} cards drawn`);
  // The engine's own scroll anchoring plays no part: the feed keeps the reader's place itself.
  const report = await browser.executeAsync(`const done = arguments[arguments.length - 1]; (${walkFeed})().then(done);`);
  assert.deepEqual({ jumps: report.jumps, misplaced: report.misplaced }, { jumps: [], misplaced: [] });
  assert.ok(Math.abs(report.end[0] - report.end[1]) <= 1, `feed ${report.end[0]} high for cards ending at ${report.end[1]}`);
});

test('Execute runs a command on the chosen device and shows its output', async () => {
  await follow(browser, '/exec');
  const select = await browser.$('main select');
  await waitFor(async () => (await select.$$('option')).length > 1, 'the device options');
  await select.selectByAttribute('value', 'dev-nas');
  const input = await browser.$('input[type="text"]');
  await input.setValue('echo hello from the host');
  await browser.keys('Enter');
  await waitForText(browser, '$ echo hello from the host');
  const outputLine = () =>
    browser.execute(() => [...document.querySelectorAll('[data-kind="stdout"]')].map((el) => el.textContent.trim()));
  await waitFor(async () => (await outputLine()).includes('hello from the host'), 'the command output');
  const exec = await stack.agent.control.waitForRequest({ method: 'POST', path: '/api/exec' });
  assert.deepEqual(JSON.parse(exec.body), { device_id: 'dev-nas', command: 'echo hello from the host' });
  await screenshot(stack, 'exec');
});

test('Settings shows the agent, device, account and version rows', async () => {
  await follow(browser, '/settings');
  // The header shows the device name too, so first make sure the Settings view is the one drawn.
  await waitForText(browser, 'Agent configuration and account info');
  await waitForText(browser, 'atlas-workstation');
  const text = await bodyText();
  for (const wanted of ['http://localhost:9002', 'Connected', '0.9.4', 'home-mesh', '100.64.0.1', '2.0.0', 'Casement + React 19']) {
    assert.ok(text.includes(wanted), wanted);
  }
  assert.ok(!text.includes('lvt_4f9c2e71b8d04a6e9a35c0d2e18b7f63'), 'the token is masked');
  await screenshot(stack, 'settings');
});

test('the document never scrolls itself, even at the smallest window size; the content area does', async () => {
  await browser.setWindowSize(800, 560);
  try {
    await waitFor(async () => (await browser.execute(() => innerWidth)) <= 800, 'the smaller window');
    for (const pathname of ['/devices', '/transfer', '/mesh', '/channels', '/exec', '/settings']) {
      await follow(browser, pathname);
      const overflow = await browser.execute(() => {
        const root = document.documentElement;
        return { x: root.scrollWidth - root.clientWidth, y: root.scrollHeight - root.clientHeight };
      });
      assert.deepEqual(overflow, { x: 0, y: 0 }, pathname);
    }
    // Settings is taller than the smallest window: its content area takes the scrolling.
    const area = await browser.execute(() => {
      const content = document.querySelector('main');
      return { style: getComputedStyle(content).overflowY, overflow: content.scrollHeight - content.clientHeight };
    });
    assert.equal(area.style, 'auto');
    assert.ok(area.overflow > 0, `${area.overflow}`);
  } finally {
    await browser.setWindowSize(1100, 720);
  }
});

test('dragging across the interface text selects nothing', async () => {
  await follow(browser, '/settings');
  const heading = await browser.$('h1');
  await browser.performActions([
    {
      type: 'pointer',
      id: 'mouse',
      parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: heading, x: -40, y: 0 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', origin: 'pointer', x: 400, y: 60, duration: 100 },
        { type: 'pointerUp', button: 0 },
      ],
    },
  ]);
  await browser.releaseActions();
  assert.equal(await browser.execute(() => getSelection().toString()), '');
});

test('a button shows its focus ring when reached with the keyboard, not when clicked', async () => {
  await follow(browser, '/settings');
  const focused = () =>
    browser.execute(() => {
      const el = document.activeElement;
      return { text: el.textContent, shadow: getComputedStyle(el).boxShadow };
    });
  await browser.$('button=Refresh').click();
  await waitFor(async () => (await focused()).text === 'Refresh', 'the clicked button to take the focus');
  await new Promise((resolve) => setTimeout(resolve, 300)); // the ring would fade in over the transition
  assert.equal((await focused()).shadow, 'none');
  await browser.keys('Tab');
  await browser.keys(['Shift', 'Tab']);
  const ring = await waitFor(async () => {
    const now = await focused();
    return now.text === 'Refresh' && now.shadow.includes('rgb(124, 58, 237) 0px 0px 0px 2px') ? now : null;
  }, 'the keyboard focus ring');
  assert.ok(ring);
});
