import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'sample-planner-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
