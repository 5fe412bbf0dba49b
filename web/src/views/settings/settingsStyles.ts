// Layout styles of the Settings view; colours and fonts come from the design tokens.
import type { CSSProperties } from 'react';
import { smallCaps, spreadRow } from '../../lib/layoutStyles';

export const page: CSSProperties = { maxWidth: 640 };
export const header: CSSProperties = spreadRow;
export const sections: CSSProperties = { display: 'flex', flexDirection: 'column', gap: 20 };
export const section: CSSProperties = {
  background: 'var(--bg-surface)',
  border: '1px solid var(--border)',
  borderRadius: 12,
  overflow: 'hidden',
};
export const sectionTitle: CSSProperties = {
  ...smallCaps,
  fontSize: 12,
  padding: '12px 16px 10px',
  borderBottom: '1px solid var(--border)',
};
export const sectionBody: CSSProperties = { display: 'flex', flexDirection: 'column' };
export const row: CSSProperties = {
  ...spreadRow,
  padding: '11px 16px',
  borderBottom: '1px solid var(--border-subtle)',
  gap: 16,
};
export const rowLabel: CSSProperties = {
  fontSize: 13,
  color: 'var(--text-secondary)',
  flexShrink: 0,
  minWidth: 140,
};
export const rowValueBox: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  flex: 1,
  justifyContent: 'flex-end',
  textAlign: 'right',
  overflow: 'hidden',
};
export const valueMono: CSSProperties = {
  fontFamily: 'var(--font-mono)',
  fontSize: 12,
  color: 'var(--text-accent)',
};
export const valuePlain: CSSProperties = { color: 'var(--text-primary)' };
export const copyButton: CSSProperties = {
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
};
export const tokenNote: CSSProperties = {
  fontSize: 11,
  color: 'var(--text-muted)',
  padding: '8px 16px 12px',
};
export const linkRow: CSSProperties = { padding: '12px 16px', display: 'flex', gap: 16 };
export const link: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  fontSize: 13,
  color: 'var(--text-accent)',
  textDecoration: 'none',
  transition: 'color 120ms ease',
};
export const externalIcon: CSSProperties = { marginLeft: 4 };
