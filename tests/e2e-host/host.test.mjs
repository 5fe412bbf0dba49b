// The host as a process under Xvfb: the real window against the agent stand-in, the fatal
// start-up paths, and the probe page that checks policy, bridge and link clicks from inside.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { mkdtemp, mkdir, readFile, rm, writeFile, chmod, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startAgent } from '../e2e/lib/agent.mjs';
import { BUILD_DIR, ARTIFACTS } from '../e2e/lib/paths.mjs';

const HOST = path.join(BUILD_DIR, 'src', 'lumenvale');
const variant = (name) => path.join(BUILD_DIR, name.startsWith('lumenvale-fault') ? 'src' : 'tests/host', name);
const X_WINDOW = path.join(BUILD_DIR, 'tests/host/x-window');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let display;
let xvfb;
let home;

async function waitFor(check, what, timeout = 20_000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

before(async () => {
  xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1400x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  home = await mkdtemp(path.join(tmpdir(), 'lumenvale-host-'));
  const bin = path.join(home, 'bin');
  await mkdir(bin);
  // The system URL opener's stand-in: one line per call, the argument count and the argument.
  await writeFile(path.join(bin, 'xdg-open'), '#!/bin/sh\nprintf "%s %s\\n" "$#" "$1" >> "$OPENED_LOG"\n');
  await chmod(path.join(bin, 'xdg-open'), 0o755);
});

after(async () => {
  xvfb?.kill();
  if (home) await rm(home, { recursive: true, force: true });
});

function startHost(binary, args = []) {
  const env = {
    PATH: `${path.join(home, 'bin')}:${process.env.PATH}`,
    HOME: home,
    DISPLAY: display,
    OPENED_LOG: path.join(home, 'opened.log'),
    LANG: 'C.UTF-8',
  };
  const started = performance.now();
  const child = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, started, exited, stderr: () => stderr };
}

async function endWithin(host, ms) {
  const result = await Promise.race([host.exited, sleep(ms).then(() => null)]);
  if (!result) host.child.kill('SIGKILL');
  return result;
}

const closeWindow = () =>
  new Promise((resolve) => execFile(X_WINDOW, ['close', 'Lumenvale'], { env: { DISPLAY: display } }, (error) => resolve(!error)));

async function closeAndWait(host) {
  await waitFor(closeWindow, 'the window to close');
  return endWithin(host, 10_000);
}

test('the real host shows the dashboard, reaches the agent from its own origin, and ends with 0 on close', async (t) => {
  const agent = await startAgent({ port: 9002 });
  t.after(() => agent.stop());
  for (const args of [[], ['--automation', '--anything', 'else']]) {
    await agent.control.clearRequests();
    const host = startHost(HOST, args);
    const seen = (p) => agent.control.requests().then((list) => list.find((r) => r.path === p));
    const status = await waitFor(() => seen('/api/status'), '/api/status');
    const devices = await waitFor(() => seen('/api/devices'), '/api/devices');
    const socket = await waitFor(() => seen('/ws/local'), 'the event socket');
    for (const request of [status, devices, socket]) assert.equal(request.origin, 'casement://localhost');
    if (args.length === 0) {
      await sleep(1500);
      await mkdir(ARTIFACTS, { recursive: true });
      await new Promise((resolve) =>
        execFile('import', ['-window', 'root', path.join(ARTIFACTS, 'host-window.png')], { env: { DISPLAY: display } },
          () => resolve()),
      );
    }
    const end = await closeAndWait(host);
    assert.deepEqual(end, { code: 0, signal: null }, host.stderr());
  }
  // The page's storage lives under the application's identifier in the user's data folder.
  assert.ok((await stat(path.join(home, '.local/share/app.lumenvale.desktop'))).isDirectory());
});

test('fatal start-up paths end with 101 and their report before any window', async () => {
  const cases = [
    {
      binary: variant('lumenvale-insecure-updater'),
      expect: [/error while running the application: .*`updater`.*The configured updater endpoint must use a secure protocol like `https`\./],
    },
    {
      binary: variant('lumenvale-fault-context'),
      expect: [/thread 'create-app-ctx' failed: .*\n.*the generated application context failed while it was being created\n$/],
    },
    {
      binary: variant('lumenvale-fault-thread'),
      expect: [/^unable to create thread with 8MiB stack: Resource temporarily unavailable \(os error 11\)\n$/],
    },
  ];
  for (const c of cases) {
    const host = startHost(c.binary, ['--ignored']);
    const end = await endWithin(host, 10_000);
    assert.deepEqual(end, { code: 101, signal: null }, `${c.binary}: ${host.stderr()}`);
    for (const pattern of c.expect) assert.match(host.stderr(), pattern);
    assert.equal(await closeWindow(), false, 'no window may have opened');
  }
});

// The test's stand-in for the agent's address: status, the event socket, and the probe's reports.
function probeServer() {
  const reports = {};
  const hosts = [];
  const server = createServer((request, response) => {
    hosts.push(`${request.headers.host} ${request.url}`);
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.setHeader('Access-Control-Allow-Headers', '*');
    if (request.method === 'OPTIONS') return response.end();
    if (request.url === '/report') {
      let body = '';
      request.on('data', (chunk) => (body += chunk));
      request.on('end', () => {
        const { name, value } = JSON.parse(body);
        reports[name] = value;
        response.end('{}');
      });
      return;
    }
    response.setHeader('Content-Type', 'application/json');
    response.end('{"device_name":"probe"}');
  });
  server.on('upgrade', (request, socket) => {
    hosts.push(`${request.headers.host} ${request.url} upgrade`);
    const accept = createHash('sha1')
      .update(`${request.headers['sec-websocket-key']}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`)
      .digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.on('error', () => {});
    socket.on('data', () => socket.destroy());
  });
  const foreign = [];
  const other = createServer((request, response) => {
    foreign.push(request.url);
    response.setHeader('Content-Type', 'text/javascript');
    response.end('window.foreignRan = true;');
  });
  return {
    reports,
    hosts,
    foreign,
    listen: () =>
      Promise.all([
        new Promise((resolve) => server.listen(9002, '127.0.0.1', resolve)),
        new Promise((resolve) => other.listen(9003, '127.0.0.1', resolve)),
      ]),
    close: () => {
      server.closeAllConnections();
      other.closeAllConnections();
      server.close();
      other.close();
    },
  };
}

test('inside the real web view: policy, clipboard, bridge answers and the link-click table', async (t) => {
  const server = probeServer();
  await server.listen();
  t.after(() => server.close());
  await rm(path.join(home, 'opened.log'), { force: true });
  const host = startHost(variant('lumenvale-probe'));
  // The clipboard wants a user's gesture: a real click in the middle of the centred window.
  await waitFor(() => server.reports.waiting, 'the probe to wait for a click');
  execFile(X_WINDOW, ['click', '700', '450'], { env: { DISPLAY: display } });
  await waitFor(() => server.reports.done || server.reports.error, 'the probe to finish', 30_000).catch((error) => {
    host.child.kill();
    throw new Error(`${error.message}: ${JSON.stringify(server.reports)} ${host.stderr()}`);
  });
  assert.equal(server.reports.error, undefined);
  const end = await closeAndWait(host);
  assert.deepEqual(end, { code: 0, signal: null }, host.stderr());

  const policy = server.reports.policy;
  assert.equal(server.reports.started, 'casement://localhost/');
  assert.deepEqual(policy.allowedFetch, { ok: true, value: 200 });
  assert.deepEqual(policy.allowedSocket, { ok: true, value: true });
  assert.equal(policy.numericFetch.ok, false);
  assert.equal(policy.foreignScript.ok, false);
  assert.equal(policy.inlineRan, false);
  assert.equal(policy.secure, true);
  assert.deepEqual(policy.clipboard, { ok: true });
  assert.deepEqual(policy.globals, []);
  const blocked = policy.violations.map((v) => `${v.directive} ${v.blocked}`);
  assert.ok(blocked.some((b) => b.startsWith('connect-src http://127.0.0.1:9002')), blocked.join(', '));
  assert.ok(blocked.some((b) => b.startsWith('script-src') && b.includes('127.0.0.1:9003')), blocked.join(', '));
  assert.ok(blocked.some((b) => /^script-src(-elem)? inline$/.test(b)), blocked.join(', '));
  assert.deepEqual(server.foreign, [], 'the foreign script server saw no request');
  assert.ok(!server.hosts.some((h) => h.startsWith('127.0.0.1:9002')), server.hosts.join(', '));

  const bridge = server.reports.bridge;
  assert.deepEqual(bridge.openHttps, { ok: true, value: null });
  assert.deepEqual(bridge.openFile, { ok: false, value: 'Not allowed to open url file:///etc/passwd' });
  assert.deepEqual(bridge.dialog, { ok: false, value: 'Command plugin:dialog|message not allowed by ACL' });
  assert.deepEqual(bridge.title, { ok: true, value: 'Lumenvale' });
  assert.deepEqual(bridge.unknownHost, { ok: false, value: 'Command no_such_command not found' });
  assert.deepEqual(bridge.confirm, { ok: true, value: false });

  const { clicks, href } = server.reports.clicks;
  assert.match(href, /^casement:\/\/localhost\/(#own-anchor)?$/, 'no click navigated the window away');
  const opened = (await readFile(path.join(home, 'opened.log'), 'utf8')).trim().split('\n');
  const handled = ['blank', 'ctrl', 'shift', 'inner', 'mailto', 'tel'];
  // Prevented by the link-click script, or (the "cancelled" row) by the page's own handler first.
  for (const [id, result] of Object.entries(clicks)) {
    assert.equal(result.prevented, handled.includes(id) || id === 'cancelled', `click "${id}"`);
  }
  assert.deepEqual(opened.sort(), [
    '1 http://links.example/shift',
    '1 https://links.example/blank',
    '1 https://links.example/ctrl',
    '1 https://links.example/inner',
    '1 https://opened.example/path?q=1',
    '1 mailto:someone@links.example',
    '1 tel:+15550100',
  ]);
});
