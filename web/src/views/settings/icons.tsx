// The Settings view's icons, drawn in the current text colour.
import { LineIcon } from '../../lib/LineIcon';
import * as styles from './settingsStyles';

export function CopyIcon() {
  return (
    <LineIcon size={12}>
      <rect x={9} y={9} width={13} height={13} rx={2} />
      <path d="M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1" />
    </LineIcon>
  );
}

export function ExternalLinkIcon() {
  return (
    <LineIcon size={10} stroke={2.5} style={styles.externalIcon}>
      <path d="M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6" />
      <polyline points="15 3 21 3 21 9" />
      <line x1={10} y1={14} x2={21} y2={3} />
    </LineIcon>
  );
}
