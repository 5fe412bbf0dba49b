// The host when its web process dies: the page comes back and reads the agent again, with its
// local storage, three times a minute; the fourth time the shell's own page says it stopped.
// WebDriver ends its session when the page's process dies, so after the first kill the page is
// watched through the agent's request log, the host's standard error and the X server.
import assert from 'node:assert/strict';
import { execFile as execFileCallback } from 'node:child_process';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { ARTIFACTS, hostProcesses, openSession, sleep, startHost, waitFor, waitForText } from './lib/host.mjs';

const execFile = promisify(execFileCallback);
const HISTORY = ['hostname', 'uptime'];

let stack;
before(async () => {
  stack = await startHost();
  await waitForText(stack.browser, 'Agent online');
});
after(() => stack?.stop());

/** Kills the page's web process; resolves to the time of the kill. */
async function killWebProcess() {
  const { web } = await waitFor(() => {
    const found = hostProcesses(stack);
    return found.web ? found : null;
  }, 'the web process');
  const killed = Date.now();
  process.kill(web, 'SIGKILL');
  return killed;
}

/**
 * Waits until a page loaded after `since` has opened its event socket and read the status;
 * resolves to the time from `since` to that read. A new socket can only come from a new page,
 * and the page reads the status as it opens the socket, while a read the dead page had sent
 * just before its end arrives right after it.
 */
async function pageBack(since, timeout) {
  const control = stack.agent.control;
  const socket = await control.waitForRequest((entry) => entry.time_ms >= since && entry.path === '/ws/local', { timeout });
  const status = await control.waitForRequest(
    (entry) => entry.time_ms >= Math.max(since, socket.time_ms - 1000) && entry.path === '/api/status',
    { timeout },
  );
  return status.time_ms - since;
}

test('a killed web process is noticed: the page comes back and reads the agent again', async () => {
  await stack.browser.execute((history) => localStorage.setItem('lumenvale_exec_history', JSON.stringify(history)), HISTORY);
  const killed = await killWebProcess();
  const back = await pageBack(killed, 10_000);
  console.log(`the page read /api/status again ${Math.round(back)} ms after its web process was killed`);
});

test('a page that keeps dying gives way to the shell\'s page saying the dashboard stopped', async () => {
  // Two more restarts fit in the minute; the fourth end within it is one too many.
  for (let restart = 2; restart <= 3; restart += 1) await pageBack(await killWebProcess(), 10_000);
  const killed = await killWebProcess();
  await waitFor(() => stack.driver.output().includes('the dashboard stopped'), 'the host to give up restarting');
  await sleep(3000);
  const requests = await stack.agent.control.requests();
  const sockets = requests.filter((entry) => entry.time_ms >= killed && entry.path === '/ws/local');
  assert.deepEqual(sockets, [], 'the page was loaded a fourth time');
  assert.equal(stack.driver.output().match(/loading its page again/g)?.length, 3);

  await mkdir(ARTIFACTS, { recursive: true });
  await execFile('import', ['-display', stack.display.display, '-window', 'root', path.join(ARTIFACTS, 'dashboard-stopped.png')]);

  // The stopped page's own process ending loads nothing more, the stopped page included, and
  // is noted once.
  const shellLines = () => stack.driver.output().match(/^casement: .*$/gm) ?? [];
  const noted = shellLines().length;
  await killWebProcess();
  await sleep(3000);
  assert.equal(hostProcesses(stack).web, undefined, 'a web process was started again');
  assert.equal(stack.driver.output().match(/the dashboard stopped/g)?.length, 1);
  assert.equal(shellLines().length, noted + 1, shellLines().join('\n'));
});

test('nothing of the page\'s local storage is lost on the way', async () => {
  // A fresh host on the same home, once the one whose page stopped has ended.
  const { host } = hostProcesses(stack);
  process.kill(host, 'SIGTERM');
  await waitFor(() => !hostProcesses(stack).host, 'the old host to end');
  // The driver keeps the session it lost with the page until it is told to let it go.
  await stack.browser.deleteSession().catch(() => {});
  stack.browser = await openSession(stack.driver.port);
  const stored = await stack.browser.execute(() => localStorage.getItem('lumenvale_exec_history'));
  assert.deepEqual(JSON.parse(stored), HISTORY);
});
