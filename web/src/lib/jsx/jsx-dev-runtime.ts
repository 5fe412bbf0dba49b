// The development counterpart of jsx-runtime.ts, used by the dev server and the tests.
import * as runtime from 'react/jsx-dev-runtime';

export const jsxDEV = runtime.jsxDEV;
export const Fragment = runtime.Fragment;
