// Sends links that would open a new window to the system's default handler instead. It listens
// at the window in the bubbling phase, so every handler of the page has seen the click first.
window.addEventListener('click', (event) => {
  if (event.defaultPrevented) return;
  if (event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event
    .composedPath()
    .find((node) => node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A');
  if (!link) return;
  const href = typeof link.href === 'string' ? link.href : link.href && link.href.baseVal;
  if (!href) return;
  const target = typeof link.target === 'string' ? link.target : link.target && link.target.baseVal;
  if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  let address;
  try {
    address = new URL(href, document.baseURI);
  } catch {
    return;
  }
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(address.protocol)) return;
  event.preventDefault();
  invoke('plugin:opener|open_url', { url: address.href }).catch(() => {});
});
