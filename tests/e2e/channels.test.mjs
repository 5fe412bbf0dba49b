// The Channels page in Chromium against the agent stand-in: pushed messages, publishing, creating.
import assert from 'node:assert/strict';
import { after, before, beforeEach, test } from 'node:test';
import { screenshot } from './lib/browser.mjs';
import { fillUnlikeFeed, walkFeed } from './lib/feed.mjs';
import { startStack } from './lib/stack.mjs';

const CHANNELS = [
  { id: 'general', name: 'general' },
  { id: 'alerts', name: 'alerts' },
];

let stack;
before(async () => {
  stack = await startStack({ agent: { scenario: { channels: CHANNELS, demo_messages: false } } });
});
after(() => stack?.stop());
beforeEach(() => stack.agent.control.reset());

const channelButton = (page, label) => page.getByRole('button', { name: new RegExp(`^# ?${label}`) });

test('a pushed message lands in its channel and counts in its badge', async () => {
  const page = await stack.open('/channels');
  await channelButton(page, 'alerts').waitFor();
  await stack.agent.control.waitForSockets(1);
  await stack.agent.control.push({
    type: 'channel_message',
    payload: { channel_id: 'alerts', payload: { level: 'warn', text: 'disk 91%' }, from_device: 'nas', sent_at: new Date().toISOString() },
  });
  await page.waitForFunction(() => document.body.textContent.includes('alerts1'));
  assert.equal(await channelButton(page, 'general').textContent(), '#general');

  await channelButton(page, 'alerts').click();
  const card = page.getByTestId('message-card');
  await card.waitFor();
  assert.match(await card.textContent(), /^nas\d\d:\d\d.*"level": "warn"/s);
  assert.equal(await channelButton(page, 'alerts').textContent(), '#alerts1');
});

test('a publish reaches the agent and comes back as "You"', async () => {
  const page = await stack.open('/channels');
  await channelButton(page, 'general').click();
  const box = page.getByPlaceholder('Publish to #general…  (Ctrl+Enter to send)');
  await box.fill('{"temp": 21.5}');
  await box.press('Control+Enter');
  const sent = await stack.agent.control.waitForRequest({ method: 'POST', path: '/api/channels/general/publish' });
  assert.deepEqual(JSON.parse(sent.body), { payload: { temp: 21.5 } });

  const card = page.getByTestId('message-card');
  await card.waitFor();
  assert.match(await card.textContent(), /^You/);
  assert.equal(await box.inputValue(), '');
  assert.equal(await channelButton(page, 'general').textContent(), '#general');
  await screenshot(page, 'channels');
});

test('a created channel appears in the list', async () => {
  const page = await stack.open('/channels');
  await channelButton(page, 'general').waitFor();
  await page.getByTitle('Create channel').click();
  await page.getByPlaceholder('channel-name').fill('  builds ');
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  await channelButton(page, 'builds').waitFor();
  const created = await stack.agent.control.waitForRequest({ method: 'POST', path: '/api/channels' });
  assert.deepEqual(JSON.parse(created.body), { name: 'builds' });
  assert.equal(await page.getByPlaceholder('channel-name').count(), 0);
  assert.deepEqual(page.errors, []);
});

test('a long feed of cards of unlike heights stays still under the reader as it scrolls up, and ends where its cards do', async () => {
  const page = await stack.open('/channels');
  await channelButton(page, 'general').waitFor();
  await stack.agent.control.waitForSockets(1);
  await fillUnlikeFeed(stack.agent.control, 'general');
  await page.waitForFunction(() => document.body.textContent.includes('general600'));
  await channelButton(page, 'general').click();
  await page.getByText('short 200', { exact: true }).waitFor();
  assert.ok((await page.getByTestId('message-card').count()) < 600, 'only the cards near the screen are drawn');

  const report = await page.evaluate(walkFeed);
  assert.deepEqual({ jumps: report.jumps, misplaced: report.misplaced }, { jumps: [], misplaced: [] });
  assert.ok(Math.abs(report.end[0] - report.end[1]) <= 1, `feed ${report.end[0]} high for cards ending at ${report.end[1]}`);
  assert.deepEqual(page.errors, []);
});

test('a long channel list draws the buttons near the screen, and scrolled through shows each once, in order, under a still reader', async () => {
  const count = 2000;
  const channels = Array.from({ length: count }, (_, i) => ({ id: `c-${i}`, name: `chan-${i}` }));
  await stack.agent.control.applyScenario({ channels });
  const page = await stack.open('/channels');
  await channelButton(page, 'chan-0').waitFor();
  const drawn = page.locator('main button', { hasText: /^#chan-/ });
  assert.ok((await drawn.count()) < 300, 'only the buttons near the screen are drawn');

  // Down a screen at a time: every button that meets the view is seen, each right below the one
  // before (one gap further), none twice at once; then up half a screen at a time: a button in
  // the upper half of the view before a step is exactly that much lower after it.
  const report = await page.evaluate(async () => {
    const list = [...document.querySelectorAll('main button')].find((b) => b.textContent.startsWith('#chan-')).parentElement;
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
    const buttons = () => [...list.querySelectorAll('button')];
    const seen = [];
    const misplaced = [];
    const twice = [];
    for (let top = 0; ; top += list.clientHeight) {
      list.scrollTop = top;
      await frame();
      await frame();
      const view = list.getBoundingClientRect();
      const drawn = buttons();
      const names = drawn.map((b) => b.textContent);
      if (new Set(names).size !== names.length) twice.push(top);
      drawn.forEach((button, i) => {
        const { top: at, bottom } = button.getBoundingClientRect();
        if (i > 0 && Math.abs(at - drawn[i - 1].getBoundingClientRect().bottom - 2) > 1) misplaced.push(names[i]);
        if (bottom > view.top && at < view.bottom && !seen.includes(names[i])) seen.push(names[i]);
      });
      if (top + list.clientHeight >= list.scrollHeight) break;
    }
    const last = buttons().at(-1);
    const end = [list.scrollHeight, Math.round(last.getBoundingClientRect().bottom - list.getBoundingClientRect().top + list.scrollTop + 8)];
    const jumps = [];
    while (list.scrollTop > 0) {
      const view = list.getBoundingClientRect();
      const button = buttons().find((b) => b.getBoundingClientRect().top >= view.top && b.getBoundingClientRect().top < view.top + view.height / 2);
      const before = button.getBoundingClientRect().top;
      const step = Math.min(list.scrollTop, Math.floor(view.height / 2));
      list.scrollTop -= step;
      await frame();
      await frame();
      const moved = button.isConnected ? button.getBoundingClientRect().top - before - step : NaN;
      if (!(Math.abs(moved) <= 1)) jumps.push(`${button.textContent}: ${moved}`);
    }
    return { seen, misplaced: misplaced.slice(0, 5), twice: twice.slice(0, 5), jumps: jumps.slice(0, 5), end };
  });
  assert.deepEqual(report.seen, channels.map((c) => `#${c.name}`));
  assert.deepEqual({ misplaced: report.misplaced, twice: report.twice, jumps: report.jumps }, { misplaced: [], twice: [], jumps: [] });
  assert.ok(Math.abs(report.end[0] - report.end[1]) <= 1, `list ${report.end[0]} high for buttons ending at ${report.end[1]}`);
  assert.deepEqual(page.errors, []);
});
