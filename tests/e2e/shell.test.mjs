// The shell in Chromium against the agent stand-in: routes and active links, the header's values,
// the sidebar's badges, and the status poll while the agent is down.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: [], channels: [], transfers: [] } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

const navLink = (page, label) => page.locator('nav a', { hasText: label });
const activeLinks = (page) => page.locator('nav a[aria-current="page"]').allTextContents();
const title = (page, name) => page.getByRole('heading', { level: 1, name, exact: true });
const contentChildren = (page) => page.locator('main').evaluate((el) => el.childElementCount);

test('"/" ends at "/devices" and leaves no history entry for "/"', async () => {
  const page = await stack.browser.newPage();
  await page.goto(stack.server.url + '/');
  await title(page, 'Devices').waitFor();
  assert.equal(new URL(page.url()).pathname, '/devices');
  assert.deepEqual(await activeLinks(page), ['Devices']);
  await page.goBack();
  assert.equal(page.url(), 'about:blank');
});

test('paths in other letter case or with a trailing slash show their view and mark their link', async () => {
  for (const [route, heading, link] of [
    ['/DEVICES', 'Devices', 'Devices'],
    ['/mesh/', 'Mesh Topology', 'Mesh'],
  ]) {
    const page = await stack.open(route);
    await title(page, heading).waitFor();
    assert.deepEqual(await activeLinks(page), [link], route);
  }
});

test('a path below a link keeps the link active over an empty content area; an unknown one marks none', async () => {
  const below = await stack.open('/devices/abc');
  await below.locator('aside').waitFor();
  assert.deepEqual(await activeLinks(below), ['Devices']);
  assert.equal(await contentChildren(below), 0);

  const unknown = await stack.open('/nowhere');
  await unknown.locator('aside').waitFor();
  assert.deepEqual(await activeLinks(unknown), []);
  assert.equal(await contentChildren(unknown), 0);
  assert.deepEqual(below.errors.concat(unknown.errors), []);
});

test('the header picks the first present name, address and id', async () => {
  const cases = [
    [{ device_name: '', deviceName: 'x', virtual_ip: '', ip: '10.1.2.3', device_id: 'abcdefghijkl' },
      { name: '', chip: null, id: 'abcdefgh...' }],
    [{ device_name: null, deviceName: 'laptop', virtual_ip: '100.64.0.9', device_id: 'abcd' },
      { name: 'laptop', chip: '100.64.0.9', id: 'abcd...' }],
    [{ device_id: 'zz99' }, { name: 'Unknown Device', chip: null, id: 'zz99...' }],
  ];
  for (const [status, expected] of cases) {
    await stack.agent.control.setRoute({ path: '/api/status', body: status });
    const page = await stack.open('/settings');
    // The id appears only once the status has been read, so it marks the moment to look.
    const id = page.getByTitle('Device ID');
    await id.waitFor();
    const texts = await page.locator('header > div').first().locator('span').allTextContents();
    assert.deepEqual(
      { name: texts[1], chip: texts[2] ?? null, id: await id.textContent() },
      expected,
      JSON.stringify(status),
    );
  }
});

test('the Devices badge counts is_online when online is false, and the Channels badge waits for a channel read', async () => {
  const control = stack.agent.control;
  await control.setRoutes([
    { path: '/api/devices', body: [{ id: 'a', online: true }, { id: 'b', online: false, is_online: true }, { id: 'c' }] },
    { path: '/api/channels', body: [{ id: 'c1', name: 'one' }, { id: 'c2', name: 'two' }, { id: 'c3', name: 'three' }] },
  ]);
  const page = await stack.open('/devices');
  await navLink(page, 'Devices').getByText('2').waitFor();
  assert.equal(await navLink(page, 'Channels').textContent(), 'Channels');
  assert.equal((await control.requests()).some((r) => r.path === '/api/channels'), false);

  await navLink(page, 'Channels').click();
  await navLink(page, 'Channels').getByText('3').waitFor();
  await navLink(page, 'Devices').click();
  await title(page, 'Devices').waitFor();
  assert.equal(await navLink(page, 'Channels').textContent(), 'Channels3');
  await screenshot(page, 'shell');
});

// Last: it stops the agent for good.
test('with the agent stopped the shell shows it offline and asks for the status once every 5 s', async () => {
  await stack.agent.stop();
  const page = await stack.browser.newPage();
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  let statusReads = 0;
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/api/status') statusReads += 1;
  });
  await page.goto(stack.server.url + '/');
  await page.getByText('Agent offline').waitFor();
  assert.equal(await page.locator('header').getByText('Unknown Device').count(), 1);

  const readsAfter = async (ms) => {
    await page.clock.runFor(ms);
    // Request events reach this process after the page sent them; give them a moment.
    await page.waitForTimeout(300);
    return statusReads;
  };
  assert.equal(await readsAfter(0), 1);
  assert.equal(await readsAfter(4999), 1);
  assert.equal(await readsAfter(1), 2);
  assert.equal(await readsAfter(10_000), 4);
  assert.equal(await page.getByText('Agent offline').count(), 1);
});
