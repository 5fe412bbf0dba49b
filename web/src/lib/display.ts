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
