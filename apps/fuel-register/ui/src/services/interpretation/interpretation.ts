// What the recogniser read in one cell, turned into a field value a person can
// review: each field's own domain decides (the printed week for dates, valid
// 24-hour times, unambiguous litres, the company's registers for codes), with
// a confidence, alternatives and the reasons a reviewer should look again.

import { cyrillicLookAlikes } from '../../rules/registers/registers';
import { MODEL_IDENTITY } from '../recognition/modelAssets';

export type CandidateValue = string | number | boolean | null;

export interface CandidateSource {
  pageNumber: number;
  rowNumber?: number;
  region: string;
}

export interface CandidateAlternative {
  value: CandidateValue;
  confidence: number;
  source: string;
}

export type SuggestionStatus = 'high_confidence_suggestion' | 'review_required' | 'unreadable';
export type ConfidenceBand = 'high' | 'medium' | 'low' | 'unreadable';

export interface FieldCandidate {
  value: CandidateValue;
  confidence: ConfidenceBand;
  rawSuggestion: string;
  source: CandidateSource;
  modelConfidence?: number;
  domainConfidence: number;
  combinedConfidence: number;
  suggestionStatus: SuggestionStatus;
  alternatives: CandidateAlternative[];
  confidenceExplanation: string;
  validationWarnings: string[];
  cropHash: string;
  recognizerId: string;
  recognizerVersion: string;
  modelSha256: string;
  preprocessingVersion: string;
}

export interface RegisterRecord {
  code?: string;
  name?: string;
  active?: boolean;
}

export interface RecognitionContext {
  weekStart: string;
  weekEnd: string;
  assets: readonly RegisterRecord[];
  activities: readonly RegisterRecord[];
  operators: readonly RegisterRecord[];
  locations: readonly RegisterRecord[];
}

export interface LexiconScore {
  value: string;
  logProb: number;
}

// ---------------------------------------------------------------- texts

export const WARN_INACTIVE_MATCH = 'The closest register match is inactive and needs review.';
export const partialMatchWarning = (code: string) =>
  `Read as ${code} from a partial match — check it against the paper sheet.`;
export const WARN_WEAK_MATCH = 'The handwritten value did not match one register entry strongly enough.';
export const WARN_NO_MATCH = 'The handwritten value was not found in the configured register.';
export const posteriorWarning = (value: string) =>
  `Read as ${value}, but the sheet's own codes do not separate it clearly — check it against the paper.`;
export const WARN_MONTH_FIRST = 'Read as month first to fall inside the printed period — check it against the paper sheet.';
export const WARN_SEVERAL_DAYS = 'The handwritten day matches more than one date in the printed period.';
export const WARN_OUTSIDE_PERIOD = 'The handwritten date falls outside the printed period.';
export const WARN_DATE_UNCONSTRAINED = 'The handwritten date could not be constrained safely.';
export const WARN_CLOSE_DATE = 'The best handwritten date has a close alternative.';
export const WARN_INVALID_TIME = 'The handwritten time is not a valid 24-hour time.';
export const WARN_SEVERAL_TIMES = 'The handwritten time has more than one valid interpretation.';
export const WARN_WHOLE_SEPARATOR = 'The handwritten whole-number separator is ambiguous and was not normalized silently.';
export const WARN_DECIMAL_PUNCTUATION = 'The handwritten decimal/thousands punctuation is ambiguous.';
export const WARN_NUMBER_UNPARSED = 'The handwritten number could not be parsed safely.';
export const WARN_NUMBER_NOT_FINITE = 'The handwritten number is not finite.';
export const WARN_METER = 'Meter/odometer punctuation and prior-reading plausibility require review.';
export const WARN_NO_REPLACEMENT = 'No replacement row reference was recognized.';
export const WARN_FREE_TEXT = 'Free-text handwriting always requires human review.';

const SOURCE_POSTERIOR = 'register scored against the recognised ink';

// ---------------------------------------------------------------- text forms

/** NFKC, upper case, Cyrillic look-alikes as Latin, blank runs collapsed, trimmed. */
export function normaliseReading(text: string): string {
  return text
    .normalize('NFKC')
    .toUpperCase()
    .replace(/[АВСЕНКМОРТХУ]/g, (c) => cyrillicLookAlikes[c] ?? c)
    .replace(/\s+/g, ' ')
    .trim();
}

export const compactForm = (text: string) => normaliseReading(text).replace(/[^A-Z0-9]/g, '');

export const foldedForm = (text: string) =>
  compactForm(text).replace(/[OQ]/g, '0').replace(/[IL]/g, '1').replace(/S/g, '5').replace(/B/g, '8');

/** O and Q read as 0, I and L as 1: how digits are misread as letters. */
const digitFold = (text: string) => text.replace(/[OQ]/g, '0').replace(/[IL]/g, '1');

export function editDistance(a: string, b: string): number {
  const x = [...a];
  const y = [...b];
  let prev = Array.from({ length: y.length + 1 }, (_, j) => j);
  for (let i = 1; i <= x.length; i++) {
    const row = [i];
    for (let j = 1; j <= y.length; j++) {
      row[j] = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (x[i - 1] === y[j - 1] ? 0 : 1));
    }
    prev = row;
  }
  return prev[y.length];
}

const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);

export function similarity(a: string, b: string): number {
  return clamp01(1 - editDistance(a, b) / Math.max([...a].length, [...b].length, 1));
}

const removeControls = (text: string) => text.replace(/[\u0000-\u001f\u007f-\u009f]/g, '');

// ---------------------------------------------------------------- rule results

interface RuleResult {
  value: CandidateValue;
  confidence: number;
  exact: boolean;
  warnings: string[];
  alternatives: CandidateAlternative[];
  fromLexicon?: boolean;
}

const noValue = (confidence: number, warning: string, alternatives: CandidateAlternative[] = []): RuleResult => ({
  value: null,
  confidence,
  exact: false,
  warnings: [warning],
  alternatives,
});

// ---------------------------------------------------------------- register match

export interface RegisterMatch {
  value: string;
  score: number;
  active: boolean;
  source: string;
}

export function registerMatch(reading: string, register: readonly RegisterRecord[], keepUnknownCode = false): RuleResult {
  const compactReading = compactForm(reading);
  const foldedReading = foldedForm(reading);
  const best = new Map<string, RegisterMatch>();
  for (const record of register) {
    const code = compactForm(record.code ?? '');
    const name = compactForm(record.name ?? '');
    const value = normaliseReading(record.code ?? '') || normaliseReading(record.name ?? '');
    if (!value) continue;
    const folded = foldedForm(record.code ?? '');
    const codeDistance = Math.min(editDistance(compactReading, code), editDistance(foldedReading, folded));
    const nameDistance = editDistance(compactReading, name);
    const codeSimilarity = similarity(foldedReading, folded);
    const nameSimilarity = similarity(compactReading, name);
    const codeSide = codeSimilarity >= nameSimilarity;
    const kept = codeSide
      ? code.length > 0 && codeDistance <= Math.max(1, Math.floor(code.length * 0.4))
      : name.length > 0 && nameDistance <= Math.max(1, Math.floor(name.length * 0.34));
    if (!kept) continue;
    const active = record.active !== false;
    const score = (codeSide ? codeSimilarity : nameSimilarity) * (active ? 1 : 0.72);
    const source = !active ? 'historical register' : codeSide ? 'active register code' : 'active register name';
    const earlier = best.get(value);
    if (!earlier || score > earlier.score) best.set(value, { value, score, active, source });
  }
  return decideRegisterMatch([...best.values()], reading, keepUnknownCode);
}

/** The value the ranked matches of a register give, with its confidence and warnings. */
export function decideRegisterMatch(matches: readonly RegisterMatch[], reading: string, keepUnknownCode = false): RuleResult {
  const ranked = [...matches].sort((a, b) => b.score - a.score);
  const alternatives = ranked.slice(0, 3).map((m) => ({ value: m.value, confidence: m.score, source: m.source }));
  const top = ranked[0];
  const margin = top ? top.score - (ranked[1]?.score ?? 0) : 0;
  if (top && top.score >= 0.65 && margin >= 0.08) {
    return {
      value: top.value,
      confidence: top.score * 0.94 + Math.min(0.06, margin),
      exact: top.score === 1 && top.active,
      warnings: top.active ? [] : [WARN_INACTIVE_MATCH],
      alternatives,
    };
  }
  if (top && top.score >= 0.45 && margin >= 0.15) {
    return { value: top.value, confidence: top.score * 0.7, exact: false, warnings: [partialMatchWarning(top.value)], alternatives };
  }
  const unknown = normaliseReading(reading);
  return {
    value: keepUnknownCode && /^[A-Z0-9-]{2,16}$/.test(unknown) ? unknown : null,
    confidence: top ? top.score : 0.35,
    exact: false,
    warnings: [top ? WARN_WEAK_MATCH : WARN_NO_MATCH],
    alternatives,
  };
}

// ---------------------------------------------------------------- lexicon posterior

export function lexiconPosterior(
  scores: readonly LexiconScore[] | undefined,
  greedyLogProb: number | undefined,
  prior: (value: string) => number,
): RuleResult | null {
  const entries = (scores ?? []).filter((s) => Number.isFinite(s.logProb));
  if (!entries.length) return null;
  const bestLog = Math.max(...entries.map((e) => e.logProb));
  if (greedyLogProb !== undefined && Number.isFinite(greedyLogProb) && greedyLogProb - bestLog > 3) return null;
  const weighted = entries.map((e) => ({ value: e.value, weight: prior(e.value) * Math.exp(e.logProb - bestLog) }));
  const total = weighted.reduce((sum, e) => sum + e.weight, 0);
  if (!(total > 0)) return null;
  const ranked = weighted.map((e) => ({ value: e.value, weight: e.weight / total })).sort((a, b) => b.weight - a.weight);
  const posterior = ranked[0].weight;
  const margin = posterior - (ranked[1]?.weight ?? 0);
  const exact = posterior >= 0.8 && margin >= 0.25;
  return {
    value: ranked[0].value,
    confidence: posterior,
    exact,
    warnings: exact ? [] : [posteriorWarning(ranked[0].value)],
    alternatives: ranked.slice(0, 3).map((e) => ({ value: e.value, confidence: e.weight, source: SOURCE_POSTERIOR })),
    fromLexicon: true,
  };
}

const registerPrior = (register: readonly RegisterRecord[]) => {
  const inactive = new Set(
    register.filter((r) => r.active === false).map((r) => normaliseReading(r.code ?? '') || normaliseReading(r.name ?? '')),
  );
  return (value: string) => (inactive.has(value) ? 0.72 : 1);
};

// ---------------------------------------------------------------- dates

const MONTHS = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC'];
const DAY_MS = 86_400_000;

const parseIsoDate = (text: string): number | null => {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const t = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return new Date(t).toISOString().slice(0, 10) === text ? t : null;
};

/** The days from `from` to `to`, both included, when that is at most 40 days; else none. */
export function dateRange(from: string, to: string): string[] {
  const a = parseIsoDate(from);
  const b = parseIsoDate(to);
  if (a === null || b === null || b < a) return [];
  const days = Math.round((b - a) / DAY_MS) + 1;
  if (days > 40) return [];
  return Array.from({ length: days }, (_, i) => new Date(a + i * DAY_MS).toISOString().slice(0, 10));
}

export const shiftIsoDate = (iso: string, days: number) => {
  const t = parseIsoDate(iso);
  return t === null ? '' : new Date(t + days * DAY_MS).toISOString().slice(0, 10);
};

/** The ways a date may be written on the sheet. */
export function dateSurfaceForms(iso: string): string[] {
  const [yyyy, mm, dd] = iso.split('-');
  const d = String(Number(dd));
  const m = String(Number(mm));
  const yy = yyyy.slice(2);
  const mon = MONTHS[Number(mm) - 1];
  return [
    `${dd}/${mm}`, `${dd}-${mm}`, `${dd}.${mm}`, `${dd}${mm}`, `${d}/${m}`, `${dd}/${mm}/${yy}`, `${dd}/${mm}/${yyyy}`,
    `${dd}-${mm}-${yy}`, `${d} ${mon}`, `${dd} ${mon}`, `${dd}${mon}`, `${d}${mon}`,
  ];
}

const SOURCE_DATE = 'date resolved from the printed period';

function dateRule(reading: string, range: readonly string[], scores?: readonly LexiconScore[], greedy?: number): RuleResult {
  const text = digitFold(normaliseReading(reading));
  const parsed =
    /^(\d{1,2})\s*[./-]\s*(\d{1,2})(?:\s*[./-]\s*(\d{4}|\d{2}))?$/.exec(text) ?? /^(\d{1,2})$/.exec(text);
  if (parsed) {
    const day = Number(parsed[1]);
    const month = parsed[2] === undefined ? null : Number(parsed[2]);
    const year = parsed[3] === undefined ? null : parsed[3].length === 2 ? 2000 + Number(parsed[3]) : Number(parsed[3]);
    const matching = (d: number, m: number | null) =>
      range.filter((iso) => {
        const [y, mo, da] = iso.split('-').map(Number);
        return da === d && (m === null || mo === m) && (year === null || y === year);
      });
    const direct = matching(day, month);
    if (direct.length === 1) {
      return month === null
        ? { value: direct[0], confidence: 0.72, exact: false, warnings: [], alternatives: [{ value: direct[0], confidence: 0.72, source: 'day resolved from the printed period' }] }
        : { value: direct[0], confidence: 1, exact: true, warnings: [], alternatives: [{ value: direct[0], confidence: 1, source: SOURCE_DATE }] };
    }
    let several = direct;
    if (!direct.length && month !== null) {
      const swapped = matching(month, day);
      if (swapped.length === 1) {
        const sure = month > 12;
        const source = `${SOURCE_DATE} (month first)`;
        return {
          value: swapped[0],
          confidence: sure ? 1 : 0.72,
          exact: sure,
          warnings: sure ? [] : [WARN_MONTH_FIRST],
          alternatives: [{ value: swapped[0], confidence: sure ? 1 : 0.72, source }],
        };
      }
      several = swapped;
    }
    if (several.length > 1) {
      return noValue(0.5, WARN_SEVERAL_DAYS, several.map((iso) => ({ value: iso, confidence: 0.5, source: SOURCE_DATE })));
    }
    return noValue(0, WARN_OUTSIDE_PERIOD);
  }
  const posterior = lexiconPosterior(scores, greedy, () => 1);
  if (posterior) return posterior;
  const digits = text.replace(/[^0-9]/g, '');
  const ranked = range
    .map((iso) => {
      const [yyyy, mm, dd] = iso.split('-');
      const score = Math.max(similarity(digits, `${dd}${mm}${yyyy.slice(2)}`), similarity(digits, `${dd}${mm}${yyyy}`));
      return { value: iso, score };
    })
    .sort((a, b) => b.score - a.score);
  const alternatives = ranked
    .slice(0, 3)
    .map((r) => ({ value: r.value, confidence: r.score, source: 'date constrained to the printed period' }));
  const top = ranked[0];
  if (!top || top.score < 0.62) return noValue(0, WARN_DATE_UNCONSTRAINED, alternatives);
  const margin = top.score - (ranked[1]?.score ?? 0);
  return {
    value: top.value,
    confidence: top.score * 0.9 + Math.min(0.1, margin),
    exact: top.score === 1 && margin >= 0.08,
    warnings: margin < 0.08 ? [WARN_CLOSE_DATE] : [],
    alternatives,
  };
}

// ---------------------------------------------------------------- times

function timeRule(reading: string): RuleResult {
  const digits = digitFold(normaliseReading(reading)).replace(/[^0-9]/g, '');
  const found: { value: string; score: number }[] = [];
  const add = (hh: number, mm: number, score: number) => {
    if (hh > 23 || mm > 59) return;
    const value = `${String(hh).padStart(2, '0')}:${String(mm).padStart(2, '0')}`;
    if (!found.some((f) => f.value === value)) found.push({ value, score });
  };
  const four = (text: string, score: number) => add(Number(text.slice(0, 2)), Number(text.slice(2)), score);
  if (digits.length >= 1 && digits.length <= 2) add(Number(digits), 0, 0.92);
  if (digits.length === 3 && digits.endsWith('0')) add(Number(digits.slice(0, 2)), 0, 1);
  if (digits.length === 3 || digits.length === 4) four(digits.padStart(4, '0'), 1);
  if (digits.length === 5) for (let i = 0; i < 5; i++) four(digits.slice(0, i) + digits.slice(i + 1), 0.78);
  if (!found.length) return noValue(0, WARN_INVALID_TIME);
  let best = found[0];
  for (const f of found) if (f.score > best.score) best = f;
  return {
    value: best.value,
    confidence: best.score,
    exact: best.score === 1,
    warnings: found.length > 1 ? [WARN_SEVERAL_TIMES] : [],
    alternatives: [best, ...found.filter((f) => f !== best)]
      .slice(0, 3)
      .map((f) => ({ value: f.value, confidence: f.score, source: 'valid 24-hour time' })),
  };
}

// ---------------------------------------------------------------- numbers

type NumberKind = 'whole' | 'signed' | 'decimal';

function numberRule(reading: string, kind: NumberKind): RuleResult {
  const text = digitFold(normaliseReading(reading).replace(/\s*(LITRES|LITRE|LTRS|LTR|L)\s*$/, ''));
  const negative = kind === 'signed' && text.includes('-');
  let body = text.replace(/[^0-9.,]/g, '');
  if (kind !== 'decimal') {
    if (/[.,]/.test(body)) {
      if (!/^\d{1,3}([.,]\d{3})+$/.test(body)) return noValue(0, WARN_WHOLE_SEPARATOR);
      body = body.replace(/[.,]/g, '');
    }
  } else {
    const separators = body.replace(/[^.,]/g, '');
    if (separators.length > 1 || (body.includes('.') && body.includes(','))) return noValue(0, WARN_DECIMAL_PUNCTUATION);
    body = body.replace(',', '.');
  }
  body = body.replace(/[^0-9.]/g, '');
  if (!body || body === '.' || (body.match(/\./g)?.length ?? 0) > 1) return noValue(0, WARN_NUMBER_UNPARSED);
  const magnitude = Number(body);
  if (!Number.isFinite(magnitude)) return noValue(0, WARN_NUMBER_NOT_FINITE);
  const value = negative && magnitude !== 0 ? -magnitude : magnitude;
  return {
    value,
    confidence: 0.98,
    exact: kind !== 'decimal',
    warnings: kind === 'decimal' ? [WARN_METER] : [],
    alternatives: [{ value, confidence: 0.98, source: 'field-specific numeric parser' }],
  };
}

// ---------------------------------------------------------------- the rest

/** The printed row a notes text says this row replaces, from 1 to 99. */
export function parseReplacementReference(text: string): number | null {
  const m = /(?:REPLACE|REPL|REP|RAP)[^0-9]{0,8}?(\d{1,2})(?!\d)/.exec(normaliseReading(text));
  if (!m) return null;
  const row = Number(m[1]);
  return row >= 1 && row <= 99 ? row : null;
}

function replacementRule(reading: string): RuleResult {
  const row = parseReplacementReference(reading);
  if (row === null) return noValue(0, WARN_NO_REPLACEMENT);
  return { value: row, confidence: 0.92, exact: true, warnings: [], alternatives: [{ value: row, confidence: 0.92, source: 'replacement reference parser' }] };
}

function initialsRule(reading: string): RuleResult {
  const value = compactForm(reading).slice(0, 8);
  return {
    value: value || null,
    confidence: 0.84,
    exact: value.length > 0,
    warnings: [],
    alternatives: value ? [{ value, confidence: 0.84, source: 'initials parser' }] : [],
  };
}

function freeTextRule(reading: string): RuleResult {
  const value = removeControls(reading).replace(/\s+/g, ' ').trim();
  return {
    value: value || null,
    confidence: value ? 0.68 : 0,
    exact: false,
    warnings: [WARN_FREE_TEXT],
    alternatives: value ? [{ value, confidence: 0.68, source: 'local handwriting recognizer' }] : [],
  };
}

function codeRule(
  reading: string,
  register: readonly RegisterRecord[],
  scores: readonly LexiconScore[] | undefined,
  greedy: number | undefined,
  keepUnknown: boolean,
): RuleResult {
  return lexiconPosterior(scores, greedy, registerPrior(register)) ?? registerMatch(reading, register, keepUnknown);
}

const WHOLE_FIELDS = new Set(['litres', 'openingPhysicalLitres', 'paperIssuedLitres', 'paperExpectedClosingLitres', 'physicalClosingLitres']);

function ruleFor(
  field: string,
  reading: string,
  context: RecognitionContext,
  scores: readonly LexiconScore[] | undefined,
  greedy: number | undefined,
): RuleResult {
  switch (field) {
    case 'assetCode':
      return codeRule(reading, context.assets, scores, greedy, true);
    case 'activityCode':
      return codeRule(reading, context.activities, scores, greedy, false);
    case 'operatorCode':
      return codeRule(reading, context.operators, scores, greedy, false);
    case 'fieldBlock': {
      const block = codeRule(reading, context.locations, scores, greedy, false);
      return block.value === null ? freeTextRule(reading) : block;
    }
    case 'date':
    case 'closingReadingDate':
      return dateRule(reading, dateRange(context.weekStart, context.weekEnd), scores, greedy);
    case 'handedToOfficeDate':
    case 'officeReceivedDate':
      return dateRule(reading, dateRange(shiftIsoDate(context.weekStart, -1), shiftIsoDate(context.weekEnd, 14)), scores, greedy);
    case 'time':
    case 'closingReadingTime':
      return timeRule(reading);
    case 'paperVarianceLitres':
      return numberRule(reading, 'signed');
    case 'meterReading':
      return numberRule(reading, 'decimal');
    case 'replacementRowNumber':
      return replacementRule(reading);
    case 'voidInitials':
      return initialsRule(reading);
    default:
      return WHOLE_FIELDS.has(field) ? numberRule(reading, 'whole') : freeTextRule(reading);
  }
}

// ---------------------------------------------------------------- candidates

export const confidenceBand = (value: CandidateValue, combined: number): ConfidenceBand =>
  value === null ? 'unreadable' : combined >= 0.87 ? 'high' : combined >= 0.64 ? 'medium' : 'low';

const percent = (v: number) => `${Math.round(v * 100)} %`;

const identity = () => ({
  recognizerId: MODEL_IDENTITY.recognizerId,
  recognizerVersion: MODEL_IDENTITY.recognizerVersion,
  modelSha256: MODEL_IDENTITY.modelSha256,
  preprocessingVersion: MODEL_IDENTITY.preprocessingVersion,
});

export function interpretReading(
  field: string,
  reading: string,
  modelConfidence: number,
  alignmentQuality: number,
  cropHash: string,
  source: CandidateSource,
  context: RecognitionContext,
  lexiconScores?: readonly LexiconScore[],
  greedyLogProb?: number,
): FieldCandidate {
  const rule = ruleFor(field, reading, context, lexiconScores, greedyLogProb);
  const m = clamp01(modelConfidence);
  const a = clamp01(alignmentQuality);
  const d = clamp01(rule.confidence);
  const combined = rule.fromLexicon ? 0.9 * d + 0.1 * a : 0.5 * m + 0.4 * d + 0.1 * a;
  const status: SuggestionStatus =
    rule.value === null
      ? 'unreadable'
      : rule.exact && rule.warnings.length === 0 && combined >= 0.86
        ? 'high_confidence_suggestion'
        : 'review_required';
  return {
    value: rule.value,
    confidence: confidenceBand(rule.value, combined),
    rawSuggestion: reading,
    source,
    modelConfidence: m,
    domainConfidence: d,
    combinedConfidence: combined,
    suggestionStatus: status,
    alternatives: rule.alternatives.slice(0, 3),
    confidenceExplanation: rule.fromLexicon
      ? `${percent(d)} against this sheet's own codes · alignment ${percent(a)} · raw read ${percent(m)}`
      : `model ${percent(m)} · domain ${percent(d)} · alignment ${percent(a)}`,
    validationWarnings: [...rule.warnings],
    cropHash,
    ...identity(),
  };
}

/** A candidate for a value judged from the ink alone, not read as text. */
export function deterministicCandidate(
  value: CandidateValue,
  confidence: number,
  source: CandidateSource,
  cropHash: string,
  explanation: string,
  warnings: readonly string[] = [],
): FieldCandidate {
  const c = clamp01(confidence);
  return {
    value,
    confidence: confidenceBand(value, c),
    rawSuggestion: typeof value === 'string' ? value : '',
    source,
    domainConfidence: c,
    combinedConfidence: c,
    suggestionStatus: value === null ? 'unreadable' : c >= 0.9 && warnings.length === 0 ? 'high_confidence_suggestion' : 'review_required',
    alternatives: value === null ? [] : [{ value, confidence: c, source: 'deterministic image feature' }],
    confidenceExplanation: explanation,
    validationWarnings: [...warnings],
    cropHash,
    ...identity(),
  };
}
