// Byte counts as short texts: base 1024, one decimal, a trailing ".0" dropped.
const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

export function formatSize(bytes: number | null | undefined): string {
  if (!bytes) return '0 B';
  const index = Math.floor(Math.log(bytes) / Math.log(1024));
  const value = parseFloat((bytes / Math.pow(1024, index)).toFixed(1));
  return `${value} ${UNITS[index]}`;
}
