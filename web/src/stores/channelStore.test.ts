// Keeping channel messages by key, and publishing with its local echo.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { POST_TIMEOUT_MS, READ_TIMEOUT_MS } from '../agent/request';
import { MESSAGE_LIMIT, UNLISTED_LIMIT, useChannelStore } from './channelStore';
import { deferred, reply, resetStores, stubFetch } from './testing';

const channels = () => useChannelStore.getState();

beforeEach(resetStores);
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('addMessage', () => {
  it.each([
    ['channel_id', { channel_id: 'ops', channelId: 'x' }, 'ops'],
    ['channelId', { channelId: 'ops' }, 'ops'],
    ['channelId when channel_id is null', { channel_id: null, channelId: 'ops' }, 'ops'],
    ['"default" with neither', { text: 'hi' }, 'default'],
    ['an empty text as a key of its own', { channel_id: '' }, ''],
    ['a name that objects inherit', { channel_id: 'constructor' }, 'constructor'],
  ])('files a message under %s', (_name, message, key) => {
    channels().addMessage(message);
    expect(Object.keys(channels().messages)).toEqual([key]);
    expect(channels().messages[key]).toEqual([{ ...message, _id: expect.any(Number) }]);
  });

  it('appends in arrival order with a fresh _id and shares the other channels\' lists', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1000);
    channels().addMessage({ channel_id: 'a', n: 1 });
    const listA = channels().messages.a;
    const original = { channel_id: 'b', n: 2, _id: 7 };
    channels().addMessage(original);
    channels().addMessage({ channel_id: 'b', n: 3 });

    const { messages } = channels();
    expect(messages.a).toBe(listA);
    expect(messages.b.map((m) => m.n)).toEqual([2, 3]);
    expect(messages.b[0]).not.toBe(original);
    expect(original._id).toBe(7);
    for (const m of messages.b) expect(m._id >= 1000 && m._id < 1001.01).toBe(true);
  });

  it('gives every message of a burst its own identity, rising in arrival order', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_797_000_000_000);
    channels().addMessages(Array.from({ length: 300 }, (_, n) => ({ channel_id: 'a', n })));
    channels().addMessage({ channel_id: 'a', n: 300 });
    const ids = channels().messages.a.map((m) => m._id);
    expect(ids.every((id, i) => i === 0 || id > ids[i - 1])).toBe(true);
    // Raised by a thousandth at most per message: still the burst's millisecond, near enough.
    expect(ids[300] - ids[0]).toBeLessThan(1.5);
  });

  it(`keeps the newest ${MESSAGE_LIMIT} of a channel, oldest first, with one update per batch`, () => {
    const updates = vi.fn();
    const unsubscribe = useChannelStore.subscribe(updates);
    const batch = (from: number, count: number, channel = 'flood') =>
      Array.from({ length: count }, (_, i) => ({ channel_id: channel, n: from + i }));
    channels().addMessages([...batch(1, MESSAGE_LIMIT - 1), { channel_id: 'quiet', n: 0 }]);
    const quiet = channels().messages.quiet;
    channels().addMessages(batch(MESSAGE_LIMIT, 2));
    channels().addMessage({ channel_id: 'flood', n: MESSAGE_LIMIT + 2 });
    channels().addMessages(batch(MESSAGE_LIMIT + 3, 3 * MESSAGE_LIMIT));
    unsubscribe();

    expect(updates).toHaveBeenCalledTimes(4);
    const held = channels().messages.flood.map((m) => m.n);
    const newest = Array.from({ length: MESSAGE_LIMIT }, (_, i) => 3 * MESSAGE_LIMIT + 3 + i);
    expect(held).toEqual(newest);
    expect(channels().messages.quiet).toBe(quiet);
  });

  it('is left alone by a list read and by selecting a channel', async () => {
    channels().addMessage({ channel_id: 'a' });
    const { messages } = channels();
    stubFetch(reply(200, [{ id: 'a' }]));
    await channels().fetch();
    channels().selectChannel('a');
    expect(channels()).toMatchObject({ selectedChannel: 'a', channels: [{ id: 'a' }] });
    expect(channels().messages).toBe(messages);
  });
});

describe('the channels kept', () => {
  const keys = () => new Set(Object.keys(channels().messages));
  const to = (...ids: string[]) => ids.map((channel_id) => ({ channel_id }));
  const numbered = (prefix: string, from: number, count: number) => Array.from({ length: count }, (_, i) => `${prefix}${from + i}`);

  it(`are the listed ones, the selected one and the ${UNLISTED_LIMIT} others whose newest message is newest`, () => {
    const clock = vi.spyOn(Date, 'now');
    useChannelStore.setState({ channels: [{ id: 'listed' }, { channel_id: 'c-2', name: 'second' }], selectedChannel: 'picked' });
    clock.mockReturnValue(1000);
    channels().addMessages(to('listed', 'c-2', 'picked', 'stale'));
    numbered('u', 0, UNLISTED_LIMIT - 1).forEach((key, i) => {
      clock.mockReturnValue(2000 + i);
      channels().addMessage({ channel_id: key });
    });
    expect(keys().size).toBe(UNLISTED_LIMIT + 3);
    clock.mockReturnValue(5000);
    channels().addMessage({ channel_id: 'stale' });
    // Two past the limit: the two whose newest message is oldest go, wherever they stand in the map.
    clock.mockReturnValue(6000);
    channels().addMessages(to('n0', 'u0', 'n1'));
    const expected = new Set(['listed', 'c-2', 'picked', 'stale', 'u0', 'n0', 'n1', ...numbered('u', 3, UNLISTED_LIMIT - 4)]);
    expect(keys()).toEqual(expected);
    expect(channels().messages.stale).toHaveLength(2);
  });

  it('stay bounded under messages to ever-new keys, the newest kept and the first of a batch going first', () => {
    vi.spyOn(Date, 'now').mockReturnValue(1000);
    useChannelStore.setState({ channels: [{ id: 'general' }], selectedChannel: null });
    channels().addMessage({ channel_id: 'general' });
    const batch = 3 * UNLISTED_LIMIT;
    for (let from = 0; from < 4 * batch; from += batch) channels().addMessages(to(...numbered('k-', from, batch)));
    expect(keys()).toEqual(new Set(['general', ...numbered('k-', 4 * batch - UNLISTED_LIMIT, UNLISTED_LIMIT)]));
  });
});

describe('publish', () => {
  it('posts the payload and echoes it even when the agent answers 500', async () => {
    vi.useFakeTimers({ now: Date.parse('2026-03-04T05:06:07.089Z') });
    const fake = stubFetch(reply(500, 'boom'));
    await channels().publish('ops', { level: 2 });
    vi.useRealTimers();

    expect(fake).toHaveBeenCalledWith('http://localhost:9002/api/channels/ops/publish', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"payload":{"level":2}}',
      signal: expect.any(AbortSignal),
    });
    const [echo] = channels().messages.ops;
    expect(Object.keys(echo)).toEqual(['channel_id', 'payload', 'sent_at', 'self', '_id']);
    expect(echo).toMatchObject({
      channel_id: 'ops',
      payload: { level: 2 },
      sent_at: '2026-03-04T05:06:07.089Z',
      self: true,
    });
  });

  it("is echoed when the agent answers after a read's bound: a post is bounded at least as long", async () => {
    vi.useFakeTimers();
    const answer = deferred<Response>();
    stubFetch(answer.promise);
    const publishing = channels().publish('ops', 'slow');
    await vi.advanceTimersByTimeAsync(READ_TIMEOUT_MS + 1000);
    answer.resolve(reply(200, ''));
    await publishing;
    expect(channels().messages.ops).toHaveLength(1);
  });

  it.each([
    ['letters, digits, - and _ unchanged', 'dev-1_X', 'dev-1_X'],
    ['/, ? and # encoded', 'a/b?c#d', 'a%2Fb%3Fc%23d'],
    ['a dot inside a key unchanged', 'a.b', 'a.b'],
  ])('puts the key into the path with %s', async (_name, key, segment) => {
    const fake = stubFetch(reply(200, ''));
    await channels().publish(key, 'hi');
    expect(fake.mock.calls[0][0]).toBe(`http://localhost:9002/api/channels/${segment}/publish`);
    expect(channels().messages[key]).toHaveLength(1);
  });

  it.each([
    ['the agent is down', 'ops', new TypeError('Failed to fetch')],
    ['the agent does not answer', 'ops', new Promise<Response>(() => {})],
    ['the key is "."', '.', undefined],
    ['the key is ".."', '..', undefined],
  ])('adds nothing and logs one "publish error" when %s', async (_name, key, failure) => {
    vi.useFakeTimers();
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const fake = stubFetch(...(failure ? [failure] : []));
    const before = channels();
    const publishing = channels().publish(key, 'hi');
    await vi.advanceTimersByTimeAsync(POST_TIMEOUT_MS);
    await publishing;
    expect(channels()).toBe(before);
    expect(log).toHaveBeenCalledTimes(1);
    expect(log.mock.calls[0][0]).toBe('publish error');
    expect(fake).toHaveBeenCalledTimes(failure ? 1 : 0);
  });
});
