// The bridge: a private invoke(command, args) -> Promise for the shell's and plug-ins' own
// page scripts, which the shell places where the marker below stands. Nothing is left on the
// page's globals; the handler is captured now, before any page script can replace it.
(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.casement;
  if (!handler || typeof handler.postMessage !== 'function') return;
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const invoke = (cmd, args) =>
    post(stringify({ cmd: String(cmd), args: args === undefined ? {} : args })).then((text) => {
      const answer = parse(text);
      if (answer.ok) return answer.value;
      throw answer.value;
    });
  /*CASEMENT_PAGE_SCRIPTS*/
})();
