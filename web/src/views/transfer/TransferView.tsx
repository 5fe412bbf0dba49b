// Sending files to a device of the mesh, and the history of transfers below.
import { useCallback, useEffect, useMemo, useState, type CSSProperties } from 'react';
import { useLocation } from 'react-router';
import { DEVICE_ADDRESS_KEYS, DEVICE_KEYS, isOnline, pick } from '../../agent/records';
import { asText, shownText } from '../../lib/display';
import { usePoll } from '../../lib/usePoll';
import { useDeviceStore } from '../../stores/deviceStore';
import { useTransferStore } from '../../stores/transferStore';
import { checkChosenFile } from './checkChosenFile';
import { DropZone } from './DropZone';
import { TransferHistory } from './TransferHistory';

const POLL_MS = 8_000;

const styles = {
  page: { maxWidth: 760 },
  controls: { display: 'flex', gap: 12, alignItems: 'center', marginBottom: 24 },
  target: { flex: 1, maxWidth: 280 },
  error: {
    background: 'var(--error-dim)', border: '1px solid var(--error)', borderRadius: 8, padding: '10px 14px',
    color: 'var(--error)', fontSize: 13, marginBottom: 16,
  },
} satisfies Record<string, CSSProperties>;

function targetOption(device: unknown) {
  const name = shownText(pick(device, DEVICE_KEYS.name));
  const address = shownText(pick(device, DEVICE_ADDRESS_KEYS), 'no IP');
  return { value: asText(pick(device, DEVICE_KEYS.id)), label: `${name} — ${address}` };
}

export function TransferView() {
  const transfers = useTransferStore((s) => s.transfers);
  const loading = useTransferStore((s) => s.loading);
  const targetDevice = useTransferStore((s) => s.targetDevice);
  const fetchTransfers = useTransferStore((s) => s.fetch);
  const setTargetDevice = useTransferStore((s) => s.setTargetDevice);
  const sendFile = useTransferStore((s) => s.sendFile);
  const devices = useDeviceStore((s) => s.devices);
  const fetchDevices = useDeviceStore((s) => s.fetch);
  const navigationState: unknown = useLocation().state;
  const [selectedFiles, setSelectedFiles] = useState<File[]>([]);
  const [sending, setSending] = useState(false);
  const [sendError, setSendError] = useState<string | null>(null);

  usePoll(fetchTransfers, POLL_MS);
  useEffect(() => {
    void fetchDevices();
  }, [fetchDevices]);
  useEffect(() => {
    const handed = pick(navigationState, ['deviceId']);
    if (handed) setTargetDevice(asText(handed));
  }, [navigationState, setTargetDevice]);

  const hasTarget = targetDevice !== null && targetDevice !== '';
  // Built once per device list: a mesh of thousands would otherwise be listed anew on every drag
  // over the zone and every history poll.
  const targetOptions = useMemo(
    () => (Array.isArray(devices) ? devices : []).filter(isOnline).map(targetOption)
      .map((option, i) => <option key={i} value={option.value}>{option.label}</option>),
    [devices],
  );
  const history: unknown[] = Array.isArray(transfers) ? transfers : [];
  const count = selectedFiles.length;
  const sendCaption = sending ? 'Sending...' : `Send ${count} file${count > 1 ? 's' : ''}`;

  const addFiles = useCallback((files: File[]) => setSelectedFiles((listed) => [...listed, ...files]), []);
  const removeFile = useCallback(
    (index: number) => setSelectedFiles((listed) => listed.filter((_, i) => i !== index)),
    [],
  );
  const send = async () => {
    if (!hasTarget || count === 0) return;
    // The run sends what is listed now; later changes to the list wait for the next run.
    const files = selectedFiles;
    const target = targetDevice;
    setSending(true);
    setSendError(null);
    try {
      for (const file of files) {
        // A file that can no longer be read as listed fails as a refused request does, unsent.
        const checked = await checkChosenFile(file);
        const result = checked.ok ? await sendFile(file, target) : checked;
        if (!result.ok) {
          setSendError(result.error);
          break;
        }
      }
    } catch (err) {
      setSendError(err instanceof Error ? err.message : String(err));
    } finally {
      setSending(false);
      setSelectedFiles([]);
    }
  };

  return (
    <div style={styles.page}>
      <div className="page-header">
        <h1>Transfer</h1>
        <p>Send files to connected devices</p>
      </div>
      <DropZone files={selectedFiles} onAdd={addFiles} onRemove={removeFile} />
      {count > 0 && (
        <div style={styles.controls}>
          <select style={styles.target} value={targetDevice ?? ''} aria-label="Target device"
            onChange={(event) => setTargetDevice(event.target.value)}>
            <option value="">Select target device...</option>
            {targetOptions}
          </select>
          <button type="button" className="btn btn-primary" disabled={!hasTarget || sending} onClick={() => void send()}>
            {sendCaption}
          </button>
        </div>
      )}
      {sendError && <div style={styles.error} role="alert">{sendError}</div>}
      <TransferHistory transfers={history} loading={loading} onRefresh={() => void fetchTransfers()} />
    </div>
  );
}
