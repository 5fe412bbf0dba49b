// Sending one file to a device, and the re-read that follows.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useTransferStore } from './transferStore';
import { deferred, reply, resetStores, stubFetch } from './testing';

const transfers = () => useTransferStore.getState();
const file = () => new File(['hello'], 'notes.txt', { type: 'text/plain' });

beforeEach(resetStores);
afterEach(() => vi.unstubAllGlobals());

describe('sendFile', () => {
  it('posts the file then the device id as multipart, with no headers of its own', async () => {
    const fake = stubFetch(reply(200), reply(200, []));
    await transfers().sendFile(file(), 'dev-9');
    const [url, init] = fake.mock.calls[0] as [string, RequestInit];
    expect(url).toBe('http://localhost:9002/api/transfers/send');
    expect(Object.keys(init)).toEqual(['method', 'body']);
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
    expect(fake).toHaveBeenCalledWith('http://localhost:9002/api/transfers');
    expect(transfers().loading).toBe(true);
    list.resolve(reply(200, [{ id: 't2' }]));
    await vi.waitFor(() => expect(transfers().transfers).toEqual([{ id: 't2' }]));
  });

  it('setTargetDevice takes any id as it is', () => {
    transfers().setTargetDevice('not-listed');
    expect(transfers().targetDevice).toBe('not-listed');
  });
});
