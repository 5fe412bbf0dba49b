// The start page: every device of the mesh as a card, online ones first, kept fresh by a poll.
import { useCallback, type CSSProperties } from 'react';
import { useNavigate } from 'react-router';
import { DEVICE_KEYS, isOnline, pick } from '../../agent/records';
import { smallCaps, spreadRow } from '../../lib/layoutStyles';
import { usePoll } from '../../lib/usePoll';
import { useDeviceStore } from '../../stores/deviceStore';
import { DeviceGrid } from './DeviceGrid';
import { AlertIcon, RefreshIcon } from './icons';

const POLL_MS = 10_000;

const styles = {
  page: { maxWidth: 960 },
  header: spreadRow,
  banner: {
    display: 'flex', alignItems: 'center', gap: 8, background: 'var(--error-dim)',
    border: '1px solid var(--error)', borderRadius: 8, padding: '10px 14px',
    color: 'var(--error)', fontSize: 13, marginBottom: 20,
  },
  spinner: {
    width: 24, height: 24, border: '2px solid var(--border)', borderTopColor: 'var(--accent)',
    borderRadius: '50%', animation: 'spin 0.8s linear infinite',
  },
  section: { marginBottom: 28 },
  sectionLabel: { ...smallCaps, marginBottom: 12 },
} satisfies Record<string, CSSProperties>;

function DeviceSection({ label, devices, onExec, onTransfer }: {
  label: string; devices: unknown[]; onExec: (d: unknown) => void; onTransfer: (d: unknown) => void;
}) {
  if (devices.length === 0) return null;
  return (
    <section style={styles.section}>
      <div style={styles.sectionLabel}>{label} · {devices.length}</div>
      <DeviceGrid devices={devices} onExec={onExec} onTransfer={onTransfer} />
    </section>
  );
}

function DevicesBody({ devices, online, offline, loading, onExec, onTransfer }: {
  devices: unknown[]; online: unknown[]; offline: unknown[]; loading: boolean;
  onExec: (d: unknown) => void; onTransfer: (d: unknown) => void;
}) {
  if (loading && devices.length === 0) {
    return (
      <div className="empty-state">
        <div style={styles.spinner} />
        <p>Loading devices...</p>
      </div>
    );
  }
  if (devices.length === 0) {
    return (
      <div className="empty-state">
        <div className="icon">📡</div>
        <h3>No devices found</h3>
        <p>Connect to the Lumenvale network to see devices here.</p>
      </div>
    );
  }
  return (
    <>
      <DeviceSection label="Online" devices={online} onExec={onExec} onTransfer={onTransfer} />
      <DeviceSection label="Offline" devices={offline} onExec={onExec} onTransfer={onTransfer} />
    </>
  );
}

export function DevicesView() {
  const devices = useDeviceStore((s) => s.devices);
  const loading = useDeviceStore((s) => s.loading);
  const error = useDeviceStore((s) => s.error);
  const fetchDevices = useDeviceStore((s) => s.fetch);
  const navigate = useNavigate();
  usePoll(fetchDevices, POLL_MS);

  // The store keeps whatever the agent sent; anything but a list shows as no devices.
  const list: unknown[] = Array.isArray(devices) ? devices : [];
  const online = list.filter(isOnline);
  const offline = list.filter((device) => !isOnline(device));
  const showBanner = typeof error === 'string' && error !== '';
  const iconTurn = { transform: loading ? 'rotate(360deg)' : 'none', transition: 'transform 0.5s' };
  const onExec = useCallback(
    (device: unknown) => navigate('/exec', { state: { deviceId: pick(device, DEVICE_KEYS.id) } }),
    [navigate],
  );
  const onTransfer = useCallback(
    (device: unknown) => navigate('/transfer', { state: { deviceId: pick(device, DEVICE_KEYS.id) } }),
    [navigate],
  );

  return (
    <div style={styles.page}>
      <div className="page-header" style={styles.header}>
        <div>
          <h1>Devices</h1>
          <p>{list.length} devices {'\u00a0•\u00a0'} {online.length} online</p>
        </div>
        <button type="button" className="btn btn-ghost btn-sm" disabled={loading} onClick={() => void fetchDevices()}>
          <RefreshIcon style={iconTurn} />
          Refresh
        </button>
      </div>
      {showBanner && (
        <div style={styles.banner} role="alert">
          <AlertIcon />
          Agent unavailable — {error}
        </div>
      )}
      <DevicesBody devices={list} online={online} offline={offline} loading={loading}
        onExec={onExec} onTransfer={onTransfer} />
    </div>
  );
}
