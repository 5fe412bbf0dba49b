// The Devices page against a faked agent: sections, cards, banner, poll and the hand-over.
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDeviceStore, type DeviceRecord } from '../../stores/deviceStore';
import { WINDOW_FROM } from '../../lib/useRowWindow';
import { DevicesView } from './DevicesView';
import { OsBadge } from './OsBadge';

const initial = useDeviceStore.getState();

function Landing() {
  const location = useLocation();
  return <div data-testid="landing">{location.pathname} {JSON.stringify(location.state)}</div>;
}

function renderView() {
  return render(
    <MemoryRouter initialEntries={['/devices']}>
      <Routes>
        <Route path="/devices" element={<DevicesView />} />
        <Route path="*" element={<Landing />} />
      </Routes>
    </MemoryRouter>,
  );
}

function setDevices(devices: unknown[], extra: object = {}) {
  useDeviceStore.setState({ devices: devices as DeviceRecord[], loading: false, error: null, fetch: vi.fn(async () => {}), ...extra });
}

const countLine = () => screen.getByRole('heading', { level: 1 }).nextElementSibling?.textContent;
const card = (name: string) => screen.getByText(name).closest('.card') as HTMLElement;

beforeEach(() => useDeviceStore.setState(initial, true));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('DevicesView', () => {
  it('splits devices into online and offline sections in the store order', () => {
    setDevices([
      { id: 'a', name: 'alpha', online: true, virtual_ip: '10.0.0.1' },
      { id: 'b', device_name: 'bravo', online: false },
      { id: 'c', hostname: 'charlie', online: false, is_online: true, virtual_ip: '' },
      { id: 'd' },
    ]);
    renderView();

    expect(countLine()).toBe('4 devices \u00a0•\u00a0 2 online');
    const labels = screen.getAllByText(/^(Online|Offline) · \d+$/).map((el) => el.textContent);
    expect(labels).toEqual(['Online · 2', 'Offline · 2']);
    const online = screen.getByText('Online · 2').parentElement!;
    expect(within(online).getAllByText(/alpha|charlie/).map((el) => el.textContent)).toEqual(['alpha', 'charlie']);

    expect(within(card('alpha')).getByText('10.0.0.1')).toHaveStyle({ color: 'var(--text-accent)' });
    expect(within(card('charlie')).getByText('Online', { selector: '.badge' })).toHaveClass('badge-online');
    expect(within(card('charlie')).getByText('Virtual IP').nextSibling).toHaveTextContent(/^$/);
    expect(within(card('bravo')).getByText('No mesh')).toHaveStyle({ color: 'var(--text-muted)' });
    expect(within(card('Unknown')).getByText('Never')).toBeInTheDocument();

    for (const name of ['bravo', 'Unknown']) {
      for (const button of within(card(name)).getAllByRole('button')) {
        expect(button).toBeDisabled();
        expect(button).toHaveAttribute('title', 'Device offline');
      }
    }
    expect(within(card('charlie')).getByRole('button', { name: /Exec/ })).toBeEnabled();
  });

  it('draws only the offline section when every device is offline', () => {
    setDevices([{ id: 'x', name: 'xray' }]);
    renderView();
    expect(screen.getByText('Offline · 1')).toBeInTheDocument();
    expect(screen.queryByText(/^Online ·/)).toBeNull();
  });

  it.each([
    ['darwin', '🍎 macOS'],
    ['linux', '🐧 Linux'],
    ['windows', '🪟 Windows'],
    ['Darwin', '💻 Darwin'],
    ['freebsd', '💻 freebsd'],
    ['toString', '💻 toString'],
  ])('labels the system %s as %s', (os, text) => {
    render(<OsBadge os={os} />);
    expect(screen.getByText(text)).toHaveClass('badge', 'badge-os');
  });

  it('shows no system badge for an empty value', () => {
    const { container } = render(<OsBadge os="" />);
    expect(container).toBeEmptyDOMElement();
  });

  it('chooses the body by loading state and list', () => {
    useDeviceStore.setState({ devices: [], loading: true, fetch: vi.fn(async () => {}) });
    renderView();
    expect(screen.getByText('Loading devices...')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeDisabled();

    act(() => useDeviceStore.setState({ loading: false, error: 'HTTP 503' }));
    expect(screen.getByText('No devices found')).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('Agent unavailable — HTTP 503');
  });

  it('keeps the cards under the banner when a poll fails, and hides the banner while the next runs', async () => {
    vi.useFakeTimers();
    const replies = [
      new Response(JSON.stringify({ devices: [{ id: 'a', name: 'alpha', online: true }] })),
      new Response('down', { status: 503 }),
    ];
    let pending: ((r: Response) => void) | undefined;
    const fetchMock = vi.fn(() => {
      const next = replies.shift();
      return next ? Promise.resolve(next) : new Promise<Response>((resolve) => { pending = resolve; });
    });
    vi.stubGlobal('fetch', fetchMock);
    const view = renderView();
    await act(async () => {});
    expect(screen.getByText('alpha')).toBeInTheDocument();

    await act(async () => vi.advanceTimersByTime(10_000));
    expect(screen.getByRole('alert')).toHaveTextContent('Agent unavailable — HTTP 503');
    expect(screen.getByText('alpha')).toBeInTheDocument();

    await act(async () => vi.advanceTimersByTime(10_000));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(fetchMock).toHaveBeenCalledTimes(3);
    expect(fetchMock).toHaveBeenLastCalledWith('http://localhost:9002/api/devices', { signal: expect.any(AbortSignal) });

    view.unmount();
    await act(async () => vi.advanceTimersByTime(30_000));
    expect(fetchMock).toHaveBeenCalledTimes(3);
    pending?.(new Response('[]'));
  });

  it.each([
    ['Exec', '/exec'],
    ['Send File', '/transfer'],
  ])('%s leads to %s with the device chosen', async (button, path) => {
    setDevices([{ device_id: 'dev-7', name: 'alpha', online: true }]);
    renderView();
    await userEvent.click(screen.getByRole('button', { name: new RegExp(button) }));
    expect(screen.getByTestId('landing')).toHaveTextContent(`${path} {"deviceId":"dev-7"}`);
  });

  it('redraws a card on every store update whose texts would read differently', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2026, 5, 15, 12, 0, 0));
    const record = { id: 'a', name: 'alpha', online: true, last_seen: Date.now() - 30_000 };
    setDevices([record]);
    renderView();
    expect(screen.getByText('30s ago')).toBeInTheDocument();

    vi.setSystemTime(Date.now() + 60_000);
    act(() => useDeviceStore.setState({ loading: true }));
    expect(screen.getByText('1m ago')).toBeInTheDocument();
    act(() => useDeviceStore.setState({ loading: false, devices: [{ ...record, online: false }] }));
    expect(within(card('alpha')).getByText('Offline', { selector: '.badge' })).toBeInTheDocument();
  });

  describe('a long list', () => {
    const many = (count: number) =>
      Array.from({ length: count }, (_, i) => ({ id: `d${i}`, name: `device-${i}`, online: i % 3 !== 0, os: 'linux' }));
    const grids = () => screen.getAllByTestId('device-grid');
    const pad = (grid: HTMLElement) => [parseFloat(grid.style.paddingTop || '0'), parseFloat(grid.style.paddingBottom || '0')];
    // Without a layout engine no card is measured: each row is one estimated card plus the gap.
    const ROW = 162 + 12;

    it('draws only the cards near the screen, with every label and count true', () => {
      setDevices(many(5000));
      renderView();
      expect(countLine()).toBe('5000 devices \u00a0•\u00a0 3333 online');
      expect(screen.getByText('Online · 3333')).toBeInTheDocument();
      expect(screen.getByText('Offline · 1667')).toBeInTheDocument();
      const drawn = document.querySelectorAll('.card').length;
      expect(drawn).toBeGreaterThan(0);
      expect(drawn).toBeLessThan(100);

      // The padding stands for exactly the rows not drawn, so the list is as tall as when whole.
      const online = grids()[0];
      const cards = within(online).getAllByText(/^device-/).length;
      const [before, after] = pad(online);
      expect(before).toBe(0);
      expect(before + cards * ROW - 12 + after).toBe(3333 * ROW - 12);
    });

    it('draws the cards that scrolling brings near the screen', () => {
      const devices = many(5000);
      setDevices(devices);
      renderView();
      const online = grids()[0];
      const onlineDevices = devices.filter((d) => d.online);
      vi.spyOn(online, 'getBoundingClientRect').mockReturnValue(DOMRect.fromRect({ y: -2000 * ROW }));
      act(() => void document.dispatchEvent(new Event('scroll')));

      expect(within(online).getByText(onlineDevices[2000].name)).toBeInTheDocument();
      expect(within(online).queryByText(onlineDevices[0].name)).toBeNull();
      const drawnNames = within(online).getAllByText(/^device-/).map((name) => name.textContent);
      const firstDrawn = onlineDevices.findIndex((d) => d.name === drawnNames[0]);
      const [before, after] = pad(online);
      expect(before).toBe(firstDrawn * ROW);
      const cards = drawnNames.length;
      expect(before + cards * ROW - 12 + after).toBe(3333 * ROW - 12);
    });

    it(`draws every card of a section of up to ${WINDOW_FROM}`, () => {
      setDevices(many(WINDOW_FROM).map((d) => ({ ...d, online: true })));
      renderView();
      expect(document.querySelectorAll('.card')).toHaveLength(WINDOW_FROM);
    });
  });

  it('survives records of any shape', () => {
    setDevices([null, 42, { id: { nested: 1 }, name: ['x'], online: 1, os: 7, last_seen: 'soon' }]);
    renderView();
    expect(countLine()).toBe('3 devices \u00a0•\u00a0 1 online');
    expect(screen.getByText('["x"]')).toBeInTheDocument();
  });
});
