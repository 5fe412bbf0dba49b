// The Execute view's output area: every output line whole, drawn through the row window a few
// rows at a time, and brought to its end with a smooth scroll whenever output is added.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useRowWindow, type RowWindow } from '../../lib/useRowWindow';
import { OutputLine, type OutputLineData } from './OutputLine';
import * as styles from './execStyles';
import { drawnRows, outputRowBuilder, type OutputRow } from './outputRows';

/** Outputs of more rows than this, about a thousand lines, draw only the rows near the screen. */
const WINDOW_ROWS = 16;
/** Characters of a line that fit the area's width, for a row's height until one is measured. */
const ESTIMATED_COLUMNS = 110;

function estimateRow(row: OutputRow): number {
  const lines = Math.max(row.breaks, Math.ceil((row.end - row.start) / ESTIMATED_COLUMNS), 1);
  return lines * styles.OUTPUT_LINE_PX;
}

/**
 * The engine's smooth scroll does not move past 2^24 px, where its single-precision scroll places
 * lose whole pixels: an area that tall goes to its end at once.
 */
const SMOOTH_SCROLL_LIMIT = 2 ** 24;

/**
 * Scrolls the area to its end with a smooth scroll. A windowed output far from its end first goes
 * at once to a screen above it: the rows in between are not drawn, and a glide over many screens
 * would take the engine its longest scroll.
 */
function scrollToEnd(output: RowWindow) {
  const area = output.ref.current;
  if (!area) return;
  const end = area.scrollHeight - area.clientHeight;
  if (area.scrollHeight >= SMOOTH_SCROLL_LIMIT) {
    area.scrollTop = end;
    output.scrolled();
    return;
  }
  if (output.windowed && end - area.scrollTop > area.clientHeight) {
    area.scrollTop = end - area.clientHeight;
    output.scrolled();
  }
  area.scrollTo?.({ top: area.scrollHeight, behavior: 'smooth' });
}

export function OutputArea({ lines, placeholder }: { lines: OutputLineData[]; placeholder: string }) {
  const [buildRows] = useState(outputRowBuilder);
  const rows = useMemo(() => drawnRows(buildRows(lines)), [buildRows, lines]);
  // The lines last scrolled to: new ones make this render the one the area scrolls after.
  const followed = useRef<OutputLineData[] | null>(null);
  const keyOf = useCallback((row: number) => rows[row].key, [rows]);
  const estimate = useCallback(
    (row: number) => estimateRow(rows[row]) + (row > 0 && rows[row].first ? styles.LINE_GAP : 0),
    [rows],
  );
  const output = useRowWindow({
    count: rows.length, keyOf, estimate, gap: 0, padding: styles.OUTPUT_PADDING, scrolls: true,
    enabled: rows.length > WINDOW_ROWS, atEnd: followed.current !== lines,
  });

  // Before the frame is drawn, so that the end drawn for the news is what shows.
  useLayoutEffect(() => {
    followed.current = lines;
    scrollToEnd(output);
  }, [lines]);

  return (
    <div ref={output.ref} style={output.windowed ? { ...styles.outputArea, ...output.style } : styles.outputArea} data-testid="output">
      {lines.length === 0 ? (
        <div style={styles.terminalPlaceholder}>{placeholder}</div>
      ) : (
        <>
          {output.leading && <div style={output.leading} />}
          {rows.slice(output.first, output.last + 1).map((row, drawn) => {
            const index = output.first + drawn;
            return <OutputLine key={row.key} row={row} spaced={index > 0 && row.first} />;
          })}
          {output.trailing && <div style={output.trailing} />}
        </>
      )}
    </div>
  );
}
