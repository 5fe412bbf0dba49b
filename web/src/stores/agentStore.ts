// The agent's status and its event socket. The other stores are reached only through the two
// late-bound links, so this module does not load them.
import { create } from 'zustand';
import { AGENT_WS } from '../agent/base';
import { READ_TIMEOUT_MS } from '../agent/request';
import { whenConnection } from '../agent/scheduler';
import type { AgentRecord } from '../agent/records';
import type { ChannelState } from './channelStore';
import type { TransferState } from './transferStore';
import { frameBatch } from './frameBatch';
import { endOf, failureText, getJson, heldWhileEqual, oneAtATime } from './listRead';

export type AgentStatus = AgentRecord;

export interface AgentState {
  status: AgentStatus | null;
  connected: boolean;
  wsRef: WebSocket | null;
  lastError: string | null;
  fetchStatus: () => Promise<void>;
  connectWS: () => void;
  disconnectWS: () => void;
}

const RECONNECT_AFTER_CLOSE_MS = 3000;
const RECONNECT_AFTER_THROW_MS = 5000;
/**
 * A handshake that has not completed by then is given up like a read (a wedged agent), and the
 * socket is closed so that the usual reconnection follows. A slow agent is slow at both, so a
 * shorter wait here would mark it unreachable at every attempt between its answered reads.
 */
export const SOCKET_OPEN_TIMEOUT_MS = READ_TIMEOUT_MS;

let channelStoreLink: (() => ChannelState) | null = null;
let transferStoreLink: (() => TransferState) | null = null;

export function linkChannelStore(fn: () => ChannelState): void {
  channelStoreLink = fn;
}

export function linkTransferStore(fn: () => TransferState): void {
  transferStoreLink = fn;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Frames come one per task, thousands a second in a flood; their messages reach the channel
// store in batches, one update each.
const queueMessage = frameBatch<Record<string, unknown>>((batch) => channelStoreLink?.().addMessages(batch));

/** One frame of the event socket; a frame that is not what we expect changes nothing. */
function handleFrame(data: unknown): void {
  if (typeof data !== 'string') return;
  const frame: unknown = JSON.parse(data);
  if (!isRecord(frame)) return;
  if (frame.type === 'channel_message') {
    // Only a record can be a channel message; anything else has no channel and no fields.
    if (channelStoreLink && isRecord(frame.payload)) queueMessage(frame.payload);
  } else if (frame.type === 'transfer_offer') {
    // The transfer store reads one list at a time, so a storm of offers costs two reads.
    if (transferStoreLink) transferStoreLink().refresh();
  }
}

const keepStatus = heldWhileEqual<AgentStatus | null>();

// Whether a socket attempt is waiting in the scheduler's queue for a connection.
let socketWaiting = false;

export const useAgentStore = create<AgentState>()((set, get) => {
  /** One socket attempt, on a connection that `release` hands back once the handshake is over. */
  const openSocket = (release: () => void) => {
    let ws: WebSocket;
    try {
      ws = new WebSocket(`${AGENT_WS}/ws/local`);
    } catch {
      release();
      set({ connected: false });
      setTimeout(() => get().connectWS(), RECONNECT_AFTER_THROW_MS);
      return;
    }
    let ended = false;
    // Runs once per socket: on its close event, or when its handshake ran out of time, since
    // an engine may report the close of a socket that never opened late or not at all.
    const end = () => {
      if (ended) return;
      ended = true;
      release();
      clearTimeout(openTimer);
      set({ connected: false, wsRef: null });
      // A socket opened in the meantime (another connectWS) is left alone.
      setTimeout(() => {
        if (get().wsRef === null) get().connectWS();
      }, RECONNECT_AFTER_CLOSE_MS);
    };
    const openTimer = setTimeout(() => {
      ws.close();
      end();
    }, SOCKET_OPEN_TIMEOUT_MS);
    ws.onopen = () => {
      // An open socket is the engine's no more: its connection left the pool of six.
      release();
      clearTimeout(openTimer);
      set({ connected: true });
    };
    ws.onmessage = (event: MessageEvent) => {
      try {
        handleFrame(event.data);
      } catch {
        // A frame we cannot read is dropped; the socket stays open for the next one.
      }
    };
    ws.onclose = end;
    ws.onerror = () => ws.close();
    set({ wsRef: ws });
  };

  return {
    status: null,
    connected: false,
    wsRef: null,
    lastError: null,
    fetchStatus: oneAtATime(async () => {
      let outcome: Partial<AgentState>;
      let end;
      try {
        const status = keepStatus((await getJson('/api/status', 'status')) as AgentStatus | null);
        // Nothing changed: no update at all, so that nothing showing the status renders again.
        const held = get();
        if (held.connected && held.lastError === null && held.status === status) return;
        outcome = { status, connected: true, lastError: null };
      } catch (err) {
        outcome = { connected: false, status: null, lastError: failureText(err) };
        end = endOf(err);
      }
      set(outcome);
      return end;
    }),
    connectWS: () => {
      const held = get().wsRef;
      if (held && held.readyState === WebSocket.OPEN) return;
      // An attempt still waiting for a connection is the one this call would make.
      if (socketWaiting) return;
      socketWaiting = true;
      // The handshake holds one of the engine's connections until the socket opens or ends.
      whenConnection('read', (release) => {
        socketWaiting = false;
        openSocket(release);
      });
    },
    disconnectWS: () => {
      const held = get().wsRef;
      if (!held) return;
      held.close();
      set({ wsRef: null });
    },
  };
});
