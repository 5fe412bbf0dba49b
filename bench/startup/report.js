// Timing builds only: tells the agent stand-in when the page first painted, moves to the route
// the stand-in names (a bench scenario sets it), and reports what still animates once settled.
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
          const running = document.getAnimations ? document.getAnimations().filter((a) => a.playState === 'running') : [];
          const dots = running.filter((a) => a.effect && a.effect.target && a.effect.target.classList.contains('status-dot'));
          send('settled', { route: location.pathname, animations: running.length, dots: dots.length });
        }, 3000);
      });
  };
  if (!window.PerformanceObserver || !PerformanceObserver.supportedEntryTypes.includes('paint')) {
    send('paint', { t: -1 });
    settle();
    return;
  }
  new PerformanceObserver((list, observer) => {
    const paint = list.getEntriesByName('first-contentful-paint')[0];
    if (!paint) return;
    observer.disconnect();
    send('paint', { t: performance.timeOrigin + paint.startTime });
    settle();
  }).observe({ type: 'paint', buffered: true });
})();
