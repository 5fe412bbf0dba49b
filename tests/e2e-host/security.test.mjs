// The page's security policy as the host's web engine enforces it: the agent's own address is
// reachable, its 127.0.0.1 form and any other loopback server are not, for scripts a test injects too.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { startHost, waitFor, waitForText } from './lib/host.mjs';

let stack;
let browser;
let other;
const otherHits = [];

before(async () => {
  other = http.createServer((request, response) => {
    otherHits.push(request.url);
    response.writeHead(200, { 'Content-Type': 'text/javascript', 'Access-Control-Allow-Origin': '*' });
    response.end('window.__otherOriginRan = true;');
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  stack = await startHost();
  browser = stack.browser;
  await waitForText(browser, 'Agent online');
});
after(async () => {
  await stack?.stop();
  other?.close();
});

/**
 * Runs `fetch(url)` inside the page; resolves to { ok, status } or { failure, violation }. (A
 * result with an `error` member would be read by the client as a failed command.)
 */
function pageFetch(url) {
  return browser.executeAsync((target, done) => {
    let violation = null;
    const listen = (event) => (violation = { directive: event.violatedDirective, blocked: event.blockedURI });
    document.addEventListener('securitypolicyviolation', listen);
    fetch(target)
      .then((response) => done({ ok: response.ok, status: response.status }))
      .catch((error) => setTimeout(() => done({ failure: String(error), violation }), 100))
      .finally(() => document.removeEventListener('securitypolicyviolation', listen));
  }, url);
}

test('the page reads the agent at its own address', async () => {
  const status = await stack.agent.control.waitForRequest({ path: '/api/status' });
  assert.match(status.origin, /^casement:/);
  assert.deepEqual(await pageFetch('http://localhost:9002/api/status?probe=allowed'), { ok: true, status: 200 });
  await stack.agent.control.waitForRequest({ query: 'probe=allowed' });
});

test('a script run in the page cannot reach the agent under 127.0.0.1', async () => {
  const outcome = await pageFetch('http://127.0.0.1:9002/api/status?probe=numeric');
  assert.ok(outcome.failure, `the request went through: ${JSON.stringify(outcome)}`);
  assert.match(outcome.violation?.directive ?? '', /^connect-src/);
  assert.match(outcome.violation.blocked, /^http:\/\/127\.0\.0\.1:9002/);
  const log = await stack.agent.control.requests();
  assert.equal(log.filter((r) => r.query === 'probe=numeric').length, 0);
});

test('a script element pointing at another loopback server is refused before any request', async () => {
  const source = `http://127.0.0.1:${other.address().port}/evil.js`;
  const outcome = await browser.executeAsync((src, done) => {
    let violation = null;
    document.addEventListener('securitypolicyviolation', (event) => {
      violation = { directive: event.violatedDirective, blocked: event.blockedURI };
    });
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => done({ loaded: true, violation });
    script.onerror = () => setTimeout(() => done({ loaded: false, violation, ran: window.__otherOriginRan === true }), 100);
    document.head.append(script);
  }, source);
  assert.equal(outcome.loaded, false);
  assert.equal(outcome.ran, false);
  assert.match(outcome.violation?.directive ?? '', /^script-src/);
  assert.equal(outcome.violation.blocked, source);
  // Give a late request every chance to show up before saying that none came.
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.deepEqual(otherHits, []);
  await waitFor(async () => (await fetch(source)).ok, 'the server to answer a direct request');
  assert.deepEqual(otherHits, ['/evil.js']);
});
