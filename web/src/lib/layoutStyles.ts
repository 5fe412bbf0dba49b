// Style pieces that many views' layouts repeat; each view still writes its own layout beside it.
import type { CSSProperties } from 'react';

/** A row with its ends at the two sides, centred across. */
export const spreadRow: CSSProperties = { display: 'flex', alignItems: 'center', justifyContent: 'space-between' };

/** One line of text, cut with an ellipsis where it does not fit. */
export const oneLine: CSSProperties = { whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' };

/** The small capitals over a panel or a group. */
export const smallCaps: CSSProperties = {
  fontSize: 11,
  fontWeight: 600,
  color: 'var(--text-muted)',
  textTransform: 'uppercase',
  letterSpacing: '0.08em',
};
