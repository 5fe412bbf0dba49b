// A titled block of Settings rows, and the row itself with its optional copy button.
import type { ReactNode } from 'react';
import { clipText } from '../../lib/display';
import { CopyIcon } from './icons';
import * as styles from './settingsStyles';

export function SettingsSection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section style={styles.section}>
      <h2 style={styles.sectionTitle}>{title}</h2>
      <div style={styles.sectionBody}>{children}</div>
    </section>
  );
}

function copyToClipboard(text: string): void {
  // A refused write (no permission, no clipboard at all) is not worth a message.
  try {
    void navigator.clipboard?.writeText(text).catch(() => {});
  } catch {
    // Same as a refusal.
  }
}

interface RowProps {
  label: string;
  value: string | undefined;
  mono?: boolean;
  copyable?: boolean;
}

export function SettingsRow({ label, value, mono = false, copyable = false }: RowProps) {
  // The row shows what fits; the copy button copies the value whole.
  const shown = value === undefined ? '—' : clipText(value);
  return (
    <div style={styles.row}>
      <span style={styles.rowLabel}>{label}</span>
      <div style={styles.rowValueBox}>
        <span style={mono ? styles.valueMono : styles.valuePlain}>{shown}</span>
        {copyable && value && (
          <button style={styles.copyButton} title="Copy to clipboard" onClick={() => copyToClipboard(value)}>
            <CopyIcon />
          </button>
        )}
      </div>
    </div>
  );
}
