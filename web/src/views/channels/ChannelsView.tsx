// The publish/subscribe page: channels on the left, the selected channel's feed on the right.
import { usePoll } from '../../lib/usePoll';
import { useChannelStore } from '../../stores/channelStore';
import { ChannelFeed } from './ChannelFeed';
import { ChannelPanel } from './ChannelPanel';
import * as styles from './channelsStyles';

const POLL_MS = 15_000;

export function ChannelsView() {
  const fetchChannels = useChannelStore((s) => s.fetch);
  usePoll(fetchChannels, POLL_MS);
  return (
    <div style={styles.page}>
      <div className="page-header">
        <h1>Channels</h1>
        <p>Pub/sub messaging between devices</p>
      </div>
      <div style={styles.layout}>
        <ChannelPanel />
        <ChannelFeed />
      </div>
    </div>
  );
}
