// Crops of the page's endless animations at chosen moments of their cycles, and their comparison
// with reference images, for the motion test.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { ROOT } from './paths.mjs';

// The motion test's devices: five online, so five dots pulse, and one offline.
export const MOTION_DEVICES = [
  ...['alpha', 'bravo', 'charlie', 'delta', 'echo'].map((name, i) => ({
    id: `d${i}`, name, online: true, virtual_ip: `100.64.0.${i + 2}`, os: 'linux', last_seen: 0,
  })),
  { id: 'd9', name: 'zulu', online: false, virtual_ip: '100.64.0.20', os: 'linux', last_seen: 0 },
];

// Each animation on screen: how to bring it up (`visit(route)` opens a page), and which element
// to crop with what margin.
export const SUBJECTS = {
  glow: {
    async open(stack, visit) {
      const page = await visit('/devices');
      await page.locator('.status-dot.online').first().waitFor();
      return page;
    },
    element: (page) => page.locator('.status-dot.online').first(),
    margin: 28,
  },
  'devices-spinner': {
    async open(stack, visit) {
      await stack.agent.control.setRoute({ path: '/api/devices', delay_ms: 60_000 });
      const page = await visit('/devices');
      await page.getByText('Loading devices...').waitFor();
      return page;
    },
    element: (page) => page.locator('.empty-state > div').first(),
    margin: 2,
  },
  'execute-spinner': {
    async open(stack, visit) {
      await stack.agent.control.setRoute({ path: '/api/exec', delay_ms: 60_000 });
      const page = await visit('/exec');
      await page.locator('main select').selectOption('d0');
      await page.getByPlaceholder(/Enter command/).fill('uptime');
      await page.getByRole('button', { name: 'Run' }).click();
      await page.getByText('Running...').waitFor();
      // Off the button, whose colour change under the pointer would otherwise be in the crop.
      await page.mouse.move(0, 0);
      await page.waitForTimeout(300);
      return page;
    },
    element: (page) => page.getByRole('button', { name: 'Running...' }).locator('span'),
    margin: 2,
  },
};

export const MOTION_FIXTURES = path.join(ROOT, 'tests/e2e/fixtures/motion');

/**
 * Every endless animation of the page held at `ms` of its own time. The engine draws the change at
 * its own pace (a tenth of a second is ample), which a test's clock that replaces the page's timers
 * does not hold up.
 */
export async function holdAnimationsAt(page, ms) {
  await page.evaluate((t) => {
    for (const animation of document.getAnimations()) {
      if (animation.effect?.getComputedTiming().iterations !== Infinity) continue;
      animation.pause();
      animation.currentTime = t;
    }
  }, ms);
  await page.waitForTimeout(100);
}

/** A whole-pixel clip around the element's unrotated box, `margin` pixels wider on every side. */
export async function clipAround(locator, margin) {
  const box = await locator.evaluate((element) => {
    const { left, top, width, height } = element.getBoundingClientRect();
    return { left, top, width, height };
  });
  const x = Math.floor(box.left) - margin;
  const y = Math.floor(box.top) - margin;
  return { x, y, width: Math.ceil(box.left + box.width) + margin - x, height: Math.ceil(box.top + box.height) + margin - y };
}

export const readReference = (name) => readFile(path.join(MOTION_FIXTURES, `${name}.png`));

/**
 * Compares two PNG images in a page of their own: { width, height, maxDelta, overTolerance } with
 * the largest difference of any colour channel (0 to 255) and the number of pixels whose largest
 * channel difference exceeds `tolerance`; sizes that differ give maxDelta 255.
 */
export async function comparePngs(page, actual, reference, tolerance) {
  return page.evaluate(
    async ([a, b, tol]) => {
      const pixels = async (base64) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const [x, y] = await Promise.all([pixels(a), pixels(b)]);
      if (x.width !== y.width || x.height !== y.height) {
        return { width: x.width, height: x.height, maxDelta: 255, overTolerance: x.width * x.height };
      }
      let maxDelta = 0;
      let overTolerance = 0;
      for (let i = 0; i < x.data.length; i += 4) {
        let delta = 0;
        for (let c = 0; c < 4; c++) delta = Math.max(delta, Math.abs(x.data[i + c] - y.data[i + c]));
        maxDelta = Math.max(maxDelta, delta);
        if (delta > tol) overTolerance++;
      }
      return { width: x.width, height: x.height, maxDelta, overTolerance };
    },
    [actual.toString('base64'), reference.toString('base64'), tolerance],
  );
}
