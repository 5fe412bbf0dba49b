// The device token as the Settings view shows it: never whole, never revealing its length.
const BULLET = '\u2022';

export function maskToken(token: string | null | undefined): string {
  if (!token) return '—';
  const chars = Array.from(token);
  if (chars.length <= 8) return BULLET.repeat(8);
  return `${chars.slice(0, 4).join('')}${BULLET.repeat(12)}${chars.slice(-4).join('')}`;
}
