// The arithmetic of the windowed feed: run heights from measured and estimated runs, and which
// runs meet a band of the content.
import { describe, expect, it } from 'vitest';
import { runHeights, runsInBand, runTops } from './useFeedWindow';

const run = (key: number, count: number) => ({ key, items: Array.from({ length: count }) });

describe('run heights', () => {
  it('keeps what a run was given, corrects it by the average measured card, and estimates new runs at that average', () => {
    const sizes = new Map([
      [1, { count: 100, height: 5990, measured: true }], // 60 px a card with its gap
      [2, { count: 100, height: 7990, measured: false }], // an estimate: not part of the average
    ]);
    expect(runHeights([run(1, 98), run(2, 100), run(3, 50)], sizes)).toEqual([5990 - 2 * 60, 7990, 50 * 60 - 10]);
    expect(runHeights([run(3, 10)], new Map())).toEqual([10 * 80 - 10]);
  });
});

describe('runs in a band', () => {
  // Three runs of 100 px: they start at 16, 126 and 236 (padding 16, gap 10); the end marker at 346.
  const tops = runTops([100, 100, 100]);
  it.each([
    ['the whole feed', -1000, 1000, [0, 2]],
    ['above the feed', -500, 0, [0, -1]],
    ['below the feed', 400, 900, [3, 2]],
    ['the gap between two runs only', 116, 126, [1, 0]],
    ['the last pixel of one run and the first of the next', 115, 127, [0, 1]],
    ['inside the middle run', 150, 160, [1, 1]],
  ])('%s', (_name, top, bottom, expected) => {
    expect(tops).toEqual([16, 126, 236, 346]);
    expect(runsInBand(tops, top as number, bottom as number)).toEqual(expected);
  });
});
