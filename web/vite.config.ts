// Build and test settings of the dashboard page.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';

// React Router's package leads every import to its build with development warnings; the one beside
// it without them is the same code otherwise.
const reactRouterRelease = fileURLToPath(
  new URL('./node_modules/react-router/dist/production/index.mjs', import.meta.url),
);

export default defineConfig({
  plugins: [react()],
  resolve: { alias: { 'react-router': reactRouterRelease } },
  // The development build of the host loads the page from exactly this address.
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // One script and one stylesheet: the host embeds the release folder as it stands.
    cssCodeSplit: false,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/index-[hash:8].js',
        assetFileNames: 'assets/index-[hash:8][extname]',
        codeSplitting: false,
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    // Shared CI machines can be slow; a component test that needs more than this is stuck.
    testTimeout: 20000,
  },
});
