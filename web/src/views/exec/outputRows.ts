// The terminal's output lines cut into rows of bounded size, so that an output of any length, in
// many lines or in one, is drawn a few rows at a time through the row window.
import type { OutputLineData } from './OutputLine';

/**
 * Lines of text in one row, and its characters at most: a longer line is drawn as pieces of this,
 * one per row, each less than the longest text any view lays out in one piece. A row is some ten
 * screens high, so the window draws one or two of them at a time; and an output of millions of
 * lines is a few thousand rows, whose bookkeeping costs little beside the text itself.
 */
export const ROW_LINES = 256;
export const ROW_CHARS = 16_384;
/**
 * How far before a piece's end a blank is looked for to end it on, so that the seam between two
 * pieces of a long line falls where its text could wrap anyway.
 */
const SEAM_REACH = 512;

/** A stretch of one output line's text: `start` to `end`, its own line breaks kept. */
export interface OutputRow {
  line: OutputLineData;
  start: number;
  end: number;
  /** The first row of its output line: it carries the line's prefix. */
  first: boolean;
  /** Line breaks in the stretch, and its length: what its height is estimated from. */
  breaks: number;
  /** Which row it is, for as long as the output is not cleared: the key it is measured under. */
  key: string;
}

/** Where a piece of `text` that starts at `start` and may not pass `limit` ends. */
function pieceEnd(text: string, start: number, limit: number): number {
  for (let at = limit; at > limit - SEAM_REACH && at > start; at--) {
    if (text.charCodeAt(at - 1) === 0x20) return at;
  }
  // Never half of a surrogate pair.
  const last = text.charCodeAt(limit - 1);
  return last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit;
}

/** The rows of one output line, keyed under `serial`. */
function rowsOf(line: OutputLineData, serial: number): OutputRow[] {
  const { text } = line;
  const rows: OutputRow[] = [];
  let start = 0;
  do {
    let end = start;
    let breaks = 0;
    while (breaks < ROW_LINES && end < text.length) {
      const newline = text.indexOf('\n', end);
      const lineEnd = newline < 0 ? text.length : newline + 1;
      if (lineEnd - start > ROW_CHARS) {
        // A line too long for the row: the row ends before it, or, when it begins the row, is a piece of it.
        if (end === start) end = pieceEnd(text, start, start + ROW_CHARS);
        break;
      }
      end = lineEnd;
      if (newline >= 0) breaks += 1;
    }
    rows.push({ line, start, end, first: start === 0, breaks, key: `${serial}:${rows.length}` });
    start = end;
  } while (start < text.length);
  return rows;
}

/**
 * Builds the rows of a growing list of output lines. Lines are never changed once appended, so
 * each line's rows are worked out once and kept with it, under keys no other line's rows share.
 */
export function outputRowBuilder(): (lines: readonly OutputLineData[]) => OutputRow[] {
  const kept = new WeakMap<OutputLineData, OutputRow[]>();
  let serial = 0;
  return (lines) => {
    const rows: OutputRow[] = [];
    for (const line of lines) {
      let own = kept.get(line);
      if (!own) kept.set(line, (own = rowsOf(line, serial++)));
      for (const row of own) rows.push(row);
    }
    return rows;
  };
}

/**
 * Lines of output that one scroll box of the engine can hold: its layout stops at 2^25 px, and a
 * line is 19.2 px high. A little is kept back for the rows' gaps and for lines that wrap more than
 * their estimate.
 */
export const MOST_DRAWN_LINES = Math.floor((2 ** 25 / 19.2) * 0.95);
/** Characters of a line at the narrowest the console is drawn: the window's least width. */
const NARROWEST_COLUMNS = 70;

/** The lines a row takes on screen at most. */
const tallest = (row: OutputRow) => Math.max(row.breaks, Math.ceil((row.end - row.start) / NARROWEST_COLUMNS), 1);

/**
 * The rows the console draws: all of them, unless their lines pass what the engine can lay out;
 * then the newest that fit, after a note of the lines left out, since an output's end says how the
 * command ended.
 */
export function drawnRows(rows: OutputRow[]): OutputRow[] {
  let lines = 0;
  let from = rows.length;
  while (from > 0 && lines + tallest(rows[from - 1]) <= MOST_DRAWN_LINES) lines += tallest(rows[--from]);
  if (from === 0) return rows;
  let left = 0;
  for (let row = 0; row < from; row++) left += Math.max(rows[row].breaks, 1);
  const text = `… ${left.toLocaleString('en-US')} earlier lines are more than the console can draw`;
  const note: OutputRow = { line: { type: 'info', text }, start: 0, end: text.length, first: true, breaks: 0, key: `left:${from}` };
  return [note, ...rows.slice(from)];
}

/** A row's text. */
export const rowText = (row: OutputRow): string => row.line.text.slice(row.start, row.end);
