// Batches of socket items: one per frame, at once past the bound, and fewer while drawing is slow.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { frameBatch, MAX_WAIT_MS, MAX_WAITING } from './frameBatch';

// The engine's frames are the test's own: it gives one where the page would draw, and none while
// the window is hidden or a long task holds the page.
let held: Map<number, FrameRequestCallback>;
let visibility: DocumentVisibilityState;
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
  held = new Map();
  let next = 0;
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => (held.set(++next, callback), next));
  vi.stubGlobal('cancelAnimationFrame', (id: number) => held.delete(id));
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

function frame() {
  const due = [...held.values()];
  held.clear();
  due.forEach((callback) => callback(performance.now()));
}
/** `ms` of a visible page: a frame every 16 ms. */
function run(ms: number) {
  for (let left = ms; left > 0; left -= 16) {
    vi.advanceTimersByTime(Math.min(16, left));
    if (left >= 16) frame();
  }
}
const setVisibility = (state: DocumentVisibilityState) => {
  visibility = state;
  document.dispatchEvent(new Event('visibilitychange'));
};

/** A consumer whose first batch is followed by `busy` ms without a frame (drawing it, or anything else). */
function slowFirstBatch(busy: number) {
  const batches: number[][] = [];
  const push = frameBatch<number>((batch) => batches.push(batch));
  push(1);
  frame();
  vi.advanceTimersByTime(busy);
  frame();
  return { batches, push };
}

describe('frameBatch', () => {
  it(`hands ${MAX_WAITING} waiting items over at once, without waiting for a frame`, () => {
    const batches: number[][] = [];
    const push = frameBatch<number>((batch) => batches.push(batch));
    for (let n = 1; n <= MAX_WAITING; n += 1) push(n);
    expect(batches.map((batch) => batch.length)).toEqual([MAX_WAITING]);
  });

  it.each([
    // three times what drawing took...
    [100, 300],
    [150, 450],
    // ...but no longer than the bound, whatever held the frame back
    [200, MAX_WAIT_MS],
    [5000, MAX_WAIT_MS],
  ])('makes the batch after one that was %i ms from its frame wait %i ms', (busy, wait) => {
    const { batches, push } = slowFirstBatch(busy);
    // Items that keep coming wait...
    for (let t = 0; t < wait; t += 50) {
      push(2);
      run(50);
    }
    expect(batches).toEqual([[1]]);
    run(50);
    expect(batches.map((batch) => batch.length)).toEqual([1, wait / 50]);

    // ...and one drawn within a few frames lets the next go at the next frame.
    run(32);
    push(3);
    run(16);
    expect(batches.map((batch) => batch.length)).toEqual([1, wait / 50, 1]);
  });

  it('hands the last items of a flood to the next frame once none has come for 100 ms', () => {
    const { batches, push } = slowFirstBatch(200);
    push(2);
    run(90);
    expect(batches).toEqual([[1]]);
    run(30);
    expect(batches).toEqual([[1], [2]]);
  });

  it.each([
    ['while the window is hidden', () => setVisibility('hidden')],
    ['just before the window is hidden', () => {}],
  ])('does not count the hidden time of a batch handed over %s as drawing', (_name, before) => {
    const batches: string[][] = [];
    const push = frameBatch<string>((batch) => batches.push(batch));

    before();
    push('one message');
    setVisibility('hidden');
    vi.advanceTimersByTime(1000);
    expect(batches).toEqual([['one message']]);
    vi.advanceTimersByTime(60_000);
    setVisibility('visible');
    frame();

    // Shown again, a stream of 20 a second: each item goes at the frame after it came.
    for (let n = 0; n < 40; n += 1) {
      push(`live ${n}`);
      run(16);
      expect(batches.at(-1)).toEqual([`live ${n}`]);
      run(34);
    }
  });
});
