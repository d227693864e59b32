import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'vat-desk-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
