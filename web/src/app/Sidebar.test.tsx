import { act, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { beforeEach, describe, expect, it } from 'vitest';
import { useAgentStore } from '../stores/agentStore';
import { useChannelStore } from '../stores/channelStore';
import { useDeviceStore } from '../stores/deviceStore';
import { resetStores } from '../stores/testing';
import { Sidebar } from './Sidebar';

function renderAt(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Sidebar />
    </MemoryRouter>,
  );
}

const link = (name: string) => screen.getByRole('link', { name: new RegExp(`^${name}`) });

describe('Sidebar', () => {
  beforeEach(resetStores);

  it('lists the six links in order and marks the one the path lies below', () => {
    renderAt('/Devices/abc');
    const names = screen.getAllByRole('link').map((a) => a.textContent);
    expect(names).toEqual(['Devices', 'Transfer', 'Mesh', 'Channels', 'Execute', 'Settings']);
    expect(link('Devices')).toHaveAttribute('aria-current', 'page');
    expect(screen.getAllByRole('link').filter((a) => a.hasAttribute('aria-current'))).toHaveLength(1);
  });

  it('counts online devices by online, then is_online', () => {
    useDeviceStore.setState({ devices: [{ online: true }, { online: false, is_online: true }, { id: 'c' }] });
    renderAt('/mesh');
    expect(within(link('Devices')).getByText('2')).toBeInTheDocument();
  });

  it.each([
    ['no online device', { devices: [{ online: false }, { is_online: 0 }] }],
    ['a list that is not a list', { devices: 7 as unknown as [] }],
  ])('shows no Devices badge for %s', (_case, state) => {
    useDeviceStore.setState(state);
    renderAt('/mesh');
    expect(link('Devices')).toHaveTextContent(/^Devices$/);
  });

  it('shows the Channels badge only once channels were read', () => {
    renderAt('/devices');
    expect(link('Channels')).toHaveTextContent(/^Channels$/);
    act(() => useChannelStore.setState({ channels: [{ id: 'a' }, { id: 'b' }, { id: 'c' }] }));
    expect(within(link('Channels')).getByText('3')).toBeInTheDocument();
  });

  it('follows the connected flag in the agent state line', () => {
    renderAt('/devices');
    expect(screen.getByText('Agent offline')).toBeInTheDocument();
    act(() => useAgentStore.setState({ connected: true }));
    expect(screen.getByText('Agent online')).toBeInTheDocument();
  });
});
