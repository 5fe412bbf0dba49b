// The agent's device list, read on demand by the views that show or pick devices.
import { create } from 'zustand';
import type { AgentRecord } from '../agent/records';
import { listRead } from './listRead';

export type DeviceRecord = AgentRecord;

export interface DeviceState {
  devices: DeviceRecord[];
  loading: boolean;
  error: string | null;
  fetch: () => Promise<void>;
  update: (devices: DeviceRecord[]) => void;
}

export const useDeviceStore = create<DeviceState>()((set) => ({
  devices: [],
  loading: false,
  error: null,
  fetch: listRead<DeviceState>(set, '/api/devices', 'devices', 'devices'),
  update: (devices) => set({ devices }),
}));
