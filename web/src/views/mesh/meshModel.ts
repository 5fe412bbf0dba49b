// Turns the agent's topology reply into what the mesh drawing needs: the node list, handshake
// ages, ring positions and the links between online nodes.
import { isOnline, pick, readMeshNode, TOPOLOGY_NODE_KEYS } from '../../agent/records';
import { listKeys, shownText } from '../../lib/display';

export interface MeshNodeView {
  key: string;
  name: string;
  online: boolean;
  virtualIp: string | undefined;
  rxBytes: number;
  txBytes: number;
  age: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface MeshLink {
  key: string;
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  fresh: boolean;
}

/** The first present list member wins; any other reply (a bare list, a non-list member) has no nodes. */
export function topologyNodes(topology: unknown): unknown[] {
  if (Array.isArray(topology)) return [];
  const list = pick(topology, TOPOLOGY_NODE_KEYS);
  return Array.isArray(list) ? list : [];
}

/**
 * Seconds since the last handshake: +Infinity when there was none, NaN when the time cannot be
 * read. Numbers are Unix seconds, anything else is taken as a date-time text.
 */
export function handshakeAge(value: unknown, nowMs: number = Date.now()): number {
  if (!value) return Infinity;
  if (typeof value === 'number') return (nowMs - value * 1000) / 1000;
  // Only a text can be a date; a list or an object is an unreadable time, not a thrown error.
  return (nowMs - (typeof value === 'string' ? Date.parse(value) : NaN)) / 1000;
}

/** A link is fresh while its more recent end shook hands under a minute ago and both ages are known. */
export function isFresh(ageA: number, ageB: number): boolean {
  if (Number.isNaN(ageA) || Number.isNaN(ageB)) return false;
  return Math.min(ageA, ageB) < 60;
}

const toCount = (value: unknown): number =>
  typeof value === 'number' ? value : typeof value === 'string' ? Number(value) || 0 : 0;

export function describeNodes(nodes: unknown[], nowMs: number = Date.now()): MeshNodeView[] {
  const keys = listKeys(nodes, (node) => readMeshNode(node).id);
  return nodes.map((node, index) => {
    const fields = readMeshNode(node);
    return {
      key: keys[index],
      name: shownText(fields.name, `Node ${index}`),
      online: isOnline(node),
      virtualIp: fields.virtualIp === undefined ? undefined : shownText(fields.virtualIp),
      rxBytes: toCount(fields.rxBytes),
      txBytes: toCount(fields.txBytes),
      age: handshakeAge(fields.lastHandshake, nowMs),
    };
  });
}

/** The ring's centre and radius in a drawing of the given size. */
export function ringFrame(width: number, height: number): { cx: number; cy: number; radius: number } {
  const cx = width / 2;
  const cy = height / 2;
  return { cx, cy, radius: 0.62 * Math.min(cx, cy) };
}

/** Node 0 at the top of a ring of radius 1 around the origin, the rest clockwise at equal angles. */
export function unitRing(count: number): Point[] {
  const points: Point[] = [];
  for (let i = 0; i < count; i++) {
    const angle = (2 * Math.PI * i) / count - Math.PI / 2;
    points.push({ x: Math.cos(angle), y: Math.sin(angle) });
  }
  return points;
}

export function ringPositions(count: number, width: number, height: number): Point[] {
  const { cx, cy, radius } = ringFrame(width, height);
  return unitRing(count).map(({ x, y }) => ({ x: cx + radius * x, y: cy + radius * y }));
}

/** One link per pair of online nodes, in pair order (i, then j > i). */
export function meshLinks(nodes: MeshNodeView[], points: Point[]): MeshLink[] {
  const links: MeshLink[] = [];
  for (let i = 0; i < nodes.length; i++) {
    if (!nodes[i].online) continue;
    for (let j = i + 1; j < nodes.length; j++) {
      if (!nodes[j].online) continue;
      links.push({
        key: `${nodes[i].key}|${nodes[j].key}`,
        x1: points[i].x,
        y1: points[i].y,
        x2: points[j].x,
        y2: points[j].y,
        fresh: isFresh(nodes[i].age, nodes[j].age),
      });
    }
  }
  return links;
}

/** Long names are cut to 12 characters in the drawing; the side panel shows them whole. */
export function shortName(name: string): string {
  const chars = Array.from(name);
  return chars.length > 12 ? `${chars.slice(0, 12).join('')}…` : name;
}
