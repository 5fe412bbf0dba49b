// The key to the mesh drawing's link and node styles.
import type { ReactNode } from 'react';
import * as styles from './meshStyles';

const linkSwatch = (stroke: string, strokeWidth: number, strokeDasharray?: string) => (
  <svg width={24} height={4}>
    <line x1={0} y1={2} x2={24} y2={2} stroke={stroke} strokeWidth={strokeWidth} strokeDasharray={strokeDasharray} />
  </svg>
);

const nodeSwatch = (fill: string, stroke: string) => (
  <svg width={12} height={12}>
    <circle cx={6} cy={6} r={5} fill={fill} stroke={stroke} strokeWidth={1} />
  </svg>
);

const ITEMS: [ReactNode, string][] = [
  [linkSwatch('#22c55e', 2), 'Active link (<60s handshake)'],
  [linkSwatch('#3a3a4a', 1.5, '4 4'), 'Stale link'],
  [nodeSwatch('url(#nodeGrad)', '#7c3aed'), 'Online node'],
  [nodeSwatch('#22222f', '#3a3a4a'), 'Offline node'],
];

export function MeshLegend() {
  return (
    <div style={styles.legend}>
      {ITEMS.map(([swatch, text]) => (
        <div key={text} style={styles.legendItem}>
          {swatch}
          {text}
        </div>
      ))}
    </div>
  );
}
