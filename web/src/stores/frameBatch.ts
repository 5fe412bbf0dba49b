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

  const flush = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
    frame = timer = null;
    const batch = waiting;
    waiting = [];
    const start = performance.now();
    deliver(batch);
    // The next frame begins once this batch is drawn, so its time is what the batch cost.
    requestAnimationFrame(() => {
      const shown = performance.now();
      const spent = shown - start;
      notBefore = spent > SLOW_BATCH_MS ? shown + 3 * spent : 0;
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
    timer ??= setTimeout(flush, Math.max(WITHOUT_FRAME_MS, notBefore - performance.now()));
  };
}
