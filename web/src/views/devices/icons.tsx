// Line icons of the Devices view.
import type { CSSProperties, ReactNode } from 'react';

function Icon({ size, stroke, style, children }: {
  size: number; stroke: number; style?: CSSProperties; children: ReactNode;
}) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor"
      strokeWidth={stroke} strokeLinecap="round" strokeLinejoin="round" style={style} aria-hidden="true">
      {children}
    </svg>
  );
}

export function RefreshIcon({ style }: { style?: CSSProperties }) {
  return (
    <Icon size={12} stroke={2.5} style={style}>
      <polyline points="1 4 1 10 7 10" />
      <path d="M3.51 15a9 9 0 1 0 .49-4.95" />
    </Icon>
  );
}

export function AlertIcon() {
  return (
    <Icon size={14} stroke={2}>
      <circle cx="12" cy="12" r="10" />
      <line x1="12" y1="8" x2="12" y2="12" />
      <line x1="12" y1="16" x2="12.01" y2="16" />
    </Icon>
  );
}

export function TerminalIcon() {
  return (
    <Icon size={12} stroke={2.5}>
      <polyline points="4 17 10 11 4 5" />
      <line x1="12" y1="19" x2="20" y2="19" />
    </Icon>
  );
}

export function UploadIcon() {
  return (
    <Icon size={12} stroke={2.5}>
      <path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4" />
      <polyline points="17 8 12 3 7 8" />
      <line x1="12" y1="3" x2="12" y2="15" />
    </Icon>
  );
}
