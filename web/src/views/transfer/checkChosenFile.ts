// Whether a listed file can still be sent as it was chosen, checked just before its upload.
import type { SendResult } from '../../stores/transferStore';

// The web view keeps a file's size from the moment it was chosen, but its upload sends whatever
// the disk holds when the request goes out: a file deleted since goes out empty, one cut short
// goes out short, and the agent takes either as a success. Reading through the file, though, the
// engine refuses (NotFoundError) once the file's modification time differs from the one it had
// when it was chosen, and a file cut short within that same second reads short at its end. So
// the last byte of the listed size is read, which costs one byte however large the file is; a
// 0-byte file has no byte of its own and is read whole, which the engine refuses alike.
//
// What no read through the file can show is a file that grew within the second it was chosen in:
// every read stops at the listed size, and the upload then sends the longer file.
export async function checkChosenFile(file: File): Promise<SendResult> {
  const wanted = Math.min(file.size, 1);
  try {
    if ((await bytesRead(file.size > 0 ? file.slice(file.size - 1) : file)) === wanted) return { ok: true };
  } catch {
    // Refused: gone, replaced or changed since it was chosen, or no longer ours to read.
  }
  return { ok: false, error: `Cannot send ${file.name}: it was moved, changed or deleted after it was chosen` };
}

// Counted from the stream: a whole-buffer read of a file cut short comes back at its listed
// length, the missing end filled with zeros.
async function bytesRead(blob: Blob): Promise<number> {
  const reader = blob.stream().getReader();
  let count = 0;
  for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) count += chunk.value.byteLength;
  return count;
}
