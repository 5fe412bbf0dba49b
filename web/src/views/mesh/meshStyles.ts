// Layout styles of the Mesh view; colours and fonts come from the design tokens.
import type { CSSProperties } from 'react';
import { oneLine, smallCaps, spreadRow } from '../../lib/layoutStyles';

export const page: CSSProperties = {
  height: '100%',
  display: 'flex',
  flexDirection: 'column',
  maxWidth: 1100,
};
export const header: CSSProperties = spreadRow;
export const layout: CSSProperties = { flex: 1, minHeight: 0, display: 'flex', gap: 16 };
export const graphContainer: CSSProperties = {
  flex: 1,
  background: 'var(--bg-surface)',
  border: '1px solid var(--border)',
  borderRadius: 12,
  overflow: 'hidden',
  minHeight: 300,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
};
export const errorText: CSSProperties = { color: 'var(--error)', fontSize: 12 };
export const statsPanel: CSSProperties = {
  width: 220,
  minWidth: 220,
  background: 'var(--bg-surface)',
  border: '1px solid var(--border)',
  borderRadius: 12,
  padding: 16,
  overflowY: 'auto',
};
export const statsPanelTitle: CSSProperties = { ...smallCaps, marginBottom: 12 };
export const noNodes: CSSProperties = { fontSize: 12, color: 'var(--text-muted)', padding: '12px 0' };
export const nodeList: CSSProperties = { display: 'flex', flexDirection: 'column', gap: 10 };
export const nodeItem: CSSProperties = {
  display: 'flex',
  flexDirection: 'column',
  gap: 4,
  padding: 10,
  background: 'var(--bg-base)',
  borderRadius: 8,
  border: '1px solid var(--border)',
};
export const nodeItemHeader: CSSProperties = { display: 'flex', alignItems: 'center', gap: 8 };
export const nodeItemName: CSSProperties = {
  fontSize: 12,
  fontWeight: 600,
  color: 'var(--text-primary)',
  ...oneLine,
};
export const nodeItemMeta: CSSProperties = {
  paddingLeft: 16,
  fontFamily: 'var(--font-mono)',
  fontSize: 11,
  color: 'var(--text-accent)',
};
export const nodeItemStats: CSSProperties = { display: 'flex', gap: 6, paddingLeft: 16, flexWrap: 'wrap' };
export const statChip: CSSProperties = {
  fontSize: 10,
  color: 'var(--text-muted)',
  fontFamily: 'var(--font-mono)',
  background: 'var(--bg-elevated)',
  padding: '2px 6px',
  borderRadius: 4,
};
export const legend: CSSProperties = { display: 'flex', gap: 20, marginTop: 12, flexWrap: 'wrap' };
export const legendItem: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 8,
  fontSize: 11,
  color: 'var(--text-muted)',
};
export const graph: CSSProperties = { display: 'block' };
export const nodeName: CSSProperties = {
  fill: 'var(--text-primary)',
  fontSize: 11,
  fontFamily: 'var(--font-sans)',
  fontWeight: 600,
};
export const nodeAddress: CSSProperties = { fill: '#64748b', fontSize: 9, fontFamily: 'var(--font-mono)' };
export const halo: CSSProperties = { filter: 'blur(4px)' };
