import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'tax-return-builder-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
