// Marks the top frame's bridge messages. WebKitGTK's script messages do not say which frame
// posted them, and every frame of the page, a sandboxed srcdoc iframe included, reaches the same
// handler. This script runs in the top frame alone, before any script of the page, and gives its
// handler a postMessage that puts a key in front of each message; the key lives only in this
// closure, so a message from any other frame arrives without it and is refused.
(() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.casement;
  if (!handler || typeof handler.postMessage !== 'function') return;
  const post = handler.postMessage.bind(handler);
  const key = 'CASEMENT_TOP_FRAME_KEY';
  Object.defineProperty(handler, 'postMessage', {
    value: (message) => post(typeof message === 'string' ? key + message : message),
  });
})();
