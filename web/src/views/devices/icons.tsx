// Line icons of the Devices view.
import type { CSSProperties } from 'react';
import { LineIcon } from '../../lib/LineIcon';

export function RefreshIcon({ style }: { style?: CSSProperties }) {
  return (
    <LineIcon size={12} stroke={2.5} style={style}>
      <polyline points="1 4 1 10 7 10" />
      <path d="M3.51 15a9 9 0 1 0 .49-4.95" />
    </LineIcon>
  );
}

export function AlertIcon() {
  return (
    <LineIcon size={14}>
      <circle cx="12" cy="12" r="10" />
      <line x1="12" y1="8" x2="12" y2="12" />
      <line x1="12" y1="16" x2="12.01" y2="16" />
    </LineIcon>
  );
}

export function TerminalIcon() {
  return (
    <LineIcon size={12} stroke={2.5}>
      <polyline points="4 17 10 11 4 5" />
      <line x1="12" y1="19" x2="20" y2="19" />
    </LineIcon>
  );
}

export function UploadIcon() {
  return (
    <LineIcon size={12} stroke={2.5}>
      <path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4" />
      <polyline points="17 8 12 3 7 8" />
      <line x1="12" y1="3" x2="12" y2="15" />
    </LineIcon>
  );
}
