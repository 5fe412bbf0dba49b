import { render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useAgentStore } from '../stores/agentStore';
import { resetStores } from '../stores/testing';
import { Header, headerValues } from './Header';

describe('headerValues', () => {
  it.each([
    ['no status', null, { name: 'Unknown Device', virtualIp: null, shortId: null }],
    ['an empty name wins over the camelCase key', { device_name: '', deviceName: 'x' }, { name: '' }],
    ['a null name falls through', { device_name: null, deviceName: 'laptop' }, { name: 'laptop' }],
    ['neither name key', { virtual_ip: '10.0.0.2' }, { name: 'Unknown Device', virtualIp: '10.0.0.2' }],
    ['an empty virtual_ip hides the chip', { virtual_ip: '', ip: '10.0.0.9' }, { virtualIp: null }],
    ['a null virtual_ip falls through to ip', { virtual_ip: null, ip: '10.0.0.9' }, { virtualIp: '10.0.0.9' }],
    ['a 12-character id', { device_id: 'abcdefghijkl' }, { shortId: 'abcdefgh...' }],
    ['a 4-character id', { deviceId: 'abcd' }, { shortId: 'abcd...' }],
    ['a numeric id is shown as text', { device_id: 1234567890 }, { shortId: '12345678...' }],
    ['a zero id counts as none', { device_id: 0 }, { shortId: null }],
  ])('%s', (_case, status, expected) => {
    expect(headerValues(status)).toMatchObject(expected);
  });
});

describe('Header', () => {
  beforeEach(resetStores);

  it('shows the chip and the short id with its tooltip, and always the control-plane link', () => {
    useAgentStore.setState({
      connected: true,
      status: { device_name: 'studio', virtual_ip: '100.64.0.7', device_id: 'f00dfeedcafe' },
    });
    render(<Header />);
    expect(screen.getByText('studio')).toBeInTheDocument();
    expect(screen.getByText('100.64.0.7')).toBeInTheDocument();
    expect(screen.getByTitle('Device ID')).toHaveTextContent('f00dfeed...');
    const link = screen.getByRole('link', { name: 'Control Plane' });
    expect(link).toHaveAttribute('target', '_blank');
    expect(link).toHaveAttribute('rel', 'noreferrer');
    expect(link.getAttribute('href')).toMatch(/^https:\/\//);
  });

  it('keeps running on a status whose values are not text', () => {
    useAgentStore.setState({ status: { device_name: { nested: true }, virtual_ip: ['a'] } });
    render(<Header />);
    // As every view shows such values: their JSON text.
    expect(screen.getByText('{"nested":true}')).toBeInTheDocument();
    expect(screen.getByText('["a"]')).toBeInTheDocument();
  });
});
