// Byte counts as short texts: base 1024, one decimal, a trailing ".0" dropped.
const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatSize(bytes: number | null | undefined): string {
  // A count that is missing, not a number or below zero has nothing sensible to show but zero.
  if (!bytes || !Number.isFinite(bytes) || bytes < 0) return '0 B';
  // The unit is chosen by comparison, not by logarithm, so exact powers never land one unit low;
  // counts past the last unit stay in it rather than running off the list.
  let index = 0;
  while (index < UNITS.length - 1 && bytes >= Math.pow(1024, index + 1)) index += 1;
  const value = parseFloat((bytes / Math.pow(1024, index)).toFixed(1));
  return `${value} ${UNITS[index]}`;
}
