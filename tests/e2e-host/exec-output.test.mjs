// A command's whole output inside the real host: megabytes of it, in many lines or in one, are
// drawn without freezing the page, and the last line, the one that says how the command ended,
// is on screen once the console has scrolled to the end.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { LAST_LINE, manyLines, runAndWatch } from './lib/exec-output.mjs';
import { follow, startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
let browser;
before(async () => {
  stack = await startHost();
  browser = stack.browser;
  await follow(browser, '/exec');
  const select = await browser.$('main select');
  await waitFor(async () => (await select.$$('option')).length > 1, 'the device options');
  await select.selectByAttribute('value', 'dev-nas');
});
after(() => stack?.stop());

const OUTPUTS = [
  ['200,000 lines', manyLines(200_000), 'step 1\n'],
  ['one line of 2,500,000 characters', 'x'.repeat(2_500_000) + LAST_LINE, 'xxxxxxxxxx'],
];

for (const [name, stdout, head] of OUTPUTS) {
  test(`an output of ${name} is shown whole: its end on screen, and the page answers meanwhile`, async () => {
    const clear = await browser.$('button=Clear');
    if (await clear.isEnabled()) await clear.click();
    const { first, last, slowest } = await runAndWatch(stack, stdout);
    console.log(`${name}: first lines ${first.toFixed(0)} ms and last line ${last.toFixed(0)} ms after the reply was read; ` +
      `slowest script round trip ${slowest} ms (goals 1,000 and 200 ms)`);
    assert.ok(Number.isFinite(last), 'the last line was never on screen');
    // Generous beside the goals: a loaded machine must not fail this, a frozen page must.
    assert.ok(first < 5_000, `first lines after ${first} ms`);
    assert.ok(slowest < 2_000, `a script waited ${slowest} ms for the page`);

    // Back at the top, the output's first characters are drawn where they belong.
    await browser.execute(() => {
      document.querySelector('[data-testid=output]').scrollTop = 0;
    });
    await waitFor(
      () => browser.execute((head) => document.querySelector('[data-kind=stdout]')?.textContent.startsWith(head) ?? false, head),
      'the first lines after a scroll to the top',
    );
    await waitForText(browser, '$ make all');
  });
}
