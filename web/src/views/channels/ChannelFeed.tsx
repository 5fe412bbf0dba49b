// The right panel of the Channels view: the selected channel's messages and the publish box.
import { memo, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useChannelStore, type ChannelMessage } from '../../stores/channelStore';
import { MessageCard } from './MessageCard';
import { publishLabel, publishPayload } from './channelModel';
import { styles } from './channelsStyles';

const NO_MESSAGES: ChannelMessage[] = [];
const CHUNK = 100;

const sameItems = (a: { items: ChannelMessage[] }, b: { items: ChannelMessage[] }) =>
  a.items.length === b.items.length && a.items.every((item, i) => item === b.items[i]);

// A channel's list only grows at its end, so a long feed is drawn in runs of cards that skip
// rendering while their messages are the same: one arrival re-renders one run, not the whole feed.
const MessageRun = memo(function MessageRun({ items, start }: { items: ChannelMessage[]; start: number }) {
  return items.map((msg, i) => <MessageCard key={msg._id ?? start + i} msg={msg} />);
}, sameItems);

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

function runStarts(count: number): number[] {
  const starts: number[] = [];
  for (let start = 0; start < count; start += CHUNK) starts.push(start);
  return starts;
}

function MessageList({ channelKey }: { channelKey: string }) {
  const list = useChannelStore((s) => (Object.hasOwn(s.messages, channelKey) ? s.messages[channelKey] : NO_MESSAGES));
  const endRef = useRef<HTMLDivElement>(null);
  const count = list.length;

  useEffect(() => {
    endRef.current?.scrollIntoView?.({ behavior: 'smooth' });
  }, [count, channelKey]);

  if (count === 0) {
    return (
      <div style={styles.messages}>
        <div className="empty-state" style={styles.noMessages}>
          <div className="icon">📭</div>
          <h3>No messages yet</h3>
          <p>Be the first to publish to this channel.</p>
        </div>
      </div>
    );
  }
  return (
    <div style={styles.messages}>
      {runStarts(count).map((start) => (
        <MessageRun key={start} start={start} items={list.slice(start, start + CHUNK)} />
      ))}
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
