// The operating-system badge of a device card.
import { shownText } from '../../lib/display';

const KNOWN: Record<string, { icon: string; label: string }> = {
  darwin: { icon: '🍎', label: 'macOS' },
  linux: { icon: '🐧', label: 'Linux' },
  windows: { icon: '🪟', label: 'Windows' },
};

export function OsBadge({ os }: { os: unknown }) {
  const value = shownText(os);
  if (!value) return null;
  const known = Object.hasOwn(KNOWN, value) ? KNOWN[value] : undefined;
  const icon = known?.icon ?? '💻';
  const label = known?.label ?? value;
  return (
    <span className="badge badge-os" style={{ fontSize: 11 }}>
      {icon} {label}
    </span>
  );
}
