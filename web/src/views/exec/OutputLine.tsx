// One line of the Execute view's terminal, with its kind's prefix and colour.
import { memo } from 'react';
import * as styles from './execStyles';

export type OutputKind = 'info' | 'stdout' | 'stderr' | 'error';

export interface OutputLineData {
  type: OutputKind;
  text: string;
}

const PROMPT = '❯\u00a0';
const STDERR_PREFIX = 'stderr\u00a0|\u00a0';

export const OutputLine = memo(function OutputLine({ line }: { line: OutputLineData }) {
  return (
    <div style={{ ...styles.outputLine, ...styles.lineColours[line.type] }} data-kind={line.type}>
      {line.type === 'info' && <span style={styles.prompt}>{PROMPT}</span>}
      {line.type === 'stderr' && <span style={styles.stderrPrefix}>{STDERR_PREFIX}</span>}
      <span style={styles.lineText}>{line.text}</span>
    </div>
  );
});
