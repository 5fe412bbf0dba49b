// Requests to the agent that end by a stated time, counted from when each goes to the engine
// (scheduler.ts hands them over): a request that is never answered must not keep one of the
// engine's few connections to the agent for good.

/**
 * Every GET of the agent, its body included, and the handshake of its event socket. An agent
 * that is busy or starved may take seconds to answer, and one that answers within 10 s is slow,
 * not gone: its answers are shown. Past this it counts as not answering, and the page says so well
 * within half a minute of its last answer (a status poll, 5 s, plus this). One read of a path is
 * out at a time, so a wedged agent holds at most one of the engine's connections per path.
 */
export const READ_TIMEOUT_MS = 12_000;

/**
 * A publish or a channel creation: a small JSON post that the agent answers at once. It is two
 * exchanges with the agent, the engine's preflight and the post itself, and an agent that takes
 * nearly a read's bound over each still answers: a post given less room than a read would be
 * delivered and yet reported as not sent (a publish without its echo) while the page shows the
 * agent online. The user can send these faster than a wedged agent fails them (the publish
 * shortcut does not wait); the scheduler keeps them to the long requests' share of connections.
 */
export const POST_TIMEOUT_MS = 2 * READ_TIMEOUT_MS;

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
 * `limitMs`, or when `letGo` aborts, and fails by then with the time-out text, or the reason of
 * `letGo`, even if the engine does not honour the abort. The signal is aborted when `work` ends
 * too, so that an unread body frees its connection.
 */
export async function withTimeout<T>(
  limitMs: number,
  work: (signal: AbortSignal) => Promise<T>,
  letGo?: AbortSignal,
): Promise<T> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  let onLetGo: (() => void) | undefined;
  const ended = new Promise<never>((_, reject) => {
    const end = (error: unknown) => {
      reject(error);
      controller.abort(error);
    };
    timer = setTimeout(() => end(new TimeoutError(timeoutText(limitMs))), limitMs);
    if (letGo) {
      onLetGo = () => end(letGo.reason);
      if (letGo.aborted) onLetGo();
      else letGo.addEventListener('abort', onLetGo, { once: true });
    }
  });
  try {
    return await Promise.race([work(controller.signal), ended]);
  } finally {
    clearTimeout(timer);
    if (onLetGo) letGo?.removeEventListener('abort', onLetGo);
    controller.abort();
  }
}
