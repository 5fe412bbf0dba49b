// A long channel feed of cards of unlike heights, and the in-page walk that checks it is drawn
// where a feed of every card would stand, for the browser tests and the host's.

/**
 * Floods `channel` with short cards, then tall ones, then short ones, 200 of each: a feed opened
 * at its end has measured only short cards there, so the tall ones above are far taller than
 * estimated. Resolves once the agent has sent them all.
 */
export async function fillUnlikeFeed(control, channel) {
  for (const payload of ['short {{n}}', { seq: '{{n}}', a: 1, b: 2, c: 3, d: 4, e: 5, f: 6 }, 'short {{n}}']) {
    await control.flood({ type: 'channel_message', payload: { channel_id: channel, payload, from_device: 'peer' } }, { count: 200, perSecond: 2000 });
    await control.waitForFlood();
  }
}

/**
 * Runs in the page, on a feed scrolled to its end. Scrolls up half a screen at a time: a card in
 * the upper half before a step must be in view after it, exactly that far lower ("jumps" lists
 * those that were not). Then down again a screen at a time: each card must stand right below
 * the one before, one gap further ("misplaced"), and `end` holds the feed's height beside where
 * its last card ends plus the gap and padding after it.
 */
export async function walkFeed() {
  const feed = document.querySelector('[data-testid=message-card]').parentElement.parentElement;
  const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
  const cards = () => [...feed.querySelectorAll('[data-testid=message-card]')];
  const jumps = [];
  await frame();
  while (feed.scrollTop > 0) {
    const view = feed.getBoundingClientRect();
    const card = cards().find((c) => c.getBoundingClientRect().top >= view.top && c.getBoundingClientRect().top < view.top + view.height / 2);
    const before = card?.getBoundingClientRect().top;
    const step = Math.min(feed.scrollTop, Math.floor(view.height / 2));
    feed.scrollTop -= step;
    await frame();
    await frame();
    const moved = card ? card.getBoundingClientRect().top - before - step : 0;
    if (Math.abs(moved) > 1) jumps.push(`${card.textContent.slice(0, 30)}: ${moved.toFixed(0)} px`);
  }
  const misplaced = [];
  let previous = null;
  for (let top = 0; ; top += feed.clientHeight) {
    feed.scrollTop = top;
    await frame();
    await frame();
    const origin = feed.getBoundingClientRect().top - feed.scrollTop;
    for (const card of cards()) {
      const { top: at, bottom } = card.getBoundingClientRect();
      if (previous && at - origin > previous.bottom + 1 && Math.abs(at - origin - previous.bottom - 10) > 1) misplaced.push(card.textContent.slice(0, 30));
      if (!previous || at - origin > previous.bottom) previous = { bottom: bottom - origin };
    }
    if (top + feed.clientHeight >= feed.scrollHeight) break;
  }
  return { jumps: jumps.slice(0, 5), misplaced: misplaced.slice(0, 5), end: [feed.scrollHeight, Math.round(previous.bottom + 10 + 16)] };
}
