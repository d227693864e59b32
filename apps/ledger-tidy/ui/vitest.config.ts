import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'ledger-tidy-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
