// The real host under hostile input: messages nested or sized to hurt it, calls from frames
// other than its own page, addresses that are no web address, and silent servers while its run
// time has one worker. The update service never answers throughout this file: its check goes
// through a proxy that accepts and stays silent, so it holds its wait for the whole session.
import assert from 'node:assert/strict';
import { readdirSync, readlinkSync } from 'node:fs';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { hostProcesses, sleep, startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
let browser;
const proxy = silentServer();
const agent = silentServer();

/**
 * A TCP server that accepts every connection and never writes a byte. It reads what it gets, so
 * that it sees a client close: `open` holds the connections still open.
 */
function silentServer() {
  const sockets = [];
  const open = new Set();
  const server = net.createServer((socket) => {
    socket.on('error', () => {});
    socket.on('close', () => open.delete(socket));
    sockets.push(socket);
    open.add(socket);
    socket.resume();
  });
  return {
    sockets,
    open,
    listen: () => new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port))),
    close: () => {
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

before(async () => {
  const proxyPort = await proxy.listen();
  stack = await startHost({
    args: ['--automation', '--workers=1'],
    env: { https_proxy: `http://127.0.0.1:${proxyPort}` },
  });
  browser = stack.browser;
  await waitForText(browser, 'Agent online');
});
after(async () => {
  await stack?.stop();
  proxy.close();
  agent.close();
});

/**
 * Posts one message to the bridge from the top frame, or from the frame WebDriver is in, and
 * resolves to the answer { ok, value }; `kind` builds the message inside the page.
 */
const post = (kind, arg) =>
  browser.executeAsync(
    (kind, arg, done) => {
      let message;
      if (kind === 'call') message = JSON.stringify(arg);
      else if (kind === 'deep') message = '{"cmd":"get_agent_port","args":' + '['.repeat(arg) + ']'.repeat(arg) + '}';
      else if (kind === 'long') message = JSON.stringify({ cmd: 'get_agent_port', args: { text: 'x'.repeat(arg) } });
      else if (kind === 'deep-object') {
        message = [];
        for (let level = 0; level < arg; level += 1) message = [message];
      } else if (kind === 'sized') {
        // { cmd, args: open item,item,… close } filling the bridge's 4 MiB.
        const { cmd, open, item, close, times = 1 } = arg;
        const frame = `{"cmd":"${cmd}","args":${open}${close}}`;
        const count = Math.floor((4 * 1024 * 1024 - frame.length + 1) / (item.length + 1));
        message = `{"cmd":"${cmd}","args":${open}${Array(count).fill(item).join(',')}${close}}`;
        const started = performance.now();
        const answers = [];
        const next = () =>
          window.webkit.messageHandlers.casement.postMessage(message).then((text) => {
            answers.push(JSON.parse(text));
            if (answers.length < times) return next();
            done({ bytes: message.length, ms: Math.round(performance.now() - started), answers });
          });
        next().catch((error) => done({ ok: false, value: `post failed: ${error}` }));
        return;
      }
      window.webkit.messageHandlers.casement
        .postMessage(message)
        .then((text) => done(JSON.parse(text)), (error) => done({ ok: false, value: `post failed: ${error}` }));
    },
    kind,
    arg,
  );
const call = (cmd, args = {}) => post('call', { cmd, args });

/** Starts the silent agent once, and names its port in the host's discovery file. */
let silentAgentPort;
async function listenSilentAgent() {
  silentAgentPort ??= await agent.listen();
  await mkdir(path.join(stack.home.dir, '.lumenvale'), { recursive: true });
  await writeFile(path.join(stack.home.dir, '.lumenvale', 'credentials.json'), JSON.stringify({ local_http_port: silentAgentPort }));
}

test('a message nested or sized past the limits is refused once, and the host answers the next', async () => {
  const invalid = { ok: false, value: 'invalid bridge message' };
  // 150,000 levels in 300 KB ended the host when its arguments were copied.
  assert.deepEqual(await post('deep', 150_000), invalid);
  assert.deepEqual(await post('deep', 511), { ok: true, value: 9002 });
  // A structured value instead of a text is no bridge message either, however deep.
  assert.deepEqual(await post('deep-object', 10_000), invalid);
  const frame = JSON.stringify({ cmd: 'get_agent_port', args: { text: '' } }).length;
  assert.deepEqual(await post('long', 4 * 1024 * 1024 - frame), { ok: true, value: 9002 });
  assert.deepEqual(await post('long', 4 * 1024 * 1024 - frame + 1), invalid);
  assert.deepEqual(await call('get_agent_port'), { ok: true, value: 9002 });
});

test('a message of any shape up to the 4 MiB limit is answered or refused, and the host answers the next', async () => {
  const answered = { ok: true, value: 9002 };
  const invalid = { ok: false, value: 'invalid bridge message' };
  // A million empty objects in one array held the window's thread for minutes, and then, read in
  // linear time, still most of a second to build and release: past 131,072 values a message is
  // refused where it passes them.
  const shapes = [
    ['empty objects', { open: '[', item: '{}', close: ']' }, invalid],
    ['small objects', { open: '[', item: '{"a":1}', close: ']' }, invalid],
    ['empty arrays', { open: '[', item: '[]', close: ']' }, invalid],
    ['numbers', { open: '[', item: '-12.5e3', close: ']' }, invalid],
    ['objects of long texts', { open: '[', item: `{"text":"${'x'.repeat(90)}"}`, close: ']' }, answered],
    ['one long string', { open: '"', item: 'x', close: '"' }, answered],
    ['arrays 500 deep', { open: '[', item: '['.repeat(500) + ']'.repeat(500), close: ']' }, invalid],
    ['invalid at the end', { open: '[', item: '{}', close: ']]' }, invalid],
  ];
  for (const [name, shape, answer] of shapes) {
    const { bytes, ms, answers } = await post('sized', { cmd: 'get_agent_port', ...shape });
    console.log(`${name}: ${bytes} bytes answered in ${ms} ms`);
    assert.ok(bytes > 4 * 1024 * 1024 - 1000 && bytes <= 4 * 1024 * 1024, `${name}: ${bytes} bytes`);
    assert.deepEqual(answers, [answer], name);
  }
  assert.deepEqual(await call('get_agent_port'), answered);
});

test('a frame inside the page reaches no command, a sandboxed srcdoc one included', async () => {
  await browser.execute(() => {
    for (const [id, attributes] of [
      ['sandboxed', { sandbox: 'allow-scripts', srcdoc: '<p>inside</p>' }],
      ['same-origin', { srcdoc: '<p>inside</p>' }],
      ['blank', {}],
    ]) {
      const frame = document.createElement('iframe');
      frame.id = id;
      for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
      document.body.append(frame);
    }
  });
  try {
    for (const id of ['sandboxed', 'same-origin', 'blank']) {
      await browser.switchFrame(await browser.$(`#${id}`));
      try {
        for (const [command, args] of [['get_agent_port', {}], ['open_browser', { url: 'https://example.test/' }]]) {
          assert.deepEqual(await call(command, args), { ok: false, value: `Command ${command} not allowed by ACL` }, id);
        }
      } finally {
        await browser.switchFrame(null);
      }
    }
    assert.deepEqual(await call('get_agent_port'), { ok: true, value: 9002 });

    // A frame's message is refused by its name alone: what follows is never read, even when it
    // would take the window's thread long to parse, or is no JSON at all.
    await browser.switchFrame(await browser.$('#sandboxed'));
    let refused;
    try {
      const refusal = { ok: false, value: 'Command get_agent_port not allowed by ACL' };
      assert.deepEqual((await post('sized', { cmd: 'get_agent_port', open: '[', item: '{}', close: ']]' })).answers, [refusal]);
      refused = await post('sized', { cmd: 'get_agent_port', open: '[', item: '{}', close: ']', times: 20 });
      assert.deepEqual(refused.answers, Array(20).fill(refusal));
    } finally {
      await browser.switchFrame(null);
    }
    const started = Date.now();
    assert.deepEqual(await call('get_agent_port'), { ok: true, value: 9002 });
    console.log(`twenty 4 MiB messages from a frame refused in ${refused.ms} ms; the page's next call answered in ${Date.now() - started} ms`);
  } finally {
    await browser.execute(() => document.querySelectorAll('iframe').forEach((frame) => frame.remove()));
  }
});

test('open_browser refuses anything but a web address, and launches nothing for it', async () => {
  const launched = () => readFile(stack.home.openedLog, 'utf8').catch(() => '');
  const before = await launched();
  for (const url of ['--help', 'file:///etc/passwd', 'javascript:alert(1)', 'data:text/html,hi', 'smb://server/share']) {
    assert.deepEqual(await call('open_browser', { url }), {
      ok: false,
      value: `Not a web address: ${url} (open_browser opens absolute http and https URLs only)`,
    });
  }
  assert.equal(await launched(), before);
  assert.deepEqual(await call('open_browser', { url: 'https://example.test/page' }), { ok: true, value: null });
  assert.equal(await launched(), `${before}1\nhttps://example.test/page\n`);
});

test('with one worker and every HTTP wait silent, the launcher commands are answered within a second', async () => {
  await waitFor(() => proxy.sockets.length > 0, 'the update check to reach its proxy');
  await listenSilentAgent();
  // Twelve probes of an agent that accepts and never answers, left waiting.
  await browser.execute(() => {
    window.probeAnswers = [];
    for (let i = 0; i < 12; i += 1) {
      window.webkit.messageHandlers.casement
        .postMessage(JSON.stringify({ cmd: 'agent_is_running', args: {} }))
        .then((text) => window.probeAnswers.push(JSON.parse(text).value));
    }
  });
  await waitFor(() => agent.sockets.length > 0, 'the probes to reach the agent');

  const started = Date.now();
  assert.deepEqual(await call('open_browser', { url: 'https://example.test/one-worker' }), { ok: true, value: null });
  const elapsed = Date.now() - started;
  console.log(`open_browser answered in ${elapsed} ms with one worker, 12 probes and the update check waiting`);
  assert.ok(elapsed < 1000, `open_browser took ${elapsed} ms`);

  // The control-plane link goes through the opener plug-in's open_url on the same worker.
  const href = await browser.execute(() => document.querySelector('header a[target="_blank"]').href);
  const clicked = Date.now();
  await browser.$('header a[target="_blank"]').click();
  await waitFor(
    async () => (await readFile(stack.home.openedLog, 'utf8')).endsWith(`1\n${href}\n`),
    'the control-plane link to reach the launcher',
    { timeout: 1000, every: 20 },
  );
  console.log(`the control-plane link reached the launcher in ${Date.now() - clicked} ms`);
  // A probe beyond the eight connections the host keeps for probes waits for one, and past half
  // a second the oldest gives up its place: only "false" answers.
  assert.ok((await browser.execute(() => window.probeAnswers)).every((alive) => alive === false), 'a probe of a silent agent answered true');
  assert.ok(agent.open.size <= 8, `${agent.open.size} probe connections open`);
});

test('a thousand and more probes of a silent agent hold at most eight connections, not a descriptor each', async () => {
  const { host } = hostProcesses(stack);
  // The engine's memory monitor opens files of /proc and /sys when it first looks, on a schedule
  // of its own; every other descriptor is the host's.
  const descriptors = () =>
    readdirSync(`/proc/${host}/fd`).filter((fd) => {
      try {
        return !/^\/(proc|sys)\//.test(readlinkSync(`/proc/${host}/fd/${fd}`));
      } catch {
        return false; // closed meanwhile
      }
    }).length;
  await listenSilentAgent();
  const before = descriptors();
  // 1,400 probes once took the host to its limit of 1,024 descriptors.
  await browser.execute(() => {
    window.probeAnswers = window.probeAnswers ?? [];
    for (let i = 0; i < 1400; i += 1) {
      window.webkit.messageHandlers.casement
        .postMessage(JSON.stringify({ cmd: 'agent_is_running', args: {} }))
        .then((text) => window.probeAnswers.push(JSON.parse(text).value));
    }
  });
  await sleep(1000);
  assert.deepEqual(await call('get_agent_port'), { ok: true, value: silentAgentPort });
  const answers = await browser.execute(() => window.probeAnswers);
  console.log(
    `descriptors: ${before} before the probes, ${descriptors()} after; ${agent.open.size} connection(s) open at the agent, ` +
      `${agent.sockets.length} accepted; ${answers.length} probes answered`,
  );
  assert.ok(descriptors() <= before + 10, `${descriptors()} descriptors, ${before} before`);
  // Eight, and one the agent has yet to see closed.
  assert.ok(agent.open.size <= 9, `${agent.open.size} probe connections open`);
  assert.ok(answers.every((alive) => alive === false), 'a probe of a silent agent answered true');
});
