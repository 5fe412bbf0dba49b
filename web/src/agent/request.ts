// Requests to the agent that end by a stated time. The engine opens at most six connections to
// the agent, so a request that is never answered must not keep one of them for good.

/**
 * Every GET of the agent, its body included, and the handshake of its event socket. An agent
 * that is busy or starved may take seconds to answer, and one that answers within 10 s is slow,
 * not gone: its answers are shown. Past this it counts as not answering, and the page says so well
 * within half a minute of its last answer (a status poll, 5 s, plus this). One read of a path is
 * out at a time, so a wedged agent holds at most one of the engine's connections per path.
 */
export const READ_TIMEOUT_MS = 12_000;

/**
 * A publish or a channel creation: a small JSON post that the agent answers at once. The user
 * can send these faster than a wedged agent fails them (the publish shortcut does not wait), so
 * they are bounded like reads, with more room since they change something.
 */
export const POST_TIMEOUT_MS = 10_000;

/**
 * A command run on a remote device, answered when it has ended. It may legitimately run long,
 * and the console has no cancel; five minutes is more than anyone waits at a console that shows
 * no output until the end, and a wedged agent then frees the console and its connection.
 */
export const EXEC_TIMEOUT_MS = 300_000;

/**
 * An upload: a minute, and a second more per MiB (a floor of 1 MiB/s to a loopback agent, which
 * takes the file in and sends it on by itself). A large file may take long; a wedged agent still
 * ends it in time proportionate to the file.
 */
export function uploadTimeoutMs(bytes: number): number {
  return 60_000 + Math.ceil(bytes / 2 ** 20) * 1000;
}

/** The failure text of a request that ran out of time. */
export function timeoutText(limitMs: number): string {
  return `Timed out: the agent did not answer within ${Math.round(limitMs / 1000)} s`;
}

/** The failure of a request that ran out of time, so that a caller can tell it from the others. */
export class TimeoutError extends Error {}

/**
 * Runs `work` (a request and the reading of its reply) under a signal that aborts it after
 * `limitMs`, and fails with the time-out text by then even if the engine does not honour the
 * abort. The signal is aborted when `work` ends too, so that an unread body frees its connection.
 */
export async function withTimeout<T>(limitMs: number, work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      const error = new TimeoutError(timeoutText(limitMs));
      reject(error);
      controller.abort(error);
    }, limitMs);
  });
  try {
    return await Promise.race([work(controller.signal), expired]);
  } finally {
    clearTimeout(timer);
    controller.abort();
  }
}
