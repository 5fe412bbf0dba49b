// Lets an element marked with data-casement-drag-region move the window on a primary-button
// press and toggle maximisation on a double click.
window.addEventListener('mousedown', (event) => {
  if (event.button !== 0) return;
  const target = event.target;
  if (!(target instanceof Element) || !target.hasAttribute('data-casement-drag-region')) return;
  event.preventDefault();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  invoke(command).catch(() => {});
});
