// The transfers the agent reports, sent and received, each with its state.
import { memo, type CSSProperties } from 'react';
import { readTransfer, TRANSFER_KEYS, pick } from '../../agent/records';
import { listKeys, sameFields, shownText } from '../../lib/display';
import { useRowWindow, WINDOW_FROM } from '../../lib/useRowWindow';
import { formatSize } from '../../lib/formatSize';
import { oneLine, spreadRow } from '../../lib/layoutStyles';
import { FileIcon } from './icons';
import { TransferStatusBadge } from './TransferStatusBadge';

const ROW_GAP = 8;
// A row's height before one is measured: two lines of text in the row's padding.
const estimateRow = () => 60;
// Every row is two lines of text, cut to one line each: one size for all.
const oneShape = () => 0;

const styles = {
  section: { marginTop: 8 },
  header: { ...spreadRow, marginBottom: 12 },
  title: {
    fontSize: 13, fontWeight: 600, color: 'var(--text-secondary)', textTransform: 'uppercase',
    letterSpacing: '0.06em',
  },
  empty: { paddingTop: 40, paddingBottom: 40 },
  list: { display: 'flex', flexDirection: 'column', gap: ROW_GAP },
  row: {
    display: 'flex', alignItems: 'center', gap: 12, background: 'var(--bg-surface)',
    border: '1px solid var(--border)', borderRadius: 8, padding: '10px 14px',
  },
  text: { flex: 1, display: 'flex', flexDirection: 'column', gap: 2, minWidth: 0 },
  name: {
    fontSize: 13, fontWeight: 500, color: 'var(--text-primary)', ...oneLine,
  },
  meta: { fontSize: 11, color: 'var(--text-muted)', fontFamily: 'var(--font-mono)' },
} satisfies Record<string, CSSProperties>;

// Every poll brings new record objects; a row whose record holds the same values is not drawn again.
const TransferRow = memo(function TransferRow({ transfer }: { transfer: unknown }) {
  const { fileName, from, to, size, status } = readTransfer(transfer);
  const name = shownText(fileName, 'Unknown file');
  // Only a number or a numeric text is a size: anything else has no size part (and a value that
  // cannot be made a number would throw).
  const bytes = typeof size === 'number' ? size : typeof size === 'string' ? Number(size) : NaN;
  const sizePart = bytes > 0 ? ` · ${formatSize(bytes)}` : '';
  return (
    <div style={styles.row}>
      <FileIcon color="var(--text-muted)" />
      <div style={styles.text}>
        <span style={styles.name}>{name}</span>
        <span style={styles.meta}>{shownText(from, '—')} → {shownText(to, '—')}{sizePart}</span>
      </div>
      <TransferStatusBadge status={status} />
    </div>
  );
}, (prev, next) => sameFields(prev.transfer, next.transfer));

function HistoryBody({ transfers }: { transfers: unknown[] }) {
  if (transfers.length === 0) {
    return (
      <div className="empty-state" style={styles.empty}>
        <div className="icon">📂</div>
        <h3>No transfers yet</h3>
        <p>Files you send or receive will appear here.</p>
      </div>
    );
  }
  return <HistoryList transfers={transfers} />;
}

function HistoryList({ transfers }: { transfers: unknown[] }) {
  const view = useRowWindow({
    count: transfers.length, keyOf: oneShape, estimate: estimateRow, gap: ROW_GAP, enabled: transfers.length > WINDOW_FROM,
  });
  const keys = listKeys(transfers, (transfer) => pick(transfer, TRANSFER_KEYS.id));
  const style = view.windowed ? { ...styles.list, ...view.style } : styles.list;
  const rows = [];
  for (let i = view.first; i <= view.last; i++) rows.push(<TransferRow key={keys[i]} transfer={transfers[i]} />);
  return <div ref={view.ref} style={style} data-testid="transfer-list">{rows}</div>;
}

export function TransferHistory({ transfers, loading, onRefresh }: {
  transfers: unknown[]; loading: boolean; onRefresh: () => void;
}) {
  return (
    <section style={styles.section}>
      <div style={styles.header}>
        <span style={styles.title}>Transfer History</span>
        <button type="button" className="btn btn-ghost btn-sm" disabled={loading} onClick={onRefresh}>Refresh</button>
      </div>
      <HistoryBody transfers={transfers} />
    </section>
  );
}
