import { readFileSync } from 'node:fs';
import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The program has one version, the project version of the back end's CMakeLists.txt.
function projectVersion(): string {
  const cmake = readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8');
  const found = /project\(vimlo VERSION (\d+\.\d+\.\d+)/.exec(cmake);
  if (!found) throw new Error('no project version in CMakeLists.txt');
  return found[1];
}

// The back end embeds every file of dist/ and serves it from the app's own origin, so the
// build is one script and one stylesheet under /assets/ with nothing loaded from elsewhere.
export default defineConfig({
  plugins: [react()],
  define: { __VIMLO_VERSION__: JSON.stringify(projectVersion()) },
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
