import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'lease-schedules-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
