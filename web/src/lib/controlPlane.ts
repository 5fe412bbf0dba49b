// The control plane's web address, a build setting shared by the header link and the Settings view.

const FALLBACK_CONTROL_PLANE_URL = 'https://control.lumenvale.example/';

const configured: unknown = import.meta.env.VITE_CONTROL_PLANE_URL;

/** The address the dashboard links to; a blank setting falls back so the link never points nowhere. */
export const CONTROL_PLANE_URL: string =
  typeof configured === 'string' && configured.trim() !== '' ? configured.trim() : FALLBACK_CONTROL_PLANE_URL;
