// The release executable takes no argument to heart: "--automation" changes nothing, and no
// WebDriver session can take its window.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startAgent } from '../e2e/lib/agent.mjs';
import { RELEASE_BIN, hostEnv, makeHome, openSession, sleep, spawnHost, startDisplay, startDriver } from './lib/host.mjs';

let display;
let home;
let agent;
let env;
before(async () => {
  display = await startDisplay();
  home = await makeHome();
  env = hostEnv(display.display, home);
  agent = await startAgent();
});
after(async () => {
  await agent?.stop();
  await display?.stop();
  await home?.remove();
});

test('started with --automation, the release host boots its page as it does without', async () => {
  for (const args of [[], ['--automation'], ['--automation', '--anything', 'else']]) {
    await agent.control.reset();
    const host = spawnHost(RELEASE_BIN, args, env);
    try {
      const status = await agent.control.waitForRequest({ path: '/api/status' });
      assert.match(status.origin, /^casement:/, `args ${args.join(' ')}`);
      await agent.control.waitForSockets(1);
      await sleep(200);
      assert.equal(host.child.exitCode, null, `args ${args.join(' ')}: ${host.stderr()}`);
    } finally {
      await host.stop();
    }
  }
});

test('a WebDriver session cannot drive the release host', async () => {
  const driver = await startDriver(env);
  try {
    // The automation build hands its window over within about two seconds; the release build
    // starts but never answers the driver, so the request runs out of time rather than failing
    // to launch.
    await assert.rejects(openSession(driver.port, { binary: RELEASE_BIN, timeout: 8_000 }), /timed out|TIMEOUT/);
  } finally {
    await driver.stop();
  }
});
