// Last-seen texts at the edges of each unit.
import { describe, expect, it } from 'vitest';
import { formatTimeAgo } from './formatTimeAgo';

const NOW = Date.UTC(2026, 5, 15, 12, 0, 0);

describe('formatTimeAgo', () => {
  it.each([
    [0, '0s ago'],
    [59, '59s ago'],
    [60, '1m ago'],
    [3599, '59m ago'],
    [3600, '1h ago'],
    [86399, '23h ago'],
  ])('shows %d seconds as %s', (seconds, text) => {
    expect(formatTimeAgo(NOW - seconds * 1000, NOW)).toBe(text);
    expect(formatTimeAgo(new Date(NOW - seconds * 1000).toISOString(), NOW)).toBe(text);
  });

  it('shows the calendar date from one day on', () => {
    const then = NOW - 86400 * 1000;
    expect(formatTimeAgo(then, NOW)).toBe(new Date(then).toLocaleDateString());
  });

  it.each([[undefined], [null], [0], ['']])('shows %s as Never', (value) => {
    expect(formatTimeAgo(value, NOW)).toBe('Never');
  });

  it('reads a time slightly ahead as now and an unreadable one as unknown', () => {
    expect(formatTimeAgo(NOW + 5000, NOW)).toBe('0s ago');
    expect(formatTimeAgo('yesterday-ish', NOW)).toBe('Unknown');
  });
});
