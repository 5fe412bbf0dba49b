// Helpers for the Transfer view's tests: files as the web view gives them after a choice or a
// drop, read against a disk that may have changed since.

export interface DiskNow {
  /** What the disk holds now: its byte count, or 'deleted'. The listed size by default. */
  holds?: number | 'deleted';
  /** Changed within the second it was chosen in, so its modification time still reads the same. */
  sameSecond?: boolean;
}

export interface ChosenFile extends File {
  /** Bytes handed out by reads so far. */
  readonly bytesRead: number;
}

/**
 * A file listed at `size` bytes. Reads answer as the engine's do: the size stays the listed one;
 * a file deleted, or changed at another modification time, refuses every read that reaches the
 * disk (a slice of no bytes does not); otherwise a read stops at the listed size and at the end
 * of what the disk holds.
 */
export function chosenFile(name: string, size: number, { holds = size, sameSecond = false }: DiskNow = {}): ChosenFile {
  const file = new File([], name, { type: 'text/plain' });
  const refused = holds === 'deleted' || (holds !== size && !sameSecond);
  const onDisk = typeof holds === 'number' ? holds : 0;
  let bytesRead = 0;
  const part = (start: number, end: number, whole: boolean) =>
    ({
      size: end - start,
      stream: () =>
        new ReadableStream<Uint8Array>({
          start(controller) {
            if (refused && (whole || end > start)) {
              controller.error(new DOMException('The object can not be found here.', 'NotFoundError'));
              return;
            }
            const count = Math.max(0, Math.min(end, onDisk) - start);
            bytesRead += count;
            if (count > 0) controller.enqueue(new Uint8Array(count));
            controller.close();
          },
        }),
    }) as unknown as Blob;
  const clamp = (at: number) => Math.min(Math.max(at, 0), size);
  return Object.defineProperties(file, {
    size: { value: size },
    bytesRead: { get: () => bytesRead },
    slice: { value: (start = 0, end = size) => part(clamp(start), Math.max(clamp(start), clamp(end)), false) },
    stream: { value: () => part(0, size, true).stream() },
  }) as ChosenFile;
}
