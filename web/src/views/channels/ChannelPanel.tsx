// The left panel of the Channels view: the channel list with unread counts and the create row.
import { useMemo, useState, type KeyboardEvent } from 'react';
import { AGENT_HTTP } from '../../agent/base';
import { POST_TIMEOUT_MS } from '../../agent/request';
import { agentRequest } from '../../agent/scheduler';
import { listKeys } from '../../lib/display';
import { useRowWindow, WINDOW_FROM } from '../../lib/useRowWindow';
import { channelKey, useChannelStore } from '../../stores/channelStore';
import { channelLabel, unreadCount } from './channelModel';
import * as styles from './channelsStyles';

async function createChannel(name: string): Promise<void> {
  try {
    await agentRequest('long', POST_TIMEOUT_MS, (signal) =>
      fetch(`${AGENT_HTTP}/api/channels`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name }),
        signal,
      }),
    );
  } catch {
    // A channel that could not be created simply does not show up in the next list.
  }
}

function CreateRow({ text, onText, onCreate }: { text: string; onText: (text: string) => void; onCreate: () => void }) {
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') onCreate();
  };
  return (
    <div style={styles.createRow}>
      <input
        type="text"
        autoFocus
        placeholder="channel-name"
        style={styles.createInput}
        value={text}
        onChange={(event) => onText(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <button className="btn btn-primary btn-sm" onClick={onCreate}>
        Create
      </button>
    </div>
  );
}

const NO_CHANNELS: unknown[] = [];
// Every button is one line of text, its label cut to fit: one size for all.
const oneShape = () => 0;
// A button's height before one is measured: a line of 13 px text in its 7 px padding.
const estimateButton = () => 29;

function ChannelList() {
  const channels = useChannelStore((s) => s.channels);
  const loading = useChannelStore((s) => s.loading);
  const messages = useChannelStore((s) => s.messages);
  const selected = useChannelStore((s) => s.selectedChannel);
  const selectChannel = useChannelStore((s) => s.selectChannel);
  const list: unknown[] = Array.isArray(channels) ? channels : NO_CHANNELS;
  const rowKeys = useMemo(() => listKeys(list, channelKey), [list]);
  const view = useRowWindow({
    count: list.length, keyOf: oneShape, estimate: estimateButton, gap: styles.CHANNEL_GAP,
    padding: styles.CHANNEL_LIST_PADDING, scrolls: true, enabled: list.length > WINDOW_FROM,
  });

  if (list.length === 0) return <p style={styles.channelEmpty}>{loading ? 'Loading...' : 'No channels yet'}</p>;
  return (
    <div ref={view.ref} style={view.windowed ? { ...styles.channelList, ...view.style } : styles.channelList}>
      {view.leading && <div style={view.leading} />}
      {list.slice(view.first, view.last + 1).map((channel, drawn) => {
        const index = view.first + drawn;
        const key = channelKey(channel);
        const count = unreadCount(Object.hasOwn(messages, key) ? messages[key] : undefined);
        const style = key === selected ? { ...styles.channelItem, ...styles.channelItemActive } : styles.channelItem;
        return (
          <button key={rowKeys[index]} style={style} onClick={() => selectChannel(key)}>
            <span style={styles.channelHash}>#</span>
            <span style={styles.channelName}>{channelLabel(channel)}</span>
            {count > 0 && <span style={styles.unreadBadge}>{count}</span>}
          </button>
        );
      })}
      {view.trailing && <div style={view.trailing} />}
    </div>
  );
}

export function ChannelPanel() {
  const fetchChannels = useChannelStore((s) => s.fetch);
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');

  const create = async () => {
    const name = text.trim();
    if (!name) return;
    await createChannel(name);
    setText('');
    setOpen(false);
    void fetchChannels();
  };

  return (
    <div style={styles.channelPanel}>
      <div style={styles.channelHeader}>
        <span style={styles.channelTitle}>Channels</span>
        <button className="btn btn-ghost btn-sm" title="Create channel" onClick={() => setOpen((was) => !was)}>
          +
        </button>
      </div>
      {open && <CreateRow text={text} onText={setText} onCreate={() => void create()} />}
      <ChannelList />
    </div>
  );
}
