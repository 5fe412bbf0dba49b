// The real host's liveness probes against agents that accept a connection and never answer: each
// agent_is_running call probes afresh, so a healthy agent is seen at once whatever earlier probes
// still wait, and the host keeps only a few probe connections open however many calls come.
import assert from 'node:assert/strict';
import { readdirSync, readlinkSync } from 'node:fs';
import { mkdir, writeFile } from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { freePort, hostProcesses, sleep, startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
let browser;
const servers = [];

before(async () => {
  stack = await startHost();
  browser = stack.browser;
  await waitForText(browser, 'Agent online');
});
after(async () => {
  await stack?.stop();
  for (const server of servers) server.close();
});

/**
 * A TCP server on `port` that accepts every connection and never writes a byte. It reads what it
 * gets, so that it sees the host close a connection.
 */
async function silentServer(port) {
  const open = new Set();
  let accepted = 0;
  const server = net.createServer((socket) => {
    accepted += 1;
    open.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => open.delete(socket));
    socket.resume();
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  const silent = {
    accepted: () => accepted,
    open: () => open.size,
    // Stops taking connections and keeps the ones it holds, silent: the port is free for another.
    // (close's callback waits for those connections to end.)
    stopListening: () => {
      server.close();
      return new Promise((resolve) => setImmediate(resolve));
    },
    close: () => {
      for (const socket of open) socket.destroy();
      server.close();
    },
  };
  servers.push(silent);
  return silent;
}

/** An agent that answers its status at once, on `port`. */
async function healthyAgent(port) {
  const server = http.createServer((request, response) => response.writeHead(request.url === '/api/status' ? 200 : 404).end('{}'));
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  servers.push({
    close: () => {
      server.closeAllConnections();
      server.close();
    },
  });
}

/** Names `port` in the host's discovery file; null empties the file, so the port is 9002. */
async function nameAgentPort(port) {
  const folder = path.join(stack.home.dir, '.lumenvale');
  await mkdir(folder, { recursive: true });
  await writeFile(path.join(folder, 'credentials.json'), port === null ? '' : JSON.stringify({ local_http_port: port }));
}

/**
 * Posts `count` agent_is_running calls from the page without waiting; their answers count in
 * `window.probes` under `name` ({ posted, answered: { true, false } }).
 */
const postProbes = (name, count) =>
  browser.execute(
    (name, count) => {
      window.probes = window.probes ?? {};
      const tally = (window.probes[name] = window.probes[name] ?? { posted: 0, answered: { true: 0, false: 0 } });
      for (let i = 0; i < count; i += 1) {
        tally.posted += 1;
        window.webkit.messageHandlers.casement
          .postMessage(JSON.stringify({ cmd: 'agent_is_running', args: {} }))
          .then((text) => (tally.answered[JSON.parse(text).value] += 1));
      }
    },
    name,
    count,
  );
const probesOf = (name) => browser.execute((name) => window.probes[name], name);

/** One call's answer { ok, value } and how long it took, or null when none came within `limit` ms. */
async function timedCall(cmd, limit) {
  const started = Date.now();
  const answer = await browser.executeAsync(
    (cmd, limit, done) => {
      const timer = setTimeout(() => done(null), limit);
      window.webkit.messageHandlers.casement.postMessage(JSON.stringify({ cmd, args: {} })).then((text) => {
        clearTimeout(timer);
        done(JSON.parse(text));
      });
    },
    cmd,
    limit,
  );
  return { answer, ms: Date.now() - started };
}

/** The host's open descriptors, but for the /proc and /sys files the engine's memory monitor opens on a schedule of its own. */
function descriptors() {
  const { host } = hostProcesses(stack);
  return readdirSync(`/proc/${host}/fd`).filter((fd) => {
    try {
      return !/^\/(proc|sys)\//.test(readlinkSync(`/proc/${host}/fd/${fd}`));
    } catch {
      return false; // closed meanwhile
    }
  }).length;
}

test("300 probes and then 10,000 in 10 s of a silent agent keep the host's descriptors within 20, the window answering throughout", async () => {
  const port = await freePort();
  const stranger = await silentServer(port);
  await nameAgentPort(port);
  assert.deepEqual((await timedCall('get_agent_port', 5_000)).answer, { ok: true, value: port });
  await sleep(500);
  const before = descriptors();

  await postProbes('burst', 300);
  await waitFor(() => stranger.accepted() > 0, 'the probes to reach the silent agent');
  await sleep(1_000);
  const afterBurst = descriptors();
  console.log(`300 probes: ${before} descriptors before, ${afterBurst} after; ${stranger.open()} connections open at the agent`);
  assert.ok(afterBurst - before <= 20, `${afterBurst} descriptors after 300 probes, ${before} before`);

  // 100 calls every 100 ms from the page; meanwhile the host's descriptors are counted and the
  // window is asked for the port.
  await browser.execute(() => {
    const tally = (window.probes.flood = { posted: 0, answered: { true: 0, false: 0 } });
    const timer = setInterval(() => {
      for (let i = 0; i < 100; i += 1) {
        tally.posted += 1;
        window.webkit.messageHandlers.casement
          .postMessage(JSON.stringify({ cmd: 'agent_is_running', args: {} }))
          .then((text) => (tally.answered[JSON.parse(text).value] += 1));
      }
      if (tally.posted >= 10_000) clearInterval(timer);
    }, 100);
  });
  const started = Date.now();
  let most = afterBurst;
  let mostOpen = 0;
  const windowCalls = [];
  while ((await probesOf('flood')).posted < 10_000 || Date.now() - started < 11_000) {
    most = Math.max(most, descriptors());
    mostOpen = Math.max(mostOpen, stranger.open());
    windowCalls.push(await timedCall('get_agent_port', 5_000));
    await sleep(200);
  }
  const flood = await probesOf('flood');
  const slowest = Math.max(...windowCalls.map((call) => call.ms));
  console.log(
    `10,000 probes in ${Date.now() - started} ms: at most ${most} descriptors (${before} before), at most ${mostOpen} connections ` +
      `open at the agent, ${stranger.accepted()} accepted; ${flood.answered.false} answered false; ` +
      `${windowCalls.length} port calls meanwhile, the slowest answered in ${slowest} ms`,
  );
  assert.ok(most - before <= 20, `${most} descriptors during 10,000 probes, ${before} before`);
  assert.ok(mostOpen <= 20, `${mostOpen} probe connections open at once`);
  for (const { answer, ms } of windowCalls) assert.deepEqual(answer, { ok: true, value: port }, `a port call answered in ${ms} ms`);
  assert.equal(flood.answered.true, 0);
  await nameAgentPort(null);
});

// Each case leaves probes waiting on a connection that is never answered, then makes the port's
// agent healthy: the next call must see it.
const SILENT_THEN_HEALTHY = [
  {
    name: 'the agent holds its status reply, then answers again',
    silence: async () => {
      await nameAgentPort(null);
      await stack.agent.control.clearRequests();
      await stack.agent.control.setRoute({ path: '/api/status', delay_ms: 600_000 });
      return {
        reached: async () => (await stack.agent.control.requests()).some((entry) => entry.path === '/api/status'),
        heal: () => stack.agent.control.clearRoutes(),
      };
    },
  },
  {
    name: "a stranger on the agent's port accepts and stays silent, then the agent takes the port",
    silence: async () => {
      const port = await freePort();
      const stranger = await silentServer(port);
      await nameAgentPort(port);
      return {
        reached: () => stranger.accepted() > 0,
        heal: async () => {
          await stranger.stopListening();
          await healthyAgent(port);
        },
      };
    },
  },
];

test('a call made once a healthy agent listens answers true at once, whatever earlier probes still wait', async (t) => {
  for (const [index, { name, silence }] of SILENT_THEN_HEALTHY.entries()) {
    await t.test(name, async () => {
      const { reached, heal } = await silence();
      await postProbes(`silent-${index}`, 20);
      await waitFor(reached, 'the probes to reach the silent side');
      await sleep(300);
      await heal();

      // The goal is a second; the margin is for a loaded machine. A call that joined a waiting
      // probe stayed pending for as long as that probe's connection stayed open.
      const { answer, ms } = await timedCall('agent_is_running', 5_000);
      const { answered } = await probesOf(`silent-${index}`);
      // The earlier probes that waited for a place ran after the agent came back, and saw it.
      console.log(`${name}: answered ${JSON.stringify(answer?.value)} in ${ms} ms; the 20 earlier probes: ${JSON.stringify(answered)}`);
      assert.deepEqual(answer, { ok: true, value: true });
    });
  }
  await nameAgentPort(null);
});
