// What a person should never meet on a screen, measured on the page as it
// stands: a date or time stamp as stored, an internal key, two forms of the
// same kind of number, two controls closer than 4 px, a control whose words
// are cut, and a page that scrolls sideways. The shots walk asks at every
// screen and size; each finding is one line naming what and where.

/**
 * The findings of the page as it stands, each a line of words; none when the
 * screen is clean. `allow` names number forms a screen may mix where its
 * program is required to ("money: comma+space"); `allowText`, texts it must
 * show as they stand (an example of a source's own writing).
 */
export async function screenFindings(page, { allow = [], allowText = [] } = {}) {
  const found = await page.evaluate(readScreen);
  return [
    ...found.stamps.filter((t) => !allowText.includes(t)).map((t) => `a stored date or time stamp: "${t}"`),
    ...found.keys.map((t) => `an internal key: "${t}"`),
    ...numberFindings(found.numbers, allow),
    ...found.close.map(([a, b, gap]) => `"${a}" and "${b}" stand ${gap} px apart`),
    ...found.cut.map((t) => `cut: ${t}`),
    ...(found.sideways > 0 ? [`the page scrolls ${found.sideways} px sideways`] : []),
  ];
}

// The page's side: runs in the browser, so it uses nothing from this module.
function readScreen() {
  // On screen: drawn inside the window. Words hidden from screen readers are still read by the eye;
  // a control hidden from them, or inert, cannot be reached.
  const seen = (el) => {
    const box = el.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return false;
    if (box.bottom < 0 || box.top > innerHeight || box.right < 0 || box.left > innerWidth) return false;
    // Inside a closed disclosure, or with its content skipped, it is not drawn whatever its box says.
    if (el.checkVisibility && !el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true, contentVisibilityAuto: true })) return false;
    const style = getComputedStyle(el);
    return style.visibility !== 'hidden' && Number(style.opacity) !== 0;
  };
  const shown = (el) => seen(el) && !el.closest('[inert], [aria-hidden="true"]');
  // A control by its words, else by its kind and class ("a nameless button.drop-zone").
  const name = (el) =>
    (el.getAttribute('aria-label') || el.innerText || el.value || el.placeholder || `a nameless ${el.tagName.toLowerCase()}${el.className ? `.${String(el.className).split(' ')[0]}` : ''}`)
      .trim()
      .replace(/\s+/g, ' ')
      .slice(0, 48);

  // ---- The words on screen, each text by itself; a file name or a path is the file's own.
  const texts = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    const text = node.textContent.trim();
    if (!parent || text === '' || parent.closest('script, style, noscript, textarea, pre, code')) continue;
    if (!seen(parent)) continue;
    if (/\.(xlsx|xlsm|xls|csv|json|pdf|txt|zip|bak|lock|png)\b/i.test(text) || /(?:^|\s)(?:~|[A-Za-z]:)?[\\/][^\s]+[\\/]/.test(text)) continue;
    texts.push(text);
  }
  const fields = [...document.querySelectorAll('input:not([type]), input[type="text"], input[type="search"]')]
    .filter((el) => shown(el) && el !== document.activeElement && el.value.trim() !== '')
    .map((el) => el.value.trim());

  const stamps = new Set();
  const keys = new Set();
  // A field shows what it holds: a stored date left in a box is as plain to the eye as one in a sentence.
  for (const text of [...texts, ...fields]) {
    for (const m of text.matchAll(/(?<![\w/.-])\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?Z?)?(?![\w.-])/g)) stamps.add(m[0]);
  }
  for (const text of texts) {
    for (const m of text.matchAll(/(?<![\w/.-])\d{4}-(?:0[1-9]|1[0-2])(?![\w/.-])/g)) keys.add(m[0]);
    for (const m of text.matchAll(/\b(?:exact|manual|unmatched-prior|unmatched-client):\S+/g)) keys.add(m[0]);
    for (const m of text.matchAll(/(?<![\w.@/-])[a-z]{2,}(?:[A-Z][a-z0-9]+)+(?![\w.@/-])/g)) keys.add(m[0]);
    for (const m of text.matchAll(/(?<![\w.@/-])[a-z]{2,}_[a-z]+(?:_[a-z]+)*(?![\w.@/-])/g)) keys.add(m[0]);
  }

  // ---- Amounts and litres, as written.
  // A figure in brackets is a negative when it stands alone, as in a cell; inside a sentence the brackets are an aside ("Posted 1 row (60 L).").
  const numbers = [];
  const figure = (m, text) => {
    const t = m[0].trim();
    return /^\(.*\)$/.test(t) && t !== text ? t.slice(1, -1) : t;
  };
  for (const text of [...texts, ...fields]) {
    for (const m of text.matchAll(/\(?-?R ?-?\d[\d ,.\u00a0]*\d\)?|\bR ?\d\b/g)) numbers.push({ kind: 'money', text: figure(m, text) });
    for (const m of text.matchAll(/\(?-?\d[\d ,.\u00a0]*\s?L\b\)?/g)) numbers.push({ kind: 'litres', text: figure(m, text) });
  }

  // ---- Controls: none closer than 4 px to another, none whose words are cut.
  // While a modal dialog is open, only its controls are in reach.
  const modal = [...document.querySelectorAll('[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"], dialog[open]')].filter(shown).at(-1);
  const controls = [...document.querySelectorAll('button, a[href], input:not([type="hidden"]), select, textarea, summary, [role="button"], [role="tab"], [role="link"]')].filter(
    (el) => shown(el) && !el.closest('[role="grid"]') && (!modal || modal.contains(el)),
  );
  // A control under another part of the page (a sticky bar, an open calendar) is out of sight there.
  const onTop = (el) => {
    const box = el.getBoundingClientRect();
    const x = box.left + box.width / 2;
    const y = box.top + box.height / 2;
    // Half past the window's edge, it is measured where the page is scrolled to it.
    if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return false;
    const top = document.elementFromPoint(x, y);
    return top !== null && (el.contains(top) || (el.labels && [...el.labels].some((l) => l.contains(top))));
  };
  const outer = controls.filter((el) => !controls.some((other) => other !== el && other.contains(el)) && onTop(el));
  const boxes = outer.map((el) => el.getBoundingClientRect());
  // The items of one menu, tab list or navigation list are one control, drawn as one block.
  const group = (el) => el.closest('nav, [role="navigation"], [role="menu"], [role="menubar"], [role="tablist"], [role="listbox"]');
  const close = [];
  for (let i = 0; i < outer.length; i++) {
    for (let j = i + 1; j < outer.length; j++) {
      const together = group(outer[i]);
      if (together && together === group(outer[j])) continue;
      const [a, b] = [boxes[i], boxes[j]];
      const gap = Math.max(b.left - a.right, a.left - b.right, b.top - a.bottom, a.top - b.bottom);
      if (gap < 4) close.push([name(outer[i]), name(outer[j]), Math.round(gap * 10) / 10]);
    }
  }
  const cut = [];
  const context = document.createElement('canvas').getContext('2d');
  for (const el of outer) {
    const style = getComputedStyle(el);
    if (el.matches('input, textarea') && el.placeholder) {
      context.font = style.font;
      const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const lines = el.placeholder.split('\n');
      const wide = lines.some((line) => context.measureText(line).width > room + 1);
      const lineHeight = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.2;
      const tall = el.matches('textarea') && lines.length * lineHeight > el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) + 1;
      // A text area wraps a long hint onto its lines: it is cut only when the lines it needs do not fit.
      const needs = el.matches('textarea') ? lines.reduce((n, line) => n + Math.max(1, Math.ceil(context.measureText(line).width / Math.max(room, 1))), 0) * lineHeight : 0;
      const cutArea = el.matches('textarea') && needs > el.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) + 1;
      if (el.matches('textarea') ? cutArea || tall : wide) cut.push(`the hint "${el.placeholder.replace(/\n/g, ' / ')}"`);
    } else if (!el.matches('input, select, textarea') && el.scrollWidth > el.clientWidth + 1 && style.overflowX !== 'visible') {
      cut.push(`"${name(el)}"`);
    }
    // Cut by a box around it that hides what stands past its edge.
    const box = el.getBoundingClientRect();
    for (let up = el.parentElement; up && up !== document.body; up = up.parentElement) {
      const s = getComputedStyle(up);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const edge = up.getBoundingClientRect();
      const inside = up.clientWidth > 0 ? edge.left + up.clientLeft + up.clientWidth : edge.right;
      if (s.overflowX !== 'visible' && box.right > inside + 1 && box.left < inside) cut.push(`"${name(el)}" at the edge of its box`);
      break;
    }
  }
  // A program whose main area scrolls beside its menu scrolls the page there.
  const areas = [...document.querySelectorAll('main')].filter((el) => seen(el) && ['auto', 'scroll'].includes(getComputedStyle(el).overflowX));
  const sideways = Math.max(document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth, ...areas.map((el) => el.scrollWidth - el.clientWidth));
  return { stamps: [...stamps], keys: [...keys], numbers, close, cut: [...new Set(cut)], sideways };
}

/** The grouping of one amount or quantity as written: "comma", "space", "ungrouped", "decimal comma", or null when too small to tell. */
export function numberForm(text) {
  const digits = text.replace(/^[(\-R\s\u00a0]+|[)\s\u00a0L]+$/g, '').replace(/^-/, '');
  if (/\d,\d{2}$/.test(digits) && !/\d,\d{3}/.test(digits)) return 'decimal comma';
  if (/\d,\d{3}/.test(digits)) return 'comma';
  if (/\d[\s\u00a0]\d{3}/.test(digits)) return 'space';
  if (/^\d{4,}/.test(digits)) return 'ungrouped';
  return null;
}

/** The sign of one figure as written: "minus", "brackets" or null for a positive. */
export function numberSign(text) {
  if (/^\(.*\)$/.test(text)) return 'brackets';
  return /-/.test(text) ? 'minus' : null;
}

/** One finding per kind of figure written in more than one form, naming an example of each. */
export function numberFindings(numbers, allow = []) {
  const findings = [];
  for (const kind of ['money', 'litres']) {
    const of = numbers.filter((n) => n.kind === kind);
    for (const [what, form] of [
      ['grouping', numberForm],
      ['sign', numberSign],
    ]) {
      const seen = new Map();
      for (const n of of) {
        const f = form(n.text);
        if (f !== null && !seen.has(f)) seen.set(f, n.text);
      }
      const forms = [...seen.keys()].sort();
      if (forms.length > 1 && !allow.includes(`${kind}: ${forms.join('+')}`)) {
        findings.push(`${kind} in two ${what} forms: ${[...seen.entries()].map(([f, t]) => `${f} "${t}"`).join(', ')}`);
      }
    }
  }
  return findings;
}
