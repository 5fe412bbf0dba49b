// Layout styles of the Execute view; colours and fonts come from the design tokens.
import type { CSSProperties } from 'react';
import { smallCaps, spreadRow } from '../../lib/layoutStyles';

export const styles = {
  page: { height: '100%', display: 'flex', flexDirection: 'column', maxWidth: 960 },
  header: { display: 'flex', justifyContent: 'space-between' },
  controls: { display: 'flex', gap: 10, alignItems: 'center', marginBottom: 16, flexWrap: 'wrap' },
  deviceSelect: { width: 260, flex: '0 0 260px' },
  commandInput: { fontFamily: 'var(--font-mono)', fontSize: 13, flex: 1 },
  runButton: { flexShrink: 0 },
  spinnerInline: {
    display: 'inline-block',
    width: 10,
    height: 10,
    border: '1.5px solid rgba(255,255,255,0.3)',
    borderTopColor: '#fff',
    borderRadius: '50%',
    animation: 'spin 0.7s linear infinite',
  },
  terminal: {
    flex: 1,
    display: 'flex',
    flexDirection: 'column',
    background: '#0a0a0f',
    border: '1px solid var(--border)',
    borderRadius: 10,
    overflow: 'hidden',
    minHeight: 300,
  },
  terminalHeader: {
    ...spreadRow,
    padding: '10px 16px',
    background: 'var(--bg-surface)',
    borderBottom: '1px solid var(--border)',
  },
  terminalTitle: smallCaps,
  terminalActions: { display: 'flex', gap: 8, alignItems: 'center' },
  histHint: { fontSize: 11, color: 'var(--text-muted)', fontFamily: 'var(--font-mono)' },
  outputArea: {
    flex: 1,
    overflowY: 'auto',
    padding: 16,
    fontFamily: 'var(--font-mono)',
    fontSize: 12,
    lineHeight: 1.6,
    display: 'flex',
    flexDirection: 'column',
    gap: 2,
  },
  terminalPlaceholder: { color: '#3a3a5a', fontStyle: 'italic', userSelect: 'none' },
  outputLine: { display: 'flex', alignItems: 'flex-start' },
  lineText: { whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', minWidth: 0 },
  prompt: { color: 'var(--accent)', flexShrink: 0 },
  stderrPrefix: { color: '#92400e', flexShrink: 0 },
} satisfies Record<string, CSSProperties>;

export const lineColours: Record<string, CSSProperties> = {
  info: { color: 'var(--text-accent)', opacity: 0.8 },
  stdout: { color: '#e2e8f0' },
  stderr: { color: '#fbbf24' },
  error: { color: 'var(--error)' },
};
