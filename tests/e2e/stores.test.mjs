// The page's stores against the real agent stand-in in Chromium: the status read, a list read,
// frames pushed over the event socket, a publish and a file upload.
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { startAgent } from './lib/agent.mjs';
import { launchBrowser } from './lib/browser.mjs';
import { ROOT } from './lib/paths.mjs';
import { serveDist } from './lib/static-server.mjs';

const WEB = path.join(ROOT, 'web');
const STATUS = { device_name: 'desk-e2e', device_id: 'self-1', virtual_ip: '10.9.0.1' };
const DEVICES = [
  { id: 'd1', name: 'alpha', online: true, os: 'linux' },
  { id: 'd2', name: 'beta', online: false, os: 'windows' },
];

/** A page that holds nothing but the five stores, linked as the dashboard links them. */
async function buildStoresPage(dir) {
  const stores = path.join(WEB, 'src/stores');
  await writeFile(path.join(dir, 'index.html'), '<!doctype html><title>stores</title><script type="module" src="./entry.ts"></script>\n');
  await writeFile(
    path.join(dir, 'entry.ts'),
    `import { linkChannelStore, linkTransferStore, useAgentStore } from '${stores}/agentStore.ts';
import { useChannelStore } from '${stores}/channelStore.ts';
import { useDeviceStore } from '${stores}/deviceStore.ts';
import { useMeshStore } from '${stores}/meshStore.ts';
import { useTransferStore } from '${stores}/transferStore.ts';
linkChannelStore(() => useChannelStore.getState());
linkTransferStore(() => useTransferStore.getState());
Object.assign(window, { stores: { agent: useAgentStore, channels: useChannelStore, devices: useDeviceStore, mesh: useMeshStore, transfers: useTransferStore } });
`,
  );
  const require = createRequire(path.join(WEB, 'package.json'));
  const { build } = await import(pathToFileURL(require.resolve('vite')).href);
  await build({ root: dir, configFile: false, logLevel: 'warn', build: { outDir: path.join(dir, 'dist') } });
  return path.join(dir, 'dist');
}

let scratch, agent, server, browser, page;
before(async () => {
  scratch = await mkdtemp(path.join(tmpdir(), 'lumenvale-stores-'));
  const dist = await buildStoresPage(scratch);
  agent = await startAgent({ scenario: { status: STATUS, devices: DEVICES } });
  server = await serveDist({ root: dist });
  browser = await launchBrowser();
  page = await browser.newPage(server.url + '/');
  await page.waitForFunction(() => 'stores' in window);
});
after(async () => {
  await browser?.close();
  await server?.close();
  await agent?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('the status read keeps the agent\'s record and drops it on a failure', async () => {
  const state = () => page.evaluate(() => {
    const { status, connected, lastError } = window.stores.agent.getState();
    return { status, connected, lastError };
  });
  await page.evaluate(() => window.stores.agent.getState().fetchStatus());
  const good = await state();
  assert.equal(good.status.device_name, STATUS.device_name);
  assert.equal(good.connected, true);
  assert.equal(good.lastError, null);

  await agent.control.setRoute({ path: '/api/status', status: 503, body: 'down' });
  await page.evaluate(() => window.stores.agent.getState().fetchStatus());
  assert.deepEqual(await state(), { status: null, connected: false, lastError: 'HTTP 503' });
  await agent.control.clearRoutes();
});

test('a list read takes the agent\'s devices as they are', async () => {
  const devices = await page.evaluate(async () => {
    await window.stores.devices.getState().fetch();
    return window.stores.devices.getState().devices;
  });
  assert.deepEqual(devices.map((d) => [d.id, d.name, d.online]), DEVICES.map((d) => [d.id, d.name, d.online]));
});

test('pushed frames reach the channel and transfer stores, and bad ones change nothing', async () => {
  await page.evaluate(() => window.stores.agent.getState().connectWS());
  await agent.control.waitForSockets(1);
  await page.waitForFunction(() => window.stores.agent.getState().connected);

  await agent.control.push('{not json');
  await agent.control.push({ type: 'channel_message' });
  await agent.control.push({ type: 'channel_message', payload: { channel_id: 'ops', payload: { text: 'up' } } });
  await page.waitForFunction(() => window.stores.channels.getState().messages.ops?.length === 1);
  const messages = await page.evaluate(() => window.stores.channels.getState().messages);
  assert.deepEqual(Object.keys(messages), ['ops']);
  assert.deepEqual(messages.ops[0].payload, { text: 'up' });

  await agent.control.clearRequests();
  await agent.control.push({ type: 'transfer_offer' });
  await agent.control.waitForRequest({ method: 'GET', path: '/api/transfers' });
  assert.equal((await agent.control.sockets()).open, 1);
});

test('a publish reaches the encoded path and echoes; a file goes up as multipart', async () => {
  await agent.control.clearRequests();
  const result = await page.evaluate(async () => {
    const { channels, transfers } = window.stores;
    await channels.getState().publish('a/b', 'hello');
    const file = new File(['twelve bytes'], 'notes.txt', { type: 'text/plain' });
    const sent = await transfers.getState().sendFile(file, 'd1');
    return { echo: channels.getState().messages['a/b'], sent, transfers: transfers.getState().transfers };
  });
  assert.equal(result.echo.length, 1);
  assert.equal(result.echo[0].self, true);
  assert.equal(result.echo[0].payload, 'hello');
  assert.deepEqual(result.sent, { ok: true });
  // The list was read again before sendFile resolved, so it already holds the upload.
  assert.ok(result.transfers.some((t) => t.filename === 'notes.txt'));

  const log = await agent.control.requests();
  const publish = log.find((r) => r.method === 'POST' && r.path.includes('/publish'));
  assert.equal(publish.path, '/api/channels/a%2Fb/publish');
  const upload = log.find((r) => r.method === 'POST' && r.path === '/api/transfers/send');
  assert.deepEqual(upload.fields, ['file', 'target_device_id']);
  assert.deepEqual(upload.files, ['notes.txt']);
  assert.match(upload.content_type, /^multipart\/form-data; boundary=/);
  assert.deepEqual(page.errors.map(String), []);
});
