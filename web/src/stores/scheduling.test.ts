// The stores' requests share the page's one scheduler: requests the agent holds take no more than
// the long requests' share of the engine's connections, and the reads and the socket's handshake
// still reach the agent beside them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { runCommand } from '../views/exec/runCommand';
import { useAgentStore } from './agentStore';
import { useChannelStore } from './channelStore';
import { useDeviceStore } from './deviceStore';
import { useMeshStore } from './meshStore';
import { useTransferStore } from './transferStore';
import { agentHolding, FakeSocket, resetStores } from './testing';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const isPost = (_path: string, init?: RequestInit) => init?.method === 'POST';

beforeEach(() => {
  resetStores();
  FakeSocket.made = [];
  vi.stubGlobal('WebSocket', FakeSocket);
});
afterEach(() => {
  // A socket left connecting would keep its connection into the next test.
  for (const socket of FakeSocket.made) socket.close();
  vi.unstubAllGlobals();
});

describe('with four publishes held by the agent', () => {
  it('a fifth long request of every kind waits, and the status and list reads and the socket still go', async () => {
    const agent = agentHolding(isPost);
    const publishes = Array.from({ length: 4 }, (_, i) => useChannelStore.getState().publish('ops', `held ${i}`));
    await settle();
    expect(agent.sent).toEqual(Array(4).fill('POST /api/channels/ops/publish'));

    const waiting = [
      useChannelStore.getState().publish('ops', 'fifth'),
      useTransferStore.getState().sendFile(new File(['x'], 'a.txt'), 'd1'),
      runCommand('d1', 'uptime'),
    ];
    await useAgentStore.getState().fetchStatus();
    await useDeviceStore.getState().fetch();
    await useMeshStore.getState().fetch();
    useAgentStore.getState().connectWS();
    expect(agent.sent.slice(4)).toEqual(['GET /api/status', 'GET /api/devices', 'GET /api/mesh/topology']);
    expect(FakeSocket.made).toHaveLength(1);
    expect(useAgentStore.getState().connected).toBe(true);

    // Each publish that ends lets one waiting request go, in the order they were asked.
    for (let i = 0; i < 3; i++) agent.answer();
    await Promise.all(publishes.slice(0, 3));
    await settle();
    expect(agent.sent.slice(7)).toEqual(['POST /api/channels/ops/publish', 'POST /api/transfers/send', 'POST /api/exec']);
    for (let i = 0; i < 4; i++) {
      agent.answer();
      await settle();
    }
    await Promise.all([...publishes, ...waiting]);
  });

  it("the socket's handshake holds a connection until the socket opens", async () => {
    const agent = agentHolding(isPost);
    for (let i = 0; i < 4; i++) void useChannelStore.getState().publish('ops', `held ${i}`);
    useAgentStore.getState().connectWS();
    // Four long requests and the handshake: the last connection is the status read's.
    const devices = useDeviceStore.getState().fetch();
    await settle();
    expect(agent.sent).not.toContain('GET /api/devices');
    FakeSocket.made[0].open();
    await devices;
    expect(agent.sent.at(-1)).toBe('GET /api/devices');
  });

  it('a socket attempt that finds no connection waits for one, and the calls made meanwhile are that attempt', async () => {
    const agent = agentHolding((path, init) => isPost(path, init) || path === '/api/devices');
    for (let i = 0; i < 4; i++) void useChannelStore.getState().publish('ops', `held ${i}`);
    void useDeviceStore.getState().fetch();
    await settle();
    useAgentStore.getState().connectWS();
    useAgentStore.getState().connectWS();
    expect(FakeSocket.made).toHaveLength(0);
    agent.answer();
    await settle();
    expect(FakeSocket.made).toHaveLength(1);
    for (let i = 0; i < 4; i++) agent.answer();
    await settle();
  });
});
