// Handshake ages, link freshness, ring positions and the links drawn between online nodes.
import { describe, expect, it } from 'vitest';
import { describeNodes, handshakeAge, isFresh, meshLinks, ringPositions, topologyNodes } from './meshModel';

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
    const nodes = describeNodes(
      [
        { id: 'a', online: true },
        { id: 'b', online: false },
        { id: 'c', online: false, is_online: true },
        { id: 'd', is_online: 1 },
      ],
      NOW,
    );
    const links = meshLinks(nodes, ringPositions(nodes.length, 600, 400));
    expect(links.map((link) => link.key)).toEqual(['=a|=c', '=a|=d', '=c|=d']);
    expect(links[0]).toMatchObject({ x1: 300, y1: 76, x2: 300 });
    expect(links[0].y2).toBeCloseTo(324);
  });
});
