// Handshake ages, link freshness, ring positions and the links drawn between online nodes.
import { describe, expect, it } from 'vitest';
import { describeNodes, handshakeAge, handshakeAges, isFresh, linkFreshness, linkPairs, ringPositions, topologyNodes } from './meshModel';

const NOW = Date.UTC(2026, 0, 1, 12, 0, 0);
const secondsAgo = (s: number) => NOW / 1000 - s;

describe('handshake ages and fresh links', () => {
  it.each([
    ['10 s ago and never', secondsAgo(10), undefined, true],
    ['61 s on both ends', secondsAgo(61), secondsAgo(61), false],
    ['exactly 60 s on both ends', secondsAgo(60), secondsAgo(60), false],
    ['0 means never, on both ends', 0, 0, false],
    ['a time in the future', secondsAgo(-30), secondsAgo(200), true],
    ['an unparsable text beside a 5 s old end', 'soon-ish', secondsAgo(5), false],
    ['an ISO text 20 s ago beside an empty text', new Date(NOW - 20_000).toISOString(), '', true],
  ])('%s', (_name, a, b, fresh) => {
    expect(isFresh(handshakeAge(a, NOW), handshakeAge(b, NOW))).toBe(fresh);
  });

  it('reads numbers as Unix seconds and keeps fractions and the sign', () => {
    expect(handshakeAge(secondsAgo(1.5), NOW)).toBeCloseTo(1.5);
    expect(handshakeAge(secondsAgo(-10), NOW)).toBeCloseTo(-10);
    expect(handshakeAge(null, NOW)).toBe(Infinity);
    expect(handshakeAge(false, NOW)).toBe(Infinity);
    expect(handshakeAge('not a date', NOW)).toBeNaN();
  });
});

describe('ring geometry at the initial 600 × 400', () => {
  const round = (points: { x: number; y: number }[]) => points.map(({ x, y }) => [Math.round(x), Math.round(y)]);

  it('puts a single node at the top of the ring', () => {
    expect(round(ringPositions(1, 600, 400))).toEqual([[300, 76]]);
  });

  it('spaces four nodes clockwise from the top', () => {
    expect(round(ringPositions(4, 600, 400))).toEqual([
      [300, 76],
      [424, 200],
      [300, 324],
      [176, 200],
    ]);
  });
});

describe('node list and links', () => {
  it('takes the first present list member, so an empty nodes list hides devices', () => {
    expect(topologyNodes({ nodes: [], devices: [{ id: 1 }] })).toEqual([]);
    expect(topologyNodes({ nodes: null, devices: [{ id: 1 }] })).toEqual([{ id: 1 }]);
    expect(topologyNodes({ peers: [{ id: 2 }] })).toEqual([{ id: 2 }]);
    for (const odd of [[{ id: 1 }], {}, null, 'text', { nodes: 7 }]) expect(topologyNodes(odd)).toEqual([]);
  });

  it('links every pair of online nodes in pair order and skips offline ones', () => {
    const nodes = describeNodes([
      { id: 'a', online: true },
      { id: 'b', online: false },
      { id: 'c', online: false, is_online: true },
      { id: 'd', is_online: 1 },
    ]);
    expect(Array.from(linkPairs(nodes))).toEqual([0, 2, 0, 3, 2, 3]);
    expect(linkPairs(describeNodes([{ online: true }]))).toHaveLength(0);
  });

  it('marks each link by the ages of its two ends', () => {
    const raw = [
      { id: 'a', online: true, last_handshake: secondsAgo(5) },
      { id: 'b', online: true, last_handshake: secondsAgo(61) },
      { id: 'c', online: true, last_handshake: 'garbled' },
      { id: 'd', online: true },
    ];
    const pairs = linkPairs(describeNodes(raw));
    // a|b a|c a|d b|c b|d c|d
    expect(Array.from(linkFreshness(pairs, handshakeAges(raw, NOW)))).toEqual([1, 0, 1, 0, 0, 0]);
    // Ten seconds later the youngest end is past the minute too.
    expect(Array.from(linkFreshness(pairs, handshakeAges(raw, NOW + 56_000)))).toEqual([0, 0, 0, 0, 0, 0]);
  });

  it.each([
    ['the same reply', (n: Record<string, unknown>) => n, true],
    ['a new handshake only', (n: Record<string, unknown>) => ({ ...n, last_handshake: secondsAgo(1) }), true],
    ['a changed counter', (n: Record<string, unknown>) => ({ ...n, rx_bytes: 99 }), false],
  ])('a re-read with %s keeps the node objects that read the same', (_name, change, kept) => {
    const reply = [
      { id: 'a', name: 'one', online: true, rx_bytes: 1 },
      { id: 'b', online: false },
    ];
    const first = describeNodes(reply);
    const again = describeNodes(reply.map((node, i) => (i === 0 ? change(node) : node)), first);
    expect(again === first).toBe(kept);
    expect(again[1]).toBe(first[1]);
  });
});
