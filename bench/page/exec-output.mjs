// Prints how the real host (its automation build, driven over WebDriver under Xvfb) shows a
// command's output of 200,000 lines, about 2.3 MB: from the reply being read to its first lines
// drawn and to its last line on screen, the slowest round trip of a script to the page meanwhile,
// and how far the web process grew beyond where it was; then the growth for a 20 MB output. Each
// output is run in a host of its own, so that each growth starts from a fresh web process. A
// figure to read, not a test.
//
// Usage: node bench/page/exec-output.mjs [ignored: the host serves its own page] [rounds, at most
//        and by default 5]
// It starts the stand-in on 127.0.0.1:9002, so run it in a network namespace of its own:
// unshare -n sh -c 'ip link set lo up && node bench/page/exec-output.mjs'
// The last line of its output is the figures as JSON, after "exec-output:", for bench/run.mjs.
import { readFileSync } from 'node:fs';
import { LAST_LINE, manyLines, runAndWatch } from '../../tests/e2e-host/lib/exec-output.mjs';
import { follow, hostProcesses, sleep, startHost, waitFor } from '../../tests/e2e-host/lib/host.mjs';
import { median } from '../lib/figures.mjs';

const rounds = Math.min(5, Number(process.argv[3] ?? 5));
const OUTPUTS = { lines: manyLines(200_000), large: manyLines(1_625_000) };
// Long enough after the output is shown for the page to be idle and its garbage to be collected.
const SETTLE_MS = 8_000;

const rssMiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m)[1]) / 1024;

async function once(stdout) {
  const stack = await startHost();
  try {
    await follow(stack.browser, '/exec');
    const select = await stack.browser.$('main select');
    await waitFor(async () => (await select.$$('option')).length > 1, 'the device options');
    await select.selectByAttribute('value', 'dev-nas');
    await sleep(SETTLE_MS);
    const { web } = hostProcesses(stack);
    const before = rssMiB(web);
    const times = await runAndWatch(stack, stdout, { timeout: 60_000 });
    await sleep(SETTLE_MS);
    return { ...times, growth: rssMiB(web) - before };
  } finally {
    await stack.stop();
  }
}

const results = { lines: [], large: [] };
for (let round = 0; round < rounds; round++) {
  for (const kind of ['lines', 'large']) {
    const result = await once(OUTPUTS[kind]);
    process.stderr.write(`exec-output: ${kind}, round ${round}: first ${result.first.toFixed(0)} ms, ` +
      `last ${result.last.toFixed(0)} ms, slowest script ${result.slowest} ms, web process +${result.growth.toFixed(1)} MiB\n`);
    results[kind].push(result);
  }
}

const of = (kind, key) => median(results[kind].map((r) => r[key]));
// A last line never shown counts as such, not as a missing figure.
const lastOf = (kind) => (results[kind].every((r) => Number.isFinite(r.last)) ? of(kind, 'last') : Infinity);
const MiB = 2 ** 20;
const figures = {
  rounds,
  linesMiB: OUTPUTS.lines.length / MiB,
  largeMiB: OUTPUTS.large.length / MiB,
  first: of('lines', 'first'),
  last: lastOf('lines'),
  slowest: of('lines', 'slowest'),
  growth: of('lines', 'growth'),
  largeLast: lastOf('large'),
  largeGrowth: of('large', 'growth'),
};
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(0)} ms` : 'never');
console.log(`200,000-line output (${figures.linesMiB.toFixed(1)} MiB), ${rounds} rounds, medians: first lines ${ms(figures.first)}, ` +
  `last line ${ms(figures.last)} after the reply was read; slowest script ${ms(figures.slowest)}; web process +${figures.growth.toFixed(1)} MiB`);
console.log(`${figures.largeMiB.toFixed(1)} MiB output: last line ${ms(figures.largeLast)}; web process +${figures.largeGrowth.toFixed(1)} MiB`);
console.log(`  (each output ends in "${LAST_LINE}")`);
console.log(`exec-output: ${JSON.stringify(figures, (_, v) => (v === Infinity ? null : v))}`);
