// What only the real window shows: files read as the disk holds them when Send is pressed, the
// engine's painting of a select's closed box, and its right-click menu of a link, taken with the
// X server's own pointer and keys (xdotool) and read from its pictures of the window.
import assert from 'node:assert/strict';
import { execFile as execFileCallback } from 'node:child_process';
import { appendFile, mkdtemp, readFile, rm, stat, truncate, unlink, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { ARTIFACTS, follow, route, screenshot, sleep, startHost, waitFor, waitForText } from './lib/host.mjs';

const execFile = promisify(execFileCallback);

let stack;
let browser;
let dir;
let origin; // where the window's page begins on the screen
before(async () => {
  stack = await startHost();
  browser = stack.browser;
  dir = await mkdtemp(path.join(tmpdir(), 'lumenvale-engine-'));
  await waitForText(browser, 'Agent online');
  const { x, y } = await browser.getWindowRect();
  origin = { x, y };
});
after(async () => {
  await stack?.stop();
  if (dir) await rm(dir, { recursive: true, force: true });
});

const onDisplay = () => ({ ...process.env, DISPLAY: stack.display.display });
const xdotool = (...args) => execFile('xdotool', args, { env: onDisplay() });

async function openedUrls() {
  try {
    return (await readFile(stack.home.openedLog, 'utf8')).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

async function clipboard() {
  try {
    return (await execFile('xclip', ['-selection', 'clipboard', '-o'], { env: onDisplay(), timeout: 5_000 })).stdout;
  } catch {
    return null; // nothing owns the clipboard yet
  }
}

/** The page's box of the first element that `selector` finds, scrolled into sight, in the page's pixels. */
const box = (selector) =>
  browser.execute((wanted) => {
    const element = document.querySelector(wanted);
    element.scrollIntoView({ block: 'center', behavior: 'instant' });
    const { x, y, width, height } = element.getBoundingClientRect();
    return { x, y, width, height };
  }, selector);

/** A point of the page as a point of the screen. */
const onScreen = (x, y) => [String(Math.round(origin.x + x)), String(Math.round(origin.y + y))];

// ---- files changed on the disk between their choice and Send -------------------------------

const BANNER = (name) => `Cannot send ${name}: it was moved, changed or deleted after it was chosen`;

// Written an hour in the past, so that any later change moves the modification time the engine
// compares; the one change made within "the same second" puts the old time back afterwards.
async function fileOf(name, content) {
  const file = path.join(dir, name);
  await writeFile(file, content);
  const hourAgo = new Date(Date.now() - 3_600_000);
  await utimes(file, hourAgo, hourAgo);
  return file;
}

const CHANGES = [
  { name: 'deleted', change: (file) => unlink(file) },
  { name: 'deleted, of 0 bytes', content: '', change: (file) => unlink(file) },
  { name: 'shrunk', change: (file) => truncate(file, 2) },
  { name: 'grown', change: (file) => appendFile(file, ' and more') },
  {
    name: 'cut short within the second it was chosen in',
    change: async (file) => {
      const { atime, mtime } = await stat(file);
      await truncate(file, 2);
      await utimes(file, atime, mtime);
    },
  },
];

const sent = async (names) =>
  (await stack.agent.control.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/api/transfers/send' && names.some((name) => r.files?.includes(name)),
  );

test('a file changed on the disk after it was chosen is not sent: the banner names it, the files before it stay sent, the rest are dropped', async () => {
  await follow(browser, '/transfer');
  for (const [index, { name, content = 'hello', change }] of CHANGES.entries()) {
    const names = [`before-${index}.txt`, `report-${index}.txt`, `after-${index}.txt`];
    const files = [];
    for (const fileName of names) files.push(await fileOf(fileName, content));
    await browser.$('#file-input').addValue(files.join('\n'));
    await waitForText(browser, names[2]);
    if (index === 0) await browser.$('main select').selectByAttribute('value', 'dev-ines-mbp');
    await change(files[1]);
    await browser.$('button=Send 3 files').click();

    const banner = () => browser.execute(() => document.querySelector('[role="alert"]')?.textContent ?? null);
    await waitFor(async () => (await banner()) === BANNER(names[1]), `the banner of ${name}`).catch(async (error) => {
      assert.fail(`${error.message}; it reads ${JSON.stringify(await banner())}`);
    });
    await waitForText(browser, 'Drop files here to send');
    const requests = await sent(names);
    assert.deepEqual(requests.map((r) => r.files), [[names[0]]], `${name}: only the file before it went out`);
    const { transfers } = await (await fetch(`${stack.agent.url}/api/transfers`)).json();
    assert.equal(transfers.find((t) => t.filename === names[0])?.size, content.length, `${name}: the file before it, whole`);
  }
});

// ---- the closed box of a select -------------------------------------------------------------

/** The window as the X server shows it, as rows of RGB bytes. */
async function capture(name) {
  const file = await screenshot(stack, name);
  const { stdout } = await execFile('convert', [file, '-depth', '8', 'rgb:-'], {
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  const { stdout: size } = await execFile('identify', ['-format', '%w', file]);
  const width = Number(size);
  return (x, y) => {
    const at = (Math.round(y) * width + Math.round(x)) * 3;
    return [stdout[at], stdout[at + 1], stdout[at + 2]];
  };
}

const near = (actual, wanted, tolerance = 2) => actual.every((value, i) => Math.abs(value - wanted[i]) <= tolerance);
const BG_BASE = [0x0f, 0x0f, 0x13];
const BORDER = [0x2a, 0x2a, 0x3a];
const ACCENT = [0x7c, 0x3a, 0xed];
// The 3px halo, rgba(124, 58, 237, .15), over the page's --bg-base.
const HALO = ACCENT.map((value, i) => Math.round(0.15 * value + 0.85 * BG_BASE[i]));

function assertField(pixel, rect, what) {
  const middle = rect.y + rect.height / 2;
  const fill = pixel(rect.x + 4, middle);
  assert.ok(near(fill, BG_BASE), `${what}: the box is rgb(${fill}), not --bg-base`);
  const edge = pixel(rect.x, middle);
  assert.ok(near(edge, BORDER), `${what}: the border is rgb(${edge}), not --border`);
  // The arrow: drawn in the text colour within the right end of the box.
  let brightest = 0;
  for (let x = rect.x + rect.width - 24; x < rect.x + rect.width - 6; x += 1) {
    for (let y = middle - 5; y <= middle + 5; y += 1) brightest = Math.max(brightest, ...pixel(x, y));
  }
  assert.ok(brightest > 150, `${what}: no arrow at the right end (brightest channel ${brightest})`);
}

const SELECTS = [
  {
    view: 'Transfer',
    route: '/transfer',
    // The target list shows while a file is listed; the button before it takes the focus first.
    prepare: async () => {
      await browser.$('#file-input').addValue(await fileOf('shown.txt', 'hello'));
      await waitForText(browser, 'shown.txt');
    },
    before: 'main button:not([title])',
  },
  { view: 'Execute', route: '/exec', prepare: async () => {}, before: 'header a[target="_blank"]' },
];

for (const select of SELECTS) {
  test(`the ${select.view} view's select is drawn as the page's own field: closed, under the pointer and focused by keyboard`, async () => {
    await follow(browser, select.route);
    await select.prepare();
    const rect = await box('main select');
    assertField(await capture(`select-${select.view}-closed`), rect, 'closed');

    await xdotool('mousemove', ...onScreen(rect.x + rect.width / 2, rect.y + rect.height / 2));
    assertField(await capture(`select-${select.view}-hovered`), rect, 'under the pointer');

    // A real Tab from the control before it, with the pointer away from the select.
    await xdotool('mousemove', ...onScreen(rect.x + rect.width / 2, rect.y + rect.height + 120));
    await browser.execute((wanted) => document.querySelector(wanted).focus(), select.before);
    await xdotool('key', 'Tab');
    await waitFor(() => browser.execute(() => document.activeElement?.tagName === 'SELECT'), 'the select to take the focus');
    const focused = await capture(`select-${select.view}-focused`);
    const middle = rect.y + rect.height / 2;
    assert.ok(near(focused(rect.x, middle), ACCENT), `focused: the border is rgb(${focused(rect.x, middle)})`);
    assert.ok(near(focused(rect.x - 2, middle), HALO, 3), `focused: the halo is rgb(${focused(rect.x - 2, middle)})`);
    assert.ok(near(focused(rect.x + 4, middle), BG_BASE), `focused: the box is rgb(${focused(rect.x + 4, middle)})`);
    await browser.execute(() => document.activeElement?.blur());
  });
}

// ---- the right-click menu of a link ------------------------------------------------------------

const menus = async () => {
  try {
    const { stdout } = await xdotool('search', '--onlyvisible', '--classname', 'lumenvale-automation');
    return stdout.trim().split('\n').filter(Boolean).length;
  } catch {
    return 0; // xdotool ends with 1 when it finds nothing
  }
};

/**
 * Right-clicks the element `selector` finds, waits for the engine's menu, picks an item with the
 * keys `keys` (Down counts from the top, Up from the bottom) and waits for the menu to close.
 */
async function pickFromMenu(selector, keys, shot) {
  const rect = await box(selector);
  const windows = await menus();
  await xdotool('mousemove', ...onScreen(rect.x + rect.width / 2, rect.y + rect.height / 2));
  await xdotool('click', '3');
  await waitFor(async () => (await menus()) > windows, 'the menu to show');
  // The whole screen: a menu may reach past the window's edge.
  if (shot) await execFile('import', ['-display', stack.display.display, '-window', 'root', path.join(ARTIFACTS, `${shot}.png`)]);
  for (const key of keys) await xdotool('key', key);
  await waitFor(async () => (await menus()) === windows, 'the menu to close');
}

const LINKS = [
  { name: "the header's control-plane link", route: '/devices', selector: 'header a[target="_blank"]' },
  { name: "Settings' Control Panel", route: '/settings', selector: 'main a[target="_blank"]' },
];
const OPENERS = [
  { item: 'Open Link', keys: ['Down', 'Return'] },
  { item: 'Open Link in New Window', keys: ['Down', 'Down', 'Return'] },
];

for (const link of LINKS) {
  test(`the menu of ${link.name}: both open items hand it to the default browser once, the third item copies it`, async () => {
    await follow(browser, link.route);
    const href = await browser.execute((wanted) => document.querySelector(wanted).href, link.selector);
    const windows = await browser.getWindowHandles();
    for (const [index, { item, keys }] of OPENERS.entries()) {
      const before = await openedUrls();
      await pickFromMenu(link.selector, keys, index === 0 ? `menu-${link.route.slice(1)}` : undefined);
      await waitFor(async () => (await openedUrls()).length > before.length, `xdg-open from "${item}"`);
      // A second launch would follow within moments of the first.
      await sleep(500);
      assert.deepEqual((await openedUrls()).slice(before.length), ['1', href], `${item}: once, with the exact address`);
      assert.equal(await route(browser), link.route, `${item}: the window stays where it was`);
      assert.deepEqual(await browser.getWindowHandles(), windows);
    }
    // "Download Linked File" is gone: the third item is now "Copy Link Location".
    await pickFromMenu(link.selector, ['Down', 'Down', 'Down', 'Return']);
    const copied = await waitFor(async () => ((await clipboard()) === href ? href : null), 'the address on the clipboard', {
      timeout: 5_000,
    }).catch(() => null);
    assert.equal(copied, href, `the third item copied ${JSON.stringify(await clipboard())}`);
  });
}

test("the menu of the page's own navigation link opens its page in the window, and offers no new window", async () => {
  await follow(browser, '/devices');
  const before = await openedUrls();
  await browser.execute(() => (window.notReloaded = true));
  await pickFromMenu('aside a[href="/settings"]', ['Down', 'Return'], 'menu-own-link');
  await waitFor(async () => (await route(browser)) === '/settings', 'the window to show /settings');
  await waitForText(browser, 'Agent configuration and account info');
  assert.equal(await browser.execute(() => window.notReloaded ?? false), false, 'a page load of its own');

  // Second from the top is "Copy Link Location": no item for a window that never opens.
  await pickFromMenu('aside a[href="/devices"]', ['Down', 'Down', 'Return']);
  const address = await browser.execute(() => document.querySelector('aside a[href="/devices"]').href);
  const copied = await waitFor(async () => ((await clipboard()) === address ? address : null), 'the address on the clipboard', {
    timeout: 5_000,
  }).catch(() => null);
  assert.equal(copied, address);
  assert.equal(await route(browser), '/settings');
  assert.deepEqual(await openedUrls(), before, 'nothing handed to the system opener');
});

test("the page's own menu stays the engine's: Reload, its last item, reloads the page", async () => {
  await follow(browser, '/settings');
  await browser.execute(() => (window.notReloaded = true));
  await pickFromMenu('main h1', ['Up', 'Return'], 'menu-page');
  await waitFor(async () => !(await browser.execute(() => window.notReloaded ?? false)), 'the page to load again');
  await waitForText(browser, 'Agent configuration and account info');
  assert.equal(await route(browser), '/settings');
});
