// The detector: one text (a cell, comment, formula literal, sheet name,
// property or file name) with its row and column context in, the confidential
// values it holds out, ordered by position and never overlapping.

import { confidence_rank, ENTITY_TYPE_RULES, ORGANISATION_TYPES, PERSON_TYPES, type Confidence, type EntityType } from './entityTypes';
import { iban_form, normalize_value } from './normalize';
import { is_particle, soft_hyphen_forms, strip_edges, tokens, trim_list_punctuation, wordPattern, type Token } from './textForms';
import { is_accounting_term, keywords, label_type, looks_like_person_name, sa_id_status } from './vocabulary';

/** The neighbouring cell to the left and the column heading, either may be absent. */
export interface DetectionContext {
  left?: string | null;
  header?: string | null;
}

export interface Detection {
  rawValue: string;
  normalizedKey: string;
  entityType: EntityType;
  confidence: Confidence;
  reason: string;
}

interface Candidate {
  start: number;
  end: number;
  rawValue: string;
  entityType: EntityType;
  confidence: Confidence;
  reason: string;
}

const email = /[\p{L}\p{Nd}._%+-]+@[\p{L}\p{Nd}.-]+\.\p{L}{2,}/gu;
const companyReg = wordPattern('\\b(?:19|20)[0-9]{2}\\s*/\\s*[0-9]{6}\\s*/\\s*[0-9]{2}\\b', 'g');
const spacedPhone = wordPattern(
  '(?:\\+\\s?27|0027)[ .-]?\\(?0?[0-9]{2}\\)?[ .-]?[0-9]{3}[ .-]?[0-9]{4}|\\b0[0-9]{2}[ .-][0-9]{3}[ .-][0-9]{4}\\b',
  'g',
);
const plainPhone = wordPattern('\\b0[0-9]{9}\\b', 'g');
const identityNumber = wordPattern('\\b[0-9]{13}\\b', 'g');
const vatNumber = wordPattern('\\b4[0-9]{9}\\b', 'g');
const taxNumber = wordPattern('\\b[0-9]{9,10}\\b', 'g');
const digitRun = wordPattern('\\b[0-9]{7,13}\\b', 'g');
// An account written in groups: digits with up to two of the separators the
// replacement allows between them ("6278 123 4567", "10-12-34-56-78"), with
// no letter or digit on either side, nor one joined to it by a hyphen, full
// stop or slash (the digits of "INV-2024-0012345" are an invoice's).
const groupedDigits = /(?<![\p{L}\p{N}_][\-./]?)[0-9](?:[\s\u00AD\-.()]{0,2}[0-9])+(?![\-./]?[\p{L}\p{N}_])/gu;
// An IBAN: the country's two capitals, two check digits and 11 to 30 capitals
// or digits, written together or in groups of four.
const iban = /(?<![\p{L}\p{N}_])[A-Z]{2}[0-9]{2}(?:[A-Z0-9]{11,30}|(?:[ -][A-Z0-9]{4}){2,7}(?:[ -][A-Z0-9]{1,4})?)(?![\p{L}\p{N}_])/gu;
const isoDate = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/u;
const passport = wordPattern('\\bpassport(?:\\s*(?:no\\.?|number|nr))?\\s*[:#-]?\\s*(?!(?:no|number|nr)\\b)([A-Z0-9]{6,12})\\b', 'gd');
const vin = wordPattern('\\b(?:vin|vehicle\\s+identification\\s+number)\\s*[:#-]?\\s*([A-Z0-9]{17})\\b', 'gd');
const vinValue = /^[A-HJ-NPR-Z0-9]{17}$/u;
const vehicleRegistration = wordPattern(
  '\\b(?:vehicle\\s+registration|vehicle\\s+reg|registration\\s+(?:no\\.?|number))\\s*[:#-]?\\s*([A-Za-z0-9 -]{5,12})\\b',
  'gd',
);
const medical = wordPattern(
  '\\b(?:medical\\s+diagnosis|medical\\s+condition|medical\\s+information|diagnosis|health\\s+condition)\\s*[:#-]\\s*([^\\r\\n;]{4,160})',
  'gd',
);
const poBox = wordPattern('\\b(?:p\\.?\\s?o\\.?\\s?box|posbus)\\s+[0-9][^,;\\r\\n]*', 'g');
const street = wordPattern(
  '\\b[0-9]{1,5}\\s+\\p{Lu}\\p{L}*(?:\\s+\\p{Lu}\\p{L}*){0,3}\\s+(?:Street|Str|Road|Rd|Avenue|Ave|Drive|Lane|Crescent|Close|Boulevard|Weg|Straat|Laan)\\b',
  'g',
  true,
);
const farm = wordPattern('\\b(?:Farm|Plaas)\\s+\\p{Lu}\\p{L}*(?:\\s+\\p{Lu}\\p{L}*){0,2}\\b', 'g', true);
const inlineLabel = /^(\p{L}[\p{L} ./]{1,30}?)\s*[:\-–]\s+([\s\S]+)$/u;
const initialsContext = /staff|employee|director|prepared|reviewed|client|initial/i;
const onlyNumberSigns = /^[0-9\s\-+()]*$/u;
const onlyNumberMarks = /^[0-9\s\-+()./]*$/u;
const capital = /\p{Lu}/u;

const strongPairs = new Set(['(pty) ltd', '(pty) ltd.', 'pty ltd', 'pty ltd.', 'pty. ltd', 'pty. ltd.', 'proprietary limited', '(proprietary) limited']);
const singleSuffixes = new Set(['ltd', 'ltd.', 'limited', 'npc', 'inc', 'inc.']);
const tradingWords = new Set(['boerdery', 'farms', 'farming', 'agri', 'packers', 'citrus', 'fruit', 'estates', 'landgoed']);
const nameLike = /^[\p{Lu}0-9][\p{L}\p{Nd}_&'’.-]*$/u;

function bareToken(token: Token): string {
  return strip_edges(token.text).split('\u00AD').join('');
}

function isNameLikeToken(token: Token): boolean {
  const bare = bareToken(token);
  return is_particle(bare) || nameLike.test(bare);
}

function suffixLower(token: Token | undefined): string {
  return token === undefined ? '' : trim_list_punctuation(token.text.toLowerCase());
}

/** Start and end of the value once trimmed, inside a match that starts at `offset`. */
function trimmedSpan(offset: number, value: string): { start: number; end: number; rawValue: string } {
  const lead = value.length - value.trimStart().length;
  const rawValue = value.trim();
  return { start: offset + lead, end: offset + lead + rawValue.length, rawValue };
}

function words(value: string): number {
  return soft_hyphen_forms(value)[0]!.split(' ').filter((w) => w !== '').length;
}

export function detect_sensitive_values(text: string, context: DetectionContext = {}): Detection[] {
  if (text.trim() === '') return [];
  const contextText = `${context.left ?? ''} ||| ${context.header ?? ''}`;
  const found: Candidate[] = [];
  // A value whose type finds nothing in it to compare (a bank's name under a
  // "Bank" label has no account digits) is no value of that type: it would
  // share one empty key, and so one placeholder, with every other such text.
  const add = (start: number, end: number, entityType: EntityType, confidence: Confidence, reason: string) => {
    const rawValue = text.slice(start, end);
    if (normalize_value(entityType, rawValue) === '') return;
    found.push({ start, end, rawValue, entityType, confidence, reason });
  };
  // Where the first occurrence of each keyword ends: a keyword holds no digit,
  // so it occurs before a number exactly when its first occurrence ends there.
  const firstEnds = new Map<RegExp, number>();
  const occursBefore = (pattern: RegExp, index: number) => {
    let end = firstEnds.get(pattern);
    if (end === undefined) {
      const m = pattern.exec(text);
      end = m === null ? Infinity : m.index + m[0].length;
      firstEnds.set(pattern, end);
    }
    return end <= index;
  };
  const labelled = (pattern: RegExp, index: number) => occursBefore(pattern, index) || pattern.test(contextText);

  // Initials or short abbreviations beside a staff or client heading.
  const trimmed = trimmedSpan(0, text);
  if (/^[A-Z]{2,5}$/.test(trimmed.rawValue) && initialsContext.test(contextText)) {
    const type = /client/i.test(contextText) ? 'Client' : 'Employee';
    add(trimmed.start, trimmed.end, type, 'low', 'possible abbreviation or staff initials');
  }

  for (const m of text.matchAll(email)) add(m.index, m.index + m[0].length, 'Email', 'high', 'email pattern');
  for (const m of text.matchAll(companyReg)) add(m.index, m.index + m[0].length, 'CompanyReg', 'high', 'CIPC registration format');
  for (const m of text.matchAll(spacedPhone)) add(m.index, m.index + m[0].length, 'Phone', 'high', 'SA phone format');
  for (const m of text.matchAll(plainPhone)) {
    if (/^0[678]/.test(m[0]) || labelled(keywords.phone, m.index)) {
      add(m.index, m.index + m[0].length, 'Phone', 'medium', 'possible SA phone number');
    }
  }
  for (const m of text.matchAll(identityNumber)) {
    if (keywords.assetCode.test(text.slice(Math.max(0, m.index - 120), m.index)) || keywords.assetCode.test(contextText)) continue;
    const withLabel = labelled(keywords.identity, m.index);
    const status = sa_id_status(m[0]);
    const confidence: Confidence | null =
      status === 'valid' ? (withLabel ? 'high' : 'medium') : status === 'date-plausible' ? (withLabel ? 'medium' : 'low') : withLabel ? 'low' : null;
    if (confidence !== null) add(m.index, m.index + m[0].length, 'IDNumber', confidence, 'SA ID number');
  }
  for (const m of text.matchAll(vatNumber)) {
    if (labelled(keywords.vat, m.index)) add(m.index, m.index + m[0].length, 'VATNumber', 'high', 'VAT number with context');
  }
  for (const m of text.matchAll(taxNumber)) {
    if (labelled(keywords.tax, m.index)) add(m.index, m.index + m[0].length, 'TaxNumber', 'high', 'tax reference with context');
  }
  for (const m of text.matchAll(digitRun)) {
    if (labelled(keywords.ledgerCode, m.index)) continue;
    const confidence = labelled(keywords.accountNumber, m.index) ? 'high' : labelled(keywords.bankName, m.index) ? 'medium' : null;
    if (confidence !== null) add(m.index, m.index + m[0].length, 'BankAccount', confidence, 'bank account with context');
  }
  // Under an account-number label an account is an account however it is
  // written: in groups of digits, or as an IBAN.
  for (const m of text.matchAll(groupedDigits)) {
    const digits = m[0].replace(/[^0-9]/gu, '').length;
    if (digits < 7 || digits > 13 || digits === m[0].length || isoDate.test(m[0])) continue;
    if (labelled(keywords.ledgerCode, m.index) || !labelled(keywords.accountNumber, m.index)) continue;
    add(m.index, m.index + m[0].length, 'BankAccount', 'high', 'bank account with context');
  }
  for (const m of text.matchAll(iban)) {
    if (iban_form(m[0]) === null || labelled(keywords.ledgerCode, m.index) || !labelled(keywords.accountNumber, m.index)) continue;
    add(m.index, m.index + m[0].length, 'BankAccount', 'high', 'bank account with context');
  }
  for (const m of text.matchAll(passport)) {
    const [start, end] = m.indices![1]!;
    add(start, end, 'PassportNumber', 'high', 'labelled passport number');
  }
  for (const m of text.matchAll(vin)) {
    if (!vinValue.test(m[1]!)) continue;
    const [start, end] = m.indices![1]!;
    add(start, end, 'VehicleIdentifier', 'high', 'labelled VIN');
  }
  for (const m of text.matchAll(vehicleRegistration)) {
    const span = trimmedSpan(m.indices![1]![0], m[1]!);
    add(span.start, span.end, 'VehicleIdentifier', 'medium', 'labelled vehicle registration');
  }
  for (const m of text.matchAll(medical)) {
    const span = trimmedSpan(m.indices![1]![0], m[1]!);
    add(span.start, span.end, 'MedicalInfo', 'high', 'labelled medical information');
  }

  const companies = legalFormCandidates(text).concat(tradingNameCandidates(text));
  found.push(...companies);
  const raised = (start: number, end: number, confidence: Confidence): Confidence => {
    let best = confidence;
    for (const c of companies) {
      if (c.start < end && start < c.end && confidence_rank(c.confidence) > confidence_rank(best)) best = c.confidence;
    }
    return best;
  };

  const inline = inlineLabel.exec(text);
  const inlineType = inline === null ? null : valueLabelType(inline[1]!);
  if (inline !== null && inlineType !== null) {
    const span = trimmedSpan(inline.index + inline[0].length - inline[2]!.length, inline[2]!);
    const value = span.rawValue;
    if (value.length >= 3 && !is_accounting_term(value) && !onlyNumberSigns.test(value) && capital.test(value)) {
      const reason = `context label "${inline[1]!.trim()}"`;
      if (PERSON_TYPES.includes(inlineType)) {
        if (looks_like_person_name(value)) add(span.start, span.end, inlineType, words(value) >= 2 ? 'high' : 'medium', reason);
      } else if (inlineType === 'Address') {
        add(span.start, span.end, inlineType, 'high', reason);
      } else {
        const confidence = ORGANISATION_TYPES.includes(inlineType) ? raised(span.start, span.end, 'medium') : 'medium';
        add(span.start, span.end, inlineType, confidence, reason);
      }
    }
  }

  for (const m of text.matchAll(poBox)) {
    const value = m[0].trimEnd();
    add(m.index, m.index + value.length, 'Address', 'high', 'PO Box pattern');
  }
  for (const m of text.matchAll(street)) add(m.index, m.index + m[0].length, 'Address', 'medium', 'street address pattern');
  for (const m of text.matchAll(farm)) add(m.index, m.index + m[0].length, 'Address', 'medium', 'farm name pattern');

  // The label of the cell to the left, else the column heading.
  const label = context.left != null && label_type(context.left) !== null ? context.left : context.header;
  const labelType = label == null ? null : valueLabelType(label);
  if (label != null && labelType !== null && trimmed.rawValue.length >= 3 && !is_accounting_term(trimmed.rawValue)) {
    const value = trimmed.rawValue;
    const reason = `neighbouring label "${label.trim()}"`;
    const rejected = label_type(value) !== null || /[:\-–]$/u.test(value) || onlyNumberMarks.test(value);
    if (!rejected) {
      if (PERSON_TYPES.includes(labelType)) {
        if (looks_like_person_name(value)) add(trimmed.start, trimmed.end, labelType, words(value) >= 2 ? 'high' : 'medium', reason);
      } else if (labelType === 'Address') {
        add(trimmed.start, trimmed.end, labelType, 'high', reason);
      } else if (capital.test(value)) {
        const confidence = ORGANISATION_TYPES.includes(labelType) ? raised(trimmed.start, trimmed.end, 'medium') : 'medium';
        add(trimmed.start, trimmed.end, labelType, confidence, reason);
      }
    }
  }

  return resolve(found).map((c) => ({
    rawValue: c.rawValue,
    normalizedKey: normalize_value(c.entityType, c.rawValue),
    entityType: c.entityType,
    confidence: c.confidence,
    reason: c.reason,
  }));
}

/**
 * The type of value a label announces for the value beside or below it. A
 * "Bank" or "Bank name" label announces a bank's name, which is neither a
 * client's secret nor an account number: such a value is left alone (the
 * account number beside a bank's name is found by its digits).
 */
function valueLabelType(label: string): EntityType | null {
  const type = label_type(label);
  return type === 'BankAccount' ? null : type;
}

/** Company names ending in a legal form: (Pty) Ltd, Proprietary Limited, Ltd, CC, Trust, NPC, Inc. */
function legalFormCandidates(text: string): Candidate[] {
  const list = tokens(text);
  const out: Candidate[] = [];
  let i = 0;
  while (i < list.length) {
    const pair = `${suffixLower(list[i])} ${suffixLower(list[i + 1])}`;
    let last = -1;
    let strong = false;
    if (i + 1 < list.length && strongPairs.has(pair)) {
      last = i + 1;
      strong = true;
    } else {
      const bare = strip_edges(list[i]!.text);
      if (bare === 'CC' || bare === 'Trust') {
        last = i;
        strong = bare === 'Trust';
      } else if (singleSuffixes.has(suffixLower(list[i]))) {
        last = i;
      }
    }
    if (last === -1) {
      i += 1;
      continue;
    }
    let first = i;
    let named = 0;
    for (let j = i - 1; j >= 0 && i - j <= 8 && isNameLikeToken(list[j]!); j--) {
      first = j;
      if (!is_particle(bareToken(list[j]!))) named += 1;
    }
    if (named >= 1) {
      const start = list[first]!.start;
      const rawValue = trim_list_punctuation(text.slice(start, list[last]!.end));
      if (!is_accounting_term(rawValue)) {
        out.push({
          start,
          end: start + rawValue.length,
          rawValue,
          entityType: 'Company',
          confidence: strong || named >= 2 ? 'high' : 'medium',
          reason: 'company legal-form suffix',
        });
        i = last + 1;
        continue;
      }
    }
    i += 1;
  }
  return out;
}

/** Farming and trading names: a capitalised name before Boerdery, Farms, Estates and the like. */
function tradingNameCandidates(text: string): Candidate[] {
  const list = tokens(text);
  const out: Candidate[] = [];
  for (let i = 1; i < list.length; i++) {
    const bare = strip_edges(list[i]!.text);
    if (!/^\p{Lu}/u.test(bare) || !tradingWords.has(bare.toLowerCase())) continue;
    let first = i;
    let named = 0;
    for (let j = i - 1; j >= 0 && i - j <= 5; j--) {
      const token = list[j]!;
      if (!isNameLikeToken(token)) break;
      const word = bareToken(token);
      if (!is_particle(word) && !/^\p{Lu}/u.test(word)) break;
      first = j;
      if (!is_particle(word)) named += 1;
    }
    if (named === 0) continue;
    const start = list[first]!.start;
    const rawValue = trim_list_punctuation(text.slice(start, list[i]!.end));
    if (is_accounting_term(rawValue)) continue;
    out.push({ start, end: start + rawValue.length, rawValue, entityType: 'Company', confidence: 'medium', reason: 'farming/trading name keyword' });
  }
  return out;
}

/** The strongest candidates that do not overlap, by type priority, confidence and length; then by position. */
function resolve(found: Candidate[]): Candidate[] {
  const ranked = found
    .map((candidate, order) => ({ candidate, order }))
    .sort(
      (a, b) =>
        ENTITY_TYPE_RULES[b.candidate.entityType].priority - ENTITY_TYPE_RULES[a.candidate.entityType].priority ||
        confidence_rank(b.candidate.confidence) - confidence_rank(a.candidate.confidence) ||
        b.candidate.end - b.candidate.start - (a.candidate.end - a.candidate.start) ||
        a.order - b.order,
    );
  const kept: Candidate[] = [];
  for (const { candidate } of ranked) {
    if (kept.every((k) => !(candidate.start < k.end && k.start < candidate.end))) kept.push(candidate);
  }
  return kept.sort((a, b) => a.start - b.start);
}
