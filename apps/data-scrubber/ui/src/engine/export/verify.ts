// Independent verification of outputs: every approved original value (a
// canary) is looked for in every output, anywhere in the text and whatever
// its letter case, its words possibly broken by soft hyphens or spread over
// several spaces. Inside a workbook package each part is searched, and a
// canary also counts in its XML-escaped form.
//
// All canaries are looked for in one sweep over each text: the folded text
// without its soft hyphens and white space holds every occurrence of a
// canary as its words run together (in each of its escaped spellings), so a
// keyword automaton over those spellings finds every place where one may
// start, and the canary's own pattern is then tried at that place alone.

import { countOf } from '@ledvik/ui-shared/display';
import JSZip from 'jszip';
import { KeywordAutomaton } from '../detect';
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
/** Beyond this many escaped spellings of one canary, its pattern is run over the whole text instead. */
const MOST_SPELLINGS = 256;

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/gu, '\\$&');

/** The white space of patterns' `\s`, as code units. */
function isSpace(code: number): boolean {
  return (
    (code >= 9 && code <= 13) ||
    code === 32 ||
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

interface CompiledCanary {
  /** Null for a canary without words: it is never present. */
  pattern: RegExp | null;
  /** The same pattern, matching only where it is started. */
  sticky: RegExp | null;
  /** Every spelling of the canary's words run together; null when there are too many to list. */
  spellings: string[] | null;
}

function canaryWords(value: string): string[] {
  return fold(value)
    .split(/\s+/u)
    .map((word) => word.replaceAll(SOFT_HYPHEN, ''))
    .filter((word) => word !== '');
}

function compileCanary(value: string, xml: boolean): CompiledCanary {
  const words = canaryWords(value);
  if (words.length === 0) return { pattern: null, sticky: null, spellings: null };
  const forms = (ch: string): readonly string[] => (xml ? [ch, ...(XML_ESCAPES[ch] ?? [])] : [ch]);
  const piece = (ch: string) => {
    const all = forms(ch);
    return all.length > 1 ? `(?:${all.map(escapeRegExp).join('|')})` : escapeRegExp(ch);
  };
  const source = words.map((word) => [...word].map(piece).join(`${SOFT_HYPHEN}*`)).join(`[\\s${SOFT_HYPHEN}]+`);
  let spellings: string[] | null = [''];
  for (const ch of [...words.join('')]) {
    const all = forms(ch);
    if (spellings.length * all.length > MOST_SPELLINGS) {
      spellings = null;
      break;
    }
    spellings = spellings.flatMap((head) => all.map((form) => head + form));
  }
  return { pattern: new RegExp(source, 'u'), sticky: new RegExp(source, 'uy'), spellings };
}

/** Each canary's pattern over folded text (null for one without words), with `xml` in its escaped forms too. */
export function canary_patterns(canaries: readonly Canary[], xml: boolean): (RegExp | null)[] {
  return canaries.map((canary) => compileCanary(canary.value, xml).pattern);
}

/** The canaries of a run compiled once, for plain texts and for package parts. */
class CanarySearch {
  private readonly compiled: CompiledCanary[];
  /** Per keyword of the sweep: its canary and its length. */
  private readonly canaryOf: number[] = [];
  private readonly lengthOf: number[] = [];
  private readonly sweep: KeywordAutomaton;
  private readonly unlisted: number[] = [];

  constructor(canaries: readonly Canary[], xml: boolean) {
    this.compiled = canaries.map((canary) => compileCanary(canary.value, xml));
    const keywords: string[] = [];
    this.compiled.forEach(({ pattern, spellings }, index) => {
      if (pattern === null) return;
      if (spellings === null) {
        this.unlisted.push(index);
        return;
      }
      for (const spelling of spellings) {
        keywords.push(spelling);
        this.canaryOf.push(index);
        this.lengthOf.push(spelling.length);
      }
    });
    this.sweep = new KeywordAutomaton(keywords);
  }

  /** Indexes of the canaries present in the text. */
  present(text: string): number[] {
    const folded = fold(text);
    const found = new Uint8Array(this.compiled.length);
    for (const index of this.unlisted) if (this.compiled[index]!.pattern!.test(folded)) found[index] = 1;
    if (this.canaryOf.length > 0) {
      // The folded text without soft hyphens and white space, with where each unit stood.
      const units = new Uint16Array(folded.length);
      const at = new Int32Array(folded.length);
      let length = 0;
      for (let i = 0; i < folded.length; i += 1) {
        const code = folded.charCodeAt(i);
        if (code === 0xad || isSpace(code)) continue;
        units[length] = code;
        at[length] = i;
        length += 1;
      }
      this.sweep.scanUnits(units, length, (id, end) => {
        const index = this.canaryOf[id]!;
        if (found[index] === 1) return;
        const sticky = this.compiled[index]!.sticky!;
        sticky.lastIndex = at[end - this.lengthOf[id]!]!;
        if (sticky.test(folded)) found[index] = 1;
      });
    }
    const out: number[] = [];
    found.forEach((hit, index) => hit === 1 && out.push(index));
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
  return `Verification failed: ${countOf(findings.length, 'residual value')} (${parts.join(', ')}). Mark false-positive, widen mapping, or re-scan — then export again.`;
}
