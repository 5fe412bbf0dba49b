// React's element functions under names of this module, so the bundle calls them directly (see vite.config.ts).
import * as runtime from 'react/jsx-runtime';

export const jsx = runtime.jsx;
export const jsxs = runtime.jsxs;
export const Fragment = runtime.Fragment;
