// The check before each upload: a listed file still reads as it was chosen, or it fails by name.
import { describe, expect, it } from 'vitest';
import { checkChosenFile } from './checkChosenFile';
import { chosenFile, type DiskNow } from './testing';

const REFUSED = { ok: false, error: 'Cannot send report.txt: it was moved, changed or deleted after it was chosen' };

describe('checkChosenFile', () => {
  it.each<[string, number, DiskNow, object]>([
    ['unchanged', 5, {}, { ok: true }],
    ['deleted', 5, { holds: 'deleted' }, REFUSED],
    ['shrunk', 5, { holds: 3 }, REFUSED],
    ['shrunk within the second it was chosen in', 5, { holds: 3, sameSecond: true }, REFUSED],
    ['grown', 5, { holds: 11 }, REFUSED],
    ['a 0-byte file, unchanged', 0, {}, { ok: true }],
    ['a 0-byte file, deleted', 0, { holds: 'deleted' }, REFUSED],
    ['a 0-byte file, grown', 0, { holds: 1 }, REFUSED],
  ])('%s', async (_, size, disk, outcome) => {
    expect(await checkChosenFile(chosenFile('report.txt', size, disk))).toEqual(outcome);
  });

  it('reads one byte of a large file, not the file', async () => {
    const image = chosenFile('disk.iso', 4 * 2 ** 30);
    expect(await checkChosenFile(image)).toEqual({ ok: true });
    expect(image.bytesRead).toBe(1);
  });
});
