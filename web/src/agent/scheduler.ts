// The one owner of the page's connections to the agent. Every request to the agent, and the
// event socket's handshake, asks here for a connection first. The rule: of the engine's six, long
// requests take at most four, one is always left for the status read, and reads take any other.
// A request holds its connection from when it goes to the engine until its outcome is known, and
// its bound counts from then. What finds none waits here, where the page can see it, rather than
// in the engine's queue: the status read first, then reads, then long requests, each in the order
// asked; a request let go while waiting leaves the queue.
import { withTimeout } from './request';

/**
 * Connections the engine opens to one host; it queues any request beyond them out of our sight,
 * and a request's bound would then run out in that queue. The event socket holds one while its
 * handshake runs and none once it is open; a request let go frees its connection at once.
 */
export const ENGINE_CONNECTIONS = 6;

/**
 * Long requests out at once: commands, publishes, channel creations and uploads, which the agent
 * may hold for long. The rest are the reads': the status read's own and at least one more.
 */
export const LONG_LIMIT = 4;

/**
 * `status`: the status read, which tells whether the agent answers at all, so it is never kept
 * waiting: a connection is always left free for it. `read`: a list read or the socket's handshake.
 * `long`: anything the agent may hold.
 */
export type RequestKind = 'status' | 'read' | 'long';

/** Who goes first when a connection frees: the status read, then reads, then long requests. */
const ORDER: readonly RequestKind[] = ['status', 'read', 'long'];

const out: Record<RequestKind, number> = { status: 0, read: 0, long: 0 };
const waiting: Record<RequestKind, Array<() => void>> = { status: [], read: [], long: [] };

function fits(kind: RequestKind): boolean {
  const taken = out.status + out.read + out.long;
  // The status read's connection is left free for it while it is not out.
  const kept = kind === 'status' || out.status > 0 ? 0 : 1;
  if (taken + kept >= ENGINE_CONNECTIONS) return false;
  return kind !== 'long' || out.long < LONG_LIMIT;
}

// A kind that does not fit leaves nothing that comes after it room to go either.
function grantWaiting(): void {
  for (const kind of ORDER) {
    const queue = waiting[kind];
    while (queue.length > 0 && fits(kind)) queue.shift()!();
  }
}

/**
 * Calls `granted` with the release of a connection of `kind`: at once when one is free for it
 * (so a caller can act in the same task), else when one frees and everything before it has gone.
 * Releasing twice frees one connection. An abort of `signal` while waiting gives up the place,
 * and `granted` is never called.
 */
export function whenConnection(kind: RequestKind, granted: (release: () => void) => void, signal?: AbortSignal): void {
  const take = () => {
    signal?.removeEventListener('abort', leave);
    out[kind] += 1;
    let held = true;
    granted(() => {
      if (!held) return;
      held = false;
      out[kind] -= 1;
      grantWaiting();
    });
  };
  const leave = () => {
    const queue = waiting[kind];
    const place = queue.indexOf(take);
    if (place >= 0) queue.splice(place, 1);
  };
  if (signal?.aborted) return;
  if (waiting[kind].length === 0 && fits(kind)) return take();
  waiting[kind].push(take);
  signal?.addEventListener('abort', leave, { once: true });
}

/**
 * Sends one request to the agent: waits for a connection of `kind`, then runs `work` (the fetch
 * and the reading of its reply) under a bound of `limitMs` that starts only now, when the request
 * goes to the engine. The connection is held until `work` ends or its bound runs out. An abort of
 * `signal`, waiting or out, lets the request go and fails it with the signal's reason.
 */
export function agentRequest<T>(
  kind: RequestKind,
  limitMs: number,
  work: (signal: AbortSignal) => Promise<T>,
  signal?: AbortSignal,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    if (signal?.aborted) return reject(signal.reason);
    const gaveUp = () => reject(signal!.reason);
    signal?.addEventListener('abort', gaveUp, { once: true });
    whenConnection(
      kind,
      (release) => {
        signal?.removeEventListener('abort', gaveUp);
        // Released before the caller hears, so that a request it sends next finds the connection.
        withTimeout(limitMs, work, signal).then(
          (value) => {
            release();
            resolve(value);
          },
          (err: unknown) => {
            release();
            reject(err);
          },
        );
      },
      signal,
    );
  });
}
