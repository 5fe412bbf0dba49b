// Placeholder until the view is written.
export function SettingsView() {
  return null;
}
