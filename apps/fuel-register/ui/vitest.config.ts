import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: { name: 'fuel-register-ui', include: ['src/**/*.test.ts', 'src/**/*.test.tsx'], environment: 'node' },
});
