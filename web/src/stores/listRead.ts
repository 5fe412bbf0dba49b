// The agent reads that the stores share: one JSON GET with its time-out and failure texts, one
// read of a path at a time, and the list read that the four list stores use as their `fetch`.
import { AGENT_HTTP } from '../agent/base';
import { READ_TIMEOUT_MS, TimeoutError } from '../agent/request';
import { agentRequest } from '../agent/scheduler';

/** The text a failed request leaves in a store: the error's own message where it has one. */
export function failureText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/**
 * GET a path of the agent with no options but the abort signal; a non-2xx reply fails with
 * "HTTP <code>". The time-out covers the body too, so a reply that trickles in fails as well.
 */
export function getJson(path: string, kind: 'status' | 'read' = 'read'): Promise<unknown> {
  return agentRequest(kind, READ_TIMEOUT_MS, async (signal) => {
    const reply = await fetch(AGENT_HTTP + path, { signal });
    if (!reply.ok) throw new Error(`HTTP ${reply.status}`);
    return reply.json();
  });
}

/** What a run of a read ends with when the agent let it run out of time. */
export const UNANSWERED = Symbol('unanswered');

/** `UNANSWERED` for a failure that was a time-out, else nothing. */
export const endOf = (err: unknown) => (err instanceof TimeoutError ? UNANSWERED : undefined);

/**
 * Lets one run of `read` be out at a time. A call while one is out is answered by the one more
 * run that starts when it ends, shared by every call made meanwhile: each caller gets a read that
 * started after its call, and a storm of calls costs two reads, not one per call.
 *
 * A run that ends `UNANSWERED` answers the calls made meanwhile itself: the agent did not answer
 * them either, and asking again at once would only start another wait, and hide what the failed
 * one left to show until it ended too. The next call asks afresh.
 */
export function oneAtATime(read: () => Promise<typeof UNANSWERED | void>): () => Promise<void> {
  let out = false;
  let queued: { promise: Promise<void>; begin: (run: Promise<void>) => void } | null = null;
  const start = (): Promise<void> => {
    out = true;
    const run = read();
    // Registered before any caller's own, so the next run is out before a caller can ask again.
    const after = (end?: typeof UNANSWERED | void) => {
      out = false;
      const waiting = queued;
      queued = null;
      if (waiting) waiting.begin(end === UNANSWERED ? Promise.resolve() : start());
    };
    run.then(after, () => after());
    return run.then(() => {});
  };
  return () => {
    if (!out) return start();
    if (queued === null) {
      let begin!: (run: Promise<void>) => void;
      const promise = new Promise<void>((resolve) => (begin = resolve));
      queued = { promise, begin };
    }
    return queued.promise;
  };
}

/**
 * The agent answers the same read poll after poll. The returned function hands back the value it
 * was given last for an equal one, so a store keeps the object it holds and nothing that shows it
 * renders again for no change.
 */
export function heldWhileEqual<T>(): (value: T) => T {
  let held: { text: string; value: T } | null = null;
  return (value) => {
    const text = JSON.stringify(value);
    if (held === null || held.text !== text) held = { text, value };
    return held.value;
  };
}

/**
 * The list out of a reply body: a bare array, else the named member, else an empty list.
 * A null body is refused, because an agent that answers null has told us nothing.
 */
function acceptList(body: unknown, member: string): unknown {
  if (Array.isArray(body)) return body;
  if (body === null) throw new Error('The agent replied with null instead of a list');
  const value = (body as Record<string, unknown>)[member];
  return value === undefined || value === null ? [] : value;
}

export interface ListState {
  loading: boolean;
  error: string | null;
}

/**
 * Builds a store's `fetch`: one read of the path at a time (see oneAtATime), so a poll, a Refresh
 * and a socket event never put a second request to the same path on the wire. A `member` of
 * null takes the body whole.
 */
export function listRead<S extends ListState>(
  set: (partial: Partial<S>) => void,
  path: string,
  field: keyof S,
  member: string | null,
): () => Promise<void> {
  const keep = heldWhileEqual<unknown>();
  return oneAtATime(async () => {
    set({ loading: true, error: null } as Partial<S>);
    let outcome: Partial<S>;
    let end;
    try {
      const body = await getJson(path);
      outcome = { [field]: keep(member === null ? body : acceptList(body, member)), loading: false } as Partial<S>;
    } catch (err) {
      outcome = { error: failureText(err), loading: false } as Partial<S>;
      end = endOf(err);
    }
    // Outside the try, so that a throwing subscriber cannot turn a success into a second update.
    set(outcome);
    return end;
  });
}
