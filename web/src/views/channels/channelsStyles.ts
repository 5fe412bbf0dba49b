// Layout styles of the Channels view; colours and fonts come from the design tokens.
import type { CSSProperties } from 'react';
import { oneLine, smallCaps, spreadRow } from '../../lib/layoutStyles';

const panel: CSSProperties = {
  background: 'var(--bg-surface)',
  border: '1px solid var(--border)',
  borderRadius: 12,
  display: 'flex',
  flexDirection: 'column',
  overflow: 'hidden',
};

export const msgCard: CSSProperties = {
  background: 'var(--bg-elevated)',
  border: '1px solid var(--border)',
  borderRadius: 8,
  padding: '10px 14px',
  maxWidth: '85%',
  alignSelf: 'flex-start',
};

export const page: CSSProperties = {
  height: '100%',
  display: 'flex',
  flexDirection: 'column',
  maxWidth: 1100,
};
export const layout: CSSProperties = { flex: 1, minHeight: 0, display: 'flex', gap: 16 };
export const channelPanel: CSSProperties = { ...panel, width: 200, minWidth: 200 };
export const channelHeader: CSSProperties = {
  ...spreadRow,
  padding: '12px 14px 10px',
  borderBottom: '1px solid var(--border)',
};
export const channelTitle: CSSProperties = smallCaps;
export const createRow: CSSProperties = {
  display: 'flex',
  flexDirection: 'column',
  gap: 6,
  padding: '10px 12px',
  borderBottom: '1px solid var(--border)',
};
export const createInput: CSSProperties = { fontSize: 12, padding: '6px 10px' };
export const channelEmpty: CSSProperties = {
  fontSize: 12,
  color: 'var(--text-muted)',
  padding: 16,
  textAlign: 'center',
};
/** The channel list's padding and the gap between its buttons, which its window reckons with too. */
export const CHANNEL_LIST_PADDING = 8;
export const CHANNEL_GAP = 2;
export const channelList: CSSProperties = {
  flex: 1,
  overflowY: 'auto',
  padding: CHANNEL_LIST_PADDING,
  display: 'flex',
  flexDirection: 'column',
  gap: CHANNEL_GAP,
};
export const channelItem: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  gap: 6,
  width: '100%',
  padding: '7px 10px',
  borderRadius: 6,
  border: 'none',
  background: 'transparent',
  cursor: 'pointer',
  color: 'var(--text-secondary)',
  fontSize: 13,
  textAlign: 'left',
  transition: 'all 120ms ease',
};
export const channelItemActive: CSSProperties = {
  background: 'var(--accent-dim)',
  color: 'var(--text-accent)',
};
export const channelHash: CSSProperties = { color: 'var(--text-muted)', fontWeight: 600, flexShrink: 0 };
export const channelName: CSSProperties = { flex: 1, ...oneLine };
export const unreadBadge: CSSProperties = {
  background: 'var(--accent)',
  color: '#fff',
  borderRadius: 100,
  fontSize: 10,
  fontWeight: 600,
  padding: '1px 5px',
  flexShrink: 0,
};
export const feedPanel: CSSProperties = { ...panel, flex: 1, minHeight: 0 };
/** The feed's padding and the gap between its cards, which its window reckons with too. */
export const FEED_PADDING = 16;
export const FEED_GAP = 10;
export const messages: CSSProperties = {
  flex: 1,
  overflowY: 'auto',
  padding: FEED_PADDING,
  display: 'flex',
  flexDirection: 'column',
  gap: FEED_GAP,
};
// Layout containment keeps a card added to one run from sending the engine through the others.
// Paint containment would too, but it moves the cards' text by a fraction of a pixel.
export const run: CSSProperties = { display: 'flex', flexDirection: 'column', gap: FEED_GAP, contain: 'layout' };
export const noMessages: CSSProperties = { paddingTop: 60 };
export const publishBox: CSSProperties = {
  borderTop: '1px solid var(--border)',
  padding: '12px 16px',
  display: 'flex',
  flexDirection: 'column',
  gap: 8,
};
export const publishInput: CSSProperties = {
  resize: 'none',
  fontFamily: 'var(--font-mono)',
  fontSize: 12,
  lineHeight: 1.5,
};
export const publishButton: CSSProperties = { alignSelf: 'flex-end' };
export const msgCardSelf: CSSProperties = {
  ...msgCard,
  alignSelf: 'flex-end',
  background: 'var(--accent-dim)',
  border: '1px solid rgba(124, 58, 237, 0.3)',
};
export const msgHeader: CSSProperties = { display: 'flex', gap: 10, alignItems: 'center', marginBottom: 6 };
export const msgFrom: CSSProperties = { fontSize: 11, fontWeight: 600, color: 'var(--text-accent)' };
export const msgTime: CSSProperties = { fontSize: 10, color: 'var(--text-muted)' };
export const msgPre: CSSProperties = {
  fontFamily: 'var(--font-mono)',
  fontSize: 11,
  color: 'var(--text-primary)',
  margin: 0,
  whiteSpace: 'pre-wrap',
  wordBreak: 'break-all',
};
export const msgText: CSSProperties = {
  fontSize: 13,
  color: 'var(--text-primary)',
  margin: 0,
  overflowWrap: 'anywhere',
};
