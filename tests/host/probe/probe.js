// Checks, from inside the host's web view, what the policy, the bridge and the link-click script
// let through, and reports each finding to the test's server at the agent's address.
const report = (name, value) =>
  fetch('http://localhost:9002/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ name, value }),
  }).catch(() => {});

const violations = [];
document.addEventListener('securitypolicyviolation', (event) => {
  violations.push({ blocked: event.blockedURI, directive: event.effectiveDirective });
});

const settle = (promise, ms = 3000) =>
  Promise.race([
    promise.then(
      (value) => ({ ok: true, value }),
      (error) => ({ ok: false, value: error && error.message !== undefined ? error.message : error }),
    ),
    new Promise((resolve) => setTimeout(() => resolve({ ok: false, value: 'timeout' }), ms)),
  ]);

// The raw bridge, as any script of the page could reach it.
const bridge = (cmd, args = {}) =>
  window.webkit.messageHandlers.casement.postMessage(JSON.stringify({ cmd, args })).then((text) => {
    const answer = JSON.parse(text);
    if (answer.ok) return answer.value;
    throw answer.value;
  });

const socketOpens = (url) =>
  new Promise((resolve, reject) => {
    const socket = new WebSocket(url);
    socket.onopen = () => {
      socket.close();
      resolve(true);
    };
    socket.onerror = () => reject(new Error('socket failed'));
  });

const scriptLoads = (src) =>
  new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve(true);
    script.onerror = () => reject(new Error('script refused'));
    document.head.appendChild(script);
  });

const clickCases = [
  { id: 'blank', href: 'https://links.example/blank', target: '_blank' },
  { id: 'blank-alt', href: 'https://links.example/alt', target: '_blank', init: { altKey: true } },
  { id: 'blank-meta', href: 'https://links.example/meta', target: '_blank', init: { metaKey: true } },
  { id: 'middle', href: 'https://links.example/middle', target: '_blank', init: { button: 1 } },
  { id: 'right', href: 'https://links.example/right', target: '_blank', init: { button: 2 } },
  { id: 'ctrl', href: 'https://links.example/ctrl', init: { ctrlKey: true } },
  { id: 'shift', href: 'http://links.example/shift', init: { shiftKey: true } },
  { id: 'plain', href: 'https://links.example/plain' },
  { id: 'ftp', href: 'ftp://links.example/file', target: '_blank' },
  { id: 'file', href: 'file:///tmp/probe-file', target: '_blank' },
  { id: 'cancelled', href: 'https://links.example/cancelled', target: '_blank', cancel: true },
  { id: 'inner', href: 'https://links.example/inner', target: '_blank', inner: true },
  { id: 'own-ctrl', href: '#own-anchor', init: { ctrlKey: true } },
  { id: 'mailto', href: 'mailto:someone@links.example', target: '_blank' },
  { id: 'tel', href: 'tel:+15550100', target: '_blank' },
  { id: 'no-href', target: '_blank' },
];

function clickTable() {
  const results = {};
  const holder = document.getElementById('links');
  for (const c of clickCases) {
    const link = document.createElement('a');
    if (c.href) link.setAttribute('href', c.href);
    if (c.target) link.target = c.target;
    link.textContent = c.id;
    if (c.cancel) link.addEventListener('click', (event) => event.preventDefault());
    let clicked = link;
    if (c.inner) {
      clicked = document.createElement('span');
      clicked.textContent = 'icon';
      link.appendChild(clicked);
    }
    holder.appendChild(link);
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, composed: true, button: 0, ...c.init });
    const notCancelled = clicked.dispatchEvent(event);
    results[c.id] = { prevented: !notCancelled };
  }
  return results;
}

async function main() {
  await report('started', location.href);
  const allowedFetch = await settle(fetch('http://localhost:9002/api/status').then((r) => r.status));
  const numericFetch = await settle(fetch('http://127.0.0.1:9002/api/status').then((r) => r.status));
  const allowedSocket = await settle(socketOpens('ws://localhost:9002/ws/local'));
  const foreignScript = await settle(scriptLoads('http://127.0.0.1:9003/foreign.js'));
  window.inlineRan = false;
  const inline = document.createElement('script');
  inline.textContent = 'window.inlineRan = true;';
  document.head.appendChild(inline);
  const clipboard = await new Promise((resolve) => {
    window.addEventListener('click', () => resolve(settle(navigator.clipboard.writeText('probe clipboard text'))), {
      once: true,
    });
    report('waiting', true);
  });
  await new Promise((resolve) => setTimeout(resolve, 300));
  await report('policy', {
    allowedFetch,
    numericFetch,
    allowedSocket,
    foreignScript,
    inlineRan: window.inlineRan,
    clipboard,
    secure: window.isSecureContext,
    violations,
    globals: Object.keys(window).filter((key) => /casement/i.test(key)),
  });

  await report('bridge', {
    openHttps: await settle(bridge('plugin:opener|open_url', { url: 'https://opened.example/path?q=1' })),
    openFile: await settle(bridge('plugin:opener|open_url', { url: 'file:///etc/passwd' })),
    dialog: await settle(bridge('plugin:dialog|message', { message: 'hi' })),
    title: await settle(bridge('plugin:window|title')),
    unknownHost: await settle(bridge('no_such_command')),
    alert: await settle(Promise.resolve(window.alert('refused quietly'))),
    confirm: await settle(Promise.resolve(window.confirm('refused quietly'))),
  });

  const clicks = clickTable();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await report('clicks', { clicks, href: location.href });
  await report('done', true);
}

main().catch((error) => report('error', String(error && error.stack ? error.stack : error)));
