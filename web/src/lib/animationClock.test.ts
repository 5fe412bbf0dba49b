import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EVEN_FRAME_MS, framesAround, startAnimationClock } from './animationClock';

describe('framesAround', () => {
  it.each([
    // the glow's moments, in its first cycle and in a later one
    ['pulse-green', 2000, 0, 0, 157],
    ['pulse-green', 2000, 156, 0, 157],
    ['pulse-green', 2000, 499, 347, 500],
    ['pulse-green', 2000, 500, 500, 1000],
    ['pulse-green', 2000, 1600, 1500, 2000],
    ['pulse-green', 2000, 28_000 + 1000, 29_000, 29_157],
    // a glow of another length, at the same points of its cycle
    ['pulse-green', 4000, 700, 694, 1000],
    ['pulse-green', 4000, 3999, 3000, 4000],
    ['pulse-green', 1000, 1260, 1250, 1500],
    // any other animation, or one without a length, at an even pace
    ['spin', 800, 0, 0, EVEN_FRAME_MS],
    ['spin', 800, 1499, 1450, 1500],
    ['pulse-green', 0, 1499, 1450, 1500],
  ])('%s of %i ms at %i ms draws %i, then %i', (name, cycle, now, at, next) => {
    expect(framesAround(now, name, cycle)).toEqual({ at, next });
  });
});

// Just enough of a CSS animation, of the observer that reports what is on screen and of the
// document's animation list for the clock to run on.
class FakeAnimation {
  playState: AnimationPlayState = 'running';
  currentTime: number | null = null;
  readonly effect;
  constructor(readonly animationName: string, target: Element, iterations = Infinity, duration = 2000) {
    this.effect = { target, getComputedTiming: () => ({ iterations, duration }) };
  }
  pause() { this.playState = 'paused'; }
  play() { this.playState = 'running'; }
}

let observed: Set<Element>;
let report: (entries: { target: Element; isIntersecting: boolean }[]) => void;
class FakeObserver {
  constructor(callback: typeof report) { report = callback; }
  observe(target: Element) { observed.add(target); }
  unobserve(target: Element) { observed.delete(target); }
  disconnect() { observed.clear(); }
}

let animations: FakeAnimation[];
let stop: () => void;
let visibility: DocumentVisibilityState;

function dot(name = 'pulse-green', iterations = Infinity, duration = 2000) {
  const element = document.createElement('span');
  document.body.append(element);
  const animation = new FakeAnimation(name, element, iterations, duration);
  animations.push(animation);
  element.getAnimations = () => animations.filter((a) => a.effect.target === element) as unknown as Animation[];
  element.dispatchEvent(new Event('animationstart', { bubbles: true }));
  return { element, animation };
}
const onScreen = (element: Element, isIntersecting = true) => report([{ target: element, isIntersecting }]);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
  observed = new Set();
  animations = [];
  visibility = 'visible';
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  document.getAnimations = () => animations as unknown as Animation[];
  stop = startAnimationClock(document);
});

afterEach(() => {
  stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('startAnimationClock', () => {
  it('holds endless animations and draws them on screen at the chosen moments only', () => {
    const { element, animation } = dot();
    const spinner = dot('spin');
    expect(animation.playState).toBe('paused');
    onScreen(element);
    onScreen(spinner.element);
    vi.advanceTimersByTime(400);
    expect(animation.currentTime).toBe(347);
    expect(spinner.animation.currentTime).toBe(400);
    vi.advanceTimersByTime(100);
    expect(animation.currentTime).toBe(500);
  });

  it('draws a glow at the moments of the cycle its own timing gives', () => {
    const { element, animation } = dot('pulse-green', Infinity, 4000);
    onScreen(element);
    vi.advanceTimersByTime(800);
    expect(animation.currentTime).toBe(694);
    vi.advanceTimersByTime(200);
    expect(animation.currentTime).toBe(1000);
    vi.advanceTimersByTime(2000);
    expect(animation.currentTime).toBe(3000);
  });

  it('leaves animations that end on their own to the engine', () => {
    const { animation } = dot('fade-in', 1);
    expect(animation.playState).toBe('running');
    expect(observed.size).toBe(0);
  });

  it('draws nothing while the page is hidden or the animation is off screen', () => {
    const { element, animation } = dot();
    onScreen(element);
    visibility = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    vi.advanceTimersByTime(1000);
    expect(vi.getTimerCount()).toBe(0);

    visibility = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    expect(animation.currentTime).toBe(1000);
    onScreen(element, false);
    vi.advanceTimersByTime(600);
    expect(animation.currentTime).toBe(1000);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('lets go of animations whose element left the page', () => {
    const { element, animation } = dot();
    onScreen(element);
    element.remove();
    onScreen(element, false);
    expect(observed.has(element)).toBe(false);
    animation.currentTime = null;
    vi.advanceTimersByTime(1000);
    expect(animation.currentTime).toBeNull();
  });

  it('gives the animations back to the engine when stopped', () => {
    const { animation } = dot();
    stop();
    expect(animation.playState).toBe('running');
  });
});
