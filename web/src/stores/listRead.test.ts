// The list read shared by the device, transfer, channel and mesh stores.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { READ_TIMEOUT_MS } from '../agent/request';
import { useChannelStore } from './channelStore';
import { useDeviceStore } from './deviceStore';
import { useMeshStore } from './meshStore';
import { useTransferStore } from './transferStore';
import { deferred, reply, resetStores, stubFetch } from './testing';

type Store = { getState: () => Record<string, unknown> & { fetch: () => Promise<void> } };

const LISTS: Array<[string, Store, string, string]> = [
  ['devices', useDeviceStore as unknown as Store, '/api/devices', 'devices'],
  ['transfers', useTransferStore as unknown as Store, '/api/transfers', 'transfers'],
  ['channels', useChannelStore as unknown as Store, '/api/channels', 'channels'],
];

const ITEMS = [{ id: 'a' }, { id: 'b' }];

beforeEach(resetStores);
afterEach(() => vi.unstubAllGlobals());

describe.each(LISTS)('the %s list read', (field, store, path, member) => {
  it.each([
    ['a bare array', ITEMS, ITEMS],
    ['the named member', { [member]: ITEMS, other: 1 }, ITEMS],
    ['an empty object', {}, []],
    ['a null member', { [member]: null }, []],
  ])('accepts %s', async (_name, body, expected) => {
    const fake = stubFetch(reply(200, body));
    await store.getState().fetch();
    // No options but the signal that ends the read in time.
    expect(fake).toHaveBeenCalledWith(`http://localhost:9002${path}`, { signal: expect.any(AbortSignal) });
    expect(store.getState()[field]).toEqual(expected);
    expect(store.getState().loading).toBe(false);
    expect(store.getState().error).toBeNull();
  });

  it.each([
    ['a 503 reply', reply(503, 'busy'), 'HTTP 503'],
    ['a JSON null body', reply(200, 'null'), expect.any(String)],
    ['a body that is not JSON', reply(200, '<html>'), expect.stringMatching(/JSON|token/)],
    ['no reply at all', new TypeError('Failed to fetch'), 'Failed to fetch'],
  ])('keeps the last good list on %s', async (_name, failure, message) => {
    stubFetch(reply(200, ITEMS), failure, reply(200, []));
    await store.getState().fetch();
    await store.getState().fetch();
    expect(store.getState()[field]).toEqual(ITEMS);
    expect(store.getState().error).toEqual(message);
    expect(store.getState().loading).toBe(false);

    const next = store.getState().fetch();
    expect(store.getState().error).toBeNull();
    expect(store.getState().loading).toBe(true);
    await next;
    expect(store.getState()[field]).toEqual([]);
    expect(store.getState().error).toBeNull();
  });

  it('keeps the held list while the agent answers the same, and takes a changed one', async () => {
    const changed = [{ id: 'a' }, { id: 'c' }];
    stubFetch(reply(200, ITEMS), reply(200, ITEMS), reply(200, changed));
    await store.getState().fetch();
    const held = store.getState()[field];
    await store.getState().fetch();
    expect(store.getState()[field]).toBe(held);
    await store.getState().fetch();
    expect(store.getState()[field]).toEqual(changed);
  });
});

describe('the mesh topology read', () => {
  it.each([
    ['an object', { nodes: ITEMS }],
    ['a bare array', ITEMS],
    ['JSON null', null],
    ['a number', 7],
  ])('keeps %s unchanged', async (_name, body) => {
    useMeshStore.setState({ topology: { stale: true } });
    stubFetch(reply(200, body));
    await useMeshStore.getState().fetch();
    expect(useMeshStore.getState().topology).toEqual(body);
    expect(useMeshStore.getState().error).toBeNull();
  });
});

describe('one read at a time', () => {
  it('sends no second request while one is out, then one more for every call made meanwhile', async () => {
    const first = deferred<Response>();
    const fake = stubFetch(first.promise, reply(200, [{ id: 'new' }]));
    const { fetch } = useDeviceStore.getState();
    const done: string[] = [];
    const older = fetch().then(() => done.push('older'));
    const calls = [fetch(), fetch(), fetch()].map((call, i) => call.then(() => done.push(`call ${i}`)));
    expect(fake).toHaveBeenCalledTimes(1);

    first.resolve(reply(200, [{ id: 'old' }]));
    await older;
    await vi.waitFor(() => expect(fake).toHaveBeenCalledTimes(2));
    expect(useDeviceStore.getState().loading).toBe(true);
    await Promise.all(calls);
    // Every later call waited for a read that started after it: the newer list stands.
    expect(done).toEqual(['older', 'call 0', 'call 1', 'call 2']);
    expect(useDeviceStore.getState()).toMatchObject({ devices: [{ id: 'new' }], loading: false });
    expect(fake).toHaveBeenCalledTimes(2);
  });
});

describe('a read the agent is slow to finish, or does not finish', () => {
  afterEach(() => vi.useRealTimers());

  const never = () => new Promise<Response>(() => {});
  // The reply's head arrives, its body never ends.
  const trickling = () =>
    new Response(new ReadableStream({ start: (body) => body.enqueue(new TextEncoder().encode('[{"id"')) }), { status: 200 });

  it.each([
    ['no reply at all', never],
    ['a body that never ends', async () => trickling()],
  ])('fails with a time-out on %s, keeps the list and lets the next read out', async (_name, stall) => {
    vi.useFakeTimers();
    useDeviceStore.setState({ devices: ITEMS });
    const signals: AbortSignal[] = [];
    const fake = vi.fn((_url: string, init: RequestInit) => {
      signals.push(init.signal!);
      return fake.mock.calls.length === 1 ? stall() : Promise.resolve(reply(200, [{ id: 'fresh' }]));
    });
    vi.stubGlobal('fetch', fake);
    const { fetch } = useDeviceStore.getState();

    const stalled = fetch();
    await vi.advanceTimersByTimeAsync(READ_TIMEOUT_MS - 1);
    expect(useDeviceStore.getState().loading).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await stalled;
    expect(useDeviceStore.getState()).toMatchObject({
      devices: ITEMS,
      loading: false,
      error: 'Timed out: the agent did not answer within 12 s',
    });
    // The engine is told to drop the request, which frees its connection.
    expect(signals[0].aborted).toBe(true);

    await fetch();
    expect(fake).toHaveBeenCalledTimes(2);
    expect(useDeviceStore.getState()).toMatchObject({ devices: [{ id: 'fresh' }], error: null });
  });

  it('takes the answer of an agent that is slow, but answers within 10 s', async () => {
    vi.useFakeTimers();
    const slow = deferred<Response>();
    stubFetch(slow.promise);
    const read = useDeviceStore.getState().fetch();
    await vi.advanceTimersByTimeAsync(10_000);
    slow.resolve(reply(200, [{ id: 'slow' }]));
    await read;
    expect(useDeviceStore.getState()).toMatchObject({ devices: [{ id: 'slow' }], loading: false, error: null });
  });

  it.each([
    // The agent did not answer the calls made meanwhile either: they share the time-out.
    ['runs out of time', 1, () => new Promise<Response>(() => {}), 'Timed out: the agent did not answer within 12 s'],
    // A refusal comes at once: the calls made meanwhile get a read of their own.
    ['is refused', 2, () => Promise.reject(new TypeError('Failed to fetch')), null],
  ])('when a read %s, the calls made while it was out get %i request(s) in all', async (_name, requests, first, error) => {
    vi.useFakeTimers();
    const gate = deferred<void>();
    const fake = vi.fn(async () => {
      if (fake.mock.calls.length > 1) return reply(200, [{ id: 'fresh' }]);
      await gate.promise;
      return first();
    });
    vi.stubGlobal('fetch', fake);
    const { fetch } = useDeviceStore.getState();
    const calls = [fetch(), fetch(), fetch()];
    gate.resolve();
    await vi.advanceTimersByTimeAsync(READ_TIMEOUT_MS);
    await Promise.all(calls);
    expect(fake).toHaveBeenCalledTimes(requests);
    expect(useDeviceStore.getState().error).toBe(error);

    // The next call asks afresh.
    await fetch();
    expect(useDeviceStore.getState()).toMatchObject({ devices: [{ id: 'fresh' }], error: null });
  });
});
