// Turns agent values of any shape into texts and list keys that React can always render.

/** A value as display text: absent or null gives the fallback, objects their JSON text. */
export function asText(value: unknown, fallback = ''): string {
  if (value === undefined || value === null) return fallback;
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return fallback;
    }
  }
  return String(value);
}

/**
 * The most characters of one agent text that a view lays out: far more than the widest one-line
 * box of any window can show, so the cut is never seen, yet a text of megabytes costs no more to
 * draw than a line. A message card's body wraps over many lines, so more. (A command's output is
 * shown whole: the console draws it a few rows at a time.)
 */
export const LINE_LIMIT = 1_000;
export const BLOCK_LIMIT = 20_000;

/** The text cut to `limit` characters, ending in "…" when cut; never a half of a surrogate pair. */
export function clipText(text: string, limit: number = LINE_LIMIT): string {
  if (text.length <= limit) return text;
  let end = limit - 1;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return `${text.slice(0, end)}…`;
}

/** An agent value as the text a view shows: `asText`, cut to what a line can hold. */
export function shownText(value: unknown, fallback = '', limit: number = LINE_LIMIT): string {
  return clipText(asText(value, fallback), limit);
}

/** Whether two records hold the same members with the same values: a poll's copy of an unchanged record. */
export function sameFields(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const aKeys = Object.keys(a);
  if (aKeys.length !== Object.keys(b).length) return false;
  return aKeys.every((key) => Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/**
 * One key per item, from its identity where it has one. The agent may repeat or omit ids, and
 * React mixes up rows that share a key, so a repeated or missing identity falls back to the position.
 */
export function listKeys<T>(items: readonly T[], identity: (item: T) => unknown): string[] {
  const seen = new Set<string>();
  return items.map((item, index) => {
    const id = identity(item);
    const key = id === undefined || id === null ? `#${index}` : `=${asText(id)}`;
    if (seen.has(key)) return `#${index}`;
    seen.add(key);
    return key;
  });
}
