// The mesh drawing: nodes on a ring, a link between every two online nodes, sized to its container.
import { memo, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { linkFreshness, linkPairs, ringPositions, shortName, type MeshNodeView, type Point } from './meshModel';
import * as styles from './meshStyles';

const SVG_NS = 'http://www.w3.org/2000/svg';
const FRESH: [string, string][] = [
  ['stroke', '#22c55e'],
  ['stroke-width', '1.5'],
  ['stroke-opacity', '0.6'],
];
const STALE: [string, string][] = [
  ['stroke', '#3a3a4a'],
  ['stroke-width', '1'],
  ['stroke-opacity', '0.3'],
  ['stroke-dasharray', '4 4'],
];

function setState(line: SVGLineElement, fresh: boolean): void {
  for (const [name, value] of fresh ? FRESH : STALE) line.setAttribute(name, value);
  if (fresh) line.removeAttribute('stroke-dasharray');
}

function setEnd(line: SVGLineElement, x: 'x1' | 'x2', y: 'y1' | 'y2', to: Point, from: Point | undefined): void {
  if (from?.x !== to.x) line.setAttribute(x, String(to.x));
  if (from?.y !== to.y) line.setAttribute(y, String(to.y));
}

interface Drawn {
  pairs: Uint32Array;
  points: Point[];
  fresh: Uint8Array;
}

/**
 * The links, written straight into the drawing: 120 online nodes give 7,140 of them, and
 * reconciling that many elements costs several times the writes themselves. Only what differs
 * from the last drawing is written, so a re-read that changed nothing touches no element and
 * the engine restyles and repaints none of them.
 */
function LinkLayer({ pairs, points, fresh }: Drawn) {
  const layer = useRef<SVGGElement>(null);
  const drawn = useRef<Drawn | null>(null);
  useLayoutEffect(() => {
    const group = layer.current;
    if (!group) return;
    const lines = group.children as HTMLCollectionOf<SVGLineElement>;
    const count = fresh.length;
    while (lines.length > count) group.lastChild!.remove();
    const kept = lines.length;
    for (let k = kept; k < count; k++) group.appendChild(document.createElementNS(SVG_NS, 'line'));
    const old = drawn.current;
    const moved = old === null || old.pairs !== pairs || old.points !== points;
    for (let k = 0; k < count; k++) {
      const line = lines[k];
      const had = old !== null && k < kept;
      if (moved) {
        setEnd(line, 'x1', 'y1', points[pairs[2 * k]], had ? old.points[old.pairs[2 * k]] : undefined);
        setEnd(line, 'x2', 'y2', points[pairs[2 * k + 1]], had ? old.points[old.pairs[2 * k + 1]] : undefined);
      }
      if (!had || old.fresh[k] !== fresh[k]) setState(line, fresh[k] === 1);
    }
    drawn.current = { pairs, points, fresh };
  }, [pairs, points, fresh]);
  return <g ref={layer} />;
}

const Node = memo(function Node({ node, x, y }: { node: MeshNodeView; x: number; y: number }) {
  return (
    <g>
      {node.online && (
        <circle cx={x} cy={y} r={20} fill="none" stroke="#7c3aed" strokeWidth={1} opacity={0.4} style={styles.halo} />
      )}
      <circle
        cx={x}
        cy={y}
        r={14}
        fill={node.online ? 'url(#nodeGrad)' : '#22222f'}
        stroke={node.online ? '#7c3aed' : '#3a3a4a'}
        strokeWidth={1.5}
      />
      {node.online && <circle cx={x + 10} cy={y - 10} r={4} fill="#22c55e" stroke="#0f0f13" strokeWidth={1.5} />}
      <text x={x} y={y + 28} textAnchor="middle" style={styles.nodeName}>
        {shortName(node.name)}
      </text>
      {node.virtualIp && (
        <text x={x} y={y + 41} textAnchor="middle" style={styles.nodeAddress}>
          {node.virtualIp}
        </text>
      )}
    </g>
  );
});

/** `ages` holds each node's handshake age in seconds, in the order of `nodes`. */
export function MeshGraph({ nodes, ages }: { nodes: MeshNodeView[]; ages: number[] }) {
  const svgRef = useRef<SVGSVGElement>(null);
  const [size, setSize] = useState({ w: 600, h: 400 });
  const shown = nodes.length > 0;

  useLayoutEffect(() => {
    const container = svgRef.current?.parentElement;
    if (!container || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      setSize((old) => (old.w === box.width && old.h === box.height ? old : { w: box.width, h: box.height }));
    });
    observer.observe(container, { box: 'content-box' });
    return () => observer.disconnect();
  }, [shown]);

  // The links depend only on which nodes are online, so a re-read keeps them while that holds.
  const online = nodes.map((node) => (node.online ? '1' : '0')).join('');
  const pairs = useMemo(() => linkPairs(nodes), [online]);
  const fresh = useMemo(() => linkFreshness(pairs, ages), [pairs, ages]);
  const points = useMemo(() => ringPositions(nodes.length, size.w, size.h), [nodes.length, size]);

  if (!shown) return null;
  return (
    <svg ref={svgRef} width={size.w} height={size.h} style={styles.graph} data-testid="mesh-graph">
      <defs>
        <radialGradient id="nodeGrad" cx="50%" cy="50%" r="50%">
          <stop offset="0%" stopColor="#7c3aed" stopOpacity={0.9} />
          <stop offset="100%" stopColor="#4c1d95" stopOpacity={0.6} />
        </radialGradient>
      </defs>
      <LinkLayer pairs={pairs} points={points} fresh={fresh} />
      {nodes.map((node, i) => (
        <Node key={node.key} node={node} x={points[i].x} y={points[i].y} />
      ))}
    </svg>
  );
}
