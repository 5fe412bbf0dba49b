// Runs a command in the host's Execute view against a canned reply of the agent stand-in and
// times, inside the page, when its output's first lines and its last line are drawn.
import { waitFor } from './host.mjs';

/** The line a canned output ends with: the one that says how the command ended. */
export const LAST_LINE = 'error: the last line says why the build failed';

/** An output of `count` lines, "step 1" and on, ending in LAST_LINE: 200,000 lines are 2.4 MB. */
export const manyLines = (count) => Array.from({ length: count - 1 }, (_, i) => `step ${i + 1}`).join('\n') + `\n${LAST_LINE}`;

// Inside the page: notes when the command's reply has been read, and then, frame by frame, when
// the output's first lines and when its last line are drawn inside the output area's box.
function watchOutput(last) {
  const json = Response.prototype.json;
  window.outputTimes = {};
  Response.prototype.json = async function () {
    const value = await json.call(this);
    if (this.url.endsWith('/api/exec')) window.outputTimes.read = performance.now();
    return value;
  };
  const area = document.querySelector('[data-testid=output]');
  const inView = (node, start, end) => {
    const range = document.createRange();
    range.setStart(node, start);
    range.setEnd(node, end);
    const box = range.getBoundingClientRect();
    const view = area.getBoundingClientRect();
    return box.height > 0 && box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
  };
  const frame = () => {
    const times = window.outputTimes;
    if (times.read !== undefined) {
      const rows = [...area.querySelectorAll('[data-kind=stdout]')];
      if (times.first === undefined && rows.length > 0) times.first = performance.now();
      const text = rows.at(-1)?.lastChild?.firstChild;
      if (text?.nodeType === Node.TEXT_NODE && text.data.endsWith(last) && inView(text, text.data.length - last.length, text.data.length)) {
        times.last = performance.now();
        return;
      }
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/**
 * With a device chosen in the open Execute view, has the agent answer /api/exec with `stdout`,
 * runs a command and waits until the output's last line is on screen. Resolves to the times, in
 * ms after the reply was read, of the first lines drawn and of the last line on screen (Infinity
 * when it was not within `timeout`), and the slowest round trip of a script to the page meanwhile.
 */
export async function runAndWatch(stack, stdout, { timeout = 30_000 } = {}) {
  const { browser } = stack;
  await stack.agent.control.setRoute({ method: 'POST', path: '/api/exec', status: 200, body: { stdout, stderr: '' } });
  await browser.execute(watchOutput, LAST_LINE);
  const input = await browser.$('input[type="text"]');
  await input.waitForEnabled();
  await input.setValue('make all');
  await browser.keys('Enter');
  let slowest = 0;
  const shown = await waitFor(async () => {
    const asked = Date.now();
    const times = await browser.execute(() => window.outputTimes);
    slowest = Math.max(slowest, Date.now() - asked);
    return times.last !== undefined;
  }, 'the last line of the output on screen', { timeout, every: 50 }).catch(() => false);
  const { read, first, last } = await browser.execute(() => window.outputTimes);
  return { first: first - read, last: shown ? last - read : Infinity, slowest };
}
