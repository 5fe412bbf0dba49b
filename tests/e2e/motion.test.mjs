// The page's endless animations (the online dots' glow, the Devices and Execute spinners) drawn
// at 0, 0.5, 1.0 and 1.5 s of their cycles match the reference images in fixtures/motion/, which
// were taken from the free-running CSS animations before the page's animation clock drove them:
// once with each animation held at that moment of its own time, and once at that moment of the
// page's clock, which must have drawn exactly those frames.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, beforeEach, test } from 'node:test';
import { MOTION_DEVICES, SUBJECTS, clipAround, comparePngs, holdAnimationsAt, readReference } from './lib/motion.mjs';
import { ARTIFACTS } from './lib/paths.mjs';
import { startStack } from './lib/stack.mjs';

// A colour channel may differ this much (of 255) from the reference: the rasteriser's rounding,
// not a visible change.
const TOLERANCE = 4;
const MOMENTS_MS = [0, 500, 1000, 1500];
// A whole number of cycles of every animation (2 s, 0.8 s, 0.7 s), so each is at the start of one.
const CYCLES_MS = 28_000;

let stack;
let judge;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: MOTION_DEVICES } } });
  judge = await stack.browser.newPage();
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

// A page whose timers and clocks are the test's own, from time 0.
async function visitOnTestClock(route) {
  const page = await stack.browser.newPage();
  await page.clock.install({ time: 0 });
  await page.goto(stack.server.url + route);
  return page;
}

async function assertMatches(name, shot) {
  const result = await comparePngs(judge, shot, await readReference(name), TOLERANCE);
  if (result.overTolerance > 0) {
    await mkdir(ARTIFACTS, { recursive: true });
    await writeFile(path.join(ARTIFACTS, `motion-${name}.png`), shot);
  }
  assert.equal(result.overTolerance, 0, `${name}: ${result.overTolerance} pixels off by more than ${TOLERANCE} (largest ${result.maxDelta})`);
}

for (const [subject, { open, element, margin }] of Object.entries(SUBJECTS)) {
  test(`${subject}: held at each moment, it is drawn as in the reference`, async () => {
    const page = await open(stack, visitOnTestClock);
    // The test's clock stands still, so the page's clock draws nothing of its own meanwhile.
    await page.clock.pauseAt(CYCLES_MS);
    await holdAnimationsAt(page, 0);
    const clip = await clipAround(element(page), margin);
    for (const ms of MOMENTS_MS) {
      await holdAnimationsAt(page, ms);
      await assertMatches(`${subject}-${ms}`, await page.screenshot({ clip }));
    }
    assert.deepEqual(page.errors, []);
  });

  test(`${subject}: the page's clock draws each moment as in the reference`, async () => {
    const page = await open(stack, visitOnTestClock);
    await page.clock.pauseAt(CYCLES_MS);
    const clip = await clipAround(element(page), margin);
    let now = CYCLES_MS;
    for (const ms of MOMENTS_MS) {
      await page.clock.runFor(CYCLES_MS + ms - now);
      now = CYCLES_MS + ms;
      await page.waitForTimeout(100); // for the engine to draw what the page's clock set
      await assertMatches(`${subject}-${ms}`, await page.screenshot({ clip }));
    }
    assert.deepEqual(page.errors, []);
  });
}
