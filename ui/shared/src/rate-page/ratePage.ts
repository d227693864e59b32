// A published rate page read the one way both rate readers need it: its
// headings, paragraphs and tables in document order, the table that follows
// a named heading, a table's rows of cells, and the bot-protection test.
//
// The page is parsed with parse5, the same parser in the page and under
// Vitest's node; nothing of it is run or fetched. Each reader keeps its own
// checks and texts; this walk only finds things and says what it found.

import { parse } from 'parse5';

/** One listed element: its tag and its text as the page shows it (not trimmed). */
export interface PageElement {
  tag: 'h1' | 'h2' | 'h3' | 'h4' | 'p' | 'table';
  text: string;
  node: PageNode;
}

interface PageNode {
  nodeName: string;
  tagName?: string;
  value?: string;
  childNodes?: PageNode[];
  content?: PageNode;
}

const listed = new Set(['h1', 'h2', 'h3', 'h4', 'p', 'table']);
const headings = new Set(['h1', 'h2', 'h3', 'h4']);

/** The markers of a bot-protection page instead of the rates. */
export const captchaMarkers = ['hcaptcha', 'bot manager', 'aperture.js'] as const;

/** True when the page text, lower-cased, holds a captcha marker. */
export function isCaptchaPage(text: string): boolean {
  const lower = text.toLowerCase();
  return captchaMarkers.some((m) => lower.includes(m));
}

function children(node: PageNode): PageNode[] {
  if (node.nodeName === 'template' && node.content) return node.content.childNodes ?? [];
  return node.childNodes ?? [];
}

/** The text of every text node under the node, in order. */
export function nodeText(node: PageNode): string {
  if (node.nodeName === '#text') return node.value ?? '';
  let out = '';
  for (const child of children(node)) out += nodeText(child);
  return out;
}

/** The page's h1-h4, p and table elements in document order. */
export function listPageElements(html: string): PageElement[] {
  const out: PageElement[] = [];
  const walk = (node: PageNode): void => {
    const tag = node.tagName;
    if (tag !== undefined && listed.has(tag)) out.push({ tag: tag as PageElement['tag'], text: nodeText(node), node });
    for (const child of children(node)) walk(child);
  };
  walk(parse(html) as unknown as PageNode);
  return out;
}

export function isHeading(element: PageElement): boolean {
  return headings.has(element.tag);
}

/** The index of the first heading whose trimmed text is exactly `title`, or -1. */
export function findHeading(elements: readonly PageElement[], title: string): number {
  return elements.findIndex((e) => isHeading(e) && e.text.trim() === title);
}

/**
 * The index of the first table after the heading at `from`, or -1 when there
 * is none or another heading comes first.
 */
export function tableAfterHeading(elements: readonly PageElement[], from: number): number {
  for (let i = from + 1; i < elements.length; i += 1) {
    const e = elements[i]!;
    if (e.tag === 'table') return i;
    if (isHeading(e)) return -1;
  }
  return -1;
}

/** The texts of the listed elements from `from` up to `to` (excluded), joined with spaces. */
export function contextText(elements: readonly PageElement[], from: number, to: number): string {
  return elements.slice(from, to).map((e) => e.text).join(' ');
}

/** The table's rows (its own, not a nested table's) as the texts of their td cells. */
export function tableCellRows(table: PageElement): string[][] {
  const rows: string[][] = [];
  const walk = (node: PageNode, top: boolean): void => {
    if (!top && node.tagName === 'table') return;
    if (node.tagName === 'tr') {
      const cells: string[] = [];
      const cellWalk = (n: PageNode): void => {
        for (const child of children(n)) {
          if (child.tagName === 'table') continue;
          if (child.tagName === 'td') cells.push(nodeText(child));
          else if (child.tagName !== 'tr') cellWalk(child);
        }
      };
      cellWalk(node);
      rows.push(cells);
      return;
    }
    for (const child of children(node)) walk(child, false);
  };
  walk(table.node, true);
  return rows;
}
