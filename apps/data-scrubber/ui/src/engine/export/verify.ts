// Independent verification of outputs: every approved original value (a
// canary) is looked for in every output, anywhere in the text and whatever
// its letter case, its words possibly broken by soft hyphens or spread over
// several spaces. Inside a workbook package each part is searched, and a
// canary also counts in its XML-escaped form.
//
// A cheap pass comes first: each canary's longest piece of plain text is
// looked for in one sweep over the text (a keyword automaton); only the
// canaries whose piece is there get their full pattern run.

import JSZip from 'jszip';
import type { Canary, OutputFormat, VerificationFinding, VerificationResult } from './records';

/** Case folding: both texts go through upper then lower case, so "ß" meets "SS". */
export function fold(text: string): string {
  return text.toUpperCase().toLowerCase().replace(/\u03C2/gu, '\u03C3');
}

const SOFT_HYPHEN = '\u00AD';
const XML_ESCAPES: Readonly<Record<string, readonly string[]>> = {
  '&': ['&amp;', '&#38;', '&#x26;'],
  '<': ['&lt;', '&#60;', '&#x3c;'],
  '>': ['&gt;', '&#62;', '&#x3e;'],
  '"': ['&quot;', '&#34;', '&#x22;'],
  "'": ['&apos;', '&#39;', '&#x27;'],
};

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/gu, '\\$&');

interface CompiledCanary {
  /** Null for a canary without words: it is never present. */
  pattern: RegExp | null;
  /** Text every match leaves in the soft-hyphen-free folded text; null when none is known. */
  anchor: string | null;
}

function canaryWords(value: string): string[] {
  return fold(value)
    .split(/\s+/u)
    .map((word) => word.replaceAll(SOFT_HYPHEN, ''))
    .filter((word) => word !== '');
}

function compileCanary(value: string, xml: boolean): CompiledCanary {
  const words = canaryWords(value);
  if (words.length === 0) return { pattern: null, anchor: null };
  const piece = (ch: string) => {
    const escapes = xml ? XML_ESCAPES[ch] : undefined;
    return escapes ? `(?:${[ch, ...escapes].map(escapeRegExp).join('|')})` : escapeRegExp(ch);
  };
  const source = words.map((word) => [...word].map(piece).join(`${SOFT_HYPHEN}*`)).join(`[\\s${SOFT_HYPHEN}]+`);
  // The anchor is the longest stretch of a word without characters that may be written escaped.
  const stretches = xml ? words.flatMap((word) => word.split(/[&<>"']/u)) : words;
  const anchor = stretches.reduce((a, b) => (b.length > a.length ? b : a), '');
  return { pattern: new RegExp(source, 'u'), anchor: anchor === '' ? null : anchor };
}

/** One sweep finding which of many keywords occur in a text. */
class KeywordSweep {
  private readonly next: Map<number, number>[] = [new Map()];
  private readonly fail: number[] = [0];
  private readonly hits: number[][] = [[]];
  private readonly count: number;

  constructor(keywords: readonly string[]) {
    this.count = keywords.length;
    keywords.forEach((keyword, id) => {
      let node = 0;
      for (let i = 0; i < keyword.length; i += 1) {
        const code = keyword.charCodeAt(i);
        let child = this.next[node]!.get(code);
        if (child === undefined) {
          child = this.next.length;
          this.next.push(new Map());
          this.fail.push(0);
          this.hits.push([]);
          this.next[node]!.set(code, child);
        }
        node = child;
      }
      this.hits[node]!.push(id);
    });
    const queue: number[] = [...this.next[0]!.values()];
    for (let head = 0; head < queue.length; head += 1) {
      const node = queue[head]!;
      for (const [code, child] of this.next[node]!) {
        let back = this.fail[node]!;
        while (back !== 0 && !this.next[back]!.has(code)) back = this.fail[back]!;
        const target = this.next[back]!.get(code);
        this.fail[child] = target !== undefined && target !== child ? target : 0;
        this.hits[child]!.push(...this.hits[this.fail[child]!]!);
        queue.push(child);
      }
    }
  }

  /** Which keywords occur in the text. */
  found(text: string): Uint8Array {
    const seen = new Uint8Array(this.count);
    let remaining = this.count;
    let node = 0;
    for (let i = 0; i < text.length && remaining > 0; i += 1) {
      const code = text.charCodeAt(i);
      let step = this.next[node]!.get(code);
      while (step === undefined && node !== 0) {
        node = this.fail[node]!;
        step = this.next[node]!.get(code);
      }
      node = step ?? 0;
      for (const id of this.hits[node]!) {
        if (seen[id] === 0) {
          seen[id] = 1;
          remaining -= 1;
        }
      }
    }
    return seen;
  }
}

/** The canaries of a run compiled once, for plain texts and for package parts. */
class CanarySearch {
  private readonly compiled: CompiledCanary[];
  private readonly anchors: string[] = [];
  private readonly anchorOf: number[];
  private readonly sweep: KeywordSweep;

  constructor(canaries: readonly Canary[], xml: boolean) {
    this.compiled = canaries.map((canary) => compileCanary(canary.value, xml));
    const ids = new Map<string, number>();
    this.anchorOf = this.compiled.map(({ anchor }) => {
      if (anchor === null) return -1;
      let id = ids.get(anchor);
      if (id === undefined) {
        id = this.anchors.length;
        ids.set(anchor, id);
        this.anchors.push(anchor);
      }
      return id;
    });
    this.sweep = new KeywordSweep(this.anchors);
  }

  /** Indexes of the canaries present in the text. */
  present(text: string): number[] {
    const folded = fold(text);
    const seen = this.sweep.found(folded.replaceAll(SOFT_HYPHEN, ''));
    const out: number[] = [];
    this.compiled.forEach(({ pattern }, index) => {
      const anchor = this.anchorOf[index]!;
      if (pattern === null || (anchor >= 0 && seen[anchor] === 0)) return;
      if (pattern.test(folded)) out.push(index);
    });
    return out;
  }
}

const searches = { text: new WeakMap<readonly Canary[], CanarySearch>(), xml: new WeakMap<readonly Canary[], CanarySearch>() };

function searchFor(canaries: readonly Canary[], xml: boolean): CanarySearch {
  const cache = xml ? searches.xml : searches.text;
  let search = cache.get(canaries);
  if (!search) {
    search = new CanarySearch(canaries, xml);
    cache.set(canaries, search);
  }
  return search;
}

/** Indexes of the canaries present in a text; with `xml`, escaped forms count too. */
export function canaries_present(text: string, canaries: readonly Canary[], xml = false): number[] {
  return searchFor(canaries, xml).present(text);
}

export function verify_text_output(text: string, file: string, canaries: readonly Canary[], format: OutputFormat = 'json'): VerificationResult {
  const findings = canaries_present(text, canaries).map((canaryIndex) => ({ format, file, location: 'generated text', canaryIndex }));
  return { verified: findings.length === 0, outputsChecked: 1, canariesChecked: canaries.length, findings };
}

const CHECKED_PARTS = /\.(?:xml|rels|txt|json)$/iu;

export async function verify_xlsx_output(bytes: Uint8Array, file: string, canaries: readonly Canary[]): Promise<VerificationResult> {
  let zip: JSZip;
  try {
    zip = await JSZip.loadAsync(bytes);
  } catch {
    throw new Error(`${file}: independent verification could not open the generated XLSX.`);
  }
  const findings: VerificationFinding[] = [];
  for (const part of Object.values(zip.files)) {
    if (part.dir || !CHECKED_PARTS.test(part.name)) continue;
    let text: string;
    try {
      text = await part.async('string');
    } catch {
      throw new Error(`${file}: independent verification could not read XLSX part ${part.name}.`);
    }
    for (const canaryIndex of canaries_present(text, canaries, true)) findings.push({ format: 'xlsx', file, location: part.name, canaryIndex });
  }
  return { verified: findings.length === 0, outputsChecked: 1, canariesChecked: canaries.length, findings };
}

export function combine_verifications(results: readonly VerificationResult[]): VerificationResult {
  const findings = results.flatMap((result) => result.findings);
  return {
    verified: findings.length === 0,
    outputsChecked: results.reduce((sum, result) => sum + result.outputsChecked, 0),
    canariesChecked: results.reduce((most, result) => Math.max(most, result.canariesChecked), 0),
    findings,
  };
}

/** The text a failed verification stops the run with. */
export function verification_failure(findings: readonly VerificationFinding[], canaries: readonly Canary[]): string {
  const counts = new Map<string, number>();
  for (const finding of findings) {
    const type = canaries[finding.canaryIndex]?.entityType ?? 'Unknown';
    counts.set(type, (counts.get(type) ?? 0) + 1);
  }
  const parts = [...counts]
    .sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0))
    .map(([type, count]) => `${type}×${count}`);
  return `Verification failed: ${findings.length} residual value(s) (${parts.join(', ')}). Mark false-positive, widen mapping, or re-scan — then export again.`;
}
