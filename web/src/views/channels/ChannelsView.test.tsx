// The Channels page against the channel store and a faked agent: list, badges, create, feed, publish.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { POST_TIMEOUT_MS } from '../../agent/request';
import { emptyMessages, useChannelStore, type ChannelMessage } from '../../stores/channelStore';
import { ChannelsView } from './ChannelsView';
import { MessageCard } from './MessageCard';
import { publishPayload } from './channelModel';

const initial = useChannelStore.getState();
let nextId = 1;
const msg = (fields: Record<string, unknown>): ChannelMessage => ({ ...fields, _id: nextId++ });

function setChannels(state: object) {
  useChannelStore.setState({
    channels: [],
    loading: false,
    fetch: vi.fn(async () => {}),
    publish: vi.fn(async () => {}),
    ...state,
  });
}

beforeEach(() => useChannelStore.setState({ ...initial, messages: emptyMessages() }, true));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('publish payload', () => {
  it.each([
    ['a JSON object', ' {"a": 1} ', { a: 1 }],
    ['plain words, untrimmed', ' hello there ', ' hello there '],
    ['a number', '42', 42],
    ['a quoted string', '"hi"', 'hi'],
    ['the literal null', 'null', null],
  ])('%s', (_name, text, payload) => {
    expect(publishPayload(text)).toEqual(payload);
  });
});

describe('channel list', () => {
  it('counts only messages from others in the badge and labels channels by name or key', async () => {
    setChannels({
      channels: [{ id: 'ops', name: 'Operations' }, { channel_id: 'c-2', name: 'second' }, { name: 'plain' }],
      messages: Object.assign(emptyMessages(), {
        ops: [msg({}), msg({ self: false }), msg({ self: '' }), msg({ self: true }), msg({ self: true }), msg({ self: 1 })],
      }),
    });
    render(<ChannelsView />);
    const ops = screen.getByRole('button', { name: /Operations/ });
    expect(ops).toHaveTextContent('#Operations3');

    await userEvent.click(ops);
    expect(ops).toHaveTextContent('#Operations3');
    expect(ops).toHaveStyle({ background: 'var(--accent-dim)' });
    expect(screen.getAllByTestId('message-card')).toHaveLength(6);

    await userEvent.click(screen.getByRole('button', { name: '#second' }));
    expect(useChannelStore.getState().selectedChannel).toBe('c-2');
    // The publish box names a channel by `id` or `name` only, so this one goes by its key.
    expect(screen.getByRole('textbox')).toHaveAttribute('placeholder', 'Publish to #c-2…  (Ctrl+Enter to send)');
    await userEvent.click(screen.getByRole('button', { name: '#plain' }));
    expect(screen.getByRole('textbox')).toHaveAttribute('placeholder', 'Publish to #plain…  (Ctrl+Enter to send)');
    expect(screen.getByText('No messages yet')).toBeInTheDocument();
  });

  it('shows "Loading..." only while a read runs on an empty list', () => {
    setChannels({ loading: true });
    render(<ChannelsView />);
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    act(() => useChannelStore.setState({ loading: false }));
    expect(screen.getByText('No channels yet')).toBeInTheDocument();
    expect(screen.getByText('Select a channel')).toBeInTheDocument();
  });

  it('creates a channel with the trimmed name, then closes the row and reads the list again', async () => {
    const fetchList = vi.fn(async () => {});
    const agent = vi.fn(async () => new Response('nope', { status: 500 }));
    vi.stubGlobal('fetch', agent);
    setChannels({ fetch: fetchList });
    render(<ChannelsView />);
    const plus = screen.getByRole('button', { name: '+' });
    expect(plus).toHaveAttribute('title', 'Create channel');

    await userEvent.click(plus);
    const input = screen.getByPlaceholderText('channel-name');
    expect(input).toHaveFocus();
    await userEvent.type(input, '   {Enter}');
    expect(agent).not.toHaveBeenCalled();
    expect(input).toBeInTheDocument();

    await userEvent.type(input, 'news ');
    await userEvent.click(plus);
    await userEvent.click(plus);
    expect(screen.getByPlaceholderText('channel-name')).toHaveValue('   news ');

    await userEvent.keyboard('{Enter}');
    expect(agent).toHaveBeenCalledWith('http://localhost:9002/api/channels', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'news' }),
      signal: expect.any(AbortSignal),
    });
    expect(screen.queryByPlaceholderText('channel-name')).not.toBeInTheDocument();
    expect(fetchList).toHaveBeenCalledTimes(2);
  });

  it('closes the create row when the agent does not answer the creation within 10 s', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>(() => {})));
    setChannels({});
    render(<ChannelsView />);
    fireEvent.click(screen.getByRole('button', { name: '+' }));
    fireEvent.change(screen.getByPlaceholderText('channel-name'), { target: { value: 'news' } });
    fireEvent.click(screen.getByRole('button', { name: 'Create' }));
    await act(() => vi.advanceTimersByTimeAsync(POST_TIMEOUT_MS - 1));
    expect(screen.getByPlaceholderText('channel-name')).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(screen.queryByPlaceholderText('channel-name')).not.toBeInTheDocument();
  });
});

describe('publishing', () => {
  it('publishes with the button and with Ctrl+Enter, clearing the text afterwards', async () => {
    const publish = vi.fn(async () => {});
    setChannels({ channels: [{ id: 'ops' }], selectedChannel: 'ops', publish });
    render(<ChannelsView />);
    const box = screen.getByRole('textbox');
    const button = screen.getByRole('button', { name: 'Publish' });

    await userEvent.type(box, '   ');
    expect(button).toBeDisabled();
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    expect(publish).not.toHaveBeenCalled();

    await userEvent.clear(box);
    await userEvent.type(box, '{{"a":1}');
    await userEvent.click(button);
    expect(publish).toHaveBeenLastCalledWith('ops', { a: 1 });
    expect(box).toHaveValue('');

    await userEvent.type(box, 'two{Enter}lines');
    expect(box).toHaveValue('two\nlines');
    await userEvent.keyboard('{Control>}{Enter}{/Control}');
    expect(publish).toHaveBeenLastCalledWith('ops', 'two\nlines');
    expect(box).toHaveValue('');
  });

  it('shows "Sending..." and disables the button while a publish is in flight', async () => {
    let finish = () => {};
    const publish = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    setChannels({ selectedChannel: 'ops', publish });
    render(<ChannelsView />);
    await userEvent.type(screen.getByRole('textbox'), 'hi');
    await userEvent.click(screen.getByRole('button', { name: 'Publish' }));
    expect(screen.getByRole('button', { name: 'Sending...' })).toBeDisabled();
    finish();
    expect(await screen.findByRole('button', { name: 'Publish' })).toBeDisabled();
  });
});

describe('MessageCard', () => {
  it.each([
    ['an own echo', { self: true, payload: 'hi', from_device: 'x' }, 'You', 'P', 'hi'],
    ['a remote object', { source: 'laptop', data: { a: [1] } }, 'laptop', 'PRE', '{\n  "a": [\n    1\n  ]\n}'],
    ['a number', { payload: 42 }, 'Remote', 'P', '42'],
    ['a true self that is not boolean', { self: 1, payload: false }, 'Remote', 'P', 'false'],
  ])('draws %s', (_name, fields, sender, tag, body) => {
    const { container } = render(<MessageCard msg={msg(fields)} />);
    const card = within(container).getByTestId('message-card');
    expect(card.firstElementChild?.firstElementChild).toHaveTextContent(sender);
    const shown = card.lastElementChild!;
    expect(shown.tagName).toBe(tag);
    expect(shown.textContent).toBe(body);
    expect(card).toHaveStyle({ alignSelf: sender === 'You' ? 'flex-end' : 'flex-start' });
  });

  it('shows the whole record without a body value, and the time as hours and minutes', () => {
    const sentAt = new Date(2026, 0, 1, 14, 5).getTime();
    render(<MessageCard msg={{ payload: null, timestamp: sentAt, _id: 7 }} />);
    expect(screen.getByText(/"_id": 7/).tagName).toBe('PRE');
    expect(screen.getByText(new Date(sentAt).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }))).toBeInTheDocument();
  });
});

describe('a long feed', () => {
  it('touches only the cards that come and go when the oldest make room for a new one, and shows the new one', () => {
    // jsdom has no scrolling of its own.
    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = scrolled;
    onTestFinished(() => {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    });
    const feed = Array.from({ length: 250 }, (_, i) => msg({ payload: `m${i}` }));
    setChannels({ selectedChannel: 'ops', messages: Object.assign(emptyMessages(), { ops: feed }) });
    render(<ChannelsView />);
    const cards = screen.getAllByTestId('message-card');
    expect(cards).toHaveLength(250);

    scrolled.mockClear();
    const added: Node[] = [];
    const removed: Node[] = [];
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        added.push(...record.addedNodes);
        removed.push(...record.removedNodes);
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
    act(() => useChannelStore.setState({ messages: Object.assign(emptyMessages(), { ops: [...feed.slice(1), msg({ payload: 'new' })] }) }));
    observer.takeRecords().forEach((record) => {
      added.push(...record.addedNodes);
      removed.push(...record.removedNodes);
    });
    observer.disconnect();

    expect(removed).toEqual([cards[0]]);
    expect(added.map((node) => node.textContent)).toEqual(['Remotenew']);
    const after = screen.getAllByTestId('message-card');
    expect(after.map((card) => card.lastElementChild?.textContent)).toEqual([...feed.slice(1).map((m) => m.payload), 'new']);
    expect(after.slice(0, 249)).toEqual(cards.slice(1));
    expect(scrolled).toHaveBeenCalledTimes(1);
  });
});
