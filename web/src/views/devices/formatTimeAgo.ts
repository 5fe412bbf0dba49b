// "Last seen" texts for device cards: seconds, minutes, hours, then the calendar date.

// One formatter for every card: building the locale's date format is the slow part of a date text.
const calendarDate = new Intl.DateTimeFormat();

// A date holds at most 8.64e15 ms either side of 1970; the date formatter throws past that.
const LAST_VALID_MS = 8.64e15;

export function formatTimeAgo(value: unknown, now: number = Date.now()): string {
  if (!value) return 'Never';
  const time = typeof value === 'number' ? value : typeof value === 'string' ? Date.parse(value) : NaN;
  // Agents mark "never seen" with odd numbers (an Int64 minimum, -1e308): no date, so no text either.
  if (!(Math.abs(time) <= LAST_VALID_MS)) return 'Unknown';
  // Clocks of mesh devices drift a little; a time just ahead of ours still reads as now.
  const seconds = Math.max(0, Math.floor((now - time) / 1000));
  if (seconds < 60) return `${seconds}s ago`;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86400) return `${Math.floor(seconds / 3600)}h ago`;
  return calendarDate.format(time);
}
