// The status read, the event socket with its reconnection, and the frames it routes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { linkChannelStore, linkTransferStore, useAgentStore } from './agentStore';
import { useChannelStore } from './channelStore';
import { useTransferStore } from './transferStore';
import { reply, resetStores, stubFetch } from './testing';

class FakeSocket {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSING = 2;
  static CLOSED = 3;
  static made: FakeSocket[] = [];
  static refuse = false;

  readyState = FakeSocket.CONNECTING;
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  closeCalls = 0;

  constructor(
    readonly url: string,
    ...rest: unknown[]
  ) {
    if (FakeSocket.refuse) throw new SyntaxError('bad address');
    expect(rest).toEqual([]);
    FakeSocket.made.push(this);
  }
  open() {
    this.readyState = FakeSocket.OPEN;
    this.onopen?.();
  }
  receive(data: unknown) {
    this.onmessage?.({ data });
  }
  fail() {
    this.onerror?.();
  }
  close() {
    this.closeCalls += 1;
    this.readyState = FakeSocket.CLOSED;
    this.onclose?.();
  }
}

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
});

describe('fetchStatus', () => {
  it('keeps the body unchanged and marks the agent reachable', async () => {
    useAgentStore.setState({ lastError: 'HTTP 500' });
    const body = { device_name: 'desk', extra: [1] };
    const fake = stubFetch(reply(200, body));
    await agent().fetchStatus();
    expect(fake.mock.calls[0]).toEqual(['http://localhost:9002/api/status']);
    expect(agent()).toMatchObject({ status: body, connected: true, lastError: null });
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

  it('hand a channel message to the channel store', () => {
    const socket = openSocket();
    socket.receive(JSON.stringify({ type: 'channel_message', payload: { channel_id: 'ops', payload: 'up' } }));
    expect(useChannelStore.getState().messages.ops).toEqual([
      { channel_id: 'ops', payload: 'up', _id: expect.any(Number) },
    ]);
  });

  it('start exactly one transfer read for an offer without payload', async () => {
    const fake = stubFetch(reply(200, [{ id: 't1' }]));
    openSocket().receive(JSON.stringify({ type: 'transfer_offer' }));
    expect(fake).toHaveBeenCalledTimes(1);
    expect(fake).toHaveBeenCalledWith('http://localhost:9002/api/transfers');
    await vi.waitFor(() => expect(useTransferStore.getState().transfers).toEqual([{ id: 't1' }]));
  });
});
