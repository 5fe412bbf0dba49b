// The left column: logo, navigation links with their count badges, and the agent state line.
import type { CSSProperties } from 'react';
import { Link, useLocation } from 'react-router';
import { isOnline } from '../agent/records';
import { useAgentStore } from '../stores/agentStore';
import { useChannelStore } from '../stores/channelStore';
import { useDeviceStore } from '../stores/deviceStore';
import { LogoIcon } from './icons';
import { NAV_ITEMS, isActivePath } from './navItems';

const styles = {
  aside: {
    width: 200,
    minWidth: 200,
    background: 'var(--bg-surface)',
    borderRight: '1px solid var(--border)',
    display: 'flex',
    flexDirection: 'column',
    padding: '16px 12px',
    gap: 2,
    overflow: 'hidden',
  },
  logoRow: { display: 'flex', alignItems: 'center', gap: 10, padding: '4px 8px 12px' },
  logoTile: {
    width: 32,
    height: 32,
    background: 'var(--accent-dim)',
    border: '1px solid rgba(124, 58, 237, 0.3)',
    borderRadius: 8,
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    color: 'var(--accent)',
    flexShrink: 0,
  },
  product: { fontSize: 15, fontWeight: 700, color: 'var(--text-primary)', letterSpacing: '-0.02em' },
  version: { fontSize: 10, color: 'var(--text-muted)', letterSpacing: '0.05em' },
  divider: { height: 1, background: 'var(--border)', margin: '4px 0 8px' },
  nav: { display: 'flex', flexDirection: 'column', gap: 2 },
  link: {
    display: 'flex',
    alignItems: 'center',
    gap: 10,
    padding: '8px 10px',
    borderRadius: 8,
    textDecoration: 'none',
    fontSize: 13,
    fontWeight: 500,
    color: 'var(--text-secondary)',
    transition: 'all 120ms ease',
  },
  activeLink: {
    background: 'var(--accent-dim)',
    color: 'var(--text-accent)',
    border: '1px solid rgba(124, 58, 237, 0.2)',
  },
  iconBox: { display: 'flex', flexShrink: 0 },
  label: { flex: 1 },
  badge: {
    borderRadius: 100,
    background: 'var(--accent)',
    color: '#fff',
    fontSize: 10,
    fontWeight: 600,
    padding: '1px 6px',
    minWidth: 18,
    textAlign: 'center',
  },
  spacer: { flex: 1 },
  footer: {
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    padding: '10px 10px 4px',
    borderTop: '1px solid var(--border)',
    marginTop: 8,
  },
  footerText: { fontSize: 11, color: 'var(--text-muted)' },
} satisfies Record<string, CSSProperties>;

/** The agent dot shared by the Sidebar and the Header; it follows the connected flag and never pulses. */
export function agentDotStyle(connected: boolean, size: number): CSSProperties {
  return {
    width: size,
    height: size,
    borderRadius: '50%',
    flexShrink: 0,
    background: connected ? 'var(--online)' : 'var(--offline)',
    boxShadow: connected ? '0 0 6px var(--online)' : 'none',
  };
}

function countOnline(devices: unknown): number {
  return Array.isArray(devices) ? devices.filter(isOnline).length : 0;
}

export function Sidebar() {
  const { pathname } = useLocation();
  const connected = useAgentStore((s) => s.connected);
  const onlineCount = useDeviceStore((s) => countOnline(s.devices));
  const channels = useChannelStore((s) => s.channels);
  const channelCount = Array.isArray(channels) ? channels.length : 0;

  const badgeFor = (path: string): number =>
    path === '/devices' ? onlineCount : path === '/channels' ? channelCount : 0;

  return (
    <aside style={styles.aside}>
      <div style={styles.logoRow}>
        <div style={styles.logoTile}>
          <LogoIcon />
        </div>
        <div>
          <div style={styles.product}>Lumenvale</div>
          <div style={styles.version}>v2.0</div>
        </div>
      </div>
      <div style={styles.divider} />
      <nav style={styles.nav}>
        {NAV_ITEMS.map(({ path, label, icon: NavIcon }) => {
          const active = isActivePath(pathname, path);
          const badge = badgeFor(path);
          return (
            <Link
              key={path}
              to={path}
              aria-current={active ? 'page' : undefined}
              style={active ? { ...styles.link, ...styles.activeLink } : styles.link}
            >
              <span style={{ ...styles.iconBox, color: active ? 'var(--accent)' : 'var(--text-muted)' }}>
                <NavIcon />
              </span>
              <span style={styles.label}>{label}</span>
              {badge > 0 && <span style={styles.badge}>{badge}</span>}
            </Link>
          );
        })}
      </nav>
      <div style={styles.spacer} />
      <div style={styles.footer}>
        <span
          data-testid="sidebar-agent-dot"
          style={{ ...agentDotStyle(connected, 7), transition: 'background 200ms ease' }}
        />
        <span style={styles.footerText}>{connected ? 'Agent online' : 'Agent offline'}</span>
      </div>
    </aside>
  );
}
