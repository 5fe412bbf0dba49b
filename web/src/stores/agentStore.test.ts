// The status read, the event socket with its reconnection, and the frames it routes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { READ_TIMEOUT_MS } from '../agent/request';
import { linkChannelStore, linkTransferStore, SOCKET_OPEN_TIMEOUT_MS, useAgentStore } from './agentStore';
import { useChannelStore } from './channelStore';
import { useTransferStore } from './transferStore';
import { deferred, FakeSocket, reply, resetStores, stubFetch } from './testing';

const agent = () => useAgentStore.getState();
const latest = () => FakeSocket.made[FakeSocket.made.length - 1];

beforeEach(() => {
  resetStores();
  FakeSocket.made = [];
  FakeSocket.refuse = false;
  vi.stubGlobal('WebSocket', FakeSocket);
  vi.useFakeTimers();
  linkChannelStore(() => useChannelStore.getState());
  linkTransferStore(() => useTransferStore.getState());
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('fetchStatus', () => {
  it('keeps the body unchanged and marks the agent reachable', async () => {
    useAgentStore.setState({ lastError: 'HTTP 500' });
    const body = { device_name: 'desk', extra: [1] };
    const fake = stubFetch(reply(200, body));
    await agent().fetchStatus();
    expect(fake.mock.calls[0]).toEqual(['http://localhost:9002/api/status', { signal: expect.any(AbortSignal) }]);
    expect(agent()).toMatchObject({ status: body, connected: true, lastError: null });
  });

  it('gives up on a status the agent does not answer, and reads afresh once it does', async () => {
    const stalled = deferred<Response>();
    const fake = stubFetch(reply(200, { device_name: 'desk' }), stalled.promise, reply(200, { device_name: 'back' }));
    agent().connectWS();
    latest().open();
    await agent().fetchStatus();

    const seen: unknown[] = [];
    const unsubscribe = useAgentStore.subscribe(({ status, connected, lastError }) => seen.push({ status, connected, lastError }));
    const read = agent().fetchStatus();
    // The Settings view's Refresh meanwhile shares the read's end: the agent did not answer it either.
    const refresh = agent().fetchStatus();
    expect(fake).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(READ_TIMEOUT_MS);
    await read;
    await refresh;
    unsubscribe();
    expect(seen).toEqual([{ status: null, connected: false, lastError: 'Timed out: the agent did not answer within 12 s' }]);
    expect(fake).toHaveBeenCalledTimes(2);

    await agent().fetchStatus();
    expect(agent()).toMatchObject({ status: { device_name: 'back' }, connected: true, lastError: null });
  });

  it('keeps the held status while the agent answers the same, so nothing that shows it renders again', async () => {
    const same = { device_name: 'desk', peers: [1] };
    stubFetch(reply(200, same), reply(200, same), reply(200, same), reply(200, { device_name: 'lab' }));
    await agent().fetchStatus();
    const held = agent().status;
    const changes = vi.fn();
    const stop = useAgentStore.subscribe(changes);
    await agent().fetchStatus();
    expect(agent().status).toBe(held);
    expect(changes).not.toHaveBeenCalled();
    // A socket that closed meanwhile marked the agent unreachable: the same answer marks it reachable again.
    useAgentStore.setState({ connected: false });
    await agent().fetchStatus();
    expect(agent()).toMatchObject({ status: same, connected: true });
    await agent().fetchStatus();
    expect(agent().status).toEqual({ device_name: 'lab' });
    stop();
  });

  it.each([
    ['a 503 reply', reply(503), 'HTTP 503'],
    ['a body that is not JSON', reply(200, 'nope'), expect.stringMatching(/JSON|token/)],
    ['no reply', new TypeError('Failed to fetch'), 'Failed to fetch'],
  ])('drops the status and the connected flag on %s, even with the socket open', async (_n, failure, message) => {
    stubFetch(reply(200, { device_name: 'desk' }), failure);
    agent().connectWS();
    latest().open();
    await agent().fetchStatus();
    await agent().fetchStatus();
    expect(agent()).toMatchObject({ status: null, connected: false, lastError: message });
    expect(agent().wsRef).toBe(latest());
  });
});

describe('the event socket', () => {
  it('opens once per call while none is open, and marks the agent reachable on open', () => {
    agent().connectWS();
    expect(latest().url).toBe('ws://localhost:9002/ws/local');
    expect(agent()).toMatchObject({ wsRef: latest(), connected: false });

    // A socket that is still connecting does not stop a second one.
    agent().connectWS();
    expect(FakeSocket.made).toHaveLength(2);
    expect(agent().wsRef).toBe(FakeSocket.made[1]);

    latest().open();
    expect(agent().connected).toBe(true);
    agent().connectWS();
    expect(FakeSocket.made).toHaveLength(2);

    // Either socket closing clears the one held.
    FakeSocket.made[0].close();
    expect(agent()).toMatchObject({ wsRef: null, connected: false });
  });

  it('is tried again every 3,000 ms while the agent is down, and reports reachable as soon as one opens', () => {
    agent().connectWS();
    for (let attempt = 1; attempt <= 4; attempt += 1) {
      latest().fail();
      expect(latest().closeCalls).toBe(1);
      expect(agent()).toMatchObject({ wsRef: null, connected: false });
      vi.advanceTimersByTime(2999);
      expect(FakeSocket.made).toHaveLength(attempt);
      vi.advanceTimersByTime(1);
      expect(FakeSocket.made).toHaveLength(attempt + 1);
    }
    latest().open();
    expect(agent().connected).toBe(true);
  });

  it('skips the retry when another socket is held by then', () => {
    agent().connectWS();
    latest().close();
    agent().connectWS();
    vi.advanceTimersByTime(3000);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it('retries 5,000 ms after creating the socket throws', () => {
    useAgentStore.setState({ connected: true });
    FakeSocket.refuse = true;
    agent().connectWS();
    expect(agent().connected).toBe(false);
    FakeSocket.refuse = false;
    vi.advanceTimersByTime(4999);
    expect(FakeSocket.made).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(1);
  });

  it(`closes a socket whose handshake has not completed in ${SOCKET_OPEN_TIMEOUT_MS} ms, then connects again`, () => {
    agent().connectWS();
    const stalled = latest();
    vi.advanceTimersByTime(SOCKET_OPEN_TIMEOUT_MS - 1);
    expect(stalled.closeCalls).toBe(0);
    vi.advanceTimersByTime(1);
    expect(stalled.closeCalls).toBe(1);
    expect(agent()).toMatchObject({ wsRef: null, connected: false });
    vi.advanceTimersByTime(3000);
    expect(FakeSocket.made).toHaveLength(2);

    // One that opens in time stays open.
    latest().open();
    vi.advanceTimersByTime(SOCKET_OPEN_TIMEOUT_MS * 2);
    expect(latest().closeCalls).toBe(0);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it('reconnects once when an engine reports the close of a socket that never opened late', () => {
    agent().connectWS();
    const stalled = latest();
    stalled.close = function () {
      this.closeCalls += 1;
    };
    vi.advanceTimersByTime(SOCKET_OPEN_TIMEOUT_MS);
    expect(agent().wsRef).toBeNull();
    stalled.onclose?.();
    vi.advanceTimersByTime(3000);
    expect(FakeSocket.made).toHaveLength(2);
  });

  it('disconnectWS closes the held socket and a new one follows 3,000 ms later', () => {
    agent().connectWS();
    latest().open();
    agent().disconnectWS();
    expect(FakeSocket.made[0].closeCalls).toBe(1);
    expect(agent()).toMatchObject({ wsRef: null, connected: false });
    vi.advanceTimersByTime(3000);
    expect(FakeSocket.made).toHaveLength(2);
  });
});

describe('socket frames', () => {
  const openSocket = () => {
    agent().connectWS();
    latest().open();
    return latest();
  };

  it.each([
    ['not JSON', '{oops'],
    ['JSON null', 'null'],
    ['a bare number', '5'],
    ['of another type', JSON.stringify({ type: 'device_online', payload: { id: 1 } })],
    ['a channel message without payload', JSON.stringify({ type: 'channel_message' })],
    ['a channel message with a null payload', JSON.stringify({ type: 'channel_message', payload: null })],
    ['a channel message whose payload is text', JSON.stringify({ type: 'channel_message', payload: 'hi' })],
    ['binary', new ArrayBuffer(4)],
  ])('ignore a frame that is %s and keep the socket open', (_name, data) => {
    const fake = stubFetch();
    const socket = openSocket();
    const before = { agent: agent(), channels: useChannelStore.getState() };
    socket.receive(data);
    expect(agent()).toBe(before.agent);
    expect(useChannelStore.getState()).toBe(before.channels);
    expect(socket.closeCalls).toBe(0);
    expect(fake).not.toHaveBeenCalled();
  });

  const message = (channel: string, n: number) =>
    JSON.stringify({ type: 'channel_message', payload: { channel_id: channel, payload: n } });

  it('hand the channel messages of one frame to the channel store as one update, in arrival order', () => {
    const socket = openSocket();
    const updates = vi.fn();
    const unsubscribe = useChannelStore.subscribe(updates);
    for (let n = 1; n <= 300; n += 1) socket.receive(message(n % 3 === 0 ? 'logs' : 'ops', n));
    expect(updates).not.toHaveBeenCalled();

    vi.advanceTimersToNextFrame();
    unsubscribe();
    expect(updates).toHaveBeenCalledTimes(1);
    const { messages } = useChannelStore.getState();
    expect(messages.ops).toHaveLength(200);
    expect(messages.logs.map((m) => m.payload)).toEqual(Array.from({ length: 100 }, (_, i) => 3 * (i + 1)));
    expect(messages.ops[0]).toEqual({ channel_id: 'ops', payload: 1, _id: expect.any(Number) });
  });

  it('hand messages over within a second when no frame is drawn', () => {
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation(() => 1);
    const socket = openSocket();
    socket.receive(message('ops', 1));
    vi.advanceTimersByTime(999);
    expect(useChannelStore.getState().messages.ops).toBeUndefined();
    vi.advanceTimersByTime(1);
    expect(useChannelStore.getState().messages.ops).toHaveLength(1);
  });

  it('start one transfer read for an offer without payload, and one more for a storm of them', async () => {
    const first = deferred<Response>();
    const fake = stubFetch(first.promise, reply(200, [{ id: 't2' }]));
    const socket = openSocket();
    socket.receive(JSON.stringify({ type: 'transfer_offer' }));
    expect(fake).toHaveBeenCalledTimes(1);
    expect(fake).toHaveBeenCalledWith('http://localhost:9002/api/transfers', { signal: expect.any(AbortSignal) });
    for (let i = 0; i < 1000; i += 1) socket.receive(JSON.stringify({ type: 'transfer_offer', payload: { id: i } }));
    expect(fake).toHaveBeenCalledTimes(1);

    first.resolve(reply(200, [{ id: 't1' }]));
    await vi.waitFor(() => expect(useTransferStore.getState().transfers).toEqual([{ id: 't2' }]));
    expect(fake).toHaveBeenCalledTimes(2);
  });
});
