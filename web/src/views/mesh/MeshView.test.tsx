// The Mesh page against the mesh store: the graph area's states, the header line and the side panel.
import { act, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useMeshStore } from '../../stores/meshStore';
import { MeshView } from './MeshView';

const initial = useMeshStore.getState();

function setMesh(state: object) {
  useMeshStore.setState({ topology: null, loading: false, error: null, fetch: vi.fn(async () => {}), ...state });
}

const headerLine = () => screen.getByRole('heading', { level: 1 }).nextElementSibling?.textContent;

beforeEach(() => useMeshStore.setState(initial, true));
afterEach(() => vi.useRealTimers());

describe('MeshView', () => {
  it.each([
    ['loading with no nodes', { loading: true }, 'Loading topology...'],
    ['an error, even while nodes are known', { error: 'HTTP 503', topology: { nodes: [{ online: true }] } }, 'Could not load topology'],
    ['a reply without a node list', { topology: [{ id: 1, online: true }] }, 'No mesh data'],
  ])('shows the right empty state for %s', (_name, state, text) => {
    setMesh(state);
    render(<MeshView />);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryByTestId('mesh-graph')).not.toBeInTheDocument();
  });

  it('shows the error text in red in place of the drawing', () => {
    setMesh({ error: 'HTTP 503' });
    render(<MeshView />);
    expect(screen.getByText('HTTP 503')).toHaveStyle({ color: 'var(--error)' });
    expect(screen.getByText('No nodes')).toBeInTheDocument();
    expect(headerLine()).toBe('0 of 0 nodes active');
  });

  it('draws the nodes, their links and the side panel', () => {
    const topology = {
      nodes: [
        { id: 'a', name: 'a-very-long-node-name', online: true, virtual_ip: '10.0.0.1', rx_bytes: 1536 },
        { id: 'b', name: 'twelve-chars', online: true, txBytes: 1_099_511_627_776 },
        { id: 'c', online: false, is_online: true },
        { id: 'd', name: '', online: false },
      ],
    };
    setMesh({ topology, loading: true });
    render(<MeshView />);

    expect(headerLine()).toBe('3 of 4 nodes active');
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeDisabled();
    const graph = screen.getByTestId('mesh-graph');
    expect(graph).toHaveAttribute('width', '600');
    expect(graph.querySelectorAll('line')).toHaveLength(3);
    expect(graph.querySelectorAll('circle')).toHaveLength(3 * 3 + 1);
    expect(within(graph).getByText('a-very-long-…')).toBeInTheDocument();
    expect(within(graph).getByText('twelve-chars')).toBeInTheDocument();
    expect(within(graph).getByText('Node 2')).toBeInTheDocument();
    expect(within(graph).getAllByText(/^10\./)).toHaveLength(1);

    const items = screen.getAllByTestId('node-item');
    expect(items.map((item) => item.textContent)).toEqual([
      'a-very-long-node-name10.0.0.1↓ 1.5 KB↑ 0 B',
      'twelve-chars—↓ 0 B↑ 1 TB',
      'Node 2—↓ 0 B↑ 0 B',
      '—↓ 0 B↑ 0 B',
    ]);
    expect(items[3].querySelector('.status-dot')).toHaveClass('offline');
  });

  it('reads the topology at once and every 15 s while open', () => {
    vi.useFakeTimers();
    const fetch = vi.fn(async () => {});
    setMesh({ fetch });
    const { unmount } = render(<MeshView />);
    expect(fetch).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(30_000);
    expect(fetch).toHaveBeenCalledTimes(3);
    unmount();
    vi.advanceTimersByTime(30_000);
    expect(fetch).toHaveBeenCalledTimes(3);
  });
});

describe('link ages while the agent is silent', () => {
  const pendingRead = () => {
    useMeshStore.setState({ loading: true, error: null });
    return new Promise<void>(() => {});
  };

  it.each([
    ['a read starts and never ends', pendingRead],
    ['the poll fires but no read starts', async () => {}],
  ])('a link turns stale once its newest handshake passes 60 s: %s', (_name, read) => {
    vi.useFakeTimers({ now: Date.UTC(2026, 0, 1, 12) });
    const topology = {
      nodes: [
        { id: 'a', online: true, last_handshake: Date.now() / 1000 - 50 },
        { id: 'b', online: true },
      ],
    };
    setMesh({ topology, fetch: vi.fn(read) });
    render(<MeshView />);
    const link = () => screen.getByTestId('mesh-graph').querySelector('line');
    expect(link()).toHaveAttribute('stroke', '#22c55e');
    expect(link()).not.toHaveAttribute('stroke-dasharray');

    act(() => vi.advanceTimersByTime(15_000));
    expect(link()).toHaveAttribute('stroke', '#3a3a4a');
    expect(link()).toHaveAttribute('stroke-dasharray', '4 4');
    expect(link()).toHaveAttribute('stroke-opacity', '0.3');
  });
});
