// One command sent to a device through the agent, turned into the terminal lines it produces.
import { AGENT_HTTP } from '../../agent/base';
import { EXEC_TIMEOUT_MS } from '../../agent/request';
import { agentRequest } from '../../agent/scheduler';
import { asText } from '../../lib/display';
import { failureText } from '../../stores/listRead';
import type { OutputLineData } from './OutputLine';

/**
 * Runs `command` on the device and gives its output whole. An abort of `closed` (the console
 * closed, and its output with it) lets the request go, waiting or out, and gives nothing.
 */
export async function runCommand(deviceId: unknown, command: string, closed?: AbortSignal): Promise<OutputLineData[]> {
  try {
    // The reply is read inside the time-out too: a wedged agent may send its head and stop.
    return await agentRequest<OutputLineData[]>('long', EXEC_TIMEOUT_MS, async (signal) => {
      const reply = await fetch(`${AGENT_HTTP}/api/exec`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ device_id: deviceId, command }),
        signal,
      });
      if (!reply.ok) return [{ type: 'error', text: `Error ${reply.status}: ${await reply.text()}` }];
      const body: unknown = await reply.json();
      if (body === null || typeof body !== 'object') throw new Error('The agent did not reply with an object');
      const { stdout, stderr } = body as Record<string, unknown>;
      const lines: OutputLineData[] = [];
      if (stdout) lines.push({ type: 'stdout', text: asText(stdout) });
      if (stderr) lines.push({ type: 'stderr', text: asText(stderr) });
      return lines.length > 0 ? lines : [{ type: 'info', text: '(no output)' }];
    }, closed);
  } catch (err) {
    if (closed?.aborted) return [];
    return [{ type: 'error', text: `Failed to reach agent: ${failureText(err)}` }];
  }
}
