// The read-only Settings page: how the dashboard reaches the agent, this device, the account, versions.
import { AGENT_HTTP } from '../../agent/base';
import { readStatus } from '../../agent/records';
import { CONTROL_PLANE_URL } from '../../lib/controlPlane';
import { asText } from '../../lib/display';
import { useAgentStore } from '../../stores/agentStore';
import { ExternalLinkIcon } from './icons';
import { maskToken } from './maskToken';
import { SettingsRow, SettingsSection } from './SettingsSection';
import * as styles from './settingsStyles';

const APP_VERSION = '2.0.0';
const RUNTIME = 'Casement + React 19';

const text = (value: unknown): string | undefined => (value === undefined ? undefined : asText(value));

export function SettingsView() {
  const status = useAgentStore((s) => s.status);
  const connected = useAgentStore((s) => s.connected);
  const fetchStatus = useAgentStore((s) => s.fetchStatus);
  const fields = readStatus(status);

  return (
    <div style={styles.page}>
      <div className="page-header" style={styles.header}>
        <div>
          <h1>Settings</h1>
          <p>Agent configuration and account info</p>
        </div>
        <button className="btn btn-ghost btn-sm" onClick={() => void fetchStatus()}>
          Refresh
        </button>
      </div>
      <div style={styles.sections}>
        <SettingsSection title="Agent">
          <SettingsRow label="API Endpoint" value={AGENT_HTTP} mono copyable />
          <SettingsRow label="Status" value={connected ? 'Connected' : 'Disconnected'} />
          <SettingsRow label="Agent Version" value={text(fields.version)} mono />
          <SettingsRow label="Network" value={text(fields.network)} />
        </SettingsSection>
        <SettingsSection title="Device">
          <SettingsRow label="Device Name" value={text(fields.deviceName)} />
          <SettingsRow label="Device ID" value={text(fields.deviceId)} mono copyable />
          <SettingsRow label="Virtual IP" value={text(fields.virtualIp)} mono copyable />
        </SettingsSection>
        <SettingsSection title="Account">
          <SettingsRow label="Control Plane" value={CONTROL_PLANE_URL} mono copyable />
          <SettingsRow label="Device Token" value={maskToken(text(fields.token))} mono />
          <p style={styles.tokenNote}>Token is masked for security. Manage tokens at the control plane.</p>
        </SettingsSection>
        <SettingsSection title="About">
          <SettingsRow label="App Version" value={APP_VERSION} mono />
          <SettingsRow label="Runtime" value={RUNTIME} />
          <div style={styles.linkRow}>
            <a href={CONTROL_PLANE_URL} target="_blank" rel="noreferrer" style={styles.link}>
              Control Panel
              <ExternalLinkIcon />
            </a>
          </div>
        </SettingsSection>
      </div>
    </div>
  );
}
