// The key to the mesh drawing's link and node styles.
import { styles } from './meshStyles';

export function MeshLegend() {
  return (
    <div style={styles.legend}>
      <div style={styles.legendItem}>
        <svg width={24} height={4}>
          <line x1={0} y1={2} x2={24} y2={2} stroke="#22c55e" strokeWidth={2} />
        </svg>
        Active link (&lt;60s handshake)
      </div>
      <div style={styles.legendItem}>
        <svg width={24} height={4}>
          <line x1={0} y1={2} x2={24} y2={2} stroke="#3a3a4a" strokeWidth={1.5} strokeDasharray="4 4" />
        </svg>
        Stale link
      </div>
      <div style={styles.legendItem}>
        <svg width={12} height={12}>
          <circle cx={6} cy={6} r={5} fill="url(#nodeGrad)" stroke="#7c3aed" strokeWidth={1} />
        </svg>
        Online node
      </div>
      <div style={styles.legendItem}>
        <svg width={12} height={12}>
          <circle cx={6} cy={6} r={5} fill="#22222f" stroke="#3a3a4a" strokeWidth={1} />
        </svg>
        Offline node
      </div>
    </div>
  );
}
