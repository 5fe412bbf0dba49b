// The mesh topology page: the ring drawing, the per-node counters and the legend.
import { useEffect, useMemo, useRef, useState } from 'react';
import { usePoll } from '../../lib/usePoll';
import { useMeshStore } from '../../stores/meshStore';
import { MeshGraph } from './MeshGraph';
import { MeshLegend } from './MeshLegend';
import { MeshStats } from './MeshStats';
import { describeNodes, handshakeAges, topologyNodes, type MeshNodeView } from './meshModel';
import * as styles from './meshStyles';

const POLL_MS = 15_000;

/**
 * The time the links' handshake ages are measured at. It is read again at every change of the
 * mesh store, a read starting included, and at every poll tick even when no read starts, so a
 * link turns stale on time while the agent stays silent.
 */
function useMeshClock(): number {
  const [now, setNow] = useState(Date.now);
  useEffect(() => useMeshStore.subscribe(() => setNow(Date.now())), []);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), POLL_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** The node list of a reply; nodes that read as before keep their objects, so they skip re-rendering. */
function useNodes(raw: unknown[]): MeshNodeView[] {
  const last = useRef<MeshNodeView[]>([]);
  return useMemo(() => (last.current = describeNodes(raw, last.current)), [raw]);
}

interface GraphAreaProps {
  nodes: MeshNodeView[];
  ages: number[];
  loading: boolean;
  error: string | null;
}

function GraphArea({ nodes, ages, loading, error }: GraphAreaProps) {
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
  return <MeshGraph nodes={nodes} ages={ages} />;
}

export function MeshView() {
  const topology = useMeshStore((s) => s.topology);
  const loading = useMeshStore((s) => s.loading);
  const error = useMeshStore((s) => s.error);
  const fetchTopology = useMeshStore((s) => s.fetch);
  const now = useMeshClock();
  usePoll(fetchTopology, POLL_MS);

  const raw = useMemo(() => topologyNodes(topology), [topology]);
  const nodes = useNodes(raw);
  const ages = useMemo(() => handshakeAges(raw, now), [raw, now]);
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
          <GraphArea nodes={nodes} ages={ages} loading={loading} error={error} />
        </div>
        <MeshStats nodes={nodes} />
      </div>
      <MeshLegend />
    </div>
  );
}
