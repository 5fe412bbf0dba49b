// Built like the page: one script, nothing split.
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

export default defineConfig({ plugins: [react()], build: { outDir: 'dist', emptyOutDir: true } });
