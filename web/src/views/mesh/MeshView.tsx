// The mesh topology page: the ring drawing, the per-node counters and the legend.
import { useMemo } from 'react';
import { usePoll } from '../../lib/usePoll';
import { useMeshStore } from '../../stores/meshStore';
import { MeshGraph } from './MeshGraph';
import { MeshLegend } from './MeshLegend';
import { MeshStats } from './MeshStats';
import { describeNodes, topologyNodes, type MeshNodeView } from './meshModel';
import { styles } from './meshStyles';

const POLL_MS = 15_000;

function GraphArea({ nodes, loading, error }: { nodes: MeshNodeView[]; loading: boolean; error: string | null }) {
  if (loading && nodes.length === 0) {
    return (
      <div className="empty-state">
        <p>Loading topology...</p>
      </div>
    );
  }
  if (error) {
    return (
      <div className="empty-state">
        <div className="icon">🔌</div>
        <h3>Could not load topology</h3>
        <p style={styles.errorText}>{error}</p>
      </div>
    );
  }
  if (nodes.length === 0) {
    return (
      <div className="empty-state">
        <div className="icon">{'\u{1F578}\u{FE0F}'}</div>
        <h3>No mesh data</h3>
        <p>Join the mesh network to see the topology.</p>
      </div>
    );
  }
  return <MeshGraph nodes={nodes} />;
}

export function MeshView() {
  const topology = useMeshStore((s) => s.topology);
  const loading = useMeshStore((s) => s.loading);
  const error = useMeshStore((s) => s.error);
  const fetchTopology = useMeshStore((s) => s.fetch);
  usePoll(fetchTopology, POLL_MS);

  const nodes = useMemo(() => describeNodes(topologyNodes(topology)), [topology]);
  const active = nodes.filter((node) => node.online).length;

  return (
    <div style={styles.page}>
      <div className="page-header" style={styles.header}>
        <div>
          <h1>Mesh Topology</h1>
          <p>
            {active} of {nodes.length} nodes active
          </p>
        </div>
        <button className="btn btn-ghost btn-sm" onClick={() => void fetchTopology()} disabled={loading}>
          Refresh
        </button>
      </div>
      <div style={styles.layout}>
        <div style={styles.graphContainer}>
          <GraphArea nodes={nodes} loading={loading} error={error} />
        </div>
        <MeshStats nodes={nodes} />
      </div>
      <MeshLegend />
    </div>
  );
}
