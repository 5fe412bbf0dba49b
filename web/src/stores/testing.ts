// Helpers for the stores' tests: agent replies at the fetch edge, and stores back at their start.
import { expect, vi } from 'vitest';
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

/**
 * A fetch stub for an agent that holds the requests `holds` picks until `answer` is called and
 * answers the others at once with an empty list; a held request fails when it is aborted. `sent`
 * names each request that reached the engine, as "METHOD /path".
 */
export function agentHolding(holds: (path: string, init?: RequestInit) => boolean) {
  const sent: string[] = [];
  const waiting: Array<{ path: string; answer: () => void }> = [];
  const fake = vi.fn((url: string, init?: RequestInit) => {
    const path = url.replace('http://localhost:9002', '');
    sent.push(`${init?.method ?? 'GET'} ${path}`);
    if (!holds(path, init)) return Promise.resolve(reply(200, []));
    return new Promise<Response>((resolve, reject) => {
      waiting.push({ path, answer: () => resolve(reply(200, {})) });
      init?.signal?.addEventListener('abort', () => reject(init.signal!.reason));
    });
  });
  vi.stubGlobal('fetch', fake);
  /** Answers the oldest held request. */
  const answer = () => waiting.shift()?.answer();
  return { sent, fake, answer };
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

/** A WebSocket that the test opens, feeds and closes; `made` holds every one created. */
export class FakeSocket {
  static CONNECTING = 0;
  static OPEN = 1;
  static CLOSING = 2;
  static CLOSED = 3;
  static made: FakeSocket[] = [];
  static refuse = false;

  readyState = FakeSocket.CONNECTING;
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  closeCalls = 0;

  constructor(
    readonly url: string,
    ...rest: unknown[]
  ) {
    if (FakeSocket.refuse) throw new SyntaxError('bad address');
    expect(rest).toEqual([]);
    FakeSocket.made.push(this);
  }
  open() {
    this.readyState = FakeSocket.OPEN;
    this.onopen?.();
  }
  receive(data: unknown) {
    this.onmessage?.({ data });
  }
  fail() {
    this.onerror?.();
  }
  close() {
    this.closeCalls += 1;
    this.readyState = FakeSocket.CLOSED;
    this.onclose?.();
  }
}
