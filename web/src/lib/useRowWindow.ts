// Which rows of a long list lie on or near the screen, so that the list draws only those and
// stands in for the others with space of their height: measured once a row has been drawn,
// estimated until then. As rows above the view are drawn and measured, the reader's place is kept.
import { useCallback, useLayoutEffect, useReducer, useRef, useState, type CSSProperties, type RefObject } from 'react';

/** Lists of more items than this draw only the rows near the screen; shorter ones draw them all. */
export const WINDOW_FROM = 300;

export type RowKey = string | number;

export interface RowWindowOptions {
  /** Rows in the whole list. */
  count: number;
  /**
   * The key a row's size is measured and kept under. Rows of one key have one size: a list whose
   * rows come in a few shapes gives each shape a key, and one measured row sizes all of its shape.
   */
  keyOf: (row: number) => RowKey;
  /**
   * A row's size before its key is measured. Once some rows are, the others are taken as far off
   * their estimates as those were on average.
   */
  estimate: (row: number) => number;
  /** Space between two rows. */
  gap: number;
  /** The list's own padding, on every side. */
  padding?: number;
  /** Items per row: the list's children are the drawn rows' items, row after row. */
  columns?: number;
  /**
   * The list is its own scroll box. Its padding would make its box as tall as the rows it stands
   * for, so the rows not drawn stand as two boxes, `leading` and `trailing`, in its flow of rows.
   */
  scrolls?: boolean;
  /** Off: every row is drawn. */
  enabled: boolean;
  /** This render brings news the list is about to scroll to: its end is drawn, and no place is kept. */
  atEnd?: boolean;
}

export interface RowWindow {
  ref: RefObject<HTMLDivElement | null>;
  /** Only some rows are drawn; off for a short list and for one not laid out (hidden, or no layout engine). */
  windowed: boolean;
  /** First and last drawn row (last < first when none is). */
  first: number;
  last: number;
  /** The list's own style: its padding stands in for the rows not drawn, unless it scrolls itself. */
  style: CSSProperties;
  /** In a list that scrolls itself, boxes to draw before and after the drawn rows (none when null). */
  leading: CSSProperties | null;
  trailing: CSSProperties | null;
  /** Tells the window that the page itself scrolled the list: the rows near its new place are drawn next. */
  scrolled: () => void;
}

export interface Size {
  size: number;
  /** What the row was estimated at before it was measured. */
  estimate: number;
  measured: boolean;
}

/**
 * Where each row starts (`tops[count]` is the list's end plus one gap), from the sizes known by
 * key; a key not known yet gets its estimate, scaled by how measured rows compared with theirs.
 * `sizes` holds the size of every key in use: what this layout gives each row, to be kept.
 */
export function rowTops(
  count: number,
  keyOf: (row: number) => RowKey,
  estimate: (row: number) => number,
  gap: number,
  known: ReadonlyMap<RowKey, Size>,
): { tops: Float64Array; sizes: Map<RowKey, Size> } {
  let measured = 0;
  let estimated = 0;
  for (const size of known.values()) {
    if (!size.measured) continue;
    measured += size.size + gap;
    estimated += size.estimate + gap;
  }
  const scale = measured > 0 && estimated > 0 ? measured / estimated : 1;
  const sizes = new Map<RowKey, Size>();
  const tops = new Float64Array(count + 1);
  for (let row = 0; row < count; row++) {
    const key = keyOf(row);
    let size = sizes.get(key);
    if (!size) {
      const guess = estimate(row);
      size = known.get(key) ?? { size: (guess + gap) * scale - gap, estimate: guess, measured: false };
      sizes.set(key, size);
    }
    tops[row + 1] = tops[row] + size.size + gap;
  }
  return { tops, sizes };
}

/** The first of `length` indices at which `holds` turns true; it must stay true from there on. */
function firstWhere(length: number, holds: (index: number) => boolean): number {
  let low = 0;
  let high = length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (holds(mid)) high = mid;
    else low = mid + 1;
  }
  return low;
}

/** The first and last row that meet the band from `top` to `bottom` (last < first for none). */
export function rowsInBand(tops: Float64Array, gap: number, top: number, bottom: number): [number, number] {
  const count = tops.length - 1;
  // A row meets the band when it ends below the band's top and starts above its bottom.
  const first = firstWhere(count, (row) => tops[row + 1] - gap > top);
  const last = firstWhere(count, (row) => tops[row] >= bottom) - 1;
  return [first, last];
}

/** Where a layout put its rows: drawn rows where they were measured, the others by their sizes. */
export interface Placed {
  tops: Float64Array;
  first: number;
  last: number;
  /** Where each drawn row stood, and then where the row after the last one would. */
  drawn: Float64Array;
}

/** Where `placed` put row `row`; row `count` is the list's end plus one gap. */
export function placeOf({ tops, first, last, drawn }: Placed, row: number): number {
  if (last < first || row < first) return tops[row];
  if (row <= last + 1) return drawn[row - first];
  // Rows below the drawn ones follow them: drawn rows taller than their sizes push them down.
  return tops[row] + drawn[last + 1 - first] - tops[last + 1];
}

/**
 * How far the content at `view` (a place in the list, as `before` laid it out) moved in `after`:
 * the row that held it is found in `before` and looked up in `after`. A view above the list has
 * nothing of it to keep; one below it keeps the list's end.
 */
export function placeShift(before: Placed, after: Placed, view: number): number {
  const count = before.tops.length - 1;
  if (view < 0 || count === 0) return 0;
  const row = firstWhere(count + 1, (r) => placeOf(before, r) > view) - 1;
  if (row < 0 || row > after.tops.length - 1) return 0;
  return placeOf(after, row) - placeOf(before, row);
}

interface View {
  /** The view's top in the list's own coordinates, where its first row starts. */
  top: number;
  height: number;
}

/** The element that scrolls the list: the list itself or one around it; null for the page. */
type Scroller = HTMLElement | null;

function scrollerOf(list: HTMLElement, scrolls: boolean): Scroller {
  if (scrolls) return list;
  for (let element = list.parentElement; element; element = element.parentElement) {
    const { overflowY } = getComputedStyle(element);
    if (overflowY === 'auto' || overflowY === 'scroll') return element;
  }
  return null;
}

/** Where the list's first row starts, in the window's coordinates. */
function originOf(list: HTMLElement, scroller: Scroller, padding: number): number {
  return list.getBoundingClientRect().top + list.clientTop + padding - (scroller === list ? list.scrollTop : 0);
}

function viewOf(list: HTMLElement, scroller: Scroller, padding: number): View {
  const origin = originOf(list, scroller, padding);
  if (!scroller) return { top: -origin, height: window.innerHeight };
  return { top: scroller.getBoundingClientRect().top + scroller.clientTop - origin, height: scroller.clientHeight };
}

function scrollBy(scroller: Scroller, distance: number) {
  if (scroller) scroller.scrollTop += distance;
  else window.scrollBy(0, distance);
}

const ALL_DRAWN: CSSProperties = {};
// The list keeps the reader's place itself; the engine's own anchoring would move it twice.
const SELF_ANCHORED: CSSProperties = { overflowAnchor: 'none' };
// A flex item without content would shrink.
const standIn = (height: number): CSSProperties | null => (height > 0 ? { height, flexShrink: 0 } : null);

export function useRowWindow({
  count, keyOf, estimate, gap, padding = 0, columns = 1, scrolls = false, enabled, atEnd = false,
}: RowWindowOptions): RowWindow {
  const ref = useRef<HTMLDivElement | null>(null);
  // The size each key stands at: an estimate is kept until a row of the key is drawn, so that the
  // list does not move under a reader, or under a scroll to its end, as other rows are measured.
  const known = useRef(new Map<RowKey, Size>());
  const placed = useRef<Placed | null>(null);
  const width = useRef(-1);
  const attached = useRef<{ list: HTMLElement; scroller: Scroller; detach: () => void } | null>(null);
  // Unknown until the list has been laid out once.
  const [view, setView] = useState<View | null>(null);
  const [, remeasure] = useReducer((n: number) => n + 1, 0);

  // A list not laid out draws every row; a band of nothing would leave it empty.
  const windowed = enabled && (view === null || view.height > 0);
  const { tops, sizes } = windowed ? rowTops(count, keyOf, estimate, gap, known.current) : { tops: null, sizes: null };
  let first = 0;
  let last = count - 1;
  if (tops) {
    const screen = view?.height ?? window.innerHeight;
    const end = tops[count];
    // The band near the view: a screen above it and two below; or, for news, the end's last screens.
    const [top, bottom] = atEnd ? [end - 3 * screen, end + screen] : [(view?.top ?? 0) - screen, (view?.top ?? 0) + 2 * screen];
    [first, last] = rowsInBand(tops, gap, top, bottom);
  }

  // The list is as tall as its rows and the gaps between them: tops[count] holds one gap too many.
  const total = tops && count > 0 ? tops[count] - gap : 0;
  const none = last < first;
  const before = tops && !none ? tops[first] : 0;
  const after = !tops ? 0 : none ? total : tops[count] - tops[last + 1];
  // In a list that scrolls itself, a box stands one gap from the rows beside it.
  const leading = tops && scrolls ? standIn(none ? total : before - gap) : null;
  const trailing = tops && scrolls && !none ? standIn(after - gap) : null;

  const readView = () => {
    const list = ref.current;
    if (!list || !attached.current) return;
    const { scroller } = attached.current;
    // A new width reflows every row: each is estimated and measured afresh.
    if (list.clientWidth !== width.current) {
      width.current = list.clientWidth;
      if (known.current.size > 0) {
        known.current = new Map();
        remeasure();
      }
    }
    const next = viewOf(list, scroller, padding);
    // Scrolling by less than a quarter screen keeps the drawn rows: far fewer renders.
    setView((old) =>
      old && old.height === next.height && (old.top === next.top || Math.abs(old.top - next.top) < next.height / 4) ? old : next,
    );
  };
  // Scroll and resize events read the view with the options of the last render.
  const readViewRef = useRef(readView);
  const scrolled = useCallback(() => readViewRef.current(), []);

  useLayoutEffect(() => {
    readViewRef.current = readView;
    const list = ref.current;
    // Listen to the element that scrolls this list, for as long as the list is long.
    if (attached.current && (attached.current.list !== list || !enabled)) {
      attached.current.detach();
      attached.current = null;
    }
    if (!enabled || !list) {
      placed.current = null;
      return;
    }
    if (!attached.current) {
      const scroller = scrollerOf(list, scrolls);
      const target = scroller ?? document;
      target.addEventListener('scroll', scrolled, { passive: true });
      window.addEventListener('resize', scrolled);
      const resized = typeof ResizeObserver === 'function' ? new ResizeObserver(scrolled) : null;
      resized?.observe(list);
      if (scroller && scroller !== list) resized?.observe(scroller);
      const detach = () => {
        target.removeEventListener('scroll', scrolled);
        window.removeEventListener('resize', scrolled);
        resized?.disconnect();
      };
      attached.current = { list, scroller, detach };
      width.current = list.clientWidth;
      placed.current = null;
    }
    const { scroller } = attached.current;
    if (!tops || !sizes) {
      placed.current = null;
      return readView();
    }

    // Each drawn row's place and size, from its first item: grid items stretch to their row's
    // height. The lowest per key wins, so a row made taller by odd content does not stretch the others.
    const origin = originOf(list, scroller, padding);
    const drawn = new Float64Array(Math.max(0, last - first + 2));
    const seen = new Map<RowKey, number>();
    const skip = leading && !none ? 1 : 0;
    for (let row = first; row <= last; row++) {
      const box = list.children[skip + (row - first) * columns]?.getBoundingClientRect();
      const laidOut = box !== undefined && box.height > 0;
      drawn[row - first] = laidOut ? box.top - origin : tops[row];
      drawn[row - first + 1] = laidOut ? box.bottom - origin + gap : tops[row + 1];
      if (!laidOut) continue;
      const key = keyOf(row);
      seen.set(key, Math.min(box.height, seen.get(key) ?? Infinity));
    }
    const now: Placed = { tops, first, last, drawn };
    // The content at the top of the view stays where it stood at the last layout, however the rows
    // drawn above it measured: the reader sees nothing move. News about to be scrolled to has none to keep.
    if (placed.current && !atEnd) {
      const shift = placeShift(placed.current, now, viewOf(list, scroller, padding).top);
      if (Math.abs(shift) >= 0.5) scrollBy(scroller, shift);
    }
    placed.current = now;

    const changed = new Set<RowKey>();
    for (const [key, height] of seen) {
      const size = sizes.get(key)!;
      if (size.measured && Math.abs(size.size - height) < 0.5) continue;
      sizes.set(key, { size: height, estimate: size.estimate, measured: true });
      changed.add(key);
    }
    known.current = sizes;
    // A measured key resizes the rows of it that are not drawn too: their padding is drawn again.
    if (changed.size > 0) {
      for (let row = 0; row < count; row++) {
        if ((row < first || row > last) && changed.has(keyOf(row))) {
          remeasure();
          break;
        }
      }
    }
    readView();
  });

  useLayoutEffect(
    () => () => {
      attached.current?.detach();
      attached.current = null;
    },
    [],
  );

  if (!tops) return { ref, windowed: false, first: 0, last: count - 1, style: ALL_DRAWN, leading, trailing, scrolled };
  const style = scrolls ? SELF_ANCHORED : { padding: `${padding + before}px ${padding}px ${padding + after}px`, ...SELF_ANCHORED };
  return { ref, windowed: true, first, last, style, leading, trailing, scrolled };
}
