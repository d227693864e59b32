// Runs only the benchmark's engagement writer beside it (see write-bench-engagement.test.ts).
import { defineConfig } from 'vitest/config';

export default defineConfig({ test: { root: __dirname, include: ['write-bench-engagement.test.ts'], testTimeout: 600_000 } });
