// Measures Lumenvale against its floor and its peer and prints one Markdown table. scripts/bench
// builds everything and runs this inside a private network namespace under its own X server.
//
// Usage: node bench/run.mjs [--runs N] [--idle SECONDS] [--soak MINUTES] [--only LIST]
//   --runs   measured launches of each program, after one warm-up round (default 7)
//   --idle   length of each idle CPU window (default 10; 60 gives the long figure)
//   --soak   also keep the host open this many minutes and report its memory growth (default 0: off)
//   --only   comma-separated parts: launch, bundle, page, native (default all)
//   --programs  which programs the launches start: host, floor, chromium (default all)
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { brotliCompressSync, constants as zlib } from 'node:zlib';
import { startAgent } from '../tests/e2e/lib/agent.mjs';
import { BUILD_DIR, CHROMIUM, ROOT } from '../tests/e2e/lib/paths.mjs';
import { serveDist } from '../tests/e2e/lib/static-server.mjs';
import { median, sleep, table } from './lib/figures.mjs';
import { commandName, processTree, runSecondsBetween, threadRunTimes, treeCpuSeconds } from './lib/processes.mjs';

const { values: opts } = parseArgs({
  options: {
    runs: { type: 'string', default: '7' },
    idle: { type: 'string', default: '10' },
    soak: { type: 'string', default: '0' },
    only: { type: 'string', default: 'launch,bundle,page,native' },
    programs: { type: 'string', default: 'host,floor,chromium' },
  },
});
const RUNS = Math.max(1, Number(opts.runs));
const IDLE_S = Math.max(1, Number(opts.idle));
const SOAK_MIN = Math.max(0, Number(opts.soak));
const PARTS = new Set(opts.only.split(','));
const PROGRAMS = new Set(opts.programs.split(','));
const SETTLE_MS = 10_000;

const BIN = {
  host: path.join(BUILD_DIR, 'bench/lumenvale-bench'),
  floor: path.join(BUILD_DIR, 'bench/lumenvale-floor'),
  pages: path.join(BUILD_DIR, 'bench/lumenvale-pages'),
  native: path.join(BUILD_DIR, 'bench/lumenvale-native'),
  assetSizes: path.join(BUILD_DIR, 'bench/lumenvale-asset-sizes'),
};
const TIMING_PAGE = path.join(BUILD_DIR, 'bench/page');

const rows = [];
const notes = [];
const live = new Set(); // process groups still running, ended on any exit
const endGroup = (pgid, signal) => {
  try {
    process.kill(-pgid, signal);
  } catch {
    /* already gone */
  }
};
process.on('exit', () => {
  live.forEach((pgid) => endGroup(pgid, 'SIGKILL'));
  // The agent stand-in and anything else this run started.
  for (const pid of processTree(process.pid).slice(1)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(130));

// ---------------------------------------------------------------- launches

// The host's processes by the name the kernel keeps, for the figures split per process.
const HOST_PROCESSES = [['web process', 'WebKitWebProces'], ['host (UI) process', 'lumenvale-bench'], ['network process', 'WebKitNetworkPr']];

let agent;
let pageServer;

function freshHome() {
  const dir = mkdtempSync(path.join(tmpdir(), 'lumenvale-bench-home-'));
  const env = {
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_RUNTIME_DIR: dir,
  };
  return { dir, env };
}

function command(kind, home) {
  if (kind === 'chromium') {
    return [CHROMIUM, [
      `--app=${pageServer.url}/`, `--user-data-dir=${path.join(home, 'chromium')}`, '--window-size=1100,720',
      '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-breakpad',
      '--disable-crash-reporter', '--no-sandbox', '--disable-gpu', '--password-store=basic',
    ]];
  }
  return [BIN[kind], []];
}

const epochNow = () => performance.timeOrigin + performance.now();

// One launch of a program: start it with a fresh profile, take its start-up figures from the
// agent's request log, let it idle, take memory and idle CPU, end its whole process group.
async function launch(kind, { route = null, memory = false, soak: soaking = false } = {}) {
  await agent.control.reset();
  if (route) await agent.control.setRoute({ path: '/bench/route', status: 200, body: route, content_type: 'text/plain' });
  const home = freshHome();
  const [file, args] = command(kind, home.dir);
  const env = { ...process.env, ...home.env, NO_AT_BRIDGE: '1', GDK_BACKEND: 'x11' };
  const t0 = epochNow();
  const child = spawn(file, args, { env, detached: true, stdio: 'ignore' });
  live.add(child.pid);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const result = { kind, route };
  try {
    const first = async (path, timeout = 30_000) => {
      const match = (e) => e.method === 'GET' && e.path === path;
      const deadline = Date.now() + timeout;
      for (;;) {
        const log = await agent.control.requests();
        const hit = log.find(match);
        if (hit) return hit;
        if (child.exitCode !== null || child.signalCode !== null) throw new Error(`${kind} ended early (${child.exitCode ?? child.signalCode})`);
        if (Date.now() > deadline) {
          const seen = [...new Set(log.map((e) => e.path))].join(' ') || 'nothing';
          throw new Error(`${kind}: no ${path} request within ${timeout} ms (the agent saw ${seen})`);
        }
        await sleep(20);
      }
    };
    const status = await first('/api/status');
    result.status = status.time_ms - t0;
    // CPU until three seconds after the first status request.
    await sleep(Math.max(0, status.time_ms + 3000 - epochNow()));
    result.cpu3ByProcess = {};
    for (const pid of processTree(child.pid)) {
      const name = commandName(pid);
      result.cpu3ByProcess[name] = (result.cpu3ByProcess[name] ?? 0) + treeCpuSeconds([pid]);
    }
    result.cpu3 = Object.values(result.cpu3ByProcess).reduce((sum, v) => sum + v, 0);
    const paint = await first('/bench/paint');
    const painted = Number(new URLSearchParams(paint.query).get('t'));
    result.paint = painted > 0 ? painted - t0 : NaN;
    // When the web view started to load the page: what comes before is the program's own start.
    result.navigation = Number(new URLSearchParams(paint.query).get('origin')) - t0;
    // A launch sent on to another route may leave before the Devices view has read its list.
    if (kind !== 'floor' && !route) result.devices = (await first('/api/devices')).time_ms - t0;
    const settled = new URLSearchParams((await first('/bench/settled')).query);
    result.route = settled.get('route');
    result.animations = Number(settled.get('animations'));
    result.freeAnimations = Number(settled.get('free'));
    result.dots = Number(settled.get('dots'));
    const loaded = Math.max(paint.time_ms, status.time_ms);
    await sleep(Math.max(0, loaded + SETTLE_MS - epochNow()));
    if (memory) Object.assign(result, measureMemory(child.pid));
    // Per process, so that the figure can be split into the web view's and the host's share.
    const before = new Map(processTree(child.pid).map((pid) => [pid, threadRunTimes([pid])]));
    const start = performance.now();
    await sleep(IDLE_S * 1000);
    const seconds = (performance.now() - start) / 1000;
    result.idle = 0;
    result.idleByProcess = {};
    for (const pid of processTree(child.pid)) {
      const share = (100 * runSecondsBetween(before.get(pid) ?? new Map(), threadRunTimes([pid]))) / seconds;
      const name = commandName(pid);
      result.idle += share;
      result.idleByProcess[name] = (result.idleByProcess[name] ?? 0) + share;
    }
    if (soaking) result.soak = await soak(child.pid);
  } finally {
    endGroup(child.pid, 'SIGTERM');
    const ended = await Promise.race([exited.then(() => true), sleep(3000).then(() => false)]);
    if (!ended) endGroup(child.pid, 'SIGKILL');
    await Promise.race([exited, sleep(2000)]);
    // Helpers that outlive the leader (a web process, a crash handler) share its group.
    endGroup(child.pid, 'SIGKILL');
    live.delete(child.pid);
    rmSync(home.dir, { recursive: true, force: true });
  }
  return result;
}

function measureMemory(pid) {
  const pids = processTree(pid);
  const out = spawnSync(BIN.pages, pids.map(String), { encoding: 'utf8' });
  if (out.status !== 0) throw new Error(`lumenvale-pages: ${out.stderr}`);
  const [distinct, rss, processes] = out.stdout.trim().split(' ').map(Number);
  return { distinct: distinct / 2 ** 20, rss: rss / 2 ** 20, processes };
}

async function soak(pid) {
  const samples = [measureMemory(pid).distinct];
  for (let minute = 1; minute <= SOAK_MIN; minute++) {
    await sleep(60_000);
    samples.push(measureMemory(pid).distinct);
  }
  return { growth: samples[samples.length - 1] - samples[0], samples };
}

// A launch that stalls on a loaded machine is tried again rather than ending the whole run.
async function launchWithRetry(kind, options) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await launch(kind, options);
    } catch (error) {
      process.stderr.write(`bench: ${kind} launch ${attempt} failed: ${error.message}\n`);
      if (attempt === 3) throw error;
      notes.push(`A ${kind} launch was repeated after: ${error.message}.`);
    }
  }
}

async function launches() {
  agent = await startAgent({ demoMessages: false });
  pageServer = await serveDist({ root: TIMING_PAGE });
  // Every round runs each program once, the order reversed every other round (A B B A ...), so
  // that drift on a shared machine falls on every program alike. Round 0 is the warm-up.
  const plan = [
    ['host', { memory: true }], ['host', { route: '/settings' }], ['floor', { memory: true }],
    ['chromium', { memory: true }], ['chromium', { route: '/settings' }],
  ].filter(([kind]) => PROGRAMS.has(kind));
  const samples = [];
  for (let round = 0; round <= RUNS; round++) {
    const order = round % 2 === 0 ? plan : [...plan].reverse();
    for (const [kind, options] of order) {
      // The soak runs in the first measured round: the warm-up's figures are not kept.
      const soaking = SOAK_MIN > 0 && round === 1 && kind === 'host' && options.memory === true;
      const result = await launchWithRetry(kind, { ...options, soak: soaking });
      process.stderr.write(`bench: round ${round} ${kind}${options.route ? ' ' + options.route : ''}: ` +
        `status ${result.status.toFixed(0)} ms, paint ${result.paint.toFixed(0)} ms, idle ${result.idle.toFixed(2)} %\n`);
      if (round > 0) samples.push(result);
    }
  }
  await agent.stop();
  agent = null;
  await pageServer.close();

  const ofLaunch = (kind, key) => median(samples.filter((s) => s.kind === kind && (s.distinct !== undefined)).map((s) => s[key]));
  const ofSettings = (kind, key) => median(samples.filter((s) => s.kind === kind && s.route === '/settings' && s.distinct === undefined).map((s) => s[key]));

  const shareOf = (key, name) => median(samples.filter((x) => x.kind === 'host' && x.distinct !== undefined).map((x) => x[key][name] ?? 0));
  const ms = (v) => `${v.toFixed(0)} ms`;
  const mib = (v) => `${v.toFixed(1)} MiB`;
  const s = (v) => `${v.toFixed(2)} s`;
  const pct = (v) => `${v.toFixed(2)} %`;
  const both = (figure, key, fmt, floorGoal, chromiumGoal) => {
    const host = ofLaunch('host', key);
    if (floorGoal !== undefined) rows.push({ figure, value: host, baseline: ofLaunch('floor', key), against: 'floor', fmt, goal: floorGoal });
    if (chromiumGoal !== undefined) rows.push({ figure, value: host, baseline: ofLaunch('chromium', key), against: 'Chromium', fmt, goal: chromiumGoal });
  };
  both('Start-up: exec → first /api/status', 'status', ms, 1.1, 0.8);
  rows.push({ figure: 'Start-up: exec → first /api/devices', value: ofLaunch('host', 'devices'), baseline: ofLaunch('chromium', 'devices'), against: 'Chromium', fmt: ms, goal: 0.8 });
  both('Start-up: exec → first contentful paint', 'paint', ms, 1.1, 0.8);
  both('Start-up: exec → the page starts to load', 'navigation', ms, null);
  both('Memory after load + 10 s: distinct pages', 'distinct', mib, 1.05, 0.8);
  both('Memory after load + 10 s: summed RSS', 'rss', mib, 1.05, 0.6);
  both('CPU: exec → 3 s after first status', 'cpu3', s, null, 0.5);
  for (const [label, name] of HOST_PROCESSES) {
    rows.push({ figure: `CPU: exec → 3 s after first status: of which the ${label}`, value: shareOf('cpu3ByProcess', name), baseline: null, fmt: s, goal: null });
  }
  const settings = ofSettings('host', 'idle');
  rows.push({ figure: `Idle CPU over ${IDLE_S} s, Settings (a core)`, value: settings, baseline: ofLaunch('floor', 'idle'), against: 'floor', fmt: pct, goal: null });
  rows.push({ figure: `Idle CPU over ${IDLE_S} s, Settings (a core)`, value: settings, baseline: ofSettings('chromium', 'idle'), against: 'Chromium', fmt: pct, goal: 0.65, absolute: 1 });
  const dots = ofLaunch('host', 'dots');
  const devicesIdle = `Idle CPU over ${IDLE_S} s, Devices, ${dots} dots pulse`;
  rows.push({ figure: devicesIdle, value: ofLaunch('host', 'idle'), baseline: ofLaunch('chromium', 'idle'), against: 'Chromium', fmt: pct, goal: 0.25, limit: 10 });
  for (const [label, name] of HOST_PROCESSES) {
    rows.push({ figure: `${devicesIdle}: of which the ${label}`, value: shareOf('idleByProcess', name), baseline: null, fmt: pct, goal: null });
  }
  notes.push(`Launches: ${RUNS} measured rounds after one warm-up, medians; idle windows of ${IDLE_S} s ` +
    `(--idle 60 for the full minute). Endless animations once settled: Devices ${ofLaunch('host', 'animations')} ` +
    `(${dots} status dots; ${ofLaunch('host', 'freeAnimations')} at the engine's own pace, the rest on the page's clock), ` +
    `Settings ${ofSettings('host', 'animations')}.`);
  const processes = ['host', 'floor', 'chromium'].map((k) => `${k} ${ofLaunch(k, 'processes')}`).join(', ');
  notes.push(`Processes in each measured tree: ${processes}.`);
  const soaked = samples.find((x) => x.soak !== undefined);
  if (soaked) {
    rows.push({ figure: `Memory growth over ${SOAK_MIN} min open (distinct)`, value: soaked.soak.growth, baseline: null, fmt: mib, goal: null, limit: 5 });
    // Whether the growth levels off or keeps on is in the minutes, not in the total.
    notes.push(`Soak, distinct memory at each minute: ${soaked.soak.samples.map((v) => v.toFixed(1)).join(', ')} MiB.`);
  }
}

// ---------------------------------------------------------------- bundle

function brotli(bytes) {
  return brotliCompressSync(bytes, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_LGWIN]: 22 } }).length;
}

function assetFiles(dist, ext) {
  const dir = path.join(dist, 'assets');
  const files = readdirSync(dir).filter((f) => f.endsWith(ext));
  if (files.length !== 1) throw new Error(`${dir}: expected one ${ext} file, found ${files.length}`);
  return readFileSync(path.join(dir, files[0]));
}

function bundle() {
  const dist = path.join(ROOT, 'web/dist');
  const floorDist = path.join(ROOT, 'bench/deps-floor/dist');
  const script = assetFiles(dist, '.js');
  const floor = assetFiles(floorDist, '.js');
  const css = assetFiles(dist, '.css');
  const bytes = (v) => `${Math.round(v).toLocaleString('en-US')} B`;
  // The goal holds against the floor as Vite builds it by default; the floor built with the page's
  // settings shows what the page's own code costs.
  const floorLikePage = assetFiles(path.join(ROOT, 'bench/deps-floor/dist-page'), '.js');
  rows.push({ figure: 'Bundle: script, raw', value: script.length, baseline: floor.length, against: 'dependency floor', fmt: bytes, goal: 1.1 });
  rows.push({ figure: 'Bundle: script, raw', value: script.length, baseline: floorLikePage.length, against: "floor, page's settings", fmt: bytes, goal: null });
  rows.push({ figure: 'Bundle: script, Brotli 11', value: brotli(script), baseline: brotli(floor), against: 'dependency floor', fmt: bytes, goal: 1.1 });
  rows.push({ figure: 'Bundle: script, Brotli 11', value: brotli(script), baseline: brotli(floorLikePage), against: "floor, page's settings", fmt: bytes, goal: null });
  rows.push({ figure: 'Bundle: stylesheet, raw', value: css.length, baseline: 4809, against: 'reference', fmt: bytes, goal: 1, strict: true });
  rows.push({ figure: 'Bundle: stylesheet, Brotli 11', value: brotli(css), baseline: 1480, against: 'reference', fmt: bytes, goal: 1, strict: true });
  const sizes = spawnSync(BIN.assetSizes, { encoding: 'utf8' });
  if (sizes.status !== 0) throw new Error(`lumenvale-asset-sizes: ${sizes.stderr}`);
  const entries = sizes.stdout.trim().split('\n').map((line) => line.split(' '));
  const compressed = entries.reduce((sum, [, c]) => sum + Number(c), 0);
  rows.push({ figure: `Embedded assets, compressed (${entries.length} files)`, value: compressed, baseline: 83963, against: 'reference', fmt: bytes, goal: null, limit: 75_500, strict: true });
  notes.push(`Script reference build: 280,864 / 80,264 B. Embedded: ${entries.map(([k, c, d]) => `${k} ${c}/${d}`).join(', ')}.`);
}

// ---------------------------------------------------------------- page under load

function pageFigures() {
  for (const script of ['devices-transfer.mjs', 'mesh-channels.mjs', 'flood.mjs']) {
    const out = spawnSync(process.execPath, [path.join(ROOT, 'bench/page', script), path.join(ROOT, 'web/dist'), String(Math.max(RUNS, 9))],
      { encoding: 'utf8', env: process.env, timeout: 600_000 });
    if (out.status !== 0) {
      notes.push(`bench/page/${script} failed: ${(out.stderr || out.stdout).trim().split('\n').slice(-3).join(' ')}`);
      continue;
    }
    // Two shapes: "label: median X ms (...)" and "label, N rounds:" followed by the frame line.
    let label = null;
    for (const line of out.stdout.split('\n')) {
      const single = line.match(/^(.*?): median ([\d.]+) ms/);
      const header = line.match(/^(\S.*), \d+ rounds:$/);
      const frame = line.match(/until the next frame is shown:\s+median ([\d.]+) ms/);
      const goal = line.match(/goal < ([\d.]+) ms/);
      if (single && !line.startsWith(' ')) rows.push(pageRow(single[1], Number(single[2]), goal ? Number(goal[1]) : 50));
      else if (header) label = header[1];
      else if (frame && label) rows.push(pageRow(label, Number(frame[1])));
    }
  }
}

// A command's output in the real host: the automation build, driven over WebDriver.
function execOutputFigures() {
  const out = spawnSync(process.execPath, [path.join(ROOT, 'bench/page/exec-output.mjs'), path.join(ROOT, 'web/dist'), String(Math.min(RUNS, 5))],
    { encoding: 'utf8', env: process.env, timeout: 900_000 });
  const line = out.stdout?.split('\n').find((l) => l.startsWith('exec-output: '));
  if (out.status !== 0 || !line) {
    notes.push(`bench/page/exec-output.mjs failed: ${(out.stderr || out.stdout).trim().split('\n').slice(-3).join(' ')}`);
    return;
  }
  const f = JSON.parse(line.slice('exec-output: '.length));
  const never = (v) => v ?? Infinity;
  const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : 'never');
  const mib = (v) => `${v.toFixed(1)} MiB`;
  const lines = `Host: 200,000-line output (${f.linesMiB.toFixed(1)} MiB)`;
  rows.push({ figure: `${lines}, reply read → first lines drawn`, value: f.first, baseline: null, fmt: ms, goal: null, limit: 1000 });
  rows.push({ figure: `${lines}, reply read → last line on screen`, value: never(f.last), baseline: null, fmt: ms, goal: null });
  rows.push({ figure: `${lines}, slowest script round trip while shown`, value: f.slowest, baseline: null, fmt: ms, goal: null, limit: 200 });
  rows.push({ figure: `${lines}, web process beyond where it was`, value: f.growth, baseline: f.linesMiB, against: 'the text', fmt: mib, goal: null });
  const large = `Host: ${f.largeMiB.toFixed(1)} MiB output`;
  rows.push({ figure: `${large}, reply read → last line on screen`, value: never(f.largeLast), baseline: null, fmt: ms, goal: null });
  rows.push({ figure: `${large}, web process beyond where it was`, value: f.largeGrowth, baseline: f.largeMiB, against: 'the text', fmt: mib, goal: 2, strict: true });
  notes.push(`Command output in the host: medians of ${f.rounds} rounds, each output in a fresh host; memory is the web process's resident size 8 s after the output was shown, against 8 s before the command.`);
}

const pageRow = (label, value, limit = 50) => ({ figure: `Page: ${label}`, value, baseline: null, fmt: (v) => `${v.toFixed(1)} ms`, goal: null, limit, strict: true });

// ---------------------------------------------------------------- native hot paths

function native() {
  const home = freshHome();
  const out = spawnSync(BIN.native, ['--benchmark_repetitions=7', '--benchmark_report_aggregates_only=true', '--benchmark_format=json'],
    { encoding: 'utf8', env: { ...process.env, ...home.env }, maxBuffer: 16 << 20 });
  rmSync(home.dir, { recursive: true, force: true });
  if (out.status !== 0) throw new Error(`lumenvale-native: ${out.stderr}`);
  const scale = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 };
  const medians = Object.fromEntries(JSON.parse(out.stdout).benchmarks
    .filter((b) => b.aggregate_name === 'median')
    .map((b) => [b.run_name.split('/')[0], b.real_time * scale[b.time_unit]]));
  const us = (v) => (v < 1 ? `${(v * 1000).toFixed(0)} ns` : `${v.toFixed(1)} µs`);
  rows.push({ figure: 'Native: asset look-up of the script (Brotli decode)', value: medians.asset_lookup_script, baseline: medians.plain_copy_script, against: 'plain copy', fmt: us, goal: null });
  rows.push({ figure: 'Native: one permission check', value: medians.permission_check, baseline: null, fmt: us, goal: null });
  rows.push({ figure: 'Native: one get_agent_port call, as its caller waits for it', value: medians.get_agent_port, baseline: medians.discovery_file_read, against: 'the file read alone', fmt: us, goal: null });
  rows.push({ figure: 'Native: serving fallback of a route path', value: medians.serving_fallback_route, baseline: null, fmt: us, goal: null });
  const usAsMs = (v) => `${(v / 1000).toFixed(1)} ms`;
  rows.push({ figure: 'Native: a 4 MiB bridge message of empty objects, read and released', value: medians.guarded_parse_empty_objects, baseline: medians.plain_parse_empty_objects, against: 'unguarded parse', fmt: usAsMs, goal: null, limit: 500_000, strict: true });
}

// ---------------------------------------------------------------- main

const needs = [
  ...(PARTS.has('launch') ? [BIN.pages, ...['host', 'floor'].filter((k) => PROGRAMS.has(k)).map((k) => BIN[k]), TIMING_PAGE] : []),
  ...(PARTS.has('bundle') ? [BIN.assetSizes] : []),
  ...(PARTS.has('native') ? [BIN.native] : []),
];
for (const file of needs) if (!existsSync(file)) throw new Error(`${file} is missing: scripts/bench builds it`);
try {
  if (PARTS.has('launch')) await launches();
  if (PARTS.has('bundle')) bundle();
  if (PARTS.has('page')) {
    pageFigures();
    execOutputFigures();
  }
  if (PARTS.has('native')) native();
} finally {
  if (agent) await agent.stop();
}
console.log(table(rows));
for (const note of notes) console.log(`\n- ${note}`);
