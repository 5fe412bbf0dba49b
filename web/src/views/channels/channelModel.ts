// What the Channels view derives from the store: channel labels, unread counts, the
// publish payload and the texts of a message card.
import { pick, readChannel, readMessage } from '../../agent/records';
import { asText, BLOCK_LIMIT, clipText, shownText } from '../../lib/display';

export function channelLabel(channel: unknown): string {
  const { key, label } = readChannel(channel);
  return shownText(label ?? key);
}

/** Messages from other devices; an own echo, or anything with a true `self`, is not counted. */
export function unreadCount(messages: readonly Record<string, unknown>[] | undefined): number {
  let count = 0;
  for (const message of messages ?? []) if (!message.self) count++;
  return count;
}

/**
 * The name shown in the publish box. This lookup matches on `id`, or on `name` for a channel
 * without `id`, so a channel known by its `channel_id` is named by its key.
 */
export function publishLabel(channels: readonly unknown[], selected: string): string {
  const match = channels.find((channel) => {
    const id = pick(channel, ['id', 'name']);
    return id !== undefined && asText(id) === selected;
  });
  const name = pick(match, ['name']);
  return clipText(name === undefined ? selected : asText(name));
}

/** The whole text as one JSON value when it is one, else the text exactly as typed. */
export function publishPayload(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export type MessageBody = { kind: 'text' | 'json'; text: string };

export function messageBody(message: unknown): MessageBody {
  const value = readMessage(message).payload;
  if (typeof value === 'string') return { kind: 'text', text: clipText(value, BLOCK_LIMIT) };
  if (value !== null && typeof value === 'object') return { kind: 'json', text: clipText(JSON.stringify(value, null, 2), BLOCK_LIMIT) };
  return { kind: 'text', text: String(JSON.stringify(value)) };
}

export function messageSender(message: Record<string, unknown>): string {
  if (message.self === true) return 'You';
  const from = readMessage(message).from;
  return shownText(from, 'Remote');
}

// One formatter for every card: building one per call costs more than the rest of a card's drawing.
const hoursAndMinutes = new Intl.DateTimeFormat([], { hour: '2-digit', minute: '2-digit' });

/** Hours and minutes in the user's own format; a time that does not read as a date shows nothing. */
export function messageTime(message: unknown): string | undefined {
  const value = readMessage(message).sentAt;
  if (value === undefined) return undefined;
  const date = new Date(typeof value === 'number' || typeof value === 'string' ? value : NaN);
  if (Number.isNaN(date.getTime())) return undefined;
  return hoursAndMinutes.format(date);
}
