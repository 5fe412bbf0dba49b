// One device of the mesh: state, address, system, last contact and the two actions.
import { memo, type CSSProperties } from 'react';
import { DEVICE_KEYS, isOnline, pick } from '../../agent/records';
import { sameFields, shownText } from '../../lib/display';
import { oneLine, spreadRow } from '../../lib/layoutStyles';
import { formatTimeAgo } from './formatTimeAgo';
import { OsBadge } from './OsBadge';
import { TerminalIcon, UploadIcon } from './icons';

const styles = {
  // Cards out of view are left unstyled and unpainted by the browser, so a list of hundreds keeps
  // its pulsing status dots and poll redraws cheap. The reserved size is that of the content, inside
  // the card's padding and border: a card with its system badge, so the scroll bar stays steady.
  card: { display: 'flex', flexDirection: 'column', gap: 10, contentVisibility: 'auto', containIntrinsicSize: 'auto 129px' },
  // A windowed grid draws only cards near the screen and measures them, so they lay out for real.
  windowedCard: { display: 'flex', flexDirection: 'column', gap: 10 },
  titleRow: spreadRow,
  titleLeft: { display: 'flex', alignItems: 'center', gap: 8, minWidth: 0 },
  dot: { flexShrink: 0 },
  name: {
    fontSize: 14, fontWeight: 600, color: 'var(--text-primary)', ...oneLine,
  },
  ipRow: {
    ...spreadRow, background: 'var(--bg-base)', borderRadius: 6, padding: '6px 10px',
  },
  ipLabel: { fontSize: 11, color: 'var(--text-muted)' },
  ipValue: { fontFamily: 'var(--font-mono)', fontSize: 12 },
  metaRow: spreadRow,
  lastSeen: { fontSize: 11, color: 'var(--text-muted)' },
  actions: { display: 'flex', gap: 8 },
} satisfies Record<string, CSSProperties>;

export interface DeviceCardProps {
  device: unknown;
  /** Drawn by a grid that draws only the cards near the screen. */
  windowed?: boolean;
  onExec: (device: unknown) => void;
  onTransfer: (device: unknown) => void;
}

// The last-seen text each record was drawn with, so that a card whose record is unchanged is
// still drawn again once its text would read differently.
const drawnLastSeen = new WeakMap<object, string>();
const isObject = (value: unknown): value is object => typeof value === 'object' && value !== null;


// Every poll brings new record objects; a card is drawn again only when what it shows can differ.
function sameCard(prev: DeviceCardProps, next: DeviceCardProps): boolean {
  if (prev.onExec !== next.onExec || prev.onTransfer !== next.onTransfer || prev.windowed !== next.windowed) return false;
  if (!sameFields(prev.device, next.device)) return false;
  if (!isObject(prev.device) || !isObject(next.device)) return true;
  const drawn = drawnLastSeen.get(prev.device);
  if (drawn !== formatTimeAgo(pick(next.device, DEVICE_KEYS.lastSeen))) return false;
  drawnLastSeen.set(next.device, drawn);
  return true;
}

interface CardFaceProps {
  online: boolean;
  name: string;
  ipText: string;
  ipColor: string;
  os: string;
  lastSeen: string;
}

// What a card shows, apart from its buttons: kept apart so that a poll that brings a new record
// with the same texts updates nothing in the page.
const CardFace = memo(function CardFace({ online, name, ipText, ipColor, os, lastSeen }: CardFaceProps) {
  const state = online ? 'online' : 'offline';
  return (
    <>
      <div style={styles.titleRow}>
        <div style={styles.titleLeft}>
          <span className={`status-dot ${state}`} style={styles.dot} />
          <span style={styles.name}>{name}</span>
        </div>
        <span className={`badge badge-${state}`}>{online ? 'Online' : 'Offline'}</span>
      </div>
      <div style={styles.ipRow}>
        <span style={styles.ipLabel}>Virtual IP</span>
        <span style={{ ...styles.ipValue, color: ipColor }}>{ipText}</span>
      </div>
      <div style={styles.metaRow}>
        <OsBadge os={os} />
        <span style={styles.lastSeen}>{lastSeen}</span>
      </div>
    </>
  );
});

const EXEC_ICON = <TerminalIcon />;
const SEND_ICON = <UploadIcon />;

function DeviceCardBody({ device, windowed = false, onExec, onTransfer }: DeviceCardProps) {
  const online = isOnline(device);
  const name = shownText(pick(device, DEVICE_KEYS.name), 'Unknown');
  const ip = pick(device, DEVICE_KEYS.virtualIp);
  const ipText = shownText(ip, 'No mesh');
  const ipColor = typeof ip === 'string' && ip !== '' ? 'var(--text-accent)' : 'var(--text-muted)';
  const os = shownText(pick(device, DEVICE_KEYS.os));
  const lastSeen = formatTimeAgo(pick(device, DEVICE_KEYS.lastSeen));
  if (isObject(device)) drawnLastSeen.set(device, lastSeen);

  return (
    <div className="card" style={windowed ? styles.windowedCard : styles.card}>
      <CardFace online={online} name={name} ipText={ipText} ipColor={ipColor} os={os} lastSeen={lastSeen} />
      <div style={styles.actions}>
        <button type="button" className="btn btn-ghost btn-sm" disabled={!online}
          title={online ? 'Execute remote command' : 'Device offline'} onClick={() => onExec(device)}>
          {EXEC_ICON} Exec
        </button>
        <button type="button" className="btn btn-ghost btn-sm" disabled={!online}
          title={online ? 'Send a file' : 'Device offline'} onClick={() => onTransfer(device)}>
          {SEND_ICON} Send File
        </button>
      </div>
    </div>
  );
}

export const DeviceCard = memo(DeviceCardBody, sameCard);
