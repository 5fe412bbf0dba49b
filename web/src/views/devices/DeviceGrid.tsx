// The grid of one section's cards. A long list draws only the rows near the screen; padding of
// the other rows' exact height keeps every card where it would be and the scroll bar true.
import { useCallback, useLayoutEffect, useMemo, useState, type CSSProperties } from 'react';
import { DEVICE_KEYS, pick } from '../../agent/records';
import { listKeys } from '../../lib/display';
import { useRowWindow, WINDOW_FROM } from '../../lib/useRowWindow';
import { DeviceCard } from './DeviceCard';

const CARD_MIN_WIDTH = 220;
const GAP = 12;
// A card's height before one is measured: about what a card with its system badge needs.
const CARD_HEIGHT_ESTIMATE = 162;
const estimateCard = () => CARD_HEIGHT_ESTIMATE;
const CARD_IDENTITY_KEYS = [...DEVICE_KEYS.id, 'name'] as const;

const gridStyle: CSSProperties = {
  display: 'grid', gridTemplateColumns: `repeat(auto-fill, minmax(${CARD_MIN_WIDTH}px, 1fr))`, gap: GAP,
};

/** The grid's column count: its resolved tracks where the engine lays out, else the auto-fill rule. */
function columnsOf(grid: HTMLElement): number {
  const tracks = getComputedStyle(grid).gridTemplateColumns.split(' ');
  if (tracks.length > 0 && tracks.every((track) => /^[\d.]+px$/.test(track))) return tracks.length;
  return Math.max(1, Math.floor((grid.clientWidth + GAP) / (CARD_MIN_WIDTH + GAP)));
}

// A card with a system badge is a few pixels taller, and a grid row is as tall as its tallest card.
// The badge shows for any present value but the empty text (its text is never empty otherwise).
const hasOsBadge = (device: unknown): boolean => {
  const os = pick(device, DEVICE_KEYS.os);
  return os !== undefined && os !== '';
};

export function DeviceGrid({ devices, onExec, onTransfer }: {
  devices: unknown[]; onExec: (d: unknown) => void; onTransfer: (d: unknown) => void;
}) {
  // A section of a few hundred cards draws and updates quickly enough whole.
  const windowed = devices.length > WINDOW_FROM;
  const [columns, setColumns] = useState(1);
  const rows = Math.ceil(devices.length / columns);
  const shapes = useMemo(() => {
    if (!windowed) return new Uint8Array(0);
    const out = new Uint8Array(rows);
    devices.forEach((device, i) => {
      if (hasOsBadge(device)) out[Math.floor(i / columns)] = 1;
    });
    return out;
  }, [windowed, devices, rows, columns]);
  // Rows of one shape have one height, so a row is sized by its shape.
  const shapeOf = useCallback((row: number) => shapes[row], [shapes]);
  const view = useRowWindow({ count: rows, keyOf: shapeOf, estimate: estimateCard, gap: GAP, columns, enabled: windowed });

  useLayoutEffect(() => {
    const grid = view.ref.current;
    if (!windowed || !grid) return;
    setColumns(columnsOf(grid));
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setColumns(columnsOf(grid)));
    observer.observe(grid);
    return () => observer.disconnect();
  }, [windowed, view.ref]);

  const keys = useMemo(() => listKeys(devices, (device) => pick(device, CARD_IDENTITY_KEYS)), [devices]);
  const start = view.windowed ? view.first * columns : 0;
  const end = view.windowed ? Math.min(devices.length, (view.last + 1) * columns) : devices.length;
  const style = view.windowed ? { ...gridStyle, ...view.style } : gridStyle;
  const cards = [];
  for (let i = start; i < end; i++) {
    cards.push(<DeviceCard key={keys[i]} device={devices[i]} windowed={view.windowed} onExec={onExec} onTransfer={onTransfer} />);
  }
  return <div ref={view.ref} style={style} data-testid="device-grid">{cards}</div>;
}
