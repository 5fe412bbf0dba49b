// Channels, the selected one, the newest messages seen per channel, and publishing with a local echo.
import { create } from 'zustand';
import { AGENT_HTTP } from '../agent/base';
import { POST_TIMEOUT_MS } from '../agent/request';
import { agentRequest } from '../agent/scheduler';
import { MESSAGE_KEYS, pick, readChannel, type AgentRecord } from '../agent/records';
import { asText } from '../lib/display';
import { listRead } from './listRead';

export type ChannelRecord = AgentRecord;
export type ChannelMessage = Record<string, unknown> & { _id: number };
export type MessageMap = Record<string, ChannelMessage[]>;

/**
 * Messages kept per channel, the newest; older ones are let go as new ones arrive. Ten times the
 * 500 the agent keeps of a channel, and the length the Channels feed is measured at; a flood of
 * any length then costs a bounded list per channel instead of memory that never comes back.
 */
export const MESSAGE_LIMIT = 5000;

/**
 * Channels whose messages are kept besides those the agent lists and the selected one: messages
 * to keys no list names (yet), such as those that arrive before the Channels view first reads the
 * list. Past it the channel whose newest message is the oldest goes first, so messages to ever-new
 * keys cost a bounded map instead of memory that never comes back, while every channel the view
 * can show keeps its messages and its badge.
 */
export const UNLISTED_LIMIT = 1000;

export interface ChannelState {
  channels: ChannelRecord[];
  selectedChannel: string | null;
  messages: MessageMap;
  loading: boolean;
  error: string | null;
  fetch: () => Promise<void>;
  selectChannel: (key: string | null) => void;
  addMessage: (message: Record<string, unknown>) => void;
  addMessages: (messages: Record<string, unknown>[]) => void;
  publish: (key: string, payload: unknown) => Promise<void>;
}

/**
 * Channel keys come from the agent, so the map has no prototype: a channel called "constructor"
 * or "__proto__" is then an ordinary key instead of an inherited member.
 */
export function emptyMessages(): MessageMap {
  return Object.create(null) as MessageMap;
}

/** The key a channel is listed under, held as text, the way the message map and the selection hold it. */
export function channelKey(channel: unknown): string {
  return asText(readChannel(channel).key);
}

// The keys of each channel list, worked out once per list read rather than once per batch.
const keysOfList = new WeakMap<object, ReadonlySet<string>>();
function listedKeys(channels: unknown): ReadonlySet<string> {
  if (!Array.isArray(channels)) return new Set();
  let keys = keysOfList.get(channels);
  if (!keys) keysOfList.set(channels, (keys = new Set(channels.map(channelKey))));
  return keys;
}

/**
 * Lets the channels that are neither listed nor selected go, oldest first, until UNLISTED_LIMIT
 * are left. `arrived` holds the keys of the batch just added in the order of their last message,
 * all newer than any kept before; the others are ordered by their newest message's identity.
 */
function dropOldestUnlisted(lists: MessageMap, arrived: ReadonlyMap<string, unknown>, state: ChannelState) {
  if (Object.keys(lists).length <= UNLISTED_LIMIT) return;
  const listed = listedKeys(state.channels);
  const unlisted = (key: string) => !listed.has(key) && key !== state.selectedChannel;
  const newest = (key: string) => lists[key][lists[key].length - 1]._id;
  const older = Object.keys(lists).filter((key) => unlisted(key) && !arrived.has(key));
  older.sort((a, b) => newest(a) - newest(b));
  const oldestFirst = [...older, ...[...arrived.keys()].filter(unlisted)];
  for (let i = 0; i < oldestFirst.length - UNLISTED_LIMIT; i++) delete lists[oldestFirst[i]];
}

/**
 * The identity of a new message at the end of `list`: the time in milliseconds plus a random
 * fraction, raised above the list's last one when needed. Near today's epoch a fraction has only
 * a few thousand steps, so messages of one burst would share identities and the feed would mix
 * up their cards.
 */
function freshId(list: ChannelMessage[]): number {
  const id = Date.now() + Math.random();
  const last = list.length > 0 ? list[list.length - 1]._id : -Infinity;
  return id > last ? id : last + 0.001;
}

export const useChannelStore = create<ChannelState>()((set, get) => ({
  channels: [],
  selectedChannel: null,
  messages: emptyMessages(),
  loading: false,
  error: null,
  fetch: listRead<ChannelState>(set, '/api/channels', 'channels', 'channels'),
  selectChannel: (selectedChannel) => set({ selectedChannel }),
  addMessage: (message) => get().addMessages([message]),
  addMessages: (batch) => {
    if (batch.length === 0) return;
    const state = get();
    const previous = state.messages;
    // In the order of each channel's last message in the batch.
    const arrived = new Map<string, ChannelMessage[]>();
    for (const message of batch) {
      const key = String(pick(message, MESSAGE_KEYS.channelKey) ?? 'default');
      const list = arrived.get(key) ?? [];
      arrived.delete(key);
      arrived.set(key, list);
      const before = list.length > 0 ? list : Object.hasOwn(previous, key) ? previous[key] : list;
      list.push({ ...message, _id: freshId(before) });
    }
    // The other channels' lists are shared, so views of other channels see no change.
    const lists = Object.assign(emptyMessages(), previous);
    for (const [key, added] of arrived) {
      const list = Object.hasOwn(previous, key) ? previous[key].concat(added) : added;
      lists[key] = list.length > MESSAGE_LIMIT ? list.slice(list.length - MESSAGE_LIMIT) : list;
    }
    dropOldestUnlisted(lists, arrived, state);
    set({ messages: lists });
  },
  publish: async (key, payload) => {
    try {
      // "." and ".." would be collapsed by the URL parser, encoded or not, and reach another path.
      if (key === '.' || key === '..') throw new Error(`A channel key of "${key}" cannot be addressed`);
      await agentRequest('long', POST_TIMEOUT_MS, (signal) =>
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
