// The command history kept in local storage: newest first, each command once, at most 20.
export const EXEC_HISTORY_KEY = 'lumenvale_exec_history';
export const EXEC_HISTORY_LIMIT = 20;

/**
 * The history as it is kept, whatever the storage holds: another version of the page or a hand
 * edit may have left anything there. Texts only, trimmed, none blank, each once (the newest
 * place), at most 20, in the stored order, newest first; anything else is left out. Storage that
 * cannot be read, or text that is not JSON, gives an empty history.
 */
export function loadExecHistory(): string[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(EXEC_HISTORY_KEY) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    const kept = new Set<string>();
    for (const entry of parsed) {
      if (typeof entry !== 'string') continue;
      const command = entry.trim();
      if (command) kept.add(command);
      if (kept.size === EXEC_HISTORY_LIMIT) break;
    }
    return [...kept];
  } catch {
    return [];
  }
}

export function saveExecHistory(history: readonly string[]): void {
  try {
    localStorage.setItem(EXEC_HISTORY_KEY, JSON.stringify(history.slice(0, EXEC_HISTORY_LIMIT)));
  } catch {
    // Full or denied storage only costs the history across visits; the console keeps working.
  }
}

/** The history after running `command`: it moves to the front, and the oldest entries fall off. */
export function withCommand(history: readonly string[], command: string): string[] {
  return [command, ...history.filter((entry) => entry !== command)].slice(0, EXEC_HISTORY_LIMIT);
}

/** Moves the browsing cursor (−1 = not browsing, 0 = newest) and gives the text to show. */
export function browseHistory(
  history: readonly string[],
  cursor: number,
  key: 'ArrowUp' | 'ArrowDown',
): { cursor: number; text: string } {
  const next = key === 'ArrowUp' ? Math.min(cursor + 1, history.length - 1) : Math.max(cursor - 1, -1);
  return { cursor: next, text: next >= 0 ? history[next] : '' };
}
