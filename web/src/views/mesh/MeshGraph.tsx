// The mesh drawing: nodes on a ring, a link between every two online nodes, sized to its container.
import { memo, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { meshLinks, ringFrame, ringPositions, shortName, unitRing, type MeshLink, type MeshNodeView, type Point } from './meshModel';
import { styles } from './meshStyles';

const SVG_NS = 'http://www.w3.org/2000/svg';
const FRESH: Record<string, string> = { stroke: '#22c55e', 'stroke-width': '1.5', 'stroke-opacity': '0.6' };
const STALE: Record<string, string> = { stroke: '#3a3a4a', 'stroke-width': '1', 'stroke-opacity': '0.3', 'stroke-dasharray': '4 4' };

function setLink(line: SVGLineElement, link: MeshLink, old: MeshLink | undefined): void {
  if (old?.x1 !== link.x1) line.setAttribute('x1', String(link.x1));
  if (old?.y1 !== link.y1) line.setAttribute('y1', String(link.y1));
  if (old?.x2 !== link.x2) line.setAttribute('x2', String(link.x2));
  if (old?.y2 !== link.y2) line.setAttribute('y2', String(link.y2));
  if (old?.fresh === link.fresh) return;
  for (const [name, value] of Object.entries(link.fresh ? FRESH : STALE)) line.setAttribute(name, value);
  if (link.fresh) line.removeAttribute('stroke-dasharray');
}

/**
 * The links, written straight into the drawing. With 120 online nodes there are 7,140 of them;
 * positional updates of only the attributes that changed cost a fraction of reconciling that many
 * elements. They are laid out on the unit ring and placed by the group's transform, so a resize
 * changes one attribute instead of every end point; strokes and dashes stay in screen pixels.
 */
function LinkLayer({ links, transform }: { links: MeshLink[]; transform: string }) {
  const layer = useRef<SVGGElement>(null);
  const drawn = useRef<MeshLink[]>([]);
  useLayoutEffect(() => {
    const group = layer.current;
    if (!group) return;
    const lines = group.children as HTMLCollectionOf<SVGLineElement>;
    while (lines.length > links.length) group.lastChild!.remove();
    const old = drawn.current.slice(0, lines.length);
    for (let k = lines.length; k < links.length; k++) {
      const line = document.createElementNS(SVG_NS, 'line');
      line.setAttribute('vector-effect', 'non-scaling-stroke');
      group.appendChild(line);
    }
    links.forEach((link, k) => setLink(lines[k], link, old[k]));
    drawn.current = links;
  }, [links]);
  return <g ref={layer} transform={transform} />;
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
  const links = useMemo(() => meshLinks(nodes, unitRing(nodes.length)), [nodes]);
  const { cx, cy, radius } = ringFrame(size.w, size.h);

  if (!shown) return null;
  return (
    <svg ref={svgRef} width={size.w} height={size.h} style={styles.graph} data-testid="mesh-graph">
      <defs>
        <radialGradient id="nodeGrad" cx="50%" cy="50%" r="50%">
          <stop offset="0%" stopColor="#7c3aed" stopOpacity={0.9} />
          <stop offset="100%" stopColor="#4c1d95" stopOpacity={0.6} />
        </radialGradient>
      </defs>
      <LinkLayer links={links} transform={`translate(${cx} ${cy}) scale(${radius})`} />
      {nodes.map((node, i) => (
        <Node key={node.key} node={node} x={points[i].x} y={points[i].y} />
      ))}
    </svg>
  );
}
