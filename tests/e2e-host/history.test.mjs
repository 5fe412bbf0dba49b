// The Execute view's command history lives in the host's local storage, so it outlasts the host.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { follow, startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
before(async () => {
  stack = await startHost();
});
after(() => stack?.stop());

async function run(browser, command) {
  const input = await browser.$('input[type="text"]');
  await input.waitForEnabled();
  await input.setValue(command);
  await browser.keys('Enter');
  await waitForText(browser, `$ ${command}`);
  await input.waitForEnabled();
}

test('commands run before a restart of the host come back in the history', async () => {
  let browser = stack.browser;
  await follow(browser, '/exec');
  const select = await browser.$('main select');
  await waitFor(async () => (await select.$$('option')).length > 1, 'the device options');
  await select.selectByAttribute('value', 'dev-nas');
  await run(browser, 'uptime');
  await run(browser, 'hostname');
  await waitForText(browser, 'history (2)');

  await stack.restart();
  browser = stack.browser;
  await follow(browser, '/exec');
  await waitForText(browser, 'history (2)');
  const stored = await browser.execute(() => localStorage.getItem('lumenvale_exec_history'));
  assert.deepEqual(JSON.parse(stored), ['hostname', 'uptime']);

  // The output of the old session is gone; only the history came back, newest first.
  assert.ok(!(await browser.execute(() => document.body.innerText.includes('$ uptime'))));
  const select2 = await browser.$('main select');
  await waitFor(async () => (await select2.$$('option')).length > 1, 'the device options');
  await select2.selectByAttribute('value', 'dev-nas');
  const input = await browser.$('input[type="text"]');
  await input.click();
  await browser.keys('ArrowUp');
  assert.equal(await input.getValue(), 'hostname');
  await browser.keys('ArrowUp');
  assert.equal(await input.getValue(), 'uptime');
});
