// The Devices page in Chromium against the agent stand-in: sections, the failure banner and the
// hand-over of a device to the Execute and Transfer views.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { startStack } from './lib/stack.mjs';

const DEVICES = [
  { id: 'd1', name: 'alpha', online: true, virtual_ip: '10.9.0.2', os: 'linux', last_seen: Date.now() },
  { id: 'd2', name: 'bravo', online: false, os: 'windows' },
  { id: 'd3', name: 'charlie', online: false, is_online: true, virtual_ip: '10.9.0.4', os: 'darwin' },
];

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { devices: DEVICES, transfers: [] } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

const card = (page, name) => page.locator('.card', { hasText: name });

test('the start page shows online and offline devices in their sections', async () => {
  const page = await stack.open('/');
  await page.getByText('Online · 2').waitFor();
  assert.match(new URL(page.url()).pathname, /^\/devices$/);
  assert.equal(await page.getByText('Offline · 1').count(), 1);
  assert.equal(await page.locator('.page-header p').textContent(), '3 devices \u00a0•\u00a0 2 online');
  const online = page.locator('section', { hasText: 'Online · 2' }).locator('.card');
  assert.deepEqual(await online.locator('.status-dot + span').allTextContents(), ['alpha', 'charlie']);
  assert.equal(await card(page, 'bravo').getByRole('button', { name: 'Exec' }).isDisabled(), true);
  await screenshot(page, 'devices');
  assert.deepEqual(page.errors, []);
});

test('a failed read shows the banner above the cards it keeps', async () => {
  const page = await stack.open('/devices');
  await card(page, 'alpha').waitFor();
  await stack.agent.control.setRoute({ path: '/api/devices', status: 503, body: 'down' });
  await page.getByRole('button', { name: 'Refresh' }).click();
  await page.getByText('Agent unavailable — HTTP 503').waitFor();
  assert.equal(await card(page, 'alpha').isVisible(), true);
  await screenshot(page, 'devices-banner');

  await stack.agent.control.clearRoutes();
  await page.getByRole('button', { name: 'Refresh' }).click();
  await page.getByText('Agent unavailable').waitFor({ state: 'detached' });
});

test('Exec and Send File open their views with the device chosen', async () => {
  const page = await stack.open('/devices');
  await card(page, 'alpha').getByRole('button', { name: 'Exec' }).click();
  await page.waitForURL('**/exec');
  assert.equal(await page.locator('main select').inputValue(), 'd1');

  await page.goBack();
  await card(page, 'charlie').getByRole('button', { name: 'Send File' }).click();
  await page.waitForURL('**/transfer');
  await page.setInputFiles('#file-input', { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('a') });
  assert.equal(await page.locator('main select').inputValue(), 'd3');
  assert.equal(await page.getByRole('button', { name: 'Send 1 file' }).isEnabled(), true);
});

test('5,000 devices show at once, and scrolling brings every card to its place', async () => {
  const OS = ['linux', 'darwin', 'windows', 'freebsd'];
  const devices = Array.from({ length: 5000 }, (_, i) => ({
    id: `big-${i}`, name: `big-${i}`, online: i % 3 !== 0, virtual_ip: `10.8.${i >> 8}.${i & 255}`,
    os: OS[i % 4], last_seen: Date.now() - i * 1000,
  }));
  await stack.agent.control.applyScenario({ devices });
  const page = await stack.open('/devices');
  await page.getByText('Online · 3333').waitFor();
  await page.getByText('big-1', { exact: true }).waitFor();
  // Before, every card was laid out at once and the page stood still for seconds.
  const shownAt = await page.evaluate(() => performance.now());
  assert.ok(shownAt < 15_000, `shown ${shownAt.toFixed(0)} ms after the page started`);
  assert.equal(await page.getByText('Offline · 1667').count(), 1);
  assert.equal(await page.locator('.page-header p').textContent(), '5000 devices \u00a0•\u00a0 3333 online');
  assert.ok(await page.locator('.card').count() < 500, 'only the cards near the screen are drawn');
  await screenshot(page, 'devices-5000');

  // Step through the whole list a screen at a time. Each drawn card must stand where a grid of
  // every card would put it: its row, counted from the section's start, times the row pitch.
  const report = await page.evaluate(async () => {
    const main = document.querySelector('main');
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    const seen = new Set();
    const misplaced = [];
    for (let top = 0; ; top += main.clientHeight) {
      main.scrollTop = top;
      await frame();
      await frame();
      for (const grid of document.querySelectorAll('[data-testid="device-grid"]')) {
        const cards = [...grid.children];
        if (cards.length < 2) continue;
        const columns = getComputedStyle(grid).gridTemplateColumns.split(' ').length;
        const pitch = cards[0].offsetHeight + 12;
        const section = grid.parentElement.firstChild.textContent.startsWith('Online') ? 'online' : 'offline';
        const gridTop = grid.getBoundingClientRect().top;
        for (const card of cards) {
          const name = card.querySelector('.status-dot + span').textContent;
          const index = Number(name.slice(4));
          // The index within its section, in store order: online are those not divisible by 3.
          const inSection = section === 'online' ? index - Math.floor(index / 3) - 1 : index / 3;
          const expected = Math.floor(inSection / columns) * pitch;
          const at = card.getBoundingClientRect().top - gridTop;
          if (Math.abs(at - expected) > 1) misplaced.push(`${name} at ${at}, not ${expected}`);
          seen.add(name);
        }
        const rows = Math.ceil((section === 'online' ? 3333 : 1667) / columns);
        if (Math.abs(grid.offsetHeight - (rows * pitch - 12)) > 1) misplaced.push(`${section} grid ${grid.offsetHeight} high`);
      }
      if (top + main.clientHeight >= main.scrollHeight) break;
    }
    return { seen: seen.size, misplaced: [...new Set(misplaced)].slice(0, 5) };
  });
  assert.deepEqual(report.misplaced, []);
  assert.equal(report.seen, 5000);
  assert.deepEqual(page.errors, []);
});

test('a list drawn whole is as tall before it is scrolled through as after', async () => {
  const devices = Array.from({ length: 300 }, (_, i) => ({ id: `w-${i}`, name: `w-${i}`, online: true, os: 'linux' }));
  await stack.agent.control.applyScenario({ devices });
  const page = await stack.open('/devices');
  await page.getByText('Online · 300').waitFor();
  assert.equal(await page.locator('.card').count(), 300);
  // Cards off screen are not laid out until seen; the height they reserve must be their own.
  const heights = await page.evaluate(async () => {
    const main = document.querySelector('main');
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    const before = main.scrollHeight;
    for (let top = 0; top < main.scrollHeight; top += main.clientHeight) {
      main.scrollTop = top;
      await frame();
    }
    return { before, after: main.scrollHeight };
  });
  assert.ok(Math.abs(heights.before - heights.after) <= 2, `${heights.before} px before, ${heights.after} px after`);
});
