// The Channels feed inside the real host after its window was hidden: frames stop while the
// window is unmapped, and that time must not hold back the messages that arrive once it is shown.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { follow, sleep, startHost, waitForText } from './lib/host.mjs';
import { hostWindow, setWindowShown } from './lib/window.mjs';

let stack;
before(async () => {
  stack = await startHost({ agent: { scenario: { channels: [{ id: 'general', name: 'general' }] } } });
});
after(() => stack?.stop());

const message = (payload) => ({ type: 'channel_message', payload: { channel_id: 'general', payload, from_device: 'peer' } });

test('after the window was hidden, each message of a stream is drawn as it arrives', async () => {
  const { browser, agent } = stack;
  await follow(browser, '/channels');
  await browser.$('button*=general').click();
  await waitForText(browser, 'No messages yet');
  await agent.control.waitForSockets(1);
  // When each card first stood in the page, by its text.
  await browser.execute(() => {
    window.drawnAt = {};
    new MutationObserver(() => {
      for (const card of document.querySelectorAll('[data-testid=message-card]')) {
        window.drawnAt[card.textContent] ??= Date.now();
      }
    }).observe(document.body, { childList: true, subtree: true });
  });

  const shown = await hostWindow(stack);
  await setWindowShown(stack, shown, false);
  await agent.control.push(message('while hidden'));
  await sleep(5_000);
  await setWindowShown(stack, shown, true);

  // 20 a second for 8 s; before, none of them was drawn until the stream had ended.
  const sent = [];
  const start = Date.now();
  for (let n = 0; n < 160; n += 1) {
    await sleep(Math.max(0, start + n * 50 - Date.now()));
    sent.push([`live ${n}`, Date.now()]);
    await agent.control.push(message(`live ${n}`));
  }
  await waitForText(browser, 'live 159');
  const drawnAt = await browser.execute(() => window.drawnAt);
  const late = (text) => Object.entries(drawnAt).find(([card]) => card.endsWith(text))?.[1];
  const waits = sent.map(([text, at]) => late(text) - at);
  const slowest = Math.max(...waits);
  // The goal is a second; the bound leaves room for a loaded machine.
  assert.ok(slowest < 2_000, `the slowest message was drawn ${slowest} ms after it was sent`);
  assert.ok(late('while hidden') !== undefined, 'the message that came while hidden is drawn');
});
