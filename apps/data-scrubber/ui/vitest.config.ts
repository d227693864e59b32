import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'data-scrubber-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
