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
}

export interface Point {
  x: number;
  y: number;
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

const sameView = (a: MeshNodeView, b: MeshNodeView): boolean =>
  a.key === b.key &&
  a.name === b.name &&
  a.online === b.online &&
  a.virtualIp === b.virtualIp &&
  Object.is(a.rxBytes, b.rxBytes) &&
  Object.is(a.txBytes, b.txBytes);

/**
 * What the drawing and the side panel show of each node. A node that reads the same as in
 * `previous` keeps that object, and a list that reads the same is `previous` itself, so a
 * re-read that changed nothing re-renders nothing.
 */
export function describeNodes(nodes: unknown[], previous: MeshNodeView[] = []): MeshNodeView[] {
  const keys = listKeys(nodes, (node) => readMeshNode(node).id);
  const views = nodes.map((node, index) => {
    const fields = readMeshNode(node);
    const view: MeshNodeView = {
      key: keys[index],
      name: shownText(fields.name, `Node ${index}`),
      online: isOnline(node),
      virtualIp: fields.virtualIp === undefined ? undefined : shownText(fields.virtualIp),
      rxBytes: toCount(fields.rxBytes),
      txBytes: toCount(fields.txBytes),
    };
    const old = previous[index];
    return old !== undefined && sameView(old, view) ? old : view;
  });
  const same = views.length === previous.length && views.every((view, index) => view === previous[index]);
  return same ? previous : views;
}

/** Each node's handshake age at `nowMs`, in list order. */
export function handshakeAges(nodes: readonly unknown[], nowMs: number): number[] {
  return nodes.map((node) => handshakeAge(readMeshNode(node).lastHandshake, nowMs));
}

/** The ring's centre and radius in a drawing of the given size. */
export function ringFrame(width: number, height: number): { cx: number; cy: number; radius: number } {
  const cx = width / 2;
  const cy = height / 2;
  return { cx, cy, radius: 0.62 * Math.min(cx, cy) };
}

/** Node 0 at the top of the ring, the others clockwise at equal angles. */
export function ringPositions(count: number, width: number, height: number): Point[] {
  const { cx, cy, radius } = ringFrame(width, height);
  const points: Point[] = [];
  for (let i = 0; i < count; i++) {
    const angle = (2 * Math.PI * i) / count - Math.PI / 2;
    points.push({ x: cx + radius * Math.cos(angle), y: cy + radius * Math.sin(angle) });
  }
  return points;
}

/**
 * The links: one per pair of online nodes, in pair order (i, then j > i), as the flat list
 * i0, j0, i1, j1, … of node positions. 200 online nodes give 19,900 links, so no object per link.
 */
export function linkPairs(nodes: readonly MeshNodeView[]): Uint32Array {
  const online: number[] = [];
  nodes.forEach((node, i) => {
    if (node.online) online.push(i);
  });
  const pairs = new Uint32Array(online.length * (online.length - 1));
  let k = 0;
  for (let a = 0; a < online.length; a++) {
    for (let b = a + 1; b < online.length; b++) {
      pairs[k++] = online[a];
      pairs[k++] = online[b];
    }
  }
  return pairs;
}

/** Whether each link of `pairs` is fresh (1) or stale (0) with its ends' handshake ages. */
export function linkFreshness(pairs: Uint32Array, ages: readonly number[]): Uint8Array {
  const fresh = new Uint8Array(pairs.length / 2);
  for (let k = 0; k < fresh.length; k++) fresh[k] = isFresh(ages[pairs[2 * k]], ages[pairs[2 * k + 1]]) ? 1 : 0;
  return fresh;
}

/** Long names are cut to 12 characters in the drawing; the side panel shows them whole. */
export function shortName(name: string): string {
  const chars = Array.from(name);
  return chars.length > 12 ? `${chars.slice(0, 12).join('')}…` : name;
}
