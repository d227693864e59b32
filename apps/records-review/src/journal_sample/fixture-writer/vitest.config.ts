// Runs only the fixture writer beside it (see write-fixtures.test.ts).
import { defineConfig } from 'vitest/config';

export default defineConfig({ test: { root: __dirname, include: ['write-fixtures.test.ts'] } });
