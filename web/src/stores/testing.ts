// Helpers for the stores' tests: agent replies at the fetch edge, and stores back at their start.
import { vi } from 'vitest';
import { useAgentStore } from './agentStore';
import { emptyMessages, useChannelStore } from './channelStore';
import { useDeviceStore } from './deviceStore';
import { useMeshStore } from './meshStore';
import { useTransferStore } from './transferStore';

/** A reply whose body is `body` as JSON, or the text itself when `body` is a string. */
export function reply(status: number, body: unknown = {}): Response {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  return new Response(text, { status });
}

/** A fetch stub that answers each call with the next of `replies` (an Error rejects). */
export function stubFetch(...replies: Array<Response | Error | Promise<Response>>) {
  const fake = vi.fn(async (..._args: unknown[]): Promise<Response> => {
    const next = replies.shift();
    if (next === undefined) throw new Error('unexpected request');
    if (next instanceof Error) throw next;
    return next;
  });
  vi.stubGlobal('fetch', fake);
  return fake;
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

export function resetStores(): void {
  useAgentStore.setState({ status: null, connected: false, wsRef: null, lastError: null });
  useChannelStore.setState({
    channels: [],
    selectedChannel: null,
    messages: emptyMessages(),
    loading: false,
    error: null,
  });
  useTransferStore.setState({ transfers: [], targetDevice: null, loading: false, error: null });
  useDeviceStore.setState({ devices: [], loading: false, error: null });
  useMeshStore.setState({ topology: null, loading: false, error: null });
}
