// Output lines cut into rows: whole, in order, each row bounded, and the seams of a long line.
import { describe, expect, it } from 'vitest';
import type { OutputLineData } from './OutputLine';
import { drawnRows, MOST_DRAWN_LINES, outputRowBuilder, ROW_CHARS, ROW_LINES, rowText } from './outputRows';

const stdout = (text: string): OutputLineData => ({ type: 'stdout', text });
const lines = (count: number, from = 1) => Array.from({ length: count }, (_, i) => `line ${from + i}\n`).join('');

describe('output rows', () => {
  it.each([
    ['an empty text', '', ['']],
    ['one short line', 'ok', ['ok']],
    ['a row of lines, its last break kept', lines(3), [lines(3)]],
    ['lines past a row: the next row takes the rest', lines(ROW_LINES + 2), [lines(ROW_LINES), lines(2, ROW_LINES + 1)]],
    ['a line longer than a row: pieces of it, each its own row', 'a'.repeat(ROW_CHARS * 2 + 5), ['a'.repeat(ROW_CHARS), 'a'.repeat(ROW_CHARS), 'aaaaa']],
    ['a long line after short ones: they end their row before it', `ok\n${'b'.repeat(ROW_CHARS + 1)}`, ['ok\n', 'b'.repeat(ROW_CHARS), 'b']],
    ['a long line with blanks: its pieces end after a blank near the limit', `${'w'.repeat(ROW_CHARS - 10)} ${'v'.repeat(20)}`, [`${'w'.repeat(ROW_CHARS - 10)} `, 'v'.repeat(20)]],
    ['a pair of surrogates at the limit: never cut in half', `${'c'.repeat(ROW_CHARS - 1)}😀tail`, ['c'.repeat(ROW_CHARS - 1), '😀tail']],
  ])('%s', (_name, text, expected) => {
    const rows = outputRowBuilder()([stdout(text)]);
    expect(rows.map(rowText)).toEqual(expected);
    expect(rows.map((row) => row.first)).toEqual(expected.map((_, i) => i === 0));
  });

  it('keeps every character of a large output in order, in bounded rows under keys of their own', () => {
    const text = Array.from({ length: 20_000 }, (_, i) => (i % 97 === 0 ? 'z'.repeat(20_000) : `step ${i}`)).join('\n');
    const build = outputRowBuilder();
    const output = [{ type: 'info', text: '$ make' } as const, stdout(text), { type: 'stderr', text: 'failed' } as const];
    const rows = build(output);
    expect(rows.filter((row) => row.line === output[1]).map(rowText).join('')).toBe(text);
    for (const row of rows) {
      expect(row.end - row.start).toBeLessThanOrEqual(ROW_CHARS);
      expect(row.breaks).toBeLessThanOrEqual(ROW_LINES);
    }
    expect(new Set(rows.map((row) => row.key)).size).toBe(rows.length);
    // Appending keeps the rows worked out before, and gives the new ones new keys.
    const more = build([...output, stdout('done')]);
    expect(more.slice(0, rows.length)).toEqual(rows);
    expect(rows.map((row) => row.key)).not.toContain(more.at(-1)!.key);
  });

  it('draws all of an output the engine can lay out, and of a longer one its newest lines after a note of the rest', () => {
    const build = outputRowBuilder();
    const fits = build([stdout('x\n'.repeat(MOST_DRAWN_LINES - 1000))]);
    expect(drawnRows(fits)).toBe(fits);

    const rows = build([stdout('x\n'.repeat(MOST_DRAWN_LINES + 5 * ROW_LINES)), stdout('the end')]);
    const drawn = drawnRows(rows);
    expect(drawn.slice(1)).toEqual(rows.slice(6));
    expect(drawn[0].line).toMatchObject({ type: 'info', text: `… ${(6 * ROW_LINES).toLocaleString('en-US')} earlier lines are more than the console can draw` });
    expect(rowText(drawn.at(-1)!)).toBe('the end');
  });
});
