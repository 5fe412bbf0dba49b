// The bar above the content: agent dot, this device's name, address and short id, and the control-plane link.
import type { CSSProperties } from 'react';
import { readStatus, truthy } from '../agent/records';
import { CONTROL_PLANE_URL } from '../lib/controlPlane';
import { asText, shownText } from '../lib/display';
import { useAgentStore } from '../stores/agentStore';
import { ExternalLinkIcon } from './icons';
import { agentDotStyle } from './Sidebar';

const styles = {
  header: {
    height: 48,
    minHeight: 48,
    background: 'var(--bg-surface)',
    borderBottom: '1px solid var(--border)',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'space-between',
    padding: '0 20px',
    gap: 12,
  },
  left: { display: 'flex', alignItems: 'center', gap: 10 },
  right: { display: 'flex', alignItems: 'center', gap: 12 },
  name: { fontSize: 13, fontWeight: 600, color: 'var(--text-primary)' },
  chip: {
    fontFamily: 'var(--font-mono)',
    fontSize: 11,
    color: 'var(--text-accent)',
    background: 'var(--accent-dim)',
    padding: '2px 8px',
    borderRadius: 4,
    border: '1px solid rgba(124, 58, 237, 0.2)',
  },
  deviceId: { fontFamily: 'var(--font-mono)', fontSize: 11, color: 'var(--text-muted)' },
  link: {
    display: 'flex',
    alignItems: 'center',
    fontSize: 12,
    color: 'var(--text-muted)',
    textDecoration: 'none',
    cursor: 'pointer',
  },
} satisfies Record<string, CSSProperties>;

export interface HeaderValues {
  name: string;
  virtualIp: string | null;
  shortId: string | null;
}

/** What the Header shows for a status record (or null before the first reply and after a failure). */
export function headerValues(status: unknown): HeaderValues {
  const { deviceName, virtualIp, deviceId } = readStatus(status);
  return {
    name: shownText(deviceName, 'Unknown Device'),
    virtualIp: truthy(virtualIp) ? shownText(virtualIp) : null,
    shortId: truthy(deviceId) ? asText(deviceId).slice(0, 8) + '...' : null,
  };
}

export function Header() {
  const status = useAgentStore((s) => s.status);
  const connected = useAgentStore((s) => s.connected);
  const { name, virtualIp, shortId } = headerValues(status);

  return (
    <header style={styles.header}>
      <div style={styles.left}>
        <span
          data-testid="header-agent-dot"
          style={{ ...agentDotStyle(connected, 8), transition: 'all 200ms ease' }}
        />
        <span style={styles.name}>{name}</span>
        {virtualIp !== null && <span style={styles.chip}>{virtualIp}</span>}
      </div>
      <div style={styles.right}>
        {shortId !== null && (
          <span style={styles.deviceId} title="Device ID">
            {shortId}
          </span>
        )}
        <a href={CONTROL_PLANE_URL} target="_blank" rel="noreferrer" style={styles.link}>
          Control Plane
          <ExternalLinkIcon />
        </a>
      </div>
    </header>
  );
}
