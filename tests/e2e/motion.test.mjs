// The page's endless animations (the online dots' glow, the Devices and Execute spinners) drawn
// at 0, 0.5, 1.0 and 1.5 s of their cycles match the reference images in fixtures/motion/, which
// were taken from the free-running CSS animations before anything changed how they are driven.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { MOTION_DEVICES, SUBJECTS, clipAround, comparePngs, holdAnimationsAt, readReference } from './lib/motion.mjs';
import { startStack } from './lib/stack.mjs';

// A colour channel may differ this much (of 255) from the reference: the rasteriser's rounding,
// not a visible change.
const TOLERANCE = 8;
const MOMENTS_MS = [0, 500, 1000, 1500];

let stack;
let judge;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: MOTION_DEVICES } } });
  judge = await stack.browser.newPage();
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

async function assertMatches(name, shot) {
  const result = await comparePngs(judge, shot, await readReference(name), TOLERANCE);
  assert.equal(result.overTolerance, 0, `${name}: ${result.overTolerance} pixels off by more than ${TOLERANCE} (largest ${result.maxDelta})`);
}

for (const [subject, { open, element, margin }] of Object.entries(SUBJECTS)) {
  test(`${subject}: each moment of the cycle is drawn as in the reference`, async () => {
    const page = await open(stack);
    await holdAnimationsAt(page, 0);
    const clip = await clipAround(element(page), margin);
    for (const ms of MOMENTS_MS) {
      await holdAnimationsAt(page, ms);
      await assertMatches(`${subject}-${ms}`, await page.screenshot({ clip }));
    }
    assert.deepEqual(page.errors, []);
  });
}
