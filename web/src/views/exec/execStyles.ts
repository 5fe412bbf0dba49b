// Layout styles of the Execute view; colours and fonts come from the design tokens.
import type { CSSProperties } from 'react';
import { smallCaps, spreadRow } from '../../lib/layoutStyles';

export const page: CSSProperties = {
  height: '100%',
  display: 'flex',
  flexDirection: 'column',
  maxWidth: 960,
};
export const header: CSSProperties = { display: 'flex', justifyContent: 'space-between' };
export const controls: CSSProperties = {
  display: 'flex',
  gap: 10,
  alignItems: 'center',
  marginBottom: 16,
  flexWrap: 'wrap',
};
export const deviceSelect: CSSProperties = { width: 260, flex: '0 0 260px' };
export const commandInput: CSSProperties = { fontFamily: 'var(--font-mono)', fontSize: 13, flex: 1 };
export const runButton: CSSProperties = { flexShrink: 0 };
export const spinnerInline: CSSProperties = {
  display: 'inline-block',
  width: 10,
  height: 10,
  border: '1.5px solid rgba(255,255,255,0.3)',
  borderTopColor: '#fff',
  borderRadius: '50%',
  animation: 'spin 0.7s linear infinite',
};
export const terminal: CSSProperties = {
  flex: 1,
  display: 'flex',
  flexDirection: 'column',
  background: '#0a0a0f',
  border: '1px solid var(--border)',
  borderRadius: 10,
  overflow: 'hidden',
  minHeight: 300,
};
export const terminalHeader: CSSProperties = {
  ...spreadRow,
  padding: '10px 16px',
  background: 'var(--bg-surface)',
  borderBottom: '1px solid var(--border)',
};
export const terminalTitle: CSSProperties = smallCaps;
export const terminalActions: CSSProperties = { display: 'flex', gap: 8, alignItems: 'center' };
export const histHint: CSSProperties = {
  fontSize: 11,
  color: 'var(--text-muted)',
  fontFamily: 'var(--font-mono)',
};
/** The output area's padding, and the height of one line of its text (12px at line height 1.6). */
export const OUTPUT_PADDING = 16;
export const OUTPUT_LINE_PX = 12 * 1.6;
/**
 * The gap between two output lines. A line is drawn in rows, and the rows of one line must touch,
 * so the gap is the top padding of a line's first row rather than the column's own.
 */
export const LINE_GAP = 2;
export const outputArea: CSSProperties = {
  flex: 1,
  overflowY: 'auto',
  padding: OUTPUT_PADDING,
  fontFamily: 'var(--font-mono)',
  fontSize: 12,
  lineHeight: 1.6,
  display: 'flex',
  flexDirection: 'column',
};
export const lineSpacing: CSSProperties = { paddingTop: LINE_GAP };
export const terminalPlaceholder: CSSProperties = {
  color: '#3a3a5a',
  fontStyle: 'italic',
  userSelect: 'none',
};
export const outputLine: CSSProperties = { display: 'flex', alignItems: 'flex-start' };
export const lineText: CSSProperties = { whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', minWidth: 0 };
export const prompt: CSSProperties = { color: 'var(--accent)', flexShrink: 0 };
export const stderrPrefix: CSSProperties = { color: '#92400e', flexShrink: 0 };
/** A prefix's room on a line's later rows: it takes the prefix's width and shows nothing. */
export const prefixRoom: CSSProperties = { visibility: 'hidden', userSelect: 'none' };

export const lineColours: Record<string, CSSProperties> = {
  info: { color: 'var(--text-accent)', opacity: 0.8 },
  stdout: { color: '#e2e8f0' },
  stderr: { color: '#fbbf24' },
  error: { color: 'var(--error)' },
};
