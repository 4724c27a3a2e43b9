import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The back end embeds every file of dist/ and serves it from the app's own origin, so the
// build is one script and one stylesheet under /assets/ with nothing loaded from elsewhere.
export default defineConfig({
  plugins: [react()],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/setup.ts'],
    restoreMocks: true,
    // The suite shares the machine with native builds; a loaded machine must not fail a test.
    testTimeout: 30_000,
  },
});
