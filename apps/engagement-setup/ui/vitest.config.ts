import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'engagement-setup-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
