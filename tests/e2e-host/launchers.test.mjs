// The real host's launchers: open_browser and the opener's open_url (every link the user clicks)
// wait for their launcher without holding a worker of the run time, so launchers that never end,
// or many slow ones, hold up no later click or command. The host runs with two workers, as on a
// two-core laptop.
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { sleep, startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
let browser;
let launcherLog;

// A launcher first on PATH that notes "start PID URL" when it starts and "end PID" when it ends,
// and takes as long as its address says: ".../hang/..." never ends, ".../slow/..." takes 2 s,
// ".../fail/..." ends with status 3.
async function fakeLauncher(dir) {
  const bin = path.join(dir, 'bin');
  await mkdir(bin, { recursive: true });
  const log = path.join(dir, 'launcher.log');
  await writeFile(
    path.join(bin, 'xdg-open'),
    `#!/bin/sh
printf 'start %s %s\\n' "$$" "$1" >> '${log}'
case "$1" in
  */hang/*) exec sleep 100000 ;;
  */slow/*) sleep 2 ;;
  */fail/*) printf 'end %s\\n' "$$" >> '${log}'; exit 3 ;;
esac
printf 'end %s\\n' "$$" >> '${log}'
`,
  );
  await chmod(path.join(bin, 'xdg-open'), 0o755);
  return { bin, log };
}

before(async () => {
  const scratch = path.join(process.env.TMPDIR ?? '/tmp', `lumenvale-launchers-${process.pid}`);
  const launcher = await fakeLauncher(scratch);
  launcherLog = launcher.log;
  stack = await startHost({ args: ['--automation', '--workers=2'], env: { PATH: `${launcher.bin}:${process.env.PATH}` } });
  browser = stack.browser;
  await waitForText(browser, 'Agent online');
});
after(async () => {
  await killLaunchers(await hungLaunchers(), 'SIGKILL');
  await stack?.stop();
});

// Launchers share the host's standard output and error, so one left running keeps the driver's
// pipes, and this file, open.
async function killLaunchers(pids, signal) {
  for (const pid of pids) {
    try {
      process.kill(pid, signal);
    } catch {
      // ended already
    }
  }
}

/** The launcher's log: { started: Map(url -> [{ pid, at }]), ended: Set(pid) }. */
async function launches() {
  const text = await readFile(launcherLog, 'utf8').catch(() => '');
  const started = new Map();
  const ended = new Set();
  for (const line of text.split('\n')) {
    const [kind, pid, url] = line.split(' ');
    if (kind === 'start') started.set(url, [...(started.get(url) ?? []), Number(pid)]);
    if (kind === 'end') ended.add(Number(pid));
  }
  return { started, ended };
}

async function hungLaunchers() {
  const { started } = await launches();
  return [...started].filter(([url]) => url.includes('/hang/')).flatMap(([, pids]) => pids);
}

/** Posts open_browser for each address without waiting; answers gather in `window.opened[name]`. */
const postOpen = (name, urls) =>
  browser.execute(
    (name, urls) => {
      window.opened = window.opened ?? {};
      const answers = (window.opened[name] = []);
      for (const url of urls) {
        window.webkit.messageHandlers.casement
          .postMessage(JSON.stringify({ cmd: 'open_browser', args: { url } }))
          .then((text) => answers.push(JSON.parse(text)));
      }
    },
    name,
    urls,
  );
const answersOf = (name) => browser.execute((name) => window.opened[name], name);

/** Waits until every address has reached the launcher; returns the ms it took from `since`. */
async function reached(urls, since, what, timeout) {
  await waitFor(
    async () => {
      const { started } = await launches();
      return urls.every((url) => started.has(url));
    },
    what,
    { timeout, every: 20 },
  );
  return Date.now() - since;
}

const hung = Array.from({ length: 16 }, (_, i) => `https://example.test/hang/${i}`);

// With sixteen launchers that never end, each way an address reaches the launcher.
const AFTER_HUNG = [
  {
    name: 'a click on the control-plane link',
    start: async () => {
      const href = await browser.execute(() => document.querySelector('header a[target="_blank"]').href);
      await browser.$('header a[target="_blank"]').click();
      return href;
    },
  },
  {
    name: 'an open_browser call',
    start: async () => {
      const url = 'https://example.test/after-hung';
      await postOpen('after-hung', [url]);
      return url;
    },
  },
];

test('with sixteen launchers that never end, a link click and an open_browser call each reach their launcher at once', async (t) => {
  await postOpen('hung', hung);
  await reached(hung, Date.now(), 'the sixteen launchers to start', 10_000);
  for (const { name, start } of AFTER_HUNG) {
    await t.test(name, async () => {
      const started = Date.now();
      const url = await start();
      // The goal is a second; the margin is for a loaded machine. Behind launchers holding every
      // worker, no later launch ever happened.
      const ms = await reached([url], started, `${name} to reach the launcher`, 5_000);
      console.log(`${name} reached its launcher in ${ms} ms with sixteen launchers hung`);
    });
  }
  assert.deepEqual(await answersOf('after-hung'), [{ ok: true, value: null }]);
  assert.deepEqual(await answersOf('hung'), [], 'a launcher that never ends was answered');

  // A launcher ended by a signal answers as the opener renders it.
  await killLaunchers(await hungLaunchers(), 'SIGTERM');
  const answers = await waitFor(async () => {
    const got = await answersOf('hung');
    return got.length === hung.length ? got : null;
  }, 'the hung launchers to be answered once they end');
  const expected = hung.map((url) => ({ ok: false, value: `Launcher "xdg-open" "${url}" failed with signal 15` }));
  assert.deepEqual(
    answers.map((answer) => answer.value).sort(),
    expected.map((answer) => answer.value).sort(),
  );
});

test('200 open_browser calls with a launcher of 2 s all launch at once and are all answered', async () => {
  const slow = Array.from({ length: 200 }, (_, i) => `https://example.test/slow/${i}`);
  const started = Date.now();
  await postOpen('slow', slow);
  // Goals: every launch within 5 s, every answer within 10 s; the margins are for a loaded machine.
  const launched = await reached(slow, started, 'the 200 launchers to start', 15_000);
  const answers = await waitFor(async () => {
    const got = await answersOf('slow');
    return got.length === slow.length ? got : null;
  }, 'the 200 calls to be answered', { timeout: 30_000, every: 50 });
  const answered = Date.now() - started;
  console.log(`200 launchers of 2 s: all started in ${launched} ms, all answered in ${answered} ms`);
  assert.deepEqual(answers, Array(200).fill({ ok: true, value: null }));
});

test("a launcher's failure status reaches the call as the opener renders it", async () => {
  const url = 'https://example.test/fail/"q"';
  await postOpen('fail', [url]);
  const answers = await waitFor(async () => ((await answersOf('fail')).length ? answersOf('fail') : null), 'the answer');
  assert.deepEqual(answers, [{ ok: false, value: `Launcher "xdg-open" "https://example.test/fail/\\"q\\"" failed with exit status 3` }]);
  await sleep(0);
});
