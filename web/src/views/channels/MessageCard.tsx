// One message of a channel's feed: sender, time and body, own messages on the right.
import { memo } from 'react';
import type { ChannelMessage } from '../../stores/channelStore';
import { messageBody, messageSender, messageTime } from './channelModel';
import * as styles from './channelsStyles';

// Memoised: a long feed re-renders only the card that was appended.
export const MessageCard = memo(function MessageCard({ msg }: { msg: ChannelMessage }) {
  const body = messageBody(msg);
  const time = messageTime(msg);
  return (
    <div style={msg.self === true ? styles.msgCardSelf : styles.msgCard} data-testid="message-card">
      <div style={styles.msgHeader}>
        <span style={styles.msgFrom}>{messageSender(msg)}</span>
        {time !== undefined && <span style={styles.msgTime}>{time}</span>}
      </div>
      {body.kind === 'json' ? <pre style={styles.msgPre}>{body.text}</pre> : <p style={styles.msgText}>{body.text}</p>}
    </div>
  );
});
