// Hides and shows the host's window as a window manager would (xdotool), for tests of what the
// page does while it cannot be seen.
import { execFile as execFileCallback } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './host.mjs';

const execFile = promisify(execFileCallback);

/** The X window of the host's main window on the stack's display. */
export async function hostWindow(stack) {
  const { stdout } = await execFile('xdotool', ['search', '--onlyvisible', '--name', '^Lumenvale$'], {
    env: { ...process.env, DISPLAY: stack.display.display },
  });
  const ids = stdout.trim().split('\n').filter(Boolean);
  if (ids.length !== 1) throw new Error(`expected one visible window named Lumenvale, found ${ids.length}`);
  return ids[0];
}

const visibility = (browser) => browser.execute(() => document.visibilityState);

/** Unmaps (`hidden`) or maps (`visible`) the window, and waits until the page reads the change. */
export async function setWindowShown(stack, id, shown) {
  await execFile('xdotool', [shown ? 'windowmap' : 'windowunmap', id], { env: { ...process.env, DISPLAY: stack.display.display } });
  const wanted = shown ? 'visible' : 'hidden';
  await waitFor(async () => (await visibility(stack.browser)) === wanted, `the page to read visibilityState "${wanted}"`);
}
