import { defineConfig } from 'vitest/config';

// `npx vitest run` at the root runs the UI logic tests of every package.
// The browser tests (tests/browser) run under `node --test` instead.
export default defineConfig({
  test: {
    projects: ['ui/shared', 'apps/*/ui'],
  },
});
