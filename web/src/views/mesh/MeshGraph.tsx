// The mesh drawing: nodes on a ring, a link between every two online nodes, sized to its container.
import { memo, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { meshLinks, ringPositions, shortName, type MeshLink, type MeshNodeView, type Point } from './meshModel';
import { styles } from './meshStyles';

const FRESH = { stroke: '#22c55e', strokeWidth: 1.5, strokeOpacity: 0.6 };
const STALE = { stroke: '#3a3a4a', strokeWidth: 1, strokeOpacity: 0.3, strokeDasharray: '4 4' };

// Thousands of links are redrawn on every store change; memoised lines keep an unchanged link
// from being compared attribute by attribute.
const Link = memo(function Link({ link }: { link: MeshLink }) {
  return <line x1={link.x1} y1={link.y1} x2={link.x2} y2={link.y2} {...(link.fresh ? FRESH : STALE)} />;
});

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

// Links keep their object identity across recomputations while their geometry and state hold,
// so the memoised lines above skip work when only something else changed.
function useStableLinks(links: MeshLink[]): MeshLink[] {
  const previous = useRef(new Map<string, MeshLink>());
  return useMemo(() => {
    const next = new Map<string, MeshLink>();
    const out = links.map((link) => {
      const old = previous.current.get(link.key);
      const same =
        old && old.x1 === link.x1 && old.y1 === link.y1 && old.x2 === link.x2 && old.y2 === link.y2 && old.fresh === link.fresh;
      const kept = same ? old : link;
      next.set(link.key, kept);
      return kept;
    });
    previous.current = next;
    return out;
  }, [links]);
}

export function MeshGraph({ nodes }: { nodes: MeshNodeView[] }) {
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

  const points: Point[] = useMemo(() => ringPositions(nodes.length, size.w, size.h), [nodes.length, size]);
  const links = useStableLinks(useMemo(() => meshLinks(nodes, points), [nodes, points]));

  if (!shown) return null;
  return (
    <svg ref={svgRef} width={size.w} height={size.h} style={styles.graph} data-testid="mesh-graph">
      <defs>
        <radialGradient id="nodeGrad" cx="50%" cy="50%" r="50%">
          <stop offset="0%" stopColor="#7c3aed" stopOpacity={0.9} />
          <stop offset="100%" stopColor="#4c1d95" stopOpacity={0.6} />
        </radialGradient>
      </defs>
      {links.map((link) => (
        <Link key={link.key} link={link} />
      ))}
      {nodes.map((node, i) => (
        <Node key={node.key} node={node} x={points[i].x} y={points[i].y} />
      ))}
    </svg>
  );
}
