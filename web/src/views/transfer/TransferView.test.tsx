// The Transfer page: gathering files, the send run, the target hand-over and the history.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDeviceStore, type DeviceRecord } from '../../stores/deviceStore';
import { useTransferStore, type SendResult, type TransferRecord } from '../../stores/transferStore';
import { chosenFile, type DiskNow } from './testing';
import { TransferStatusBadge } from './TransferStatusBadge';
import { TransferView } from './TransferView';

const initialDevices = useDeviceStore.getState();
const initialTransfers = useTransferStore.getState();

const DEVICES = [
  { id: 'd1', name: 'alpha', online: true, virtual_ip: '10.0.0.1' },
  { id: 'd2', name: 'bravo', online: false, virtual_ip: '10.0.0.2' },
  { id: 'd3', online: true, virtualIP: '10.0.0.3' },
  { device_id: 'd4', hostname: 'delta', is_online: true, ip: '192.168.1.4' },
];

const file = (name: string, bytes = 3, disk?: DiskNow) => chosenFile(name, bytes, disk);

function renderView(state?: unknown) {
  return render(
    <MemoryRouter initialEntries={[{ pathname: '/transfer', state }]}>
      <TransferView />
    </MemoryRouter>,
  );
}

async function choose(...files: File[]) {
  await user.upload(document.getElementById('file-input') as HTMLInputElement, files);
}

// jsdom has no DragEvent, so the leave carries its next target on a mouse event of that name.
const leave = (zone: Element, next: EventTarget | null) =>
  act(() => void zone.dispatchEvent(new MouseEvent('dragleave', { bubbles: true, relatedTarget: next })));

const listedNames = () =>
  screen.queryAllByTitle('Remove').map((button) => button.parentElement!.querySelector('span')!.textContent);

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  user = userEvent.setup({ delay: null });
  useDeviceStore.setState(initialDevices, true);
  useTransferStore.setState(initialTransfers, true);
  useDeviceStore.setState({ devices: DEVICES as DeviceRecord[], fetch: vi.fn(async () => {}) });
  useTransferStore.setState({ fetch: vi.fn(async () => {}) });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('TransferView', () => {
  it('lists online devices as targets and counts the files on the Send button', async () => {
    renderView();
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(screen.getByText('Drop files here to send')).toBeInTheDocument();

    await choose(file('a.txt', 0));
    const options = within(screen.getByRole('combobox')).getAllByRole('option').map((o) => o.textContent);
    expect(options).toEqual(['Select target device...', 'alpha — 10.0.0.1', ' — no IP', 'delta — 192.168.1.4']);
    expect(screen.getByText('0 B')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Send 1 file' })).toBeDisabled();

    await choose(file('b.txt'));
    await user.selectOptions(screen.getByRole('combobox'), 'd4');
    expect(useTransferStore.getState().targetDevice).toBe('d4');
    expect(screen.getByRole('button', { name: 'Send 2 files' })).toBeEnabled();

    await user.selectOptions(screen.getByRole('combobox'), '');
    expect(screen.getByRole('button', { name: 'Send 2 files' })).toBeDisabled();
  });

  it('adds by picker and by drop in order, removes one, and picks the same file again', async () => {
    renderView();
    const zone = screen.getByTestId('drop-zone');
    const again = file('one.txt');
    await choose(again);
    await choose(again);
    fireEvent.dragOver(zone);
    expect(zone).toHaveStyle({ boxShadow: '0 0 0 4px var(--accent-glow)' });
    leave(zone, zone.lastChild);
    expect(zone).toHaveStyle({ boxShadow: '0 0 0 4px var(--accent-glow)' });
    fireEvent.drop(zone, { dataTransfer: { files: [file('two.txt'), file('three.txt')] } });
    expect(zone).not.toHaveStyle({ boxShadow: '0 0 0 4px var(--accent-glow)' });
    expect(listedNames()).toEqual(['one.txt', 'one.txt', 'two.txt', 'three.txt']);

    await user.click(screen.getAllByTitle('Remove')[1]);
    expect(listedNames()).toEqual(['one.txt', 'two.txt', 'three.txt']);

    fireEvent.dragOver(zone);
    leave(zone, null);
    expect(zone).not.toHaveStyle({ boxShadow: '0 0 0 4px var(--accent-glow)' });
    fireEvent.drop(zone, { dataTransfer: { files: [] } });
    expect(listedNames()).toHaveLength(3);
  });

  it('opens the picker from the zone and Add more, but not from a listed row', async () => {
    renderView();
    const input = document.getElementById('file-input') as HTMLInputElement;
    const opened = vi.spyOn(input, 'click');
    await user.click(screen.getByText('Drop files here to send').parentElement!.parentElement!);
    expect(opened).toHaveBeenCalledTimes(1);
    await choose(file('a.txt'));
    opened.mockClear();
    await user.click(screen.getByText('a.txt'));
    expect(opened).not.toHaveBeenCalled();
    await user.click(screen.getByRole('button', { name: '+ Add more' }));
    expect(opened).toHaveBeenCalledTimes(1);
  });

  it('sends one file at a time, stops at the first failure and drops files added meanwhile', async () => {
    const waiting: Array<(result: SendResult) => void> = [];
    const sendFile = vi.fn((_file: File, _target: string) => new Promise<SendResult>((resolve) => waiting.push(resolve)));
    useTransferStore.setState({ sendFile, targetDevice: 'd1' });
    renderView();
    await choose(file('1.txt'), file('2.txt'), file('3.txt'));
    await user.click(screen.getByRole('button', { name: 'Send 3 files' }));
    expect(screen.getByRole('button', { name: 'Sending...' })).toBeDisabled();
    expect(sendFile).toHaveBeenCalledTimes(1);

    await choose(file('late.txt'));
    await act(async () => waiting[0]({ ok: true }));
    expect(sendFile).toHaveBeenCalledTimes(2);
    await act(async () => waiting[1]({ ok: false, error: 'HTTP 413' }));

    expect(sendFile.mock.calls.map(([f, target]) => [f.name, target])).toEqual([
      ['1.txt', 'd1'],
      ['2.txt', 'd1'],
    ]);
    expect(screen.getByRole('alert')).toHaveTextContent(/^HTTP 413$/);
    expect(listedNames()).toEqual([]);
    expect(screen.getByText('Drop files here to send')).toBeInTheDocument();
    expect(useTransferStore.getState().targetDevice).toBe('d1');

    act(() => useTransferStore.setState({ sendFile: vi.fn(async () => ({ ok: true }) as const) }));
    await choose(file('4.txt'));
    await user.click(screen.getByRole('button', { name: 'Send 1 file' }));
    await screen.findByText('Drop files here to send');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['chosen', (files: File[]) => choose(...files)],
    ['dropped', async (files: File[]) => void fireEvent.drop(screen.getByTestId('drop-zone'), { dataTransfer: { files } })],
  ])('a %s file gone from the disk fails unsent: the ones before it stay sent, the rest are dropped', async (_, add) => {
    const sendFile = vi.fn(async (_file: File, _target: string) => ({ ok: true }) as const);
    useTransferStore.setState({ sendFile, targetDevice: 'd1' });
    renderView();
    await add([file('1.txt'), file('report.txt', 5, { holds: 'deleted' }), file('3.txt')]);
    await user.click(screen.getByRole('button', { name: 'Send 3 files' }));

    expect(await screen.findByRole('alert')).toHaveTextContent(
      /^Cannot send report\.txt: it was moved, changed or deleted after it was chosen$/,
    );
    expect(sendFile.mock.calls.map(([sent]) => sent.name)).toEqual(['1.txt']);
    expect(listedNames()).toEqual([]);
    expect(screen.getByText('Drop files here to send')).toBeInTheDocument();
  });

  it('makes a handed-over device the target even when it is not listed', async () => {
    const sendFile = vi.fn(async () => ({ ok: true }) as const);
    useTransferStore.setState({ sendFile, targetDevice: 'd1' });
    renderView({ deviceId: 'd2' });
    expect(useTransferStore.getState().targetDevice).toBe('d2');
    await choose(file('a.txt'));
    expect(screen.getByRole('combobox')).toHaveValue('');
    await user.click(screen.getByRole('button', { name: 'Send 1 file' }));
    await screen.findByText('Drop files here to send');
    expect(sendFile).toHaveBeenCalledWith(expect.any(File), 'd2');
  });

  it('keeps the earlier target without a handed-over device', () => {
    useTransferStore.setState({ targetDevice: 'd1' });
    renderView({});
    expect(useTransferStore.getState().targetDevice).toBe('d1');
  });

  it('shows history rows with their fallbacks and polls while open', async () => {
    vi.useFakeTimers();
    const fetchTransfers = vi.fn(async () => {});
    const fetchDevices = vi.fn(async () => {});
    useDeviceStore.setState({ fetch: fetchDevices });
    useTransferStore.setState({
      fetch: fetchTransfers,
      transfers: [
        { id: 1, filename: 'report.pdf', from_device: 'alpha', to_device: 'bravo', size: 1536, status: 'completed' },
        { id: 1, file_name: 'photo.jpg', source: 'bravo', size: 0, status: 'cancelled' },
        {},
      ] as TransferRecord[],
    });
    const view = renderView();
    expect(screen.getByText('alpha → bravo · 1.5 KB')).toBeInTheDocument();
    expect(screen.getByText('bravo → —')).toBeInTheDocument();
    expect(screen.getByText('Unknown file')).toBeInTheDocument();
    expect(screen.getByText('cancelled')).toHaveClass('badge', 'badge-offline');

    expect(fetchTransfers).toHaveBeenCalledTimes(1);
    act(() => vi.advanceTimersByTime(16_000));
    expect(fetchTransfers).toHaveBeenCalledTimes(3);
    expect(fetchDevices).toHaveBeenCalledTimes(1);
    view.unmount();
    act(() => vi.advanceTimersByTime(16_000));
    expect(fetchTransfers).toHaveBeenCalledTimes(3);
  });

  it('draws only the history rows near the screen in a long history, padded to its whole height', () => {
    const transfers = Array.from({ length: 5000 }, (_, i) => ({ id: i, filename: `file-${i}.bin`, status: 'completed' }));
    useTransferStore.setState({ transfers: transfers as TransferRecord[] });
    renderView();
    const list = screen.getByTestId('transfer-list');
    const drawn = within(list).getAllByText(/^file-/);
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThan(100);
    // Without a layout engine each row is its estimated height plus the gap.
    const pitch = 60 + 8;
    const after = parseFloat(list.style.paddingBottom);
    expect(drawn.length * pitch - 8 + after).toBe(5000 * pitch - 8);

    vi.spyOn(list, 'getBoundingClientRect').mockReturnValue(DOMRect.fromRect({ y: -4000 * pitch }));
    act(() => void document.dispatchEvent(new Event('scroll')));
    expect(within(list).getByText('file-4000.bin')).toBeInTheDocument();
    expect(within(list).queryByText('file-0.bin')).toBeNull();
  });

  it('shows the empty history also while a read runs, with Refresh disabled', () => {
    useTransferStore.setState({ loading: true });
    renderView();
    expect(screen.getByText('No transfers yet')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Refresh' })).toBeDisabled();
  });

  it.each([
    ['completed', 'Completed', 'badge-online'],
    ['failed', 'Failed', 'badge-offline'],
    ['pending', 'Pending', 'badge-accent'],
    ['in_progress', 'In Progress', 'badge-accent'],
    ['sending', 'Sending', 'badge-accent'],
  ])('labels the state %s as %s', (status, label, tone) => {
    render(<TransferStatusBadge status={status} />);
    expect(screen.getByText(label)).toHaveClass('badge', tone);
  });
});
