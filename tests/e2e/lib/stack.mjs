// One call for the usual end-to-end set-up: the agent on 9002, the built page, Chromium.
import { startAgent } from './agent.mjs';
import { launchBrowser } from './browser.mjs';
import { serveDist } from './static-server.mjs';

/**
 * Starts the agent (options as startAgent's), serves web/dist and launches Chromium.
 * Resolves to { agent, server, browser, open(route = '/'), stop() }; open() gives a new page
 * at that route of the served page. stop() ends everything that was started, in reverse.
 */
export async function startStack({ agent: agentOptions = {}, browser: browserOptions = {} } = {}) {
  const started = [];
  try {
    const agent = await startAgent(agentOptions);
    started.push(() => agent.stop());
    const server = await serveDist();
    started.push(() => server.close());
    const browser = await launchBrowser(browserOptions);
    started.push(() => browser.close());
    return {
      agent,
      server,
      browser,
      open: (route = '/') => browser.newPage(server.url + route),
      stop: () => stopAll(started),
    };
  } catch (error) {
    await stopAll(started);
    throw error;
  }
}

async function stopAll(started) {
  for (const stop of started.reverse()) {
    try {
      await stop();
    } catch {
      // Keep stopping the rest: a failed stop must not leave the others running.
    }
  }
  started.length = 0;
}
