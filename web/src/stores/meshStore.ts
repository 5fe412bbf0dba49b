// The agent's mesh topology, kept as the agent sent it; the Mesh view finds its nodes inside.
import { create } from 'zustand';
import { listRead } from './listRead';

export interface MeshState {
  topology: unknown;
  loading: boolean;
  error: string | null;
  fetch: () => Promise<void>;
  update: (topology: unknown) => void;
}

export const useMeshStore = create<MeshState>()((set) => ({
  topology: null,
  loading: false,
  error: null,
  fetch: listRead<MeshState>(set, '/api/mesh/topology', 'topology', null),
  update: (topology) => set({ topology }),
}));
