// Sending one file to a device, and the re-read that follows.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { uploadTimeoutMs } from '../agent/request';
import { useTransferStore } from './transferStore';
import { deferred, reply, resetStores, stubFetch } from './testing';

const transfers = () => useTransferStore.getState();
const file = () => new File(['hello'], 'notes.txt', { type: 'text/plain' });

beforeEach(resetStores);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('sendFile', () => {
  it('posts the file then the device id as multipart, with no headers of its own', async () => {
    const fake = stubFetch(reply(200), reply(200, []));
    await transfers().sendFile(file(), 'dev-9');
    const [url, init] = fake.mock.calls[0] as [string, RequestInit];
    expect(url).toBe('http://localhost:9002/api/transfers/send');
    expect(Object.keys(init)).toEqual(['method', 'body', 'signal']);
    expect(init.method).toBe('POST');
    const form = init.body as FormData;
    expect([...form.keys()]).toEqual(['file', 'target_device_id']);
    expect((form.get('file') as File).name).toBe('notes.txt');
    expect(form.get('target_device_id')).toBe('dev-9');
  });

  it('resolves only after the transfer list has been read again', async () => {
    const list = deferred<Response>();
    stubFetch(reply(201), list.promise);
    let result: unknown;
    const sending = transfers().sendFile(file(), 'dev-9').then((r) => (result = r));
    await vi.waitFor(() => expect(transfers().loading).toBe(true));
    expect(result).toBeUndefined();
    list.resolve(reply(200, { transfers: [{ id: 't1' }] }));
    await sending;
    expect(result).toEqual({ ok: true });
    expect(transfers()).toMatchObject({ transfers: [{ id: 't1' }], loading: false });
  });

  it('gives up on an upload the agent does not take in a minute and a second per MiB', async () => {
    vi.useFakeTimers();
    stubFetch(new Promise<Response>(() => {}));
    const big = new File([new Uint8Array(3 * 2 ** 20 + 1)], 'big.bin');
    expect(uploadTimeoutMs(big.size)).toBe(64_000);
    const sending = transfers().sendFile(big, 'dev-9');
    await vi.advanceTimersByTimeAsync(64_000);
    expect(await sending).toEqual({ ok: false, error: 'Timed out: the agent did not answer within 64 s' });
  });

  it('stays ok when the re-read fails', async () => {
    stubFetch(reply(200), reply(502));
    expect(await transfers().sendFile(file(), 'dev-9')).toEqual({ ok: true });
    expect(transfers().error).toBe('HTTP 502');
  });

  it.each([
    ['a 413 reply', reply(413), 'HTTP 413'],
    ['no reply', new TypeError('Failed to fetch'), 'Failed to fetch'],
  ])('fails on %s without reading the list again', async (_name, failure, message) => {
    const fake = stubFetch(failure);
    expect(await transfers().sendFile(file(), 'dev-9')).toEqual({ ok: false, error: message });
    expect(fake).toHaveBeenCalledTimes(1);
    expect(transfers()).toMatchObject({ loading: false, error: null });
  });
});

describe('refresh and the target device', () => {
  it('refresh starts a read and returns before it ends', async () => {
    const list = deferred<Response>();
    const fake = stubFetch(list.promise);
    expect(transfers().refresh()).toBeUndefined();
    expect(fake).toHaveBeenCalledWith('http://localhost:9002/api/transfers', { signal: expect.any(AbortSignal) });
    expect(transfers().loading).toBe(true);
    list.resolve(reply(200, [{ id: 't2' }]));
    await vi.waitFor(() => expect(transfers().transfers).toEqual([{ id: 't2' }]));
  });

  it('setTargetDevice takes any id as it is', () => {
    transfers().setTargetDevice('not-listed');
    expect(transfers().targetDevice).toBe('not-listed');
  });
});
