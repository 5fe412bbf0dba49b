// The real host while its update service accepts the connection and never answers: the window
// opens and stays responsive, and closing it ends the process at once.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import net from 'node:net';
import { test } from 'node:test';
import { hostEnv, makeHome, spawnHost, startDisplay, waitFor } from '../e2e-host/lib/host.mjs';

const HOST = process.env.UPDATE_HANG_HOST;
const X_WINDOW = process.env.X_WINDOW;

function run(command, args, env) {
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  return once(child, 'exit').then(([code]) => ({ code, output }));
}

test('a silent update service holds only its own task', async () => {
  const sockets = [];
  const service = net.createServer((socket) => sockets.push(socket)); // accepts, never writes
  await new Promise((resolve) => service.listen(18090, '127.0.0.1', resolve));
  const display = await startDisplay();
  const home = await makeHome();
  const env = hostEnv(display.display, home);
  const host = spawnHost(HOST, [], env);
  try {
    // The check starts after the window exists; its connection then waits for ever.
    await waitFor(() => sockets.length > 0, 'the update check to connect', { timeout: 30_000 });
    await waitFor(async () => (await run(X_WINDOW, ['close', 'Lumenvale'], env)).code === 0, 'the window', {
      timeout: 15_000,
    });
    let timer;
    const [code] = await Promise.race([
      once(host.child, 'exit'),
      new Promise((_, reject) => (timer = setTimeout(() => reject(new Error('the host outlived its window')), 10_000))),
    ]).finally(() => clearTimeout(timer));
    assert.equal(code, 0);
    assert.equal(sockets.length, 1, 'one request per start');
    assert.equal(host.stderr(), '', 'the check reports nothing');
  } finally {
    await host.stop();
    for (const socket of sockets) socket.destroy();
    service.close();
    await display.stop();
    await home.remove();
  }
});
