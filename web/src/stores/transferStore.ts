// Past and running transfers, the device files go to, and sending one file to a device.
import { create } from 'zustand';
import { AGENT_HTTP } from '../agent/base';
import { uploadTimeoutMs } from '../agent/request';
import { agentRequest } from '../agent/scheduler';
import type { AgentRecord } from '../agent/records';
import { failureText, listRead } from './listRead';

export type TransferRecord = AgentRecord;
export type SendResult = { ok: true } | { ok: false; error: string };

export interface TransferState {
  transfers: TransferRecord[];
  targetDevice: string | null;
  loading: boolean;
  error: string | null;
  fetch: () => Promise<void>;
  refresh: () => void;
  setTargetDevice: (deviceId: string | null) => void;
  sendFile: (file: File, deviceId: string) => Promise<SendResult>;
}

export const useTransferStore = create<TransferState>()((set, get) => ({
  transfers: [],
  targetDevice: null,
  loading: false,
  error: null,
  fetch: listRead<TransferState>(set, '/api/transfers', 'transfers', 'transfers'),
  refresh: () => {
    void get().fetch();
  },
  setTargetDevice: (targetDevice) => set({ targetDevice }),
  sendFile: async (file, deviceId) => {
    const form = new FormData();
    form.append('file', file, file.name);
    form.append('target_device_id', deviceId);
    let reply: Response;
    try {
      // No headers of our own: the form data brings its multipart type with the boundary.
      reply = await agentRequest('long', uploadTimeoutMs(file.size), (signal) =>
        fetch(`${AGENT_HTTP}/api/transfers/send`, { method: 'POST', body: form, signal }),
      );
    } catch (err) {
      return { ok: false, error: failureText(err) };
    }
    if (!reply.ok) return { ok: false, error: `HTTP ${reply.status}` };
    // The caller shows the list next, so it must already hold the new transfer.
    await get().fetch();
    return { ok: true };
  },
}));
