// The Execute console: history rules, arrow-key browsing, runs against a faked agent, and its states.
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useDeviceStore, type DeviceRecord } from '../../stores/deviceStore';
import { EXEC_TIMEOUT_MS } from '../../agent/request';
import { ExecuteView } from './ExecuteView';
import { runCommand } from './runCommand';
import { browseHistory, EXEC_HISTORY_KEY, loadExecHistory, saveExecHistory, withCommand } from './execHistory';

const initial = useDeviceStore.getState();
const DEVICES = [
  { id: 'd1', name: 'alpha', online: true, virtual_ip: '10.0.0.1' },
  { id: 'd2', name: 'bravo', online: false, virtual_ip: '10.0.0.2' },
  { device_id: 'd3', is_online: true, virtualIP: '10.0.0.3' },
];

function renderView(state: unknown = { deviceId: 'd1' }) {
  useDeviceStore.setState({ devices: DEVICES as DeviceRecord[], fetch: vi.fn(async () => {}) });
  return render(
    <MemoryRouter initialEntries={[{ pathname: '/exec', state }]}>
      <ExecuteView />
    </MemoryRouter>,
  );
}

const lines = () => Array.from(screen.getByTestId('output').querySelectorAll('[data-kind]'), (el) => [el.getAttribute('data-kind'), el.textContent]);

beforeEach(() => {
  useDeviceStore.setState(initial, true);
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('command history', () => {
  it.each([
    ['a repeated command moves to the front', ['pwd', 'ls'], 'pwd', ['pwd', 'ls']],
    ['an older command moves to the front', ['pwd', 'ls'], 'ls', ['ls', 'pwd']],
    ['the oldest of 20 falls off', Array.from({ length: 20 }, (_, i) => `c${i}`), 'new', ['new', ...Array.from({ length: 19 }, (_, i) => `c${i}`)]],
  ])('%s', (_name, history, command, expected) => {
    expect(withCommand(history, command)).toEqual(expected);
  });

  const twentyFive = Array.from({ length: 25 }, (_, i) => `c${i}`);
  it.each([
    ['missing', null, []],
    ['not JSON', '{oops', []],
    ['an object', '{"a":1}', []],
    ['a text', '"ls"', []],
    ['null', 'null', []],
    ['an empty list', '[]', []],
    ['a clean list', '["pwd","ls"]', ['pwd', 'ls']],
    ['numbers, null, objects, lists and booleans among the texts', '["ls", 3, null, {"c":"pwd"}, ["pwd"], true, "pwd"]', ['ls', 'pwd']],
    ['untrimmed texts', '["  ls -la ", "\\tuptime\\n"]', ['ls -la', 'uptime']],
    ['blank texts', '["", "   ", "ls", "\\n"]', ['ls']],
    ['repeats, the newest place kept', '["ls", "pwd", "ls", " pwd", "uptime"]', ['ls', 'pwd', 'uptime']],
    ['more than 20 entries, the newest kept', JSON.stringify(twentyFive), twentyFive.slice(0, 20)],
    ['20 texts after blanks and repeats are left out', JSON.stringify(['', 'c0', ...twentyFive]), twentyFive.slice(0, 20)],
  ])('reads %s as the history it keeps', (_name, stored, expected) => {
    if (stored !== null) localStorage.setItem(EXEC_HISTORY_KEY, stored);
    expect(loadExecHistory()).toEqual(expected);
  });

  it('ignores storage that refuses reads and writes', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    expect(loadExecHistory()).toEqual([]);
    expect(() => saveExecHistory(['ls'])).not.toThrow();
    vi.restoreAllMocks();
  });

  it.each([
    ['up on an empty history', [], -1, ['ArrowUp'], -1, ''],
    ['up three times stays on the oldest', ['new', 'old'], -1, ['ArrowUp', 'ArrowUp', 'ArrowUp'], 1, 'old'],
    ['down after the oldest shows the newer', ['new', 'old'], 1, ['ArrowDown'], 0, 'new'],
    ['down from the newest empties the input', ['new', 'old'], 0, ['ArrowDown'], -1, ''],
    ['down while not browsing empties the input', ['new'], -1, ['ArrowDown'], -1, ''],
  ] as const)('%s', (_name, history, start, keys, cursor, text) => {
    let state = { cursor: start as number, text: '?' };
    for (const key of keys) state = browseHistory(history, state.cursor, key);
    expect(state).toEqual({ cursor, text });
  });
});

describe('ExecuteView', () => {
  it('offers online devices only, labelled with their address when they have one', () => {
    renderView();
    const options = screen.getAllByRole('option').map((o) => [o.getAttribute('value'), o.textContent]);
    expect(options).toEqual([
      ['', 'Select device...'],
      ['d1', 'alpha — 10.0.0.1'],
      ['d3', ''],
    ]);
    expect(screen.getByRole('combobox')).toHaveValue('d1');
  });

  it('without a device keeps the input and Run disabled', () => {
    renderView(null);
    expect(screen.getByPlaceholderText('Enter command... (↑/↓ for history)')).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Run' })).toBeDisabled();
    expect(screen.getByText('// No device selected')).toBeInTheDocument();
  });

  it.each([
    ['stdout then stderr', () => Response.json({ stderr: 'warn', stdout: 'out\n  x' }), [['stdout', 'out\n  x'], ['stderr', 'stderr\u00a0|\u00a0warn']]],
    ['no output', () => Response.json({ stdout: '' }), [['info', '❯\u00a0(no output)']]],
    ['an error status', () => new Response('no such device', { status: 404 }), [['error', 'Error 404: no such device']]],
    ['a null body', () => Response.json(null), [['error', expect.stringMatching(/^Failed to reach agent: /)]]],
    ['an unreachable agent', () => Promise.reject(new TypeError('Failed to fetch')), [['error', 'Failed to reach agent: Failed to fetch']]],
  ])('shows %s after the command echo', async (_name, reply, expected) => {
    const agent = vi.fn(reply);
    vi.stubGlobal('fetch', agent);
    renderView({ deviceId: 'd1' });
    const input = screen.getByPlaceholderText('Enter command... (↑/↓ for history)');
    await userEvent.type(input, '  uname -a {Enter}');

    expect(agent).toHaveBeenCalledWith('http://localhost:9002/api/exec', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"device_id":"d1","command":"uname -a"}',
      signal: expect.any(AbortSignal),
    });
    expect(await screen.findByRole('button', { name: 'Run' })).toBeDisabled();
    expect(lines()).toEqual([['info', '❯\u00a0$ uname -a'], ...expected]);
    expect(input).toHaveValue('');
    expect(input).toHaveFocus();
    expect(JSON.parse(localStorage.getItem(EXEC_HISTORY_KEY)!)).toEqual(['uname -a']);
  });

  it('shows the cleaned history and writes it, not what was found, with the next command', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Response.json({ stdout: 'ok' })));
    localStorage.setItem(EXEC_HISTORY_KEY, '["  ls ", 7, "", null, "pwd", "ls", {"x":1}]');
    renderView();
    expect(screen.getByText('↑↓ history (2)')).toBeInTheDocument();
    const input = screen.getByPlaceholderText('Enter command... (↑/↓ for history)');
    await userEvent.type(input, '{ArrowUp}');
    expect(input).toHaveValue('ls');
    await userEvent.clear(input);
    await userEvent.type(input, 'uptime{Enter}');
    expect(await screen.findByText('ok')).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(EXEC_HISTORY_KEY)!)).toEqual(['uptime', 'ls', 'pwd']);
  });

  it('browses the stored history with the arrow keys and clears output but not history', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Response.json({ stdout: 'ok' })));
    localStorage.setItem(EXEC_HISTORY_KEY, '["pwd","ls"]');
    renderView();
    expect(screen.getByText('↑↓ history (2)')).toBeInTheDocument();
    const input = screen.getByPlaceholderText('Enter command... (↑/↓ for history)');

    await userEvent.type(input, '{ArrowUp}');
    expect(input).toHaveValue('pwd');
    await userEvent.type(input, 'x{ArrowUp}');
    expect(input).toHaveValue('ls');
    await userEvent.type(input, '{Enter}');
    expect(await screen.findByText('ok')).toBeInTheDocument();
    expect(screen.getByText('↑↓ history (2)')).toBeInTheDocument();
    await userEvent.type(input, '{ArrowUp}');
    expect(input).toHaveValue('ls');

    const clear = screen.getByRole('button', { name: 'Clear' });
    await userEvent.click(clear);
    expect(clear).toBeDisabled();
    expect(screen.getByText('// Select a device and run a command')).toBeInTheDocument();
    expect(screen.getByText('↑↓ history (2)')).toBeInTheDocument();
  });

  it('shows the spinner and disables the input while a command runs', async () => {
    let answer = (_: Response) => {};
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>((resolve) => (answer = resolve))));
    renderView();
    const input = screen.getByPlaceholderText('Enter command... (↑/↓ for history)');
    await userEvent.type(input, 'sleep 5');
    await userEvent.click(screen.getByRole('button', { name: 'Run' }));
    expect(screen.getByRole('button', { name: 'Running...' })).toBeDisabled();
    expect(input).toBeDisabled();
    answer(Response.json({ stdout: 'done' }));
    expect(await screen.findByText('done')).toBeInTheDocument();
    expect(input).toBeEnabled();
  });

  it('shows an output far longer than a screen whole, its last line included', async () => {
    const stdout = Array.from({ length: 5000 }, (_, i) => `build step ${i + 1}`).join('\n') + '\nerror: the reason it failed';
    vi.stubGlobal('fetch', vi.fn(async () => Response.json({ stdout, stderr: 'x'.repeat(100_000) })));
    renderView();
    await userEvent.type(screen.getByPlaceholderText('Enter command... (↑/↓ for history)'), 'make{Enter}');
    await screen.findByRole('button', { name: 'Run' });
    const text = (kind: string) =>
      Array.from(screen.getByTestId('output').querySelectorAll(`[data-kind=${kind}]`), (row) => row.lastChild!.textContent).join('');
    expect(text('stdout')).toBe(stdout);
    expect(text('stderr')).toBe('x'.repeat(100_000));
    // The prefix is drawn once, on the line's first row; its other rows only keep its room.
    const prefixes = screen.getByTestId('output').querySelectorAll('[data-kind=stderr] > span[aria-hidden]');
    expect(prefixes.length).toBe(screen.getByTestId('output').querySelectorAll('[data-kind=stderr]').length - 1);
  });

  it('lets the command of a closed console go: sent, it is aborted; waiting, it is never sent', async () => {
    const signals: AbortSignal[] = [];
    const hang = vi.fn((_url: string, init: RequestInit) => {
      signals.push(init.signal!);
      return new Promise<Response>((_, reject) => init.signal!.addEventListener('abort', () => reject(init.signal!.reason)));
    });
    vi.stubGlobal('fetch', hang);
    const start = async () => {
      const view = renderView();
      await userEvent.type(screen.getByPlaceholderText('Enter command... (↑/↓ for history)'), 'sleep 60{Enter}');
      expect(screen.getByRole('button', { name: 'Running...' })).toBeDisabled();
      return view;
    };
    // Four consoles opened one after another, each left with its command out.
    const views = [];
    for (let i = 0; i < 4; i++) {
      views.push(await start());
      views[i].unmount();
    }
    expect(signals).toHaveLength(4);
    expect(signals.every((signal) => signal.aborted)).toBe(true);

    // Four long requests held elsewhere: the console's command waits, and is let go with it.
    const elsewhere = Array.from({ length: 4 }, () => new AbortController());
    const others = elsewhere.map((controller) => runCommand('d1', 'held', controller.signal));
    const waiting = await start();
    expect(hang).toHaveBeenCalledTimes(8);
    waiting.unmount();
    elsewhere[0].abort();
    await others[0];
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(hang).toHaveBeenCalledTimes(8);
    for (const controller of elsewhere) controller.abort();
    await Promise.all(others);
  });

  it('gives up on a command the agent never answers after five minutes', async () => {
    vi.useFakeTimers();
    vi.stubGlobal('fetch', vi.fn(() => new Promise<Response>(() => {})));
    const outcome = runCommand('d1', 'make world');
    await vi.advanceTimersByTimeAsync(EXEC_TIMEOUT_MS);
    expect(await outcome).toEqual([{ type: 'error', text: 'Failed to reach agent: Timed out: the agent did not answer within 300 s' }]);
  });
});
