// The Settings page: the rows from the agent status, their fallbacks, copy buttons and the token mask.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CONTROL_PLANE_URL } from '../../lib/controlPlane';
import { useAgentStore } from '../../stores/agentStore';
import { maskToken } from './maskToken';
import { SettingsView } from './SettingsView';

const initial = useAgentStore.getState();

function rows() {
  return screen.getAllByRole('heading', { level: 2 }).map((title) => {
    const body = title.nextElementSibling as HTMLElement;
    const found = Array.from(body.children)
      .filter((el) => el.children.length === 2 && el.firstElementChild?.tagName === 'SPAN')
      .map((row) => {
        const copy = within(row as HTMLElement).queryByTitle('Copy to clipboard') ? ' [copy]' : '';
        return `${row.firstElementChild!.textContent}: ${row.lastElementChild!.textContent}${copy}`;
      });
    return [title.textContent, found];
  });
}

beforeEach(() => useAgentStore.setState(initial, true));

describe('maskToken', () => {
  it.each([
    ['', '—'],
    [undefined, '—'],
    ['12345678', '••••••••'],
    ['123456789', '1234••••••••••••6789'],
    ['abcdefghijklmnopqrst', 'abcd••••••••••••qrst'],
  ])('masks %j', (token, masked) => {
    expect(maskToken(token)).toBe(masked);
  });
});

describe('SettingsView', () => {
  it('shows the status values with copy buttons where they belong', () => {
    useAgentStore.setState({
      connected: true,
      status: { deviceName: 'desk', device_id: 'dev-1', ip: '', device_token: 'abcdefghijklmnopqrst', agent_version: '0.9', network_name: 'home' },
    });
    render(<SettingsView />);
    expect(rows()).toEqual([
      ['Agent', ['API Endpoint: http://localhost:9002 [copy]', 'Status: Connected', 'Agent Version: 0.9', 'Network: home']],
      ['Device', ['Device Name: desk', 'Device ID: dev-1 [copy]', 'Virtual IP: ']],
      ['Account', [`Control Plane: ${CONTROL_PLANE_URL} [copy]`, 'Device Token: abcd••••••••••••qrst']],
      ['About', ['App Version: 2.0.0', 'Runtime: Casement + React 19']],
    ]);
    const link = screen.getByRole('link', { name: 'Control Panel' });
    expect(link).toHaveAttribute('href', CONTROL_PLANE_URL);
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noreferrer');
    expect(screen.getByText('Token is masked for security. Manage tokens at the control plane.')).toBeInTheDocument();
  });

  it('falls back to dashes without a status and refreshes on demand', async () => {
    const fetchStatus = vi.fn(async () => {});
    useAgentStore.setState({ fetchStatus });
    render(<SettingsView />);
    expect(rows()).toEqual([
      ['Agent', ['API Endpoint: http://localhost:9002 [copy]', 'Status: Disconnected', 'Agent Version: —', 'Network: —']],
      ['Device', ['Device Name: —', 'Device ID: —', 'Virtual IP: —']],
      ['Account', [`Control Plane: ${CONTROL_PLANE_URL} [copy]`, 'Device Token: —']],
      ['About', ['App Version: 2.0.0', 'Runtime: Casement + React 19']],
    ]);
    expect(fetchStatus).not.toHaveBeenCalled();
    const refresh = screen.getByRole('button', { name: 'Refresh' });
    await userEvent.click(refresh);
    await userEvent.click(refresh);
    expect(fetchStatus).toHaveBeenCalledTimes(2);
  });

  it('copies the value as shown and ignores a refused write', async () => {
    useAgentStore.setState({ status: { device_id: 'dev-1' } });
    const user = userEvent.setup();
    const writeText = vi.fn(async () => {
      throw new Error('denied');
    });
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<SettingsView />);
    const [endpoint, deviceId] = screen.getAllByTitle('Copy to clipboard');
    await user.click(deviceId);
    await user.click(endpoint);
    expect(writeText.mock.calls).toEqual([['dev-1'], ['http://localhost:9002']]);
    expect(screen.getByText('dev-1')).toBeInTheDocument();
  });
});
