// Which rows of a long list lie on or near the screen, so that a view draws only those and stands
// in for the others with padding of their exact height.
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type RefObject } from 'react';

export interface RowWindowOptions {
  /** Number of rows in the whole list. */
  rows: number;
  /** Items per row: the container's children are the drawn rows' items, row after row. */
  columns: number;
  /** Rows of one shape have one height; a row's shape says which (say, whether it holds a badge). */
  shapeOf: (row: number) => number;
  /** Space between two rows, in pixels. */
  gap: number;
  /** Height of a row of a shape not drawn yet. */
  estimate: number;
  /** Off: every row is drawn. */
  enabled: boolean;
}

export interface RowWindow {
  ref: RefObject<HTMLDivElement | null>;
  /** First and last drawn row (last < first when none is). */
  first: number;
  last: number;
  /** Padding that stands for the rows before and after the drawn ones. */
  before: number;
  after: number;
}

/** The first index whose value is above `target`, in an ascending list. */
function firstAbove(values: Float64Array, target: number): number {
  let low = 0;
  let high = values.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (values[mid] > target) high = mid;
    else low = mid + 1;
  }
  return low;
}

export function useRowWindow({ rows, columns, shapeOf, gap, estimate, enabled }: RowWindowOptions): RowWindow {
  const ref = useRef<HTMLDivElement | null>(null);
  // Heights measured per shape; a new list of shapes or a new width measures again.
  const [heights, setHeights] = useState<ReadonlyMap<number, number>>(() => new Map());
  const [band, setBand] = useState({ top: 0, bottom: 0 });

  // tops[r] is where row r starts; tops[rows] is the list's height plus one gap.
  const tops = useMemo(() => {
    const out = new Float64Array(rows + 1);
    for (let r = 0; r < rows; r++) out[r + 1] = out[r] + (heights.get(shapeOf(r)) ?? estimate) + gap;
    return out;
  }, [rows, shapeOf, heights, gap, estimate]);

  // The band of the list near the screen: the window's height above and below what it shows.
  const measureBand = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    const top = -element.getBoundingClientRect().top;
    const screen = window.innerHeight;
    setBand((old) => {
      const next = { top: top - screen, bottom: top + 2 * screen };
      // Scrolling by less than a quarter screen keeps the drawn rows: far fewer renders.
      return Math.abs(old.top - next.top) < screen / 4 && old.bottom > old.top ? old : next;
    });
  }, []);

  useLayoutEffect(() => {
    if (!enabled) return;
    measureBand();
    const options = { capture: true, passive: true } as const;
    document.addEventListener('scroll', measureBand, options);
    window.addEventListener('resize', measureBand);
    return () => {
      document.removeEventListener('scroll', measureBand, options);
      window.removeEventListener('resize', measureBand);
    };
  }, [enabled, measureBand]);

  let first = 0;
  let last = rows - 1;
  if (enabled) {
    // A list wholly above or below the band draws no row at all.
    first = Math.min(rows, Math.max(0, firstAbove(tops, band.top) - 1));
    last = Math.min(rows - 1, firstAbove(tops, band.bottom) - 1);
  }

  // A new width changes every row's height; start measuring afresh.
  useLayoutEffect(() => setHeights((old) => (old.size === 0 ? old : new Map())), [columns]);

  // Each drawn row's real height, from its first item: grid items stretch to their row's height.
  // The lowest per shape wins, so a row made taller by odd content does not stretch the others.
  useLayoutEffect(() => {
    const element = ref.current;
    if (!enabled || !element || last < first) return;
    const seen = new Map<number, number>();
    for (let r = first; r <= last; r++) {
      const item = element.children[(r - first) * columns];
      const height = item?.getBoundingClientRect().height ?? 0;
      if (height <= 0) continue; // not laid out (hidden, or no layout engine at all)
      const shape = shapeOf(r);
      seen.set(shape, Math.min(height, seen.get(shape) ?? Infinity));
    }
    setHeights((old) => {
      if ([...seen].every(([shape, height]) => old.get(shape) === height)) return old;
      return new Map([...old, ...seen]);
    });
  });

  if (!enabled || rows === 0) return { ref, first: 0, last: rows - 1, before: 0, after: 0 };
  // The list is as tall as its rows and the gaps between them: tops[rows] holds one gap too many.
  if (last < first) return { ref, first, last, before: 0, after: tops[rows] - gap };
  return { ref, first, last, before: tops[first], after: tops[rows] - tops[last + 1] };
}
