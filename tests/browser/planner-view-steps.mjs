// Steps for looking at the planner's page: the two window sizes every view is
// seen at, a full-page picture of the window for the review of the screens
// (in test-results/sample-planner-ui/) and the check that nothing sticks out
// sideways.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';

const shots = resolve(import.meta.dirname, '..', '..', 'test-results', 'sample-planner-ui');

/** The usual window and the window's least size. */
export const sizes = [
  { name: 'wide', width: 1180, height: 760 },
  { name: 'minimum', width: 760, height: 620 },
];

/** A full-page picture of the window, named `name`.png. */
export async function screenshot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
}

/**
 * Nothing on the page sticks out past the window's right edge (or past the
 * page's least width of 320 px, where a scroll bar leaves the window
 * narrower). A wide table inside a frame that scrolls sideways on its own
 * is within the window as long as its frame is.
 */
export async function assertNoSideways(page, label) {
  const over = await page.evaluate(() => {
    const width = Math.max(document.documentElement.clientWidth, 320);
    const inOwnScroll = (el) => {
      for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
        if (['auto', 'scroll', 'hidden', 'clip'].includes(getComputedStyle(up).overflowX)) return true;
      }
      return false;
    };
    return [...document.querySelectorAll('body *')]
      .filter((el) => el.getBoundingClientRect().right > width + 1 && getComputedStyle(el).position !== 'fixed')
      .filter((el) => !inOwnScroll(el))
      .map((el) => `${el.tagName.toLowerCase()}.${el.className}`)
      .slice(0, 5);
  });
  assert.deepEqual(over, [], `${label}: wider than the window`);
}
