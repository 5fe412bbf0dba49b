// The record readers: first present key wins, and the online flag.
import { describe, expect, it } from 'vitest';
import { DEVICE_ADDRESS_KEYS, isOnline, pick, readDevice, readMessage, readStatus } from './records';

describe('pick', () => {
  it.each([
    ['the first key when present', { a: 1, b: 2 }, 1],
    ['past a missing and a null key', { b: null, c: 3 }, 3],
    ['an empty text as present', { a: '', b: 'x' }, ''],
    ['zero as present', { a: 0, b: 9 }, 0],
    ['false as present', { a: false, b: true }, false],
    ['nothing from a record without the keys', { z: 1 }, undefined],
    ['nothing from null', null, undefined],
    ['nothing from a text', 'abc', undefined],
  ])('takes %s', (_name, record, expected) => {
    expect(pick(record, ['a', 'b', 'c'])).toBe(expected);
  });
});

describe('the readers', () => {
  it('read each field under its alternative keys', () => {
    expect(readStatus({ deviceName: 'desk', device_id: 'd1', ip: '10.0.0.2', device_token: 't', agent_version: '1', network_name: 'n' }))
      .toEqual({ deviceName: 'desk', deviceId: 'd1', virtualIp: '10.0.0.2', token: 't', version: '1', network: 'n' });
    expect(readDevice({ device_id: 'd2', hostname: 'box', virtualIP: '10.0.0.3', platform: 'linux', lastSeen: 5 }))
      .toEqual({ id: 'd2', name: 'box', virtualIp: '10.0.0.3', os: 'linux', lastSeen: 5 });
    expect(pick({ virtualIP: '10.0.0.3', ip: '10.0.0.4' }, DEVICE_ADDRESS_KEYS)).toBe('10.0.0.4');
  });

  it('take the whole message as its payload when it has neither payload nor data', () => {
    expect(readMessage({ data: 0 }).payload).toBe(0);
    const bare = { channel_id: 'a', text: 'hi' };
    expect(readMessage(bare).payload).toBe(bare);
  });

  it.each([
    [{ online: true }, true],
    [{ online: false, is_online: 1 }, true],
    [{ online: 0, is_online: '' }, false],
    [{}, false],
    [null, false],
  ])('count %j as online: %s', (record, expected) => {
    expect(isOnline(record)).toBe(expected);
  });
});
