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

  it('reads a time slightly ahead as now', () => {
    expect(formatTimeAgo(NOW + 5000, NOW)).toBe('0s ago');
  });

  // Numbers past a date's range made the date formatter throw and took the whole view down.
  it.each([
    ['an unreadable text', 'yesterday-ish'],
    ['the Int64 minimum', -(2 ** 63)],
    ['-1e308', -1e308],
    ['1e308', 1e308],
    ['just past the first date', -8.64e15 - 1],
    ['an overflowed number', -Infinity],
    ['a list', [NOW]],
    ['an object', { toString: 1 }],
    ['true', true],
  ])('shows %s as Unknown', (_, value) => {
    expect(formatTimeAgo(value, NOW)).toBe('Unknown');
  });

  it('still dates the first and last moments a date can hold', () => {
    expect(formatTimeAgo(-8.64e15, NOW)).toBe(new Date(-8.64e15).toLocaleDateString());
    expect(formatTimeAgo(8.64e15, NOW)).toBe('0s ago');
  });
});
