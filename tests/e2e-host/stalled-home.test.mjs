// The real host with its home on a file system that stops answering (a FUSE server that leaves
// the discovery file's look-up, or its read, pending): the window keeps answering, a command that
// needs no port is answered, every call that needs the port shares one read, and each gets the
// file's port once the file system answers again.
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
// The agent the discovery file names, apart from the stand-in on 9002, so that the file's port
// cannot pass for the default.
const named = http.createServer((request, response) => response.writeHead(request.url === '/api/status' ? 200 : 404).end('{}'));
let namedPort;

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
  namedPort = await new Promise((resolve) => named.listen(0, '127.0.0.1', () => resolve(named.address().port)));
  home = await mountStallingHome(namedPort);
  stack = await startHost({ env: { HOME: home.dir } });
  await waitForText(stack.browser, 'Agent online');
});
after(async () => {
  await home?.send('answer').catch(() => {});
  await stack?.stop();
  await home?.unmount();
  named.close();
});

/** Posts bridge calls from the page without waiting; their answers gather in `window.answers[name]`. */
const postAll = (calls, name) =>
  stack.browser.execute(
    (calls, name) => {
      window.answers = window.answers ?? {};
      const answers = (window.answers[name] = []);
      for (const [cmd, args] of calls) {
        window.webkit.messageHandlers.casement
          .postMessage(JSON.stringify({ cmd, args }))
          .then((text) => answers.push([cmd, JSON.parse(text)]));
      }
    },
    calls,
    name,
  );
const answersOf = (name) => stack.browser.execute((name) => window.answers[name], name);

const call = (cmd, args = {}) =>
  stack.browser.executeAsync(
    (cmd, args, done) => {
      window.webkit.messageHandlers.casement.postMessage(JSON.stringify({ cmd, args })).then((text) => done(JSON.parse(text)));
    },
    cmd,
    args,
  );

test('while the home answers, the port is the file\'s', async () => {
  assert.ok(existsSync(path.join(home.dir, '.lumenvale', 'credentials.json')));
  assert.deepEqual(await call('get_agent_port'), { ok: true, value: namedPort });
  assert.deepEqual(await call('agent_is_running'), { ok: true, value: true });
});

for (const stalled of ['lookup', 'read']) {
  test(`a home whose ${stalled} stays pending holds no window and no worker`, async () => {
    await home.send(`stall ${stalled}`);
    const heldBefore = home.held();
    // Ten probes first, then the port: all of them need the file, on every worker and the window.
    const needPort = [...Array(10).fill(['agent_is_running', {}]), ['get_agent_port', {}]];
    await postAll(needPort, stalled);
    await waitFor(() => home.held() > heldBefore, `the discovery file's ${stalled} to be held`);

    const started = Date.now();
    assert.deepEqual(await call('open_browser', { url: `https://example.test/${stalled}` }), { ok: true, value: null });
    console.log(`open_browser answered in ${Date.now() - started} ms while the home's ${stalled} was pending`);
    assert.ok(await stack.browser.execute(() => document.body.textContent.includes('Agent online')), 'the page answers');
    assert.deepEqual(await answersOf(stalled), [], 'a call that needs the file was answered while it was pending');
    assert.equal(home.held() - heldBefore, 1, 'every call that needs the file shares one read');

    await home.send('answer');
    const answers = await waitFor(async () => {
      const got = await answersOf(stalled);
      return got.length === needPort.length ? got : null;
    }, 'every call to be answered once the home answers');
    for (const [cmd, answer] of answers) {
      assert.deepEqual(answer, { ok: true, value: cmd === 'get_agent_port' ? namedPort : true }, cmd);
    }
  });
}
