// Batches of socket items: one per frame, at once past the bound, and fewer while drawing is slow.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { frameBatch, MAX_WAITING } from './frameBatch';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

/** A consumer whose first batch keeps the page busy `drawing` ms before its next frame. */
function slowFirstBatch(drawing: number) {
  const batches: number[][] = [];
  const push = frameBatch<number>((batch) => {
    batches.push(batch);
    vi.advanceTimersByTime(batches.length === 1 ? drawing : 0);
  });
  push(1);
  vi.advanceTimersToNextFrame();
  vi.advanceTimersToNextFrame();
  return { batches, push };
}

describe('frameBatch', () => {
  it(`hands ${MAX_WAITING} waiting items over at once, without waiting for a frame`, () => {
    const batches: number[][] = [];
    const push = frameBatch<number>((batch) => batches.push(batch));
    for (let n = 1; n <= MAX_WAITING; n += 1) push(n);
    expect(batches.map((batch) => batch.length)).toEqual([MAX_WAITING]);
  });

  it('makes the batch after one that took 200 ms to draw wait three times as long', () => {
    const { batches, push } = slowFirstBatch(200);
    // Items that keep coming wait...
    for (let t = 0; t < 600; t += 50) {
      push(2);
      vi.advanceTimersByTime(50);
    }
    expect(batches).toEqual([[1]]);
    vi.advanceTimersByTime(100);
    expect(batches.map((batch) => batch.length)).toEqual([1, 12]);

    // ...and one drawn within a few frames lets the next go at the next frame.
    vi.advanceTimersToNextFrame();
    push(3);
    vi.advanceTimersToNextFrame();
    expect(batches.map((batch) => batch.length)).toEqual([1, 12, 1]);
  });

  it('hands the last items of a flood to the next frame once none has come for 100 ms', () => {
    const { batches, push } = slowFirstBatch(200);
    push(2);
    vi.advanceTimersByTime(90);
    expect(batches).toEqual([[1]]);
    vi.advanceTimersByTime(30);
    expect(batches).toEqual([[1], [2]]);
  });
});
