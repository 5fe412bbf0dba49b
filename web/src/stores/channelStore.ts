// Channels, the selected one, every message seen per channel, and publishing with a local echo.
import { create } from 'zustand';
import { AGENT_HTTP } from '../agent/base';
import { POST_TIMEOUT_MS, withTimeout } from '../agent/request';
import { MESSAGE_KEYS, pick, type AgentRecord } from '../agent/records';
import { listRead } from './listRead';

export type ChannelRecord = AgentRecord;
export type ChannelMessage = Record<string, unknown> & { _id: number };
export type MessageMap = Record<string, ChannelMessage[]>;

export interface ChannelState {
  channels: ChannelRecord[];
  selectedChannel: string | null;
  messages: MessageMap;
  loading: boolean;
  error: string | null;
  fetch: () => Promise<void>;
  selectChannel: (key: string | null) => void;
  addMessage: (message: Record<string, unknown>) => void;
  publish: (key: string, payload: unknown) => Promise<void>;
}

/**
 * Channel keys come from the agent, so the map has no prototype: a channel called "constructor"
 * or "__proto__" is then an ordinary key instead of an inherited member.
 */
export function emptyMessages(): MessageMap {
  return Object.create(null) as MessageMap;
}

export const useChannelStore = create<ChannelState>()((set, get) => ({
  channels: [],
  selectedChannel: null,
  messages: emptyMessages(),
  loading: false,
  error: null,
  fetch: listRead<ChannelState>(set, '/api/channels', 'channels', 'channels'),
  selectChannel: (selectedChannel) => set({ selectedChannel }),
  addMessage: (message) => {
    const key = String(pick(message, MESSAGE_KEYS.channelKey) ?? 'default');
    const previous = get().messages;
    const list = Object.hasOwn(previous, key) ? previous[key] : [];
    const kept: ChannelMessage = { ...message, _id: Date.now() + Math.random() };
    // The other channels' lists are shared, so views of other channels see no change.
    const messages = Object.assign(emptyMessages(), previous, { [key]: [...list, kept] });
    set({ messages });
  },
  publish: async (key, payload) => {
    try {
      // "." and ".." would be collapsed by the URL parser, encoded or not, and reach another path.
      if (key === '.' || key === '..') throw new Error(`A channel key of "${key}" cannot be addressed`);
      await withTimeout(POST_TIMEOUT_MS, (signal) =>
        fetch(`${AGENT_HTTP}/api/channels/${encodeURIComponent(key)}/publish`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ payload }),
          signal,
        }),
      );
    } catch (err) {
      console.error('publish error', err);
      return;
    }
    // Any reply, an error status included, counts as published.
    get().addMessage({ channel_id: key, payload, sent_at: new Date().toISOString(), self: true });
  },
}));
