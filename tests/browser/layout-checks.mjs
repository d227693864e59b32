// Layout checks the browser tests share: boxes on screen that must stand
// apart rather than touch, a window that must not scroll, and text boxes
// whose hint must read whole.

import assert from 'node:assert/strict';

/** The space between two boxes: the larger of their horizontal and vertical gaps (negative when they overlap). */
export const spaceBetween = (a, b) => Math.max(b.x - (a.x + a.width), a.x - (b.x + b.width), b.y - (a.y + a.height), a.y - (b.y + b.height));

/** Every pair of the located elements stands at least `least` px apart; `names` label them in a failure. */
export async function assertApart(locators, names, least = 4) {
  const boxes = [];
  for (const locator of locators) boxes.push(await locator.boundingBox());
  boxes.forEach((box, i) => assert.ok(box, `${names[i]} is not on screen`));
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const apart = spaceBetween(boxes[i], boxes[j]);
      assert.ok(apart >= least, `${names[i]} and ${names[j]} are ${apart}px apart`);
    }
  }
}

/** How far the window scrolls down at each of the sizes the suite is looked at (1,200 × 800 and 1,920 × 1,080), as "<width>: <px>". */
export async function windowScroll(page) {
  const scrolled = [];
  for (const size of [
    { width: 1200, height: 800 },
    { width: 1920, height: 1080 },
  ]) {
    await page.setViewportSize(size);
    const by = await page.evaluate(() => document.scrollingElement.scrollHeight - document.scrollingElement.clientHeight);
    scrolled.push(`${size.width}: ${by}`);
  }
  return scrolled;
}

/**
 * The hints of the located text boxes that are cut: where the hint, in the
 * box's own font, is wider than the box inside its padding. Each reads
 * '"<hint>" by <n> px'; none when every hint reads whole.
 */
export function cutHints(locator) {
  return locator.evaluateAll((boxes) => {
    const context = document.createElement('canvas').getContext('2d');
    return boxes
      .map((box) => {
        const style = getComputedStyle(box);
        context.font = style.font;
        const room = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        return { hint: box.placeholder, over: context.measureText(box.placeholder).width - room };
      })
      .filter(({ over }) => over > 0)
      .map(({ hint, over }) => `"${hint}" by ${Math.ceil(over)} px`);
  });
}

/**
 * The words of each located label stand at least `least` px apart from the
 * box, list or text area inside it; `names` label them in a failure.
 */
export async function assertLabelsClear(labels, names, least = 4) {
  for (const [i, label] of labels.entries()) {
    const boxes = await label.evaluate((element) => {
      const control = element.querySelector('input, select, textarea');
      const range = document.createRange();
      const words = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '');
      if (!control || words.length === 0) return null;
      range.setStartBefore(words[0]);
      range.setEndAfter(words.at(-1));
      const pick = (r) => ({ x: r.x, y: r.y, width: r.width, height: r.height });
      return { words: pick(range.getBoundingClientRect()), control: pick(control.getBoundingClientRect()) };
    });
    assert.ok(boxes, `${names[i]} has no words beside a control`);
    const apart = spaceBetween(boxes.words, boxes.control);
    assert.ok(apart >= least, `the words of ${names[i]} and its control are ${apart}px apart`);
  }
}
