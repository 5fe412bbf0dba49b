// The side panel of the Mesh view: each node's state, address and byte counters.
import { memo } from 'react';
import { formatSize } from '../../lib/formatSize';
import type { MeshNodeView } from './meshModel';
import * as styles from './meshStyles';

// Memoised: a store change that leaves the node list alone (a read starting) skips the panel.
export const MeshStats = memo(function MeshStats({ nodes }: { nodes: MeshNodeView[] }) {
  return (
    <aside style={styles.statsPanel}>
      <div style={styles.statsPanelTitle}>Node Stats</div>
      {nodes.length === 0 ? (
        <p style={styles.noNodes}>No nodes</p>
      ) : (
        <div style={styles.nodeList}>
          {nodes.map((node) => (
            <div key={node.key} style={styles.nodeItem} data-testid="node-item">
              <div style={styles.nodeItemHeader}>
                <span className={`status-dot ${node.online ? 'online' : 'offline'}`} />
                <span style={styles.nodeItemName}>{node.name}</span>
              </div>
              <div style={styles.nodeItemMeta}>{node.virtualIp ?? '—'}</div>
              <div style={styles.nodeItemStats}>
                <span style={styles.statChip}>↓ {formatSize(node.rxBytes)}</span>
                <span style={styles.statChip}>↑ {formatSize(node.txBytes)}</span>
              </div>
            </div>
          ))}
        </div>
      )}
    </aside>
  );
});
