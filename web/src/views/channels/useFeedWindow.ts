// Which runs of a long channel feed lie on or near the screen, so that the feed draws only those
// and stands in for the others with boxes of their height: measured once a run has been drawn,
// estimated from the cards measured so far before that.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { FEED_GAP as GAP, FEED_PADDING as PADDING } from './channelsStyles';

/** A feed of more messages than this draws only the runs near the screen; a shorter one, all. */
export const WINDOW_FROM = 300;
/** A card's height and the gap after it, until a card of the feed has been measured. */
const FIRST_PITCH = 80;

export interface Run {
  key: number;
  items: readonly unknown[];
}

interface Size {
  count: number;
  height: number;
  /** Drawn and measured, not estimated. */
  measured: boolean;
}

/**
 * Each run's height: the one it was last given, plus or minus the average card for cards that
 * came or went since; a run seen for the first time is as tall as its cards at the average of
 * those measured so far.
 */
export function runHeights(runs: readonly Run[], sizes: ReadonlyMap<number, Size>): number[] {
  let cards = 0;
  let space = 0;
  for (const { count, height, measured } of sizes.values()) {
    if (!measured) continue;
    cards += count;
    space += height + GAP;
  }
  const pitch = cards > 0 ? space / cards : FIRST_PITCH;
  return runs.map(({ key, items }) => {
    const known = sizes.get(key);
    return known ? known.height + (items.length - known.count) * pitch : items.length * pitch - GAP;
  });
}

/** Where each run starts in the feed's content; the last entry is where the end marker stands. */
export function runTops(heights: readonly number[]): number[] {
  const tops = [PADDING];
  for (const height of heights) tops.push(tops[tops.length - 1] + height + GAP);
  return tops;
}

/** The first and last run that meet the band from `top` to `bottom` (last < first for none). */
export function runsInBand(tops: readonly number[], top: number, bottom: number): [number, number] {
  const runs = tops.length - 1;
  let first = 0;
  while (first < runs && tops[first + 1] - GAP <= top) first++;
  let last = first - 1;
  while (last + 1 < runs && tops[last + 1] < bottom) last++;
  return [first, last];
}

interface View {
  top: number;
  height: number;
}

export interface FeedWindow {
  ref: RefObject<HTMLDivElement | null>;
  /** Off: every run is drawn. */
  windowed: boolean;
  /** Whether run `index` is drawn; the others stand as boxes of `heights[index]`. */
  drawn: (index: number) => boolean;
  heights: readonly number[];
  /**
   * Brings `end`, the marker after the last run, into view with a smooth scroll. A windowed feed
   * far from its end first goes at once to a screen above it: the cards in between are not drawn,
   * and a glide of many screens would take the engine its longest scroll.
   */
  scrollToEnd: (end: HTMLElement) => void;
}

/**
 * The window over `runs` of a feed of `count` messages. `following` says that this render brings
 * news the feed is about to scroll to, so the runs at its end are the ones drawn.
 */
export function useFeedWindow(runs: readonly Run[], count: number, following: boolean): FeedWindow {
  const ref = useRef<HTMLDivElement | null>(null);
  // The height each run stands at. An estimate is kept until the run is drawn, so that the
  // feed does not move under a reader, or under a scroll to its end, as other runs are measured.
  const sizes = useRef(new Map<number, Size>());
  // Where each run stood in the feed's content at the last layout.
  const placed = useRef(new Map<number, number>());
  const width = useRef(0);
  // The feed's scroll position and height; unknown until it has been laid out once.
  const [view, setView] = useState<View | null>(null);

  const readView = useCallback(() => {
    const box = ref.current;
    if (!box) return;
    // A new width reflows every card: each run is estimated and measured afresh.
    if (box.clientWidth !== width.current) {
      width.current = box.clientWidth;
      sizes.current.clear();
    }
    const next = { top: box.scrollTop, height: box.clientHeight };
    // Scrolling by less than a quarter screen keeps the drawn runs: far fewer renders.
    setView((old) =>
      old && old.height === next.height && (old.top === next.top || Math.abs(old.top - next.top) < next.height / 4) ? old : next,
    );
  }, []);

  // A feed not laid out (hidden, or no layout engine at all) draws every run.
  const windowed = count > WINDOW_FROM && (view === null || view.height > 0);
  const heights = windowed ? runHeights(runs, sizes.current) : [];
  let first = 0;
  let last = runs.length - 1;
  if (windowed) {
    const tops = runTops(heights);
    const end = tops[runs.length];
    const screen = view?.height ?? window.innerHeight;
    // News is scrolled to, so the runs at the end are the ones to draw.
    const [top, bottom] = following || view === null ? [end - 3 * screen, end + screen] : [view.top - screen, view.top + 2 * screen];
    [first, last] = runsInBand(tops, top, bottom);
  }
  const drawn = (index: number) => !windowed || (index >= first && index <= last);

  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    if (!windowed) {
      placed.current.clear();
      return readView();
    }
    // Content positions, wherever the feed is scrolled to.
    const topOf = (index: number) => box.children[index].getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
    const kept = new Map<number, Size>();
    runs.forEach(({ key, items }, i) => {
      const height = drawn(i) ? box.children[i].getBoundingClientRect().height : 0;
      const measured = height > 0 || (sizes.current.get(key)?.measured ?? false);
      kept.set(key, { count: items.length, height: height > 0 ? height : heights[i], measured });
    });
    sizes.current = kept;
    // The run that held the top of the view at the last layout stays where it stood, however
    // the runs drawn above it measured: the reader sees nothing move.
    // A feed about to scroll to its end has no reader's place to keep.
    const scrollTop = box.scrollTop;
    let anchor = -1;
    for (let i = 0; i < runs.length && !following; i++) {
      if ((placed.current.get(runs[i].key) ?? Infinity) <= scrollTop) anchor = i;
    }
    if (anchor >= 0) {
      const moved = topOf(anchor) - placed.current.get(runs[anchor].key)!;
      if (Math.abs(moved) >= 0.5) box.scrollTop = scrollTop + moved;
    }
    placed.current = new Map(runs.map(({ key }, i) => [key, topOf(i)]));
    readView();
  });

  useLayoutEffect(() => {
    const box = ref.current;
    if (!box) return;
    box.addEventListener('scroll', readView, { passive: true });
    const resized = typeof ResizeObserver === 'function' ? new ResizeObserver(readView) : null;
    resized?.observe(box);
    return () => {
      box.removeEventListener('scroll', readView);
      resized?.disconnect();
    };
    // The empty feed and the feed with messages are drawn in boxes of their own.
  }, [readView, count === 0]);

  const scrollToEnd = (end: HTMLElement) => {
    const box = ref.current;
    if (windowed && box) {
      const below = end.getBoundingClientRect().top - box.getBoundingClientRect().top - box.clientHeight;
      if (below > box.clientHeight) {
        box.scrollTop += below - box.clientHeight;
        readView();
      }
    }
    end.scrollIntoView?.({ behavior: 'smooth' });
  };

  return { ref, windowed, drawn, heights, scrollToEnd };
}
