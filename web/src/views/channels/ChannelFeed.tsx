// The right panel of the Channels view: the selected channel's messages and the publish box.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useChannelStore, type ChannelMessage } from '../../stores/channelStore';
import { MessageCard } from './MessageCard';
import { publishLabel, publishPayload } from './channelModel';
import { styles } from './channelsStyles';

const NO_MESSAGES: ChannelMessage[] = [];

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
      {list.map((msg, index) => (
        <MessageCard key={msg._id ?? index} msg={msg} />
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
