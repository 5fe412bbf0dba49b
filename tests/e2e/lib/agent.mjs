// Starts the agent stand-in for a test and drives it through its control interface.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { AGENT_BIN } from './paths.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** A client of the agent's control interface (see README.md for every operation). */
export class AgentControl {
  constructor(port) {
    this.url = `http://127.0.0.1:${port}`;
  }

  async #call(method, path, body) {
    const init = { method };
    if (body !== undefined) {
      init.body = typeof body === 'string' ? body : JSON.stringify(body);
      init.headers = { 'Content-Type': 'application/json' };
    }
    const response = await fetch(this.url + path, init);
    const text = await response.text();
    if (!response.ok) throw new Error(`agent control ${method} ${path}: HTTP ${response.status} ${text}`);
    return text ? JSON.parse(text) : null;
  }

  /** Replace a route's reply: { path, method?, status?, body?, content_type?, delay_ms? }. */
  setRoute(override) {
    return this.#call('POST', '/routes', override);
  }
  setRoutes(overrides) {
    return this.#call('POST', '/routes', overrides);
  }
  clearRoutes() {
    return this.#call('DELETE', '/routes');
  }
  /** Send one text frame to every open event socket: an object as JSON, a string as it is. */
  async push(frame) {
    return (await this.#call('POST', '/push', typeof frame === 'string' ? frame : JSON.stringify(frame))).sent;
  }
  /**
   * Sends `count` frames at `perSecond` to every open event socket, every "{{n}}" in the frame
   * (a text as it is, an object as JSON) replaced by the frame's number from 1. Resolves at once.
   */
  flood(frame, { count, perSecond }) {
    return this.#call('POST', '/flood', { frame, count, per_second: perSecond });
  }
  /** { sent, count, running, ended_ms }: ended_ms is when the last frame went out (epoch ms). */
  floodStatus() {
    return this.#call('GET', '/flood');
  }
  stopFlood() {
    return this.#call('DELETE', '/flood');
  }
  /** Waits until the flood has sent its last frame; resolves to its status. */
  async waitForFlood({ timeout = 120_000 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const status = await this.floodStatus();
      if (!status.running) return status;
      if (Date.now() > deadline) throw new Error(`flood still running after ${timeout} ms: ${JSON.stringify(status)}`);
      await sleep(50);
    }
  }
  async closeSockets() {
    return (await this.#call('POST', '/sockets/close')).closed;
  }
  refuseSockets(refuse = true) {
    return this.#call('POST', '/sockets/refuse', { refuse });
  }
  /** { open, refusing } */
  sockets() {
    return this.#call('GET', '/sockets');
  }
  /** The request log: [{ method, path, query, origin, content_type, body } or, for forms, { fields, files }]. */
  async requests() {
    return (await this.#call('GET', '/requests')).requests;
  }
  clearRequests() {
    return this.#call('DELETE', '/requests');
  }
  applyScenario(scenario) {
    return this.#call('POST', '/scenario', scenario);
  }
  /** Back to the state the agent started in: its scenario, no extra overrides, empty log. */
  reset() {
    return this.#call('POST', '/reset');
  }

  /**
   * Waits until the log holds a request that matches: a function of the entry, or an object
   * whose members must all be equal ({ method: 'POST', path: '/api/exec' }). Returns the entry.
   */
  async waitForRequest(match, { timeout = 10_000 } = {}) {
    const test = typeof match === 'function' ? match : (entry) => Object.entries(match).every(([k, v]) => entry[k] === v);
    const deadline = Date.now() + timeout;
    for (;;) {
      const found = (await this.requests()).find(test);
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`no request matching ${typeof match === 'function' ? match : JSON.stringify(match)} within ${timeout} ms`);
      await sleep(50);
    }
  }

  /** Waits until at least `count` event sockets are open. */
  async waitForSockets(count = 1, { timeout = 10_000 } = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const { open } = await this.sockets();
      if (open >= count) return open;
      if (Date.now() > deadline) throw new Error(`${open} event sockets open, wanted ${count}, after ${timeout} ms`);
      await sleep(50);
    }
  }
}

/**
 * Starts the agent stand-in on 127.0.0.1.
 * options: port (9002; 0 for any free port), scenario (an object or a file path),
 * demoMessages (false: no channel messages of its own), args (more command-line arguments).
 * Resolves to { port, url, control: AgentControl, pause(), resume(), stop() }.
 */
export async function startAgent({ port = 9002, scenario, demoMessages = false, args = [] } = {}) {
  let scratch;
  const argv = ['--port', String(port), '--control-port', '0', ...args];
  if (!demoMessages) argv.push('--no-demo-messages');
  if (scenario !== undefined) {
    let file = scenario;
    if (typeof scenario !== 'string') {
      scratch = await mkdtemp(path.join(tmpdir(), 'lumenvale-scenario-'));
      file = path.join(scratch, 'scenario.json');
      await writeFile(file, JSON.stringify(scenario));
    }
    argv.push('--scenario', file);
  }

  const child = spawn(AGENT_BIN, argv, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr += chunk;
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));

  const ports = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error(`agent did not start within 10 s: ${stderr}`)), 10_000);
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(new Error(`cannot start ${AGENT_BIN}: ${error.message} (build it first)`));
    });
    exited.then(({ code }) => {
      clearTimeout(timer);
      reject(new Error(`agent exited with code ${code}: ${stderr.trim()}`));
    });
    lines.once('line', (line) => {
      clearTimeout(timer);
      resolve(JSON.parse(line));
    });
  }).catch(async (error) => {
    if (scratch) await rm(scratch, { recursive: true, force: true });
    throw error;
  });

  return {
    port: ports.port,
    url: `http://localhost:${ports.port}`,
    control: new AgentControl(ports.control_port),
    get stderr() {
      return stderr;
    },
    /** Freezes the agent (SIGSTOP): the kernel still takes connections, nothing answers them. */
    pause() {
      child.kill('SIGSTOP');
    },
    resume() {
      child.kill('SIGCONT');
    },
    /** Ends the agent with SIGTERM and resolves to its exit code. */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGCONT');
        child.kill('SIGTERM');
      }
      const { code } = await exited;
      if (scratch) await rm(scratch, { recursive: true, force: true });
      return code;
    },
  };
}
