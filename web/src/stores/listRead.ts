// The agent reads that the stores share: one JSON GET with its failure texts, and the list read
// that the four list stores use as their `fetch`.
import { AGENT_HTTP } from '../agent/base';

/** The text a failed request leaves in a store: the error's own message where it has one. */
export function failureText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

/** GET a path of the agent with no options of its own; a non-2xx reply fails with "HTTP <code>". */
export async function getJson(path: string): Promise<unknown> {
  const reply = await fetch(AGENT_HTTP + path);
  if (!reply.ok) throw new Error(`HTTP ${reply.status}`);
  return reply.json();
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
 * Builds a store's `fetch`. Reads are not serialised: each one writes its own outcome when it
 * finishes, so the last read to finish decides the field. A `member` of null takes the body whole.
 */
export function listRead<S extends ListState>(
  set: (partial: Partial<S>) => void,
  path: string,
  field: keyof S,
  member: string | null,
): () => Promise<void> {
  return async () => {
    set({ loading: true, error: null } as Partial<S>);
    let outcome: Partial<S>;
    try {
      const body = await getJson(path);
      const value = member === null ? body : acceptList(body, member);
      outcome = { [field]: value, loading: false } as Partial<S>;
    } catch (err) {
      outcome = { error: failureText(err), loading: false } as Partial<S>;
    }
    // Outside the try, so that a throwing subscriber cannot turn a success into a second update.
    set(outcome);
  };
}
