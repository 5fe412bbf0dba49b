// The rule of the page's connections to the agent: who goes to the engine, what waits and in what
// order, when a bound starts, and a request let go while waiting or out.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type * as Scheduler from './scheduler';

let scheduler: typeof Scheduler;
// The module keeps the page's one count of connections: each test starts from a fresh one.
beforeEach(async () => {
  vi.resetModules();
  scheduler = await import('./scheduler');
});
afterEach(() => vi.useRealTimers());

/** A request held by the agent until `answer`; `sent` tells whether it reached the engine. */
function held(kind: Scheduler.RequestKind, name: string, log: string[], limitMs = 60_000, letGo?: AbortSignal) {
  let answer!: () => void;
  let engineSignal: AbortSignal | undefined;
  const outcome = scheduler.agentRequest(
    kind,
    limitMs,
    (signal) => {
      log.push(name);
      engineSignal = signal;
      return new Promise<string>((resolve, reject) => {
        answer = () => resolve(name);
        signal.addEventListener('abort', () => reject(signal.reason));
      });
    },
    letGo,
  );
  outcome.catch(() => {});
  return {
    outcome,
    answer: async () => {
      answer();
      await outcome;
    },
    get engineSignal() {
      return engineSignal;
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('who goes to the engine', () => {
  it.each([
    ['six reads: five go, the last connection is kept for the status read', ['read', 'read', 'read', 'read', 'read', 'read'], 5],
    ['six long requests: four go, so that the reads keep two', ['long', 'long', 'long', 'long', 'long', 'long'], 4],
    ['four long and three reads: one read goes beside them', ['long', 'long', 'long', 'long', 'read', 'read', 'read'], 5],
    ['five reads and the status read: all go, the engine full', ['read', 'read', 'read', 'read', 'read', 'status'], 6],
    ['four long, a read, then the status read: it finds its connection', ['long', 'long', 'long', 'long', 'read', 'status'], 6],
    ['the status read first: the others may then take every connection', ['status', 'read', 'read', 'read', 'read', 'read', 'read'], 6],
  ] as const)('%s', async (_name, kinds, going) => {
    const log: string[] = [];
    kinds.forEach((kind, i) => held(kind, `${kind} ${i}`, log));
    await settle();
    expect(log).toEqual(kinds.slice(0, going).map((kind, i) => `${kind} ${i}`));
  });

  it('never has more than six out, whatever is asked', async () => {
    const log: string[] = [];
    const requests = Array.from({ length: 30 }, (_, i) => held((['status', 'read', 'long'] as const)[i % 3], `r${i}`, log));
    await settle();
    expect(log).toHaveLength(6);
    for (const request of requests.slice(0, 6)) await request.answer();
    await settle();
    expect(log).toHaveLength(12);
  });
});

describe('what waits', () => {
  it('hands a freed connection to the status read, then to reads, then to long requests, each in the order asked', async () => {
    const log: string[] = [];
    const first = Array.from({ length: 4 }, (_, i) => held('long', `long ${i}`, log));
    const read = held('read', 'read 0', log);
    const status = held('status', 'status 0', log);
    // The engine is full: everything after this waits.
    held('long', 'long 4', log);
    held('read', 'read 1', log);
    held('read', 'read 2', log);
    held('status', 'status 1', log);
    await settle();
    expect(log).toEqual(['long 0', 'long 1', 'long 2', 'long 3', 'read 0', 'status 0']);

    await status.answer();
    await settle();
    expect(log.at(-1)).toBe('status 1');
    await first[0].answer();
    await settle();
    expect(log.at(-1)).toBe('read 1');
    await read.answer();
    await settle();
    expect(log.at(-1)).toBe('read 2');
    // Four long requests are still out besides the reads, and the fifth waits for one of them.
    await first[1].answer();
    await settle();
    expect(log.at(-1)).toBe('long 4');
  });

  it('lets a read past long requests that wait for their share', async () => {
    const log: string[] = [];
    for (let i = 0; i < 5; i++) held('long', `long ${i}`, log);
    held('read', 'read', log);
    await settle();
    expect(log).toEqual(['long 0', 'long 1', 'long 2', 'long 3', 'read']);
  });
});

describe('when a bound starts', () => {
  it('counts from when the request goes to the engine, not from when it was asked', async () => {
    vi.useFakeTimers();
    const log: string[] = [];
    const reads = Array.from({ length: 5 }, (_, i) => held('read', `read ${i}`, log, 12_000));
    const late = held('read', 'late', log, 12_000);
    // The waiting read's own bound has not begun: eleven seconds in the queue do not count.
    await vi.advanceTimersByTimeAsync(11_000);
    await reads[0].answer();
    expect(log.at(-1)).toBe('late');
    await vi.advanceTimersByTimeAsync(11_999);
    let failure: unknown = null;
    late.outcome.catch((err) => (failure = err));
    await vi.advanceTimersByTimeAsync(0);
    expect(failure).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('Timed out: the agent did not answer within 12 s');
  });

  it('frees the connection of a request that ran out of time for the next one', async () => {
    vi.useFakeTimers();
    const log: string[] = [];
    for (let i = 0; i < 4; i++) held('long', `long ${i}`, log, 24_000);
    held('long', 'next', log);
    await vi.advanceTimersByTimeAsync(23_999);
    expect(log).not.toContain('next');
    await vi.advanceTimersByTimeAsync(1);
    expect(log.at(-1)).toBe('next');
  });
});

describe('a request let go', () => {
  it('while waiting, is never sent and gives its place to the one behind it', async () => {
    const log: string[] = [];
    const out = Array.from({ length: 4 }, (_, i) => held('long', `long ${i}`, log));
    const closed = new AbortController();
    const command = held('long', 'closed view', log, 60_000, closed.signal);
    held('long', 'behind', log);
    closed.abort(new DOMException('The console closed', 'AbortError'));
    await expect(command.outcome).rejects.toThrow('The console closed');
    await out[0].answer();
    await settle();
    expect(log).toEqual(['long 0', 'long 1', 'long 2', 'long 3', 'behind']);
  });

  it('while out, is aborted at the engine and frees its connection at once', async () => {
    const log: string[] = [];
    const closed = new AbortController();
    const command = held('long', 'closed view', log, 60_000, closed.signal);
    for (let i = 0; i < 3; i++) held('long', `long ${i}`, log);
    held('long', 'next', log);
    await settle();
    expect(log).not.toContain('next');
    closed.abort();
    await expect(command.outcome).rejects.toThrow();
    expect(command.engineSignal?.aborted).toBe(true);
    await settle();
    expect(log.at(-1)).toBe('next');
  });

  it('already let go, is neither sent nor counted', async () => {
    const log: string[] = [];
    const closed = new AbortController();
    closed.abort();
    await expect(held('long', 'gone', log, 60_000, closed.signal).outcome).rejects.toThrow();
    for (let i = 0; i < 4; i++) held('long', `long ${i}`, log);
    await settle();
    expect(log).toEqual(['long 0', 'long 1', 'long 2', 'long 3']);
  });
});

describe('whenConnection', () => {
  it('grants at once, in the same task, when a connection is free; a second release frees nothing more', () => {
    const granted: string[] = [];
    const releases: Array<() => void> = [];
    for (let i = 0; i < 6; i++) scheduler.whenConnection('status', (release) => (granted.push(`s${i}`), releases.push(release)));
    expect(granted).toEqual(['s0', 's1', 's2', 's3', 's4', 's5']);
    scheduler.whenConnection('read', () => granted.push('read'));
    releases[0]();
    releases[0]();
    expect(granted.at(-1)).toBe('read');
    scheduler.whenConnection('read', () => granted.push('another'));
    expect(granted.at(-1)).toBe('read');
  });
});
