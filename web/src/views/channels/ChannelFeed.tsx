// The right panel of the Channels view: the selected channel's messages and the publish box.
import { memo, useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useRowWindow, WINDOW_FROM, type RowWindow } from '../../lib/useRowWindow';
import { useChannelStore, type ChannelMessage } from '../../stores/channelStore';
import { MessageCard } from './MessageCard';
import { publishLabel, publishPayload } from './channelModel';
import * as styles from './channelsStyles';

const NO_MESSAGES: ChannelMessage[] = [];
const RUN = 100;
/** A card's height and the gap after it, until a card of the feed has been measured. */
const FIRST_PITCH = 80;

const sameItems = (a: { items: ChannelMessage[] }, b: { items: ChannelMessage[] }) =>
  a.items.length === b.items.length && a.items.every((item, i) => item === b.items[i]);

// A long feed is drawn in runs of cards, each in a box of its own that skips rendering while its
// messages are the same: one arrival re-renders and re-lays out the last run, not the whole feed.
const MessageRun = memo(function MessageRun({ items, start }: { items: ChannelMessage[]; start: number }) {
  return (
    <div style={styles.run}>
      {items.map((msg, i) => (
        <MessageCard key={msg._id ?? start + i} msg={msg} />
      ))}
    </div>
  );
}, sameItems);

interface Numbered {
  list: ChannelMessage[];
  first: number;
}

/**
 * The feed's runs. Messages are numbered from the first one seen, and a run holds a fixed range of
 * numbers, so when the store lets the oldest messages go only the first run changes.
 */
function useRuns(list: ChannelMessage[]): { key: number; start: number; items: ChannelMessage[] }[] {
  const numbered = useRef<Numbered>({ list: [], first: 0 });
  const last = numbered.current;
  const kept = list === last.list || list.length === 0 ? 0 : last.list.indexOf(list[0]);
  // A list that shares nothing with the last one starts past its numbers, so no run is taken for an old one.
  const first = kept >= 0 ? last.first + kept : last.first + last.list.length;
  useEffect(() => {
    numbered.current = { list, first };
  });
  const runs = [];
  for (let start = 0; start < list.length; ) {
    const end = Math.min(list.length, (Math.floor((first + start) / RUN) + 1) * RUN - first);
    runs.push({ key: Math.floor((first + start) / RUN), start, items: list.slice(start, end) });
    start = end;
  }
  return runs;
}

/**
 * Brings `end`, the marker after the last run, into view with a smooth scroll. A windowed feed
 * far from its end first goes at once to a screen above it: the cards in between are not drawn,
 * and a glide of many screens would take the engine its longest scroll.
 */
function scrollToEnd(feed: RowWindow, end: HTMLElement) {
  const box = feed.ref.current;
  if (feed.windowed && box) {
    const below = end.getBoundingClientRect().top - box.getBoundingClientRect().top - box.clientHeight;
    if (below > box.clientHeight) {
      box.scrollTop += below - box.clientHeight;
      feed.scrolled();
    }
  }
  end.scrollIntoView?.({ behavior: 'smooth' });
}

function PublishBox({ channelKey }: { channelKey: string }) {
  const channels = useChannelStore((s) => s.channels);
  const publish = useChannelStore((s) => s.publish);
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  const label = publishLabel(Array.isArray(channels) ? channels : [], channelKey);

  const send = async () => {
    if (!text.trim()) return;
    setSending(true);
    await publish(channelKey, publishPayload(text));
    setText('');
    setSending(false);
  };

  // The shortcut does not wait for a publish in flight; only the button does.
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      void send();
    }
  };

  return (
    <div style={styles.publishBox}>
      <textarea
        rows={3}
        style={styles.publishInput}
        placeholder={`Publish to #${label}…  (Ctrl+Enter to send)`}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <button
        className="btn btn-primary"
        style={styles.publishButton}
        disabled={!text.trim() || sending}
        onClick={() => void send()}
      >
        {sending ? 'Sending...' : 'Publish'}
      </button>
    </div>
  );
}

function MessageList({ channelKey }: { channelKey: string }) {
  const list = useChannelStore((s) => (Object.hasOwn(s.messages, channelKey) ? s.messages[channelKey] : NO_MESSAGES));
  const endRef = useRef<HTMLDivElement>(null);
  const count = list.length;
  const newest = list[count - 1];
  const runs = useRuns(list);
  // What the feed last scrolled to; news since then makes this render the one it scrolls after.
  const followed = useRef<{ count: number; newest: ChannelMessage | undefined; channelKey: string } | null>(null);
  const last = followed.current;
  const following = last === null || last.count !== count || last.newest !== newest || last.channelKey !== channelKey;
  // A run is sized by its cards: one that gained or lost some is estimated afresh until drawn.
  const keyOf = useCallback((i: number) => `${runs[i].key}:${runs[i].items.length}`, [runs]);
  const estimate = useCallback((i: number) => runs[i].items.length * FIRST_PITCH - styles.FEED_GAP, [runs]);
  const feed = useRowWindow({
    count: runs.length, keyOf, estimate, gap: styles.FEED_GAP, padding: styles.FEED_PADDING, scrolls: true,
    enabled: count > WINDOW_FROM, atEnd: following,
  });

  // The newest message too: once the store keeps only the newest messages, one arriving leaves the
  // count as it was. Only news scrolls; a render for another reason leaves the feed where it is.
  useEffect(() => {
    followed.current = { count, newest, channelKey };
    if (endRef.current) scrollToEnd(feed, endRef.current);
  }, [count, newest, channelKey]);

  if (count === 0) {
    return (
      <div ref={feed.ref} style={styles.messages}>
        <div className="empty-state" style={styles.noMessages}>
          <div className="icon">📭</div>
          <h3>No messages yet</h3>
          <p>Be the first to publish to this channel.</p>
        </div>
      </div>
    );
  }
  return (
    <div ref={feed.ref} style={feed.windowed ? { ...styles.messages, ...feed.style } : styles.messages}>
      {feed.leading && <div style={feed.leading} />}
      {runs.slice(feed.first, feed.last + 1).map((run) => (
        <MessageRun key={run.key} start={run.start} items={run.items} />
      ))}
      {feed.trailing && <div style={feed.trailing} />}
      <div ref={endRef} />
    </div>
  );
}

export function ChannelFeed() {
  const selected = useChannelStore((s) => s.selectedChannel);
  if (selected === null) {
    return (
      <div style={styles.feedPanel}>
        <div className="empty-state">
          <div className="icon">💬</div>
          <h3>Select a channel</h3>
          <p>Choose a channel from the left to view messages.</p>
        </div>
      </div>
    );
  }
  return (
    <div style={styles.feedPanel}>
      <MessageList channelKey={selected} />
      <PublishBox channelKey={selected} />
    </div>
  );
}
