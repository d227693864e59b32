import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    name: 'records-review-ui',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
    passWithNoTests: true,
  },
});
