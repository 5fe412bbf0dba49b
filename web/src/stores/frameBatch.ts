// Hands items that arrive one per task to their consumer in batches: one batch per animation
// frame, and fewer while drawing a batch takes long, so that a flood of socket frames cannot
// keep the page drawing instead of reading them.

/**
 * A batch that took longer than this to reach the screen makes the next one wait three times as
 * long while items keep coming: drawing then takes at most a quarter of the page's time, and
 * reading the socket the rest. Once none has come for QUIET_MS, the next frame takes the batch.
 */
const SLOW_BATCH_MS = 50;
const QUIET_MS = 100;
/**
 * The longest that wait lasts. The time to the next frame is not all drawing: a long task of
 * anything else, or a frame the engine held back, counts too, and must not hold the items that
 * arrive after it for three times as long. With this, an item reaches the screen within a second
 * of its arrival unless drawing one batch takes a quarter of a second.
 */
export const MAX_WAIT_MS = 500;
/** Frames do not come while the window is hidden; a batch then goes after this at the latest. */
const WITHOUT_FRAME_MS = 1000;
/** Items held at most: past it they go at once, whatever the frames do, so memory stays bounded. */
export const MAX_WAITING = 20_000;

export function frameBatch<T>(deliver: (batch: T[]) => void): (item: T) => void {
  let waiting: T[] = [];
  let frame: number | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let notBefore = 0;
  let lastItem = 0;
  // When the page was last hidden. A hidden page gets no frames, so a batch handed over while it
  // was hidden, or before it was hidden, is measured only once it is shown again: the hidden time
  // is no cost of drawing, and such a measure is dropped.
  let hiddenAt = -Infinity;
  const hidden = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', () => {
      if (hidden()) hiddenAt = performance.now();
    });
  }

  const flush = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
    frame = timer = null;
    const batch = waiting;
    waiting = [];
    const start = performance.now();
    const seen = !hidden();
    deliver(batch);
    // The next frame begins once this batch is drawn, so its time is what the batch cost.
    requestAnimationFrame(() => {
      const shown = performance.now();
      const spent = shown - start;
      const measured = seen && hiddenAt < start;
      notBefore = measured && spent > SLOW_BATCH_MS ? shown + Math.min(3 * spent, MAX_WAIT_MS) : 0;
    });
  };
  const onFrame = () => {
    frame = null;
    const now = performance.now();
    if (now < notBefore && now - lastItem < QUIET_MS) frame = requestAnimationFrame(onFrame);
    else flush();
  };
  return (item) => {
    waiting.push(item);
    lastItem = performance.now();
    if (waiting.length >= MAX_WAITING) return flush();
    frame ??= requestAnimationFrame(onFrame);
    timer ??= setTimeout(flush, WITHOUT_FRAME_MS);
  };
}
