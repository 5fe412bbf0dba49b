// Replaces the page's alert and confirm with the dialog plug-in's message dialogs. A refused
// call shows nothing: alert then does nothing and confirm answers false.
window.alert = (message) => {
  invoke('plugin:dialog|message', { message: String(message === undefined ? '' : message) }).catch(() => {});
};
window.confirm = (message) =>
  invoke('plugin:dialog|confirm', { message: String(message === undefined ? '' : message) }).then(
    (answer) => answer === true,
    () => false,
  );
