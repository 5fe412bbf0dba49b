// One clock for the page's endless CSS animations (the online dots' glow, the spinners): it holds
// them and draws a new frame of each only a few times a second, only while it is on screen and the
// page is visible.
//
// The web view repaints and hands the window a new picture for every frame of an animation, at a
// cost of several milliseconds of processor time each however small the change, so the display's
// 60 frames a second of a few pulsing dots cost most of a core. The glow is a slow, soft change
// that looks the same at a handful of frames a second. Keyframes, durations and easing stay where
// the stylesheet and the views set them; the clock only chooses the moments that are drawn, on one
// time line for the whole page, so that all dots pulse in step.

/**
 * The moments of each animation's cycle that are drawn, by animation name. The glow's keyframes
 * ease in and out, so equal steps of time would be wasted where it barely moves: it is drawn where
 * it has moved on by a fifth of its range (at 0.5 s it is at four fifths), ten frames per cycle.
 */
export const CYCLES: Readonly<Record<string, { cycleMs: number; moments: readonly number[] }>> = {
  'pulse-green': { cycleMs: 2000, moments: [0, 157, 246, 347, 500, 1000, 1157, 1246, 1347, 1500] },
};
/** Other endless animations (the spinners turn at an even pace) are drawn every this many milliseconds. */
export const EVEN_FRAME_MS = 50;

/** The latest drawn moment at or before `now`, and the next one after it, on the page's clock. */
export function framesAround(now: number, name: string): { at: number; next: number } {
  const cycle = CYCLES[name];
  if (!cycle) {
    const at = Math.floor(now / EVEN_FRAME_MS) * EVEN_FRAME_MS;
    return { at, next: at + EVEN_FRAME_MS };
  }
  const start = Math.floor(now / cycle.cycleMs) * cycle.cycleMs;
  const offset = now - start;
  let index = 0;
  while (index + 1 < cycle.moments.length && cycle.moments[index + 1] <= offset) index++;
  const next = index + 1 < cycle.moments.length ? start + cycle.moments[index + 1] : start + cycle.cycleMs;
  return { at: start + cycle.moments[index], next };
}

interface Held {
  animation: CSSAnimation;
  target: Element;
}

const isCssAnimation = (animation: Animation): animation is CSSAnimation => 'animationName' in animation;
const isEndless = (animation: Animation) => animation.effect?.getComputedTiming().iterations === Infinity;
const targetOf = (animation: Animation) => (animation.effect as KeyframeEffect | null)?.target ?? null;

/**
 * Takes over every endless CSS animation that starts in the document from now on and returns a
 * function that stops the clock and lets the animations it held run freely again. Does nothing
 * where the page's engine lacks what it needs (the held animations then simply run).
 */
export function startAnimationClock(doc: Document = document): () => void {
  if (typeof doc.getAnimations !== 'function' || typeof IntersectionObserver === 'undefined') return () => {};

  const held = new Map<CSSAnimation, Held>();
  const onScreen = new Set<Element>();
  let timer: ReturnType<typeof setTimeout> | undefined;

  const release = (entry: Held) => {
    held.delete(entry.animation);
    if (![...held.values()].some((other) => other.target === entry.target)) {
      observer.unobserve(entry.target);
      onScreen.delete(entry.target);
    }
  };

  // Animations end when their element leaves the document or loses its animation class.
  const prune = () => {
    for (const entry of held.values()) {
      if (entry.animation.playState === 'idle' || !entry.target.isConnected) release(entry);
    }
  };

  const shown = () => [...held.values()].filter((entry) => onScreen.has(entry.target));

  const draw = () => {
    timer = undefined;
    prune();
    const now = performance.now();
    for (const { animation } of shown()) {
      const { at } = framesAround(now, animation.animationName);
      if (animation.currentTime !== at) animation.currentTime = at;
    }
    schedule();
  };

  // The next frame boundary of any animation on screen; none while the page is hidden.
  function schedule() {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    const visible = shown();
    if (doc.visibilityState === 'hidden' || visible.length === 0) return;
    const now = performance.now();
    const next = Math.min(...visible.map(({ animation }) => framesAround(now, animation.animationName).next));
    timer = setTimeout(draw, Math.max(0, next - now));
  }

  const observer = new IntersectionObserver((entries) => {
    for (const { target, isIntersecting } of entries) {
      if (isIntersecting) onScreen.add(target);
      else onScreen.delete(target);
    }
    prune();
    draw();
  });

  const hold = (animation: Animation) => {
    if (!isCssAnimation(animation) || held.has(animation) || !isEndless(animation)) return;
    const target = targetOf(animation);
    if (!target) return;
    animation.pause();
    animation.currentTime = framesAround(performance.now(), animation.animationName).at;
    held.set(animation, { animation, target });
    observer.observe(target);
  };

  // Only the animations of the element that started one (its pseudo-elements included), so that
  // a list of many dots costs one look per dot.
  const onStart = (event: Event) => {
    const element = event.target;
    if (element instanceof Element) element.getAnimations({ subtree: true }).forEach(hold);
  };
  const onCancel = () => {
    prune();
    schedule();
  };

  doc.addEventListener('animationstart', onStart);
  doc.addEventListener('animationcancel', onCancel);
  doc.addEventListener('visibilitychange', draw);
  doc.getAnimations().forEach(hold);

  return () => {
    doc.removeEventListener('animationstart', onStart);
    doc.removeEventListener('animationcancel', onCancel);
    doc.removeEventListener('visibilitychange', draw);
    if (timer !== undefined) clearTimeout(timer);
    observer.disconnect();
    for (const { animation } of held.values()) animation.play();
    held.clear();
    onScreen.clear();
  };
}
