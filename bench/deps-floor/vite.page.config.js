// The floor built with the page's own build settings (web/vite.config.ts), so the bench can show
// what the page's own code costs apart from what those settings take off the dependencies.
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

const reactRouterRelease = fileURLToPath(
  new URL('./node_modules/react-router/dist/production/index.mjs', import.meta.url),
);

export default defineConfig({
  plugins: [react({ jsxImportSource: '/src/jsx' })],
  resolve: { alias: { 'react-router': reactRouterRelease } },
  build: { outDir: 'dist-page', emptyOutDir: true, modulePreload: { polyfill: false } },
});
