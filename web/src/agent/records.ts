// Readers for the agent's records: each field has one fixed list of keys, tried in order,
// and the first key whose value exists and is not null wins (an empty text, 0 and false count).

export type AgentRecord = Record<string, unknown>;

/** The first present value under `keys`, or undefined when none is present. */
export function pick(record: unknown, keys: readonly string[]): unknown {
  if (record === null || typeof record !== 'object') return undefined;
  const fields = record as AgentRecord;
  for (const key of keys) {
    const value = fields[key];
    if (value !== undefined && value !== null) return value;
  }
  return undefined;
}

/** Truthiness as the page shows values: absent, null, false, 0 and '' count as false. */
export const truthy = (value: unknown): boolean => Boolean(value);

export const STATUS_KEYS = {
  deviceName: ['device_name', 'deviceName'],
  deviceId: ['device_id', 'deviceId'],
  virtualIp: ['virtual_ip', 'virtualIP', 'ip'],
  token: ['token', 'device_token'],
  version: ['version', 'agent_version'],
  network: ['network', 'network_name'],
} as const;

export const DEVICE_KEYS = {
  id: ['id', 'device_id'],
  name: ['name', 'device_name', 'hostname'],
  virtualIp: ['virtual_ip', 'virtualIP', 'ip'],
  os: ['os', 'platform'],
  lastSeen: ['last_seen', 'lastSeen'],
} as const;

/** The Transfer and Execute views label a device's address without the camelCase key. */
export const DEVICE_ADDRESS_KEYS = ['virtual_ip', 'ip'] as const;

export const TRANSFER_KEYS = {
  id: ['id'],
  fileName: ['filename', 'file_name'],
  from: ['from_device', 'source'],
  to: ['to_device', 'target'],
  size: ['size'],
  status: ['status'],
} as const;

export const CHANNEL_KEYS = {
  key: ['id', 'channel_id', 'name'],
  label: ['name'],
} as const;

export const MESSAGE_KEYS = {
  channelKey: ['channel_id', 'channelId'],
  payload: ['payload', 'data'],
  sentAt: ['sent_at', 'timestamp', 'created_at'],
  from: ['from_device', 'source'],
} as const;

export const MESH_NODE_KEYS = {
  ...DEVICE_KEYS,
  rxBytes: ['rx_bytes', 'rxBytes'],
  txBytes: ['tx_bytes', 'txBytes'],
  lastHandshake: ['last_handshake'],
} as const;

/** The topology reply holds its node list under the first present of these members. */
export const TOPOLOGY_NODE_KEYS = ['nodes', 'devices', 'peers'] as const;

/** A device or mesh node is online when `online` or, failing that, `is_online` is truthy. */
export function isOnline(record: unknown): boolean {
  if (record === null || typeof record !== 'object') return false;
  const fields = record as AgentRecord;
  return truthy(fields.online) || truthy(fields.is_online);
}

type Fields<K extends Record<string, readonly string[]>> = { [F in keyof K]: unknown };

function reader<K extends Record<string, readonly string[]>>(keys: K) {
  return (record: unknown): Fields<K> => {
    const out = {} as Fields<K>;
    for (const field in keys) out[field] = pick(record, keys[field]);
    return out;
  };
}

export const readStatus = reader(STATUS_KEYS);
export const readDevice = reader(DEVICE_KEYS);
export const readTransfer = reader(TRANSFER_KEYS);
export const readChannel = reader(CHANNEL_KEYS);
export const readMeshNode = reader(MESH_NODE_KEYS);

/** A message's payload is `payload`, else `data`, else the whole message. */
export function readMessage(message: unknown) {
  const fields = reader(MESSAGE_KEYS)(message);
  return { ...fields, payload: fields.payload === undefined ? message : fields.payload };
}
