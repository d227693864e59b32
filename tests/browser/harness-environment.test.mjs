// The isolated environment of a browser run: no program's home variable of
// the caller's shell reaches the programs, whatever program declares it.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { isolatedEnvironment } from './harness.mjs';

const repoRoot = resolve(import.meta.dirname, '..', '..');

/** Every LEDVIK_..._HOME name the native sources read. */
function homeVariablesOfPrograms() {
  const names = new Set();
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.name === 'node_modules' || entry.name === 'ui') continue;
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.(cpp|hpp)$/.test(entry.name)) {
        for (const m of readFileSync(path, 'utf8').matchAll(/"(LEDVIK_[A-Z0-9_]*_HOME)"/g)) names.add(m[1]);
      }
    }
  };
  walk(join(repoRoot, 'apps'));
  walk(join(repoRoot, 'libs'));
  return [...names].sort();
}

describe('the isolated environment', () => {
  it('finds the home variables of the programs that have one', () => {
    const names = homeVariablesOfPrograms();
    for (const name of ['LEDVIK_JP_HOME', 'LEDVIK_LT_HOME', 'LEDVIK_RR_HOME', 'LEDVIK_WORKPAPERS_HOME']) {
      assert.ok(names.includes(name), name);
    }
  });

  it("drops every program's home variable, and the launch variables, of the caller's shell", () => {
    const set = [...homeVariablesOfPrograms(), 'LEDVIK_PAPERS_ROOT', 'LEDVIK_ENGAGEMENT_CLIENT', 'LEDVIK_TEST_SESSION_ROOT', 'LEDVIK_WINDOW_PORT'];
    const saved = Object.fromEntries(set.map((name) => [name, process.env[name]]));
    for (const name of set) process.env[name] = `/caller/${name}`;
    const world = isolatedEnvironment();
    try {
      for (const name of set) assert.equal(world.env[name], undefined, name);
      // What the run itself names is kept.
      const named = isolatedEnvironment({ LEDVIK_RR_HOME: '/run/rr' });
      named.cleanup();
      assert.equal(named.env.LEDVIK_RR_HOME, '/run/rr');
      assert.equal(world.env.LEDVIK_BROWSER_HEADLESS, '1');
    } finally {
      world.cleanup();
      for (const [name, value] of Object.entries(saved)) {
        if (value === undefined) delete process.env[name];
        else process.env[name] = value;
      }
    }
  });
});
