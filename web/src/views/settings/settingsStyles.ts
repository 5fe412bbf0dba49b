// Layout styles of the Settings view; colours and fonts come from the design tokens.
import type { CSSProperties } from 'react';
import { smallCaps, spreadRow } from '../../lib/layoutStyles';

export const styles = {
  page: { maxWidth: 640 },
  header: spreadRow,
  sections: { display: 'flex', flexDirection: 'column', gap: 20 },
  section: {
    background: 'var(--bg-surface)',
    border: '1px solid var(--border)',
    borderRadius: 12,
    overflow: 'hidden',
  },
  sectionTitle: {
    ...smallCaps,
    fontSize: 12,
    padding: '12px 16px 10px',
    borderBottom: '1px solid var(--border)',
  },
  sectionBody: { display: 'flex', flexDirection: 'column' },
  row: {
    ...spreadRow,
    padding: '11px 16px',
    borderBottom: '1px solid var(--border-subtle)',
    gap: 16,
  },
  rowLabel: { fontSize: 13, color: 'var(--text-secondary)', flexShrink: 0, minWidth: 140 },
  rowValueBox: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    flex: 1,
    justifyContent: 'flex-end',
    textAlign: 'right',
    overflow: 'hidden',
  },
  valueMono: { fontFamily: 'var(--font-mono)', fontSize: 12, color: 'var(--text-accent)' },
  valuePlain: { color: 'var(--text-primary)' },
  copyButton: {
    background: 'transparent',
    border: 'none',
    cursor: 'pointer',
    color: 'var(--text-muted)',
    padding: 2,
    display: 'flex',
    alignItems: 'center',
    flexShrink: 0,
    transition: 'color 120ms ease',
    outline: 'none',
  },
  tokenNote: { fontSize: 11, color: 'var(--text-muted)', padding: '8px 16px 12px' },
  linkRow: { padding: '12px 16px', display: 'flex', gap: 16 },
  link: {
    display: 'flex',
    alignItems: 'center',
    fontSize: 13,
    color: 'var(--text-accent)',
    textDecoration: 'none',
    transition: 'color 120ms ease',
  },
  externalIcon: { marginLeft: 4 },
} satisfies Record<string, CSSProperties>;
