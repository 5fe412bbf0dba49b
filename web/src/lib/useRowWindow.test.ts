// The arithmetic of a long list's window: row offsets from measured and estimated sizes, the rows
// that meet a band, and how far the content at the reader's place moved from one layout to the next.
import { describe, expect, it } from 'vitest';
import { placeOf, placeShift, rowsInBand, rowTops, type Placed, type RowKey, type Size } from './useRowWindow';

const GAP = 10;
const measured = (size: number, estimate: number): Size => ({ size, estimate, measured: true });

describe('row offsets', () => {
  it('size each row by its key: measured, kept, or estimated as far off as the measured ones were', () => {
    const keys = ['a', 'b', 'a', 'c', 'd'];
    const known = new Map<RowKey, Size>([
      ['a', measured(110, 50)], // with the gap, twice its estimate: (110 + 10) / (50 + 10)
      ['gone', measured(230, 110)], // twice too; no row has it any more, so it is left out
      ['c', { size: 70, estimate: 40, measured: false }], // given before: it stays until measured
    ]);
    const { tops, sizes } = rowTops(keys.length, (row) => keys[row], () => 50, GAP, known);
    // b and d are new: (50 + 10) × 2 − 10.
    expect([...tops]).toEqual([0, 120, 240, 360, 440, 560]);
    expect([...sizes.keys()]).toEqual(['a', 'b', 'c', 'd']);
    expect(sizes.get('b')).toEqual({ size: 110, estimate: 50, measured: false });
    expect(sizes.get('c')).toBe(known.get('c'));
  });

  it('take every estimate as it stands until a row is measured', () => {
    const { tops } = rowTops(3, (row) => row, (row) => 20 * (row + 1), GAP, new Map());
    expect([...tops]).toEqual([0, 30, 80, 150]);
  });
});

describe('rows in a band', () => {
  // Three rows of 100 px, a gap of 10 between: they start at 0, 110 and 220; the end at 330.
  const { tops } = rowTops(3, () => 0, () => 100, GAP, new Map());
  it.each([
    ['the whole list', -1000, 1000, [0, 2]],
    ['above the list', -500, 0, [0, -1]],
    ['below the list', 400, 900, [3, 2]],
    ['the gap between two rows only', 100, 110, [1, 0]],
    ['the last pixel of one row and the first of the next', 99, 111, [0, 1]],
    ['inside the middle row', 150, 160, [1, 1]],
  ])('%s', (_name, top, bottom, expected) => {
    expect([...tops]).toEqual([0, 110, 220, 330]);
    expect(rowsInBand(tops, GAP, top as number, bottom as number)).toEqual(expected);
  });
});

describe("the reader's place", () => {
  // Ten rows of 50 px that start every 60 px; `drawn` are where the drawn rows stood, then where
  // the row after them would.
  const { tops } = rowTops(10, () => 0, () => 50, GAP, new Map());
  const layout = (first: number, drawn: number[]): Placed => ({ tops, first, last: first + drawn.length - 2, drawn: Float64Array.from(drawn) });
  // Rows 5 and 6 drawn where their sizes put them.
  const before = layout(5, [300, 360, 420]);
  // Row 4 drawn too, and 30 px taller than it was estimated: the rows below it stand 30 px lower.
  const after = layout(4, [240, 330, 390, 450]);

  it('puts rows below the drawn ones after them, and rows above them by their sizes', () => {
    expect([0, 4, 6, 7, 10].map((row) => placeOf(after, row))).toEqual([0, 240, 390, 450, 630]);
  });

  it.each([
    ['inside a row below the grown one', 310, 30],
    ['inside the grown row itself: it starts where it did', 250, 0],
    ['below the list: its end moved', 1000, 30],
    ['above the list', -20, 0],
  ])('moves the content %s by the growth above it', (_name, view, shift) => {
    expect(placeShift(before, after, view)).toBe(shift);
  });

  it('keeps nothing of rows that are gone', () => {
    const shorter = { tops: rowTops(3, () => 0, () => 50, GAP, new Map()).tops, first: 0, last: -1, drawn: new Float64Array(0) };
    expect(placeShift(before, shorter, 310)).toBe(0);
  });
});
