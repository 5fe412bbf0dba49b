// The agent's fixed loopback addresses; the page always talks to the agent here.
export const AGENT_HTTP = 'http://localhost:9002';
export const AGENT_WS = 'ws://localhost:9002';
