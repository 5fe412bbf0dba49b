// The real host with its home on a file system that stops answering (a FUSE server that leaves
// the discovery file's look-up, or its read, pending): the window keeps answering, a command that
// needs no port is answered, one read is held however many calls need the port, and each call
// gets the default port within two seconds; a call made after the file changed gets the new port,
// never that of a read that began before it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { BUILD_DIR } from '../e2e/lib/paths.mjs';
import { startHost, waitFor, waitForText } from './lib/host.mjs';

const STALLING_FS = path.join(BUILD_DIR, 'tests/host/stalling-fs');

let stack;
let home;
// Agents the discovery file names, apart from the stand-in on 9002, so that the file's port
// cannot pass for the default: the one it names first, and the one it names after a change.
const agentServer = () => http.createServer((request, response) => response.writeHead(request.url === '/api/status' ? 200 : 404).end('{}'));
const named = agentServer();
const renamed = agentServer();
let namedPort;
let renamedPort;
const listen = (server) => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)));

/** The FUSE server on a folder of its own: `send` a command, `output()` what it printed. */
async function mountStallingHome(port) {
  const dir = await mkdtemp(path.join(tmpdir(), 'lumenvale-stalling-'));
  const child = spawn(STALLING_FS, [dir, String(port)], { stdio: ['pipe', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitFor(() => {
    if (child.exitCode !== null) throw new Error(`stalling-fs ended: ${output}`);
    return output.includes('mounted\n');
  }, 'the stalling home to mount');
  return {
    dir,
    output: () => output,
    held: () => output.match(/^held \w+$/gm)?.length ?? 0,
    send: async (command) => {
      const before = output.split(`done ${command}\n`).length;
      child.stdin.write(`${command}\n`);
      await waitFor(() => output.split(`done ${command}\n`).length > before, `stalling-fs to ${command}`);
    },
    unmount: async () => {
      if (child.exitCode === null) {
        const ended = once(child, 'exit');
        child.stdin.end();
        await ended;
      }
      await rm(dir, { recursive: true, force: true });
    },
  };
}

before(async () => {
  namedPort = await listen(named);
  renamedPort = await listen(renamed);
  home = await mountStallingHome(namedPort);
  stack = await startHost({ env: { HOME: home.dir } });
  await waitForText(stack.browser, 'Agent online');
});
after(async () => {
  await home?.send('answer').catch(() => {});
  await stack?.stop();
  await home?.unmount();
  named.close();
  renamed.close();
});

/**
 * Posts bridge calls from the page without waiting; their answers gather in
 * `window.answers[name]` as [cmd, { ok, value }, ms from posting to answer].
 */
const postAll = (calls, name) =>
  stack.browser.execute(
    (calls, name) => {
      window.answers = window.answers ?? {};
      const answers = (window.answers[name] = []);
      for (const [cmd, args] of calls) {
        const posted = performance.now();
        window.webkit.messageHandlers.casement
          .postMessage(JSON.stringify({ cmd, args }))
          .then((text) => answers.push([cmd, JSON.parse(text), Math.round(performance.now() - posted)]));
      }
    },
    calls,
    name,
  );
const answersOf = (name) => stack.browser.execute((name) => window.answers[name], name);
const allAnswered = (name, count, what) =>
  waitFor(async () => {
    const got = await answersOf(name);
    return got.length === count ? got : null;
  }, what);

const call = (cmd, args = {}) =>
  stack.browser.executeAsync(
    (cmd, args, done) => {
      window.webkit.messageHandlers.casement.postMessage(JSON.stringify({ cmd, args })).then((text) => done(JSON.parse(text)));
    },
    cmd,
    args,
  );

// Ten probes, then the port: all of them need the file, on every worker and the window.
const needPort = [...Array(10).fill(['agent_is_running', {}]), ['get_agent_port', {}]];

test('while the home answers, the port is the file\'s', async () => {
  assert.ok(existsSync(path.join(home.dir, '.lumenvale', 'credentials.json')));
  assert.deepEqual(await call('get_agent_port'), { ok: true, value: namedPort });
  assert.deepEqual(await call('agent_is_running'), { ok: true, value: true });
});

for (const stalled of ['lookup', 'read']) {
  test(`a home whose ${stalled} stays pending holds one read and no window or worker, and every call gets the default port in time`, async (t) => {
    t.after(() => home.send('answer'));
    await home.send(`stall ${stalled}`);
    const heldBefore = home.held();
    await postAll(needPort, `${stalled}-first`);
    await waitFor(() => home.held() > heldBefore, `the discovery file's ${stalled} to be held`);

    const started = Date.now();
    assert.deepEqual(await call('open_browser', { url: `https://example.test/${stalled}` }), { ok: true, value: null });
    console.log(`open_browser answered in ${Date.now() - started} ms while the home's ${stalled} was pending`);
    assert.ok(await stack.browser.execute(() => document.body.textContent.includes('Agent online')), 'the page answers');

    // Every call gets the default port within two seconds; the probes then find the stand-in on
    // 9002. Calls made after the first ones had their answer are the next callers: they too.
    for (const round of ['first', 'next']) {
      if (round === 'next') await postAll(needPort, `${stalled}-next`);
      const answers = await allAnswered(`${stalled}-${round}`, needPort.length, `the ${round} calls to be answered`);
      const slowest = Math.max(...answers.map(([, , ms]) => ms));
      console.log(`${round} calls while the ${stalled} stays pending: all answered, the slowest in ${slowest} ms`);
      for (const [cmd, answer] of answers) assert.deepEqual(answer, { ok: true, value: cmd === 'get_agent_port' ? 9002 : true }, cmd);
      // Two seconds, and a margin for a loaded machine.
      assert.ok(slowest < 6_000, `a call waited ${slowest} ms for the file`);
    }
    assert.equal(home.held() - heldBefore, 1, 'a read began while one was held');

    await home.send('answer');
    assert.deepEqual(await call('get_agent_port'), { ok: true, value: namedPort });
    assert.deepEqual(await call('agent_is_running'), { ok: true, value: true });
  });
}

test('a call made while a slow read is under way gets the port the file names after the change, not the read\'s', async (t) => {
  t.after(async () => {
    await home.send('answer');
    await home.send(`port ${namedPort}`);
  });
  await home.send('stall read');
  const heldBefore = home.held();
  await postAll([['get_agent_port', {}]], 'before-change');
  await waitFor(() => home.held() > heldBefore, 'the read to be held');
  // The read under way has the file as it named the first agent; now it names the second.
  await home.send(`port ${renamedPort}`);
  await postAll(
    [
      ['get_agent_port', {}],
      ['agent_is_running', {}],
    ],
    'after-change',
  );
  await home.send('answer');
  const after = await allAnswered('after-change', 2, 'the calls made after the change to be answered');
  assert.deepEqual(
    after.map(([cmd, answer]) => [cmd, answer]),
    [
      ['get_agent_port', { ok: true, value: renamedPort }],
      ['agent_is_running', { ok: true, value: true }],
    ],
  );
  // The call made before the change had what the file held then, or the default if the read
  // outlasted its two seconds.
  const [[, before]] = await allAnswered('before-change', 1, 'the call made before the change to be answered');
  assert.ok([namedPort, 9002].includes(before.value), `the call made before the change got ${before.value}`);
});
