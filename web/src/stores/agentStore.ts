// The agent's status and its event socket. The other stores are reached only through the two
// late-bound links, so this module does not load them.
import { create } from 'zustand';
import { AGENT_WS } from '../agent/base';
import type { AgentRecord } from '../agent/records';
import type { ChannelState } from './channelStore';
import type { TransferState } from './transferStore';
import { failureText, getJson } from './listRead';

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

/** One frame of the event socket; a frame that is not what we expect changes nothing. */
function handleFrame(data: unknown): void {
  if (typeof data !== 'string') return;
  const frame: unknown = JSON.parse(data);
  if (!isRecord(frame)) return;
  if (frame.type === 'channel_message') {
    // Only a record can be a channel message; anything else has no channel and no fields.
    if (channelStoreLink && isRecord(frame.payload)) channelStoreLink().addMessage(frame.payload);
  } else if (frame.type === 'transfer_offer') {
    if (transferStoreLink) transferStoreLink().refresh();
  }
}

export const useAgentStore = create<AgentState>()((set, get) => ({
  status: null,
  connected: false,
  wsRef: null,
  lastError: null,
  fetchStatus: async () => {
    let outcome: Partial<AgentState>;
    try {
      const status = (await getJson('/api/status')) as AgentStatus | null;
      // The agent answers the same status poll after poll: the held one stays, so that nothing
      // that shows it renders again every five seconds for no change.
      const held = get();
      if (held.connected && held.lastError === null && JSON.stringify(held.status) === JSON.stringify(status)) return;
      outcome = { status, connected: true, lastError: null };
    } catch (err) {
      outcome = { connected: false, status: null, lastError: failureText(err) };
    }
    set(outcome);
  },
  connectWS: () => {
    const held = get().wsRef;
    if (held && held.readyState === WebSocket.OPEN) return;
    let ws: WebSocket;
    try {
      ws = new WebSocket(`${AGENT_WS}/ws/local`);
    } catch {
      set({ connected: false });
      setTimeout(() => get().connectWS(), RECONNECT_AFTER_THROW_MS);
      return;
    }
    ws.onopen = () => set({ connected: true });
    ws.onmessage = (event: MessageEvent) => {
      try {
        handleFrame(event.data);
      } catch {
        // A frame we cannot read is dropped; the socket stays open for the next one.
      }
    };
    ws.onclose = () => {
      set({ connected: false, wsRef: null });
      // A socket opened in the meantime (another connectWS) is left alone.
      setTimeout(() => {
        if (get().wsRef === null) get().connectWS();
      }, RECONNECT_AFTER_CLOSE_MS);
    };
    ws.onerror = () => ws.close();
    set({ wsRef: ws });
  },
  disconnectWS: () => {
    const held = get().wsRef;
    if (!held) return;
    held.close();
    set({ wsRef: null });
  },
}));
