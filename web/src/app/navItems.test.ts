import { describe, expect, it } from 'vitest';
import { isActivePath } from './navItems';

describe('isActivePath', () => {
  it.each([
    ['/devices', '/devices', true],
    ['/DEVICES', '/devices', true],
    ['/mesh/', '/mesh', true],
    ['/Devices/abc', '/devices', true],
    ['/devicesx', '/devices', false],
    ['/', '/devices', false],
    ['/nowhere', '/mesh', false],
    ['/settings', '/exec', false],
  ])('%s against %s is %s', (pathname, path, active) => {
    expect(isActivePath(pathname, path)).toBe(active);
  });
});
