// Every view and the shell against agent records whose every field holds an odd value: nothing
// may throw, and no text of any size is laid out whole.
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Component, type ReactNode } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CHANNEL_KEYS, DEVICE_KEYS, MESH_NODE_KEYS, MESSAGE_KEYS, STATUS_KEYS, TOPOLOGY_NODE_KEYS, TRANSFER_KEYS,
} from '../agent/records';
import { Header } from '../app/Header';
import { Sidebar } from '../app/Sidebar';
import { BLOCK_LIMIT } from '../lib/display';
import { useAgentStore } from '../stores/agentStore';
import { emptyMessages, useChannelStore, type ChannelMessage } from '../stores/channelStore';
import { useDeviceStore } from '../stores/deviceStore';
import { useMeshStore } from '../stores/meshStore';
import { resetStores } from '../stores/testing';
import { useTransferStore } from '../stores/transferStore';
import { ChannelsView } from '../views/channels/ChannelsView';
import { DevicesView } from '../views/devices/DevicesView';
import { ExecuteView } from '../views/exec/ExecuteView';
import { MeshView } from '../views/mesh/MeshView';
import { SettingsView } from '../views/settings/SettingsView';
import { TransferView } from '../views/transfer/TransferView';

const LONG = 'w'.repeat(200_000);

// As JSON texts, so that each value is exactly what the page's JSON parser makes of an agent reply
// ("1e999" overflows to Infinity, "__proto__" becomes an own member).
const ODD: Array<[string, string]> = [
  ['1e308', '1e308'],
  ['-1e308', '-1e308'],
  ['-2^63', '-9223372036854775808'],
  ['2^63', '9223372036854775808'],
  ['a number past the double range', '1e999'],
  ['minus that', '-1e999'],
  ['the smallest double', '5e-324'],
  ['a negative count', '-1'],
  ['a fraction', '0.5'],
  ['true', 'true'],
  ['an empty list', '[]'],
  ['a list', '[1, "two", {"three": null}]'],
  ['an empty object', '{}'],
  ['an object that cannot be made a text', '{"toString": 1, "valueOf": 1}'],
  ['an object with a __proto__ member', '{"__proto__": {"online": true, "name": "x"}}'],
  ['a text that parses as no number', '"twelve"'],
  ['"__proto__"', '"__proto__"'],
  ['"constructor"', '"constructor"'],
  ['markup', '"<img src=x onerror=alert(1)><script>alert(2)</script>"'],
  ['a script link', '"javascript:alert(1)"'],
  ['a text of 200,000 characters', JSON.stringify(LONG)],
  ['a list of 200,000 characters', JSON.stringify([LONG])],
];

/** A record of which every member, under every key its reader knows, holds the value. */
function everyField(json: string, keyLists: Record<string, readonly string[]>, extra: string[] = []): unknown {
  const keys = [...new Set([...Object.values(keyLists).flat(), ...extra])];
  return JSON.parse(`{${keys.map((key) => `${JSON.stringify(key)}: ${json}`).join(', ')}}`);
}

const ONLINE = ['online', 'is_online'];

function fill(json: string) {
  const value: unknown = JSON.parse(json);
  const device = everyField(json, DEVICE_KEYS, ONLINE);
  const node = everyField(json, MESH_NODE_KEYS, ONLINE);
  const channel = everyField(json, CHANNEL_KEYS);
  const message = everyField(json, MESSAGE_KEYS, ['self']) as ChannelMessage;
  // One of each that counts as online, so that the online branches draw them too.
  const on = { ...(device as object), online: true };
  const messages = emptyMessages();
  // The store gives every message an `_id` of its own.
  messages.c1 = [{ ...message, _id: 1 }, { ...message, self: true, _id: 2 }];
  useAgentStore.setState({ status: everyField(json, STATUS_KEYS) as never, connected: true });
  useDeviceStore.setState({ devices: [device, on, device, { id: 'd1', name: 'alpha', online: true }] as never[] });
  useTransferStore.setState({ transfers: [everyField(json, TRANSFER_KEYS), everyField(json, TRANSFER_KEYS)] as never[] });
  useChannelStore.setState({ channels: [channel, { id: 'c1', name: value }] as never[], selectedChannel: 'c1', messages });
  useMeshStore.setState({ topology: { nodes: [node, { ...(node as object), online: true }, node] } });
}

/** The store's lists themselves replaced by the value: the stores keep whatever the agent sent. */
function fillLists(json: string) {
  const value: unknown = JSON.parse(json);
  useAgentStore.setState({ status: value as never });
  useDeviceStore.setState({ devices: value as never[] });
  useTransferStore.setState({ transfers: value as never[] });
  useChannelStore.setState({ channels: value as never[], selectedChannel: 'c1' });
  useMeshStore.setState({ topology: everyField(json, { nodes: TOPOLOGY_NODE_KEYS }) });
}

const failures: string[] = [];

class Catch extends Component<{ name: string; children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    failures.push(`${this.props.name}: ${error instanceof Error ? error.stack : String(error)}`);
  }
  render() {
    return this.state.failed ? null : this.props.children;
  }
}

const VIEWS: Array<[string, () => ReactNode]> = [
  ['Header', () => <Header />],
  ['Sidebar', () => <Sidebar />],
  ['Devices', () => <DevicesView />],
  ['Transfer', () => <TransferView />],
  ['Mesh', () => <MeshView />],
  ['Channels', () => <ChannelsView />],
  ['Execute', () => <ExecuteView />],
  ['Settings', () => <SettingsView />],
];

function renderAll() {
  return render(
    <MemoryRouter initialEntries={[{ pathname: '/exec', state: { deviceId: 'd1' } }]}>
      {VIEWS.map(([name, view]) => (
        <Catch key={name} name={name}>
          <section aria-label={name}>{view()}</section>
        </Catch>
      ))}
    </MemoryRouter>,
  );
}

/** The longest text the page lays out: text nodes, and the attributes that show as text. */
function longestShownText(): number {
  let longest = 0;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node instanceof Text) longest = Math.max(longest, node.data.length);
    else if (node instanceof Element) {
      for (const name of ['title', 'placeholder', 'aria-label']) longest = Math.max(longest, node.getAttribute(name)?.length ?? 0);
    }
  }
  return longest;
}

const noRead = vi.fn(async () => {});

beforeEach(() => {
  resetStores();
  failures.length = 0;
  // React reports keys that two rows share only on the console; rows then get mixed up.
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => {
    const text = args.map(String).join(' ');
    if (text.includes('same key')) failures.push(text);
  });
  useDeviceStore.setState({ fetch: noRead });
  useTransferStore.setState({ fetch: noRead });
  useChannelStore.setState({ fetch: noRead });
  useMeshStore.setState({ fetch: noRead });
  useAgentStore.setState({ fetchStatus: noRead });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('every view under odd agent values', () => {
  it.each(ODD)('shows records whose every field is %s', async (_, json) => {
    fill(json);
    // The command's reply carries the value too.
    vi.stubGlobal('fetch', vi.fn(async () => new Response(`{"stdout": ${json}, "stderr": ${json}}`)));
    const user = userEvent.setup({ delay: null });
    renderAll();
    expect(failures).toEqual([]);
    // A listed file shows the target list; a command run shows the reply's output.
    await user.upload(document.getElementById('file-input') as HTMLInputElement, new File(['x'], 'a.txt'));
    await user.type(screen.getByPlaceholderText(/Enter command/), 'ls{Enter}');
    await screen.findByText('Run');
    // And the next poll's records: new objects with the same fields.
    act(() => fill(json));
    expect(failures).toEqual([]);
    expect(longestShownText()).toBeLessThanOrEqual(BLOCK_LIMIT);

    act(() => fillLists(json));
    expect(failures).toEqual([]);
    expect(longestShownText()).toBeLessThanOrEqual(BLOCK_LIMIT);
  });
});
