import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'asset-ledger-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
