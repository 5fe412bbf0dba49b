// The Sidebar's navigation entries, in link order, and the rule that marks one of them active.
import type { ComponentType } from 'react';
import { ChannelsIcon, DevicesIcon, ExecuteIcon, MeshIcon, SettingsIcon, TransferIcon } from './icons';

export interface NavItem {
  path: string;
  label: string;
  icon: ComponentType;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { path: '/devices', label: 'Devices', icon: DevicesIcon },
  { path: '/transfer', label: 'Transfer', icon: TransferIcon },
  { path: '/mesh', label: 'Mesh', icon: MeshIcon },
  { path: '/channels', label: 'Channels', icon: ChannelsIcon },
  { path: '/exec', label: 'Execute', icon: ExecuteIcon },
  { path: '/settings', label: 'Settings', icon: SettingsIcon },
];

/** A link is active on its own path and on every path below it, whatever the letter case. */
export function isActivePath(pathname: string, path: string): boolean {
  const current = pathname.toLowerCase();
  const target = path.toLowerCase();
  return current === target || current.startsWith(target + '/');
}
