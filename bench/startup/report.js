// Timing builds only: tells the agent stand-in when the page first painted, moves to the route
// the stand-in names (a bench scenario sets it), and reports the endless animations once settled.
(() => {
  const agent = 'http://localhost:9002/bench/';
  const send = (what, query) => fetch(agent + what + '?' + new URLSearchParams(query)).catch(() => {});
  const settle = () => {
    fetch(agent + 'route')
      .then((reply) => (reply.ok ? reply.text() : ''))
      .catch(() => '')
      .then((route) => {
        if (route.startsWith('/') && route !== location.pathname) {
          history.pushState(null, '', route);
          dispatchEvent(new PopStateEvent('popstate'));
        }
        setTimeout(() => {
          // Endless animations, whether they run on the engine's pace or the page's clock holds them.
          const all = document.getAnimations ? document.getAnimations() : [];
          const endless = all.filter((a) => a.effect && a.effect.getComputedTiming().iterations === Infinity);
          const free = endless.filter((a) => a.playState === 'running');
          const dots = endless.filter((a) => a.effect.target && a.effect.target.classList.contains('status-dot'));
          send('settled', { route: location.pathname, animations: endless.length, free: free.length, dots: dots.length });
        }, 3000);
      });
  };
  if (!window.PerformanceObserver || !PerformanceObserver.supportedEntryTypes.includes('paint')) {
    send('paint', { t: -1, origin: performance.timeOrigin });
    settle();
    return;
  }
  new PerformanceObserver((list, observer) => {
    const paint = list.getEntriesByName('first-contentful-paint')[0];
    if (!paint) return;
    observer.disconnect();
    send('paint', { t: performance.timeOrigin + paint.startTime, origin: performance.timeOrigin });
    settle();
  }).observe({ type: 'paint', buffered: true });
})();
