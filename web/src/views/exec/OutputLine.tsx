// One row of the Execute view's terminal: a stretch of an output line, in its kind's colour, with
// the line's prefix on its first row.
import { memo, type CSSProperties } from 'react';
import * as styles from './execStyles';
import { rowText, type OutputRow } from './outputRows';

export type OutputKind = 'info' | 'stdout' | 'stderr' | 'error';

export interface OutputLineData {
  type: OutputKind;
  text: string;
}

const PREFIXES: Partial<Record<OutputKind, { text: string; style: CSSProperties; room: CSSProperties }>> = {
  info: { text: '❯\u00a0', style: styles.prompt, room: { ...styles.prompt, ...styles.prefixRoom } },
  stderr: { text: 'stderr\u00a0|\u00a0', style: styles.stderrPrefix, room: { ...styles.stderrPrefix, ...styles.prefixRoom } },
};

/**
 * `spaced`: the row begins an output line that follows another, and takes the lines' gap above
 * it. The other rows of a line carry its prefix's room, unseen, so that its text stands in one
 * column as if it were drawn whole.
 */
export const OutputLine = memo(function OutputLine({ row, spaced }: { row: OutputRow; spaced: boolean }) {
  const { type } = row.line;
  const prefix = PREFIXES[type];
  return (
    <div style={{ ...styles.outputLine, ...styles.lineColours[type], ...(spaced ? styles.lineSpacing : null) }} data-kind={type}>
      {prefix && (
        <span style={row.first ? prefix.style : prefix.room} aria-hidden={row.first ? undefined : true}>
          {prefix.text}
        </span>
      )}
      <span style={styles.lineText}>{rowText(row)}</span>
    </div>
  );
});
