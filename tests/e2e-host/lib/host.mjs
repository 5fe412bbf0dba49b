// Runs the real desktop host under a private X display and drives its web view over WebDriver.
import { execFile as execFileCallback, spawn } from 'node:child_process';
import { once } from 'node:events';
import { readdirSync, readFileSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { remote } from 'webdriverio';
import { startAgent } from '../../e2e/lib/agent.mjs';
import { BUILD_DIR, ROOT } from '../../e2e/lib/paths.mjs';

export const AUTOMATION_BIN = path.join(BUILD_DIR, 'src/lumenvale-automation');
export const RELEASE_BIN = path.join(BUILD_DIR, 'src/lumenvale');
export const DRIVER_BIN = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
export const ARTIFACTS = path.join(ROOT, 'tests/e2e-host/artifacts');

const execFile = promisify(execFileCallback);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls `probe` until it gives a truthy value; throws with `what` after `timeout` ms. */
export async function waitFor(probe, what, { timeout = 10_000, every = 100 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(every);
  }
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Whatever a test file started ends with it, even when the file fails half-way or is stopped.
const children = new Set();
process.on('exit', () => {
  for (const child of children) child.kill('SIGKILL');
});

function track(child) {
  children.add(child);
  child.once('exit', () => children.delete(child));
  return child;
}

async function stopChild(child, signal = 'SIGTERM') {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = once(child, 'exit');
  child.kill(signal);
  const timer = setTimeout(() => child.kill('SIGKILL'), 3_000);
  await exited;
  clearTimeout(timer);
}

/** Xvfb on the first free display number; -displayfd lets the server pick it without a race. */
export async function startDisplay() {
  const child = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  }));
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const number = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`Xvfb did not start: ${stderr}`)), 10_000);
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(text.trim());
      }
    });
    child.once('exit', (code) => reject(new Error(`Xvfb exited with ${code}: ${stderr}`)));
  });
  return { display: `:${number}`, stop: () => stopChild(child) };
}

/**
 * A home of its own for the host: HOME, XDG_DATA_HOME and XDG_CACHE_HOME inside one temporary
 * folder (so local storage starts empty and survives restarts within a file), and a bin folder
 * first on PATH holding a fake xdg-open that appends each argument it gets, one per line, to
 * `opened.log`.
 */
export async function makeHome() {
  const dir = await mkdtemp(path.join(tmpdir(), 'lumenvale-host-'));
  const bin = path.join(dir, 'bin');
  await mkdir(bin);
  await mkdir(path.join(dir, 'data'));
  await mkdir(path.join(dir, 'cache'));
  const log = path.join(dir, 'opened.log');
  const opener = path.join(bin, 'xdg-open');
  await writeFile(opener, `#!/bin/sh\nprintf '%s\\n' "$#" "$@" >> '${log}'\n`);
  await chmod(opener, 0o755);
  const env = {
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_RUNTIME_DIR: dir,
    PATH: `${bin}:${process.env.PATH}`,
  };
  return { dir, env, openedLog: log, remove: () => rm(dir, { recursive: true, force: true }) };
}

/** The environment every host process gets: the display, no accessibility bus, its own home. */
function hostEnv(display, home) {
  const env = { ...process.env, ...home.env, DISPLAY: display, NO_AT_BRIDGE: '1', GDK_BACKEND: 'x11' };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  return env;
}

/** WebKitWebDriver on a free loopback port, started with the host's environment. */
export async function startDriver(env) {
  const port = await freePort();
  const child = track(spawn(DRIVER_BIN, [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  child.stderr.on('data', (chunk) => (output += chunk));
  await waitFor(async () => {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}: ${output}`);
    try {
      return (await fetch(`http://127.0.0.1:${port}/status`)).ok;
    } catch {
      return false;
    }
  }, 'WebKitWebDriver to listen');
  return { port, pid: child.pid, output: () => output, stop: () => stopChild(child) };
}

/** Every process below `root` (its children, theirs, and so on): [{ pid, ppid, name }]. */
export function descendants(root) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The name stands in parentheses and may hold blanks; the parent's id follows the state.
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      all.push({ pid: Number(entry), ppid, name });
    } catch {
      // ended while the list was read
    }
  }
  const found = [];
  const walk = (parent) => {
    for (const child of all.filter((process) => process.ppid === parent)) {
      found.push(child);
      walk(child.pid);
    }
  };
  walk(root);
  return found;
}

/** The host process a stack's driver started, and the web process that renders its page. */
export function hostProcesses(stack) {
  const below = descendants(stack.driver.pid);
  // Linux keeps 15 bytes of a process's name.
  const host = below.find((process) => 'lumenvale-automation'.startsWith(process.name));
  const web = host && descendants(host.pid).find((process) => 'WebKitWebProcess'.startsWith(process.name));
  return { host: host?.pid, web: web?.pid };
}

/**
 * A WebDriver session whose browser is the automation build of the host. Besides
 * `--automation`, that build takes `--workers=N`: its run time's pool gets N workers.
 */
export function openSession(driverPort, { binary = AUTOMATION_BIN, args = ['--automation'], timeout = 30_000 } = {}) {
  return remote({
    hostname: '127.0.0.1',
    port: driverPort,
    path: '/',
    // The driver's refusals reach the caller as errors; the client's own log adds only noise.
    logLevel: 'silent',
    connectionRetryCount: 0,
    connectionRetryTimeout: timeout,
    capabilities: {
      // The classic protocol only: the driver speaks no WebDriver BiDi.
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary, args },
    },
  });
}

/**
 * Everything one test file needs: display, agent stand-in on 9002, a private home, the driver
 * and one session in the host. `args` replace the host's command line, `env` adds to its
 * environment. `restart()` ends the session (and so the host) and opens a new one with the same
 * home; `stop()` ends all of it.
 */
export async function startHost({ agent: agentOptions = {}, args, env: extraEnv = {} } = {}) {
  const display = await startDisplay();
  const home = await makeHome();
  const env = { ...hostEnv(display.display, home), ...extraEnv };
  const stack = { display, home, env, agent: undefined, driver: undefined, browser: undefined };
  try {
    stack.agent = await startAgent(agentOptions);
    stack.driver = await startDriver(env);
    stack.browser = await openSession(stack.driver.port, { args });
  } catch (error) {
    await stopStack(stack);
    throw error;
  }
  stack.restart = async () => {
    await endSession(stack.browser);
    stack.browser = await openSession(stack.driver.port, { args });
  };
  stack.stop = () => stopStack(stack);
  return stack;
}

// Ending the session closes the host's window, and the host ends with it; the driver then
// reports the window it was closing as gone, which is the expected outcome here.
async function endSession(browser) {
  try {
    await browser?.deleteSession();
  } catch (error) {
    if (!/no such window/.test(String(error))) throw error;
  }
}

async function stopStack(stack) {
  try {
    await endSession(stack.browser);
  } catch {
    // The driver's end takes the host with it.
  }
  await stack.driver?.stop();
  await stack.agent?.stop();
  await stack.display.stop();
  await stack.home.remove();
}

/** Starts a host executable directly (no driver) under the stack's display and home. */
export function spawnHost(binary, args, env) {
  const child = track(spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] }));
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  return { child, stderr: () => stderr, stop: () => stopChild(child) };
}

export { hostEnv };

/** The page's current route inside the host. */
export const route = (browser) => browser.execute(() => location.pathname);

/** Follows the Sidebar's link to `pathname`, as a user would. */
export async function follow(browser, pathname) {
  await browser.$(`aside a[href="${pathname}"]`).click();
  await waitFor(async () => (await route(browser)) === pathname, `route ${pathname}`);
}

/** Waits until the page shows `text` somewhere in its body. */
export function waitForText(browser, text, options) {
  return waitFor(() => browser.execute((wanted) => document.body.textContent.includes(wanted), text), `text "${text}"`, options);
}

/**
 * Saves what the host's window shows as artifacts/<name>.png. The X server's own picture is
 * taken, since the web view's snapshot over WebDriver comes back blank without a GPU.
 */
export async function screenshot(stack, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  const file = path.join(ARTIFACTS, `${name}.png`);
  // The window shows a frame some time after the page has drawn it: let two frames pass, then
  // give the compositor a moment to hand its picture to the X server.
  await stack.browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  await sleep(400);
  const { x, y, width, height } = await stack.browser.getWindowRect();
  await execFile('import', ['-display', stack.display.display, '-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage', file]);
  return file;
}
