// The list read shared by the device, transfer, channel and mesh stores.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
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
    expect(fake).toHaveBeenCalledWith(`http://localhost:9002${path}`);
    expect(fake.mock.calls[0]).toHaveLength(1);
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

describe('overlapping reads', () => {
  it('let the first to finish clear loading and the last to finish decide the list', async () => {
    const slow = deferred<Response>();
    const fast = deferred<Response>();
    stubFetch(slow.promise, fast.promise);
    const { fetch } = useDeviceStore.getState();
    const older = fetch();
    const newer = fetch();

    fast.resolve(reply(200, [{ id: 'new' }]));
    await newer;
    expect(useDeviceStore.getState()).toMatchObject({ loading: false, devices: [{ id: 'new' }] });

    slow.resolve(reply(200, [{ id: 'old' }]));
    await older;
    expect(useDeviceStore.getState().devices).toEqual([{ id: 'old' }]);
  });

  it('can leave a failure beside a list that a later success delivered', async () => {
    const failing = deferred<Response>();
    stubFetch(failing.promise, reply(200, ITEMS));
    const { fetch } = useDeviceStore.getState();
    const first = fetch();
    await fetch();
    failing.resolve(reply(500));
    await first;
    expect(useDeviceStore.getState()).toMatchObject({ devices: ITEMS, error: 'HTTP 500' });
  });
});
