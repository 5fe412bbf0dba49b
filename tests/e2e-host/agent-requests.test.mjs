// The page's requests inside the real host while the agent holds some of them: the engine gives
// the page six connections to the agent, and requests that the agent holds must not take the ones
// that the status and list reads need, nor spend the reads' bounds in the engine's queue.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { follow, sleep, startHost, waitFor, waitForText } from './lib/host.mjs';

const NAME = 'atlas-workstation';
const READS = ['/api/status', '/api/devices', '/api/transfers', '/api/channels', '/api/mesh/topology'];
const PUBLISH = '/api/channels/general/publish';

let stack;
let browser;
before(async () => {
  stack = await startHost();
  browser = stack.browser;
});
after(() => stack?.stop());
beforeEach(async () => {
  await stack.agent.control.reset();
  await browser.refresh();
});

/**
 * From now on the page notes, ten times a second, each moment the header does not say the agent
 * is online with its device name, and each moment a text says a read ran out of time.
 */
const watchHeader = (name) =>
  browser.execute((name) => {
    window.sawWrong = [];
    setInterval(() => {
      const header = document.querySelector('header')?.textContent ?? '';
      const text = document.body.textContent;
      const wrong = [];
      if (!text.includes('Agent online') || text.includes('Agent offline')) wrong.push('offline');
      if (!header.includes(name)) wrong.push(`header "${header}"`);
      if (text.includes('Timed out')) wrong.push('timed out');
      for (const what of wrong) if (!window.sawWrong.includes(what)) window.sawWrong.push(what);
    }, 100);
  }, name);

async function startCommand(command) {
  await follow(browser, '/exec');
  const select = await browser.$('main select');
  await waitFor(async () => (await select.$$('option')).length > 1, 'the device options');
  await select.selectByAttribute('value', 'dev-nas');
  const input = await browser.$('input[type="text"]');
  await input.waitForEnabled();
  await input.setValue(command);
  await browser.keys('Enter');
  await waitForText(browser, 'Running...');
}

async function openChannel(name) {
  await follow(browser, '/channels');
  const button = await browser.$(`button*=${name}`);
  await button.waitForExist({ timeout: 30_000 });
  await button.click();
  await browser.$('textarea').waitForExist();
}

/** Publishes with the shortcut, which does not wait for the publishes in flight. */
async function publish(text) {
  await browser.$('textarea').setValue(text);
  await browser.keys(['Control', 'Enter']);
  await waitForText(browser, 'Sending...');
}

// What the page's scheduler rests on: the engine's connections to one host, measured with
// requests of the page's own that bypass it.
test('the engine opens six connections to the agent; an open event socket takes none, one whose handshake is pending takes one', async () => {
  const { agent } = stack;
  await waitForText(browser, 'Agent online', { timeout: 20_000 });
  await agent.control.waitForSockets(1);
  await agent.control.setRoutes([{ path: '/hold', status: 200, body: 'held', delay_ms: 60_000 }]);
  const hold = (tag) =>
    browser.execute((tag) => {
      window.held ??= [];
      for (let i = 0; i < 10; i++) {
        const controller = new AbortController();
        window.held.push(controller);
        fetch(`http://localhost:9002/hold?${tag}${i}`, { signal: controller.signal }).catch(() => {});
      }
    }, tag);
  const letGo = () => browser.execute(() => window.held.splice(0).forEach((controller) => controller.abort()));
  const arrived = async (tag) => {
    await sleep(3_000);
    return (await agent.control.requests()).filter((r) => r.path === '/hold' && r.query.startsWith(tag)).length;
  };

  await hold('open');
  assert.equal(await arrived('open'), 6);
  // Ten let go free all six at once: ten more find six again.
  await letGo();
  await hold('again');
  assert.equal(await arrived('again'), 6);
  await letGo();

  await agent.control.setRoutes([{ path: '/ws/local', delay_ms: 60_000 }]);
  await agent.control.closeSockets();
  await agent.control.waitForRequest((r) => r.path === '/ws/local' && r.time_ms > Date.now() - 2_000, { timeout: 10_000 });
  await hold('handshake');
  assert.equal(await arrived('handshake'), 5);
  await letGo();
});

test('six commands and six publishes that the agent holds for a minute leave the header online and a Refresh shows a new device at once', async () => {
  const { agent } = stack;
  await waitForText(browser, NAME, { timeout: 20_000 });
  await agent.control.setRoutes([PUBLISH, '/api/exec'].map((path) => ({ method: 'POST', path, delay_ms: 60_000 })));
  const started = Date.now();
  // Leaving the console and opening it again is how a user starts a command beside a running one.
  for (let i = 0; i < 6; i++) {
    await startCommand(`make target-${i}`);
    await follow(browser, '/devices');
  }
  await openChannel('general');
  for (let i = 0; i < 6; i++) await publish(`held ${i}`);
  await follow(browser, '/devices');
  await waitForText(browser, 'Online · 5');
  await watchHeader(NAME);

  const refreshes = [];
  const devices = [];
  while (Date.now() - started < 62_000) {
    const fresh = { id: `fresh-${devices.length}`, name: `fresh-device-${devices.length}`, online: true, os: 'linux' };
    devices.push(fresh);
    await agent.control.applyScenario({ devices });
    const pressed = Date.now();
    await browser.$('button*=Refresh').click();
    await waitForText(browser, fresh.name, { timeout: 20_000, every: 20 });
    refreshes.push(Date.now() - pressed);
    await sleep(4_000);
  }
  console.log(`Refresh to a new device on screen, ms: ${refreshes.join(', ')} (goal 1,000)`);
  assert.deepEqual(await browser.execute(() => window.sawWrong), []);
  // Generous beside the goal of a second: the driver's own round trips are in these figures.
  for (const ms of refreshes) assert.ok(ms < 5_000, `a Refresh took ${ms} ms to show its device`);
  const held = (await agent.control.requests()).filter((r) => r.method === 'POST' && r.path === PUBLISH);
  assert.ok(held.length >= 1, 'the publishes reached the agent');
});

test('with an agent that answers everything after 11 s, every publish is echoed and no read runs out of time', async () => {
  const { agent } = stack;
  await agent.control.setRoutes([...READS, '/ws/local', PUBLISH].map((path) => ({ path, delay_ms: 11_000 })));
  await browser.refresh();
  await openChannel('general');
  await waitForText(browser, NAME, { timeout: 30_000 });
  await watchHeader(NAME);
  for (let i = 0; i < 6; i++) await publish(`slow ${i}`);
  // The Devices view shows a read that ran out of time in its banner; the publishes go on meanwhile.
  await follow(browser, '/devices');
  await sleep(25_000);
  assert.deepEqual(await browser.execute(() => window.sawWrong), []);

  await openChannel('general');
  const echoes = () =>
    browser.execute(() => [...document.querySelectorAll('[data-testid=message-card]')].filter((card) => card.textContent.startsWith('You')).length);
  await waitFor(async () => (await echoes()) === 6, 'six echoes', { timeout: 15_000 });
  const published = (await agent.control.requests()).filter((r) => r.method === 'POST' && r.path === PUBLISH);
  assert.equal(published.length, 6);
});
