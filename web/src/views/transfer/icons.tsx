// Line icons of the Transfer view.
import type { CSSProperties } from 'react';
import { LineIcon } from '../../lib/LineIcon';

export function UploadIcon({ style }: { style?: CSSProperties }) {
  return (
    <LineIcon size={28} stroke={1.5} style={style}>
      <path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4" />
      <polyline points="17 8 12 3 7 8" />
      <line x1="12" y1="3" x2="12" y2="15" />
    </LineIcon>
  );
}

export function FileIcon({ color }: { color: string }) {
  return (
    <LineIcon size={14} style={{ flexShrink: 0, color }}>
      <path d="M13 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V9z" />
      <polyline points="13 2 13 9 20 9" />
    </LineIcon>
  );
}
