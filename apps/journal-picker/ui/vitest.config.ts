import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'journal-picker-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
