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
 * The moments of each animation's cycle that are drawn, as fractions of the cycle, by animation
 * name; the cycle's length is the animation's own. The glow's keyframes ease in and out, so equal
 * steps of time would be wasted where it barely moves: it is drawn where it has moved on by a fifth
 * of its range (at a quarter of its cycle it is at four fifths), ten frames per cycle.
 */
export const MOMENTS: Readonly<Record<string, readonly number[]>> = {
  'pulse-green': [0, 0.0785, 0.123, 0.1735, 0.25, 0.5, 0.5785, 0.623, 0.6735, 0.75],
};
/** Other endless animations (the spinners turn at an even pace) are drawn every this many milliseconds. */
export const EVEN_FRAME_MS = 50;

/**
 * The latest drawn moment at or before `now`, and the next one after it, on the page's clock, of
 * the animation `name` whose cycle lasts `cycleMs`.
 */
export function framesAround(now: number, name: string, cycleMs: number): { at: number; next: number } {
  const moments = MOMENTS[name];
  if (!moments || !(cycleMs > 0)) {
    const at = Math.floor(now / EVEN_FRAME_MS) * EVEN_FRAME_MS;
    return { at, next: at + EVEN_FRAME_MS };
  }
  const start = Math.floor(now / cycleMs) * cycleMs;
  const offsets = moments.map((moment) => Math.round(moment * cycleMs));
  const offset = now - start;
  let index = 0;
  while (index + 1 < offsets.length && offsets[index + 1] <= offset) index++;
  const next = index + 1 < offsets.length ? start + offsets[index + 1] : start + cycleMs;
  return { at: start + offsets[index], next };
}

interface Held {
  animation: CSSAnimation;
  target: Element;
  /** One cycle's length as the animation's own timing gives it (the stylesheet's duration). */
  cycleMs: number;
}

const isCssAnimation = (animation: Animation): animation is CSSAnimation => 'animationName' in animation;
const targetOf = (animation: Animation) => (animation.effect as KeyframeEffect | null)?.target ?? null;
/** The moments around `now` of a held animation. */
const around = (now: number, { animation, cycleMs }: Held) => framesAround(now, animation.animationName, cycleMs);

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
    for (const entry of shown()) {
      const { at } = around(now, entry);
      if (entry.animation.currentTime !== at) entry.animation.currentTime = at;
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
    const next = Math.min(...visible.map((entry) => around(now, entry).next));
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
    if (!isCssAnimation(animation) || held.has(animation)) return;
    // Read once: each read of an animation's timing may make the engine bring its styles up to date.
    const timing = animation.effect?.getComputedTiming();
    const target = targetOf(animation);
    if (timing?.iterations !== Infinity || !target) return;
    const entry = { animation, target, cycleMs: Number(timing.duration) || 0 };
    animation.pause();
    animation.currentTime = around(performance.now(), entry).at;
    held.set(animation, entry);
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
