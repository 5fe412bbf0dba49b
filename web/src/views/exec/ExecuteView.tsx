// The remote console: pick an online device, run one command at a time, read its output.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useLocation } from 'react-router';
import { DEVICE_ADDRESS_KEYS, isOnline, pick, readDevice } from '../../agent/records';
import { asText, listKeys, shownText } from '../../lib/display';
import { useDeviceStore } from '../../stores/deviceStore';
import { OutputArea } from './OutputArea';
import type { OutputLineData } from './OutputLine';
import { browseHistory, loadExecHistory, saveExecHistory, withCommand } from './execHistory';
import * as styles from './execStyles';
import { runCommand } from './runCommand';

interface DeviceOption {
  id: unknown;
  value: string;
  label: string;
}

function deviceOptions(devices: unknown): DeviceOption[] {
  if (!Array.isArray(devices)) return [];
  return devices.filter(isOnline).map((device) => {
    const { id, name } = readDevice(device);
    const address = pick(device, DEVICE_ADDRESS_KEYS);
    const label = `${shownText(name)}${address ? ` — ${shownText(address)}` : ''}`;
    return { id, value: asText(id), label };
  });
}

const present = (id: unknown): boolean => id !== undefined && id !== null && id !== '';

export function ExecuteView() {
  const location = useLocation();
  const devices = useDeviceStore((s) => s.devices);
  const fetchDevices = useDeviceStore((s) => s.fetch);
  const options = useMemo(() => deviceOptions(devices), [devices]);
  // Built once per device list: a mesh of thousands would otherwise be listed anew on every keystroke.
  const optionElements = useMemo(() => {
    const keys = listKeys(options, (option) => option.id);
    return options.map((option, index) => (
      <option key={keys[index]} value={option.value}>
        {option.label}
      </option>
    ));
  }, [options]);

  const [deviceId, setDeviceId] = useState<unknown>(() => (location.state as { deviceId?: unknown } | null)?.deviceId ?? '');
  const [command, setCommand] = useState('');
  const [running, setRunning] = useState(false);
  const [lines, setLines] = useState<OutputLineData[]>([]);
  const [history, setHistory] = useState<string[]>(loadExecHistory);
  const [cursor, setCursor] = useState(-1);
  const inputRef = useRef<HTMLInputElement>(null);
  const refocus = useRef(false);
  // Aborted when the console closes: its output is dropped with it, so its command is let go.
  const closed = useRef<AbortController | null>(null);

  useEffect(() => {
    void fetchDevices();
  }, [fetchDevices]);

  useEffect(() => {
    const controller = new AbortController();
    closed.current = controller;
    return () => controller.abort();
  }, []);

  // The input is disabled during a run, so it can take the focus only once the run has ended.
  useEffect(() => {
    if (!running && refocus.current) {
      refocus.current = false;
      inputRef.current?.focus();
    }
  }, [running]);

  const hasDevice = present(deviceId);

  const run = async () => {
    const trimmed = command.trim();
    if (!trimmed || !hasDevice) return;
    const nextHistory = withCommand(history, trimmed);
    setHistory(nextHistory);
    saveExecHistory(nextHistory);
    setCursor(-1);
    setRunning(true);
    setLines((old) => [...old, { type: 'info', text: `$ ${trimmed}` }]);
    const signal = closed.current?.signal;
    const outcome = await runCommand(deviceId, trimmed, signal);
    if (signal?.aborted) return;
    setLines((old) => [...old, ...outcome]);
    refocus.current = true;
    setRunning(false);
    setCommand('');
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void run();
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      const next = browseHistory(history, cursor, event.key);
      setCursor(next.cursor);
      setCommand(next.text);
    }
  };

  const selectDevice = (value: string) => {
    const option = options.find((o) => o.value === value);
    setDeviceId(option ? option.id : value);
  };

  return (
    <div style={styles.page}>
      <div className="page-header" style={styles.header}>
        <div>
          <h1>Execute</h1>
          <p>Run commands on remote devices</p>
        </div>
      </div>
      <div style={styles.controls}>
        <select style={styles.deviceSelect} value={hasDevice ? asText(deviceId) : ''} onChange={(e) => selectDevice(e.target.value)}>
          <option value="">Select device...</option>
          {optionElements}
        </select>
        <input
          ref={inputRef}
          type="text"
          style={styles.commandInput}
          placeholder="Enter command... (↑/↓ for history)"
          spellCheck={false}
          autoCapitalize="off"
          autoComplete="off"
          disabled={running || !hasDevice}
          value={command}
          onChange={(e) => setCommand(e.target.value)}
          onKeyDown={onKeyDown}
        />
        <button
          className="btn btn-primary"
          style={styles.runButton}
          disabled={running || !hasDevice || !command.trim()}
          onClick={() => void run()}
        >
          {running ? (
            <>
              <span style={styles.spinnerInline} />
              Running...
            </>
          ) : (
            'Run'
          )}
        </button>
      </div>
      <div style={styles.terminal}>
        <div style={styles.terminalHeader}>
          <span style={styles.terminalTitle}>Output</span>
          <div style={styles.terminalActions}>
            {history.length > 0 && <span style={styles.histHint}>↑↓ history ({history.length})</span>}
            <button className="btn btn-ghost btn-sm" disabled={lines.length === 0} onClick={() => setLines([])}>
              Clear
            </button>
          </div>
        </div>
        <OutputArea lines={lines} placeholder={hasDevice ? '// Select a device and run a command' : '// No device selected'} />
      </div>
    </div>
  );
}
