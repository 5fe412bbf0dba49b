// The state of one transfer as a coloured badge.
import { shownText } from '../../lib/display';

const KNOWN: Record<string, { label: string; tone: string }> = {
  completed: { label: 'Completed', tone: 'badge-online' },
  failed: { label: 'Failed', tone: 'badge-offline' },
  pending: { label: 'Pending', tone: 'badge-accent' },
  in_progress: { label: 'In Progress', tone: 'badge-accent' },
  sending: { label: 'Sending', tone: 'badge-accent' },
};

export function TransferStatusBadge({ status }: { status: unknown }) {
  const value = shownText(status);
  const known = Object.hasOwn(KNOWN, value) ? KNOWN[value] : undefined;
  const label = known?.label ?? value;
  const tone = known?.tone ?? 'badge-offline';
  return <span className={`badge ${tone}`}>{label}</span>;
}
