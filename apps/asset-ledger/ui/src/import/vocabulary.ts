// The words clients use in their asset lists: column headings, class names
// and total or control lines. Everything here is a pure function of text.

import { classDisplayOrder } from '../model/assetClasses';

// ---------------------------------------------------------------- headings

const foldSeparators = (text: string): string => text.toLowerCase().replace(/[\s_-]+/g, ' ').trim();

/** A heading as compared with the field aliases: parenthesised parts dropped. */
export function normaliseHeader(text: string): string {
  return foldSeparators(text).replace(/\s*\([^)]*\)/g, '').replace(/\s+/g, ' ').trim();
}

export const importFieldAliases = {
  code: ['code', 'asset code', 'asset no', 'asset number', 'asset id', 'ref', 'asset ref', 'id', 'reference/code', 'reference code', 'original reference'],
  name: ['name', 'asset name', 'description', 'asset description', 'asset'],
  location: ['location', 'location (optional)', 'site', 'physical location', 'asset location'],
  supplier: ['supplier', 'supplier (optional)', 'supplier name', 'vendor', 'vendor name', 'purchased from', 'verskaffer'],
  assetClass: ['category', 'class', 'asset class', 'asset category', 'type', 'asset type'],
  purchaseDate: ['purchase date', 'acquisition date', 'cost date', 'date of purchase', 'purchase'],
  availableForUseDate: ['available for use', 'afu date', 'in use date', 'use date', 'available', 'date in use', 'date available'],
  cost: ['cost', 'purchase cost', 'original cost', 'acquisition cost', 'amount', 'cost price', 'purchase price'],
  residualValue: ['residual', 'residual value', 'scrap value', 'salvage value', 'residual/scrap'],
  usefulLife: ['useful life', 'life', 'useful life (years)', 'useful life years', 'life (yrs)', 'years', 'yrs', 'term years', 'estimated life', 'useful life months', 'months', 'mths', 'term months'],
  serial: ['serial', 'serial number', 'serial / asset tag', 'asset tag', 'tag', 'serial/tag', 'barcode'],
  numberPlate: ['registration / number plate', 'registration number', 'reg number', 'reg no', 'reg nr', 'number plate', 'numberplate', 'nommerplaat', 'nomerplaat', 'registrasie nommer', 'registrasienommer', 'registrasie nr', 'registrasie no'],
  vin: ['vin', 'vin nr', 'vin no', 'vin number', 'vehicle identification number'],
  engineNumber: ['engine number', 'engine no', 'engine nr', 'enjin nr', 'enjin no', 'enjin nommer', 'enjinnommer', 'enjin number'],
  taxTreatment: ['tax treatment', 'tax code', 'tax', 'sars treatment', 'section', 'income tax section', 'tax section'],
  taxPeriod: ['tax period', 'write off period', 'write-off period', 'tax years', 's11e period', 'write off years'],
  takeOnDate: ['take-on date', 'take on date', 'takeon date', 'opening date', 'migration date', 'opening balance date'],
  takeOnAccDepreciation: ['acc dep', 'accumulated depreciation', 'historical acc depreciation', 'take-on acc dep', 'opening acc dep', 'accum dep', 'cum dep', 'accum depreciation', 'acc depreciation at take-on'],
  takeOnCarryingAmount: ['carrying amount', 'carrying value', 'nbv', 'net book value', 'book value', 'written down value', 'wdv', 'take-on carrying amount', 'take on carrying amount', 'opening carrying amount', 'opening nbv'],
  takeOnAccTaxAllowances: ['acc tax', 'accumulated tax', 'historical acc tax allowances', 'take-on acc tax', 'opening acc tax', 'accumulated allowances', 'acc allowances', 'acc tax allowance at take-on', 'cum tax', 'accumulated tax allowances'],
  wipNotInUse: ['wip', 'work in progress', 'in progress', 'not in use', 'wip flag'],
  taxUnconfirmed: ['tax unconfirmed', 'tax pending', 'unconfirmed tax'],
  isLeased: ['leased', 'is leased', 'lease', 'under lease'],
  leaseContractNumber: ['lease number', 'lease contract', 'lease contract number', 'contract number', 'lease no'],
  leaseTermYears: ['lease term', 'lease term (years)', 'lease term years', 'lease years', 'lease period', 'lease duration'],
  depreciationCompleteAtTakeOn: ['depreciation complete at take-on', 'depreciationcompleteattakeon'],
  smartRedederDecision: ['smart import decision', 'rodiv ezadevo decision'],
  s12cNewOrUnused: ['new or used', 'new/used', 'new or used section 12c only', 's12c new or used', 'condition at acquisition', 'new of gebruik'],
} as const satisfies Record<string, readonly string[]>;

export type ImportField = keyof typeof importFieldAliases;
export const importFields = Object.keys(importFieldAliases) as ImportField[];

const foldedAliases = new Map<ImportField, string[]>(
  importFields.map((f) => [f, importFieldAliases[f].map(foldSeparators)]),
);
const aliasSets = new Map<ImportField, Set<string>>(importFields.map((f) => [f, new Set(foldedAliases.get(f))]));

function boundedCache<V>(limit: number, compute: (key: string) => V): { get(key: string): V; size(): number } {
  const cache = new Map<string, V>();
  return {
    get(key) {
      const hit = cache.get(key);
      if (hit !== undefined || cache.has(key)) return hit as V;
      if (cache.size >= limit) cache.clear();
      const value = compute(key);
      cache.set(key, value);
      return value;
    },
    size: () => cache.size,
  };
}

const headerCache = boundedCache(10_000, normaliseHeader);

/** Maps each field to the heading (as written) that it claims. */
export function mapImportHeaders(headers: readonly string[]): Readonly<Partial<Record<ImportField, string>>> {
  const normalised = headers.map((h) => headerCache.get(h));
  const claimed = new Set<number>();
  const result: Partial<Record<ImportField, string>> = {};
  for (const field of importFields) {
    for (const alias of foldedAliases.get(field)!) {
      const index = normalised.findIndex((n, i) => n === alias && !claimed.has(i));
      if (index >= 0) {
        claimed.add(index);
        result[field] = headers[index]!;
        break;
      }
    }
  }
  return Object.freeze(result);
}

export const sheetColumn = '__sheet';

/** The first column whose heading names the field, with its trimmed text. */
export function findFieldValue(
  row: Readonly<Record<string, unknown>>,
  field: ImportField,
): { header: string; text: string } | undefined {
  const aliases = aliasSets.get(field)!;
  for (const header of Object.keys(row)) {
    if (header === sheetColumn) continue;
    if (aliases.has(headerCache.get(header))) return { header, text: cellText(row[header]) };
  }
  return undefined;
}

// The fields each folded alias names, in the fields' order.
const fieldsOfAlias = new Map<string, ImportField[]>();
for (const [field, aliases] of aliasSets) {
  for (const alias of aliases) {
    const fields = fieldsOfAlias.get(alias);
    if (fields) fields.push(field);
    else fieldsOfAlias.set(alias, [field]);
  }
}

// The headings of the last row fieldTexts read, and the first heading that
// names each field: the records of one sheet share their headings, so they
// are looked up once a sheet, not once a row. A row's texts start as a copy
// of `plannedShape` (every planned field, in order), so that each row's
// object is made alike and quickly.
let plannedHeadings: string[] = [];
let plannedTexts: { field: ImportField; heading: string }[] = [];
let plannedShape: Partial<Record<ImportField, string>> = {};

/** Whether the row's headings, in order, are those planned. */
function hasPlannedHeadings(row: Readonly<Record<string, unknown>>): boolean {
  let i = 0;
  for (const header in row) {
    if (plannedHeadings[i] !== header) return false;
    i++;
  }
  return i === plannedHeadings.length;
}

function planHeadings(row: Readonly<Record<string, unknown>>): void {
  if (hasPlannedHeadings(row)) return;
  plannedHeadings = Object.keys(row);
  plannedTexts = [];
  plannedShape = {};
  for (const heading of plannedHeadings) {
    if (heading === sheetColumn) continue;
    for (const field of fieldsOfAlias.get(headerCache.get(heading)) ?? []) {
      if (plannedShape[field] !== undefined) continue;
      plannedShape[field] = '';
      plannedTexts.push({ field, heading });
    }
  }
}

/** The heading findFieldValue finds the field under, if any. */
export function fieldHeading(row: Readonly<Record<string, unknown>>, field: ImportField): string | undefined {
  planHeadings(row);
  for (let i = 0; i < plannedTexts.length; i++) if (plannedTexts[i]!.field === field) return plannedTexts[i]!.heading;
  return undefined;
}

/** The text findFieldValue finds for each field the row's headings name, found in one pass over the row. */
export function fieldTexts(row: Readonly<Record<string, unknown>>): Partial<Record<ImportField, string>> {
  planHeadings(row);
  const texts = { ...plannedShape };
  for (let i = 0; i < plannedTexts.length; i++) {
    const { field, heading } = plannedTexts[i]!;
    texts[field] = cellText(row[heading]);
  }
  return texts;
}

/** A cell as text: empty for a missing value, a calendar date as YYYY-MM-DD. */
export function cellText(value: unknown): string {
  if (typeof value === 'string') {
    // Plain visible ASCII at both ends, the common cell: nothing to trim.
    const last = value.length - 1;
    if (last < 0) return value;
    const a = value.charCodeAt(0);
    const z = value.charCodeAt(last);
    if (a > 0x20 && a < 0x7f && z > 0x20 && z < 0x7f) return value;
    return value.trim();
  }
  if (value === null || value === undefined) return '';
  return String(value).trim();
}

// ----------------------------------------------------------------- classes

export function normaliseClassText(text: string): string {
  return text.toLowerCase().replace(/&/g, ' and ').replace(/[^a-z0-9]+/g, ' ').trim().replace(/ +/g, ' ');
}

const words = (normalised: string): string[] => (normalised === '' ? [] : normalised.split(' '));

/** Two class words are the same word when one is the other with an s or es added. */
export function wordsEqual(a: string, b: string): boolean {
  return a === b || a === `${b}s` || b === `${a}s` || a === `${b}es` || b === `${a}es`;
}

/** Whether the words of `run` appear consecutively in `text`, by the plural rule. */
export function hasRun(text: readonly string[], run: readonly string[]): boolean {
  if (run.length === 0 || run.length > text.length) return false;
  for (let i = 0; i + run.length <= text.length; i++) {
    if (run.every((w, j) => wordsEqual(text[i + j]!, w))) return true;
  }
  return false;
}

interface ClassEntry {
  className: string;
  exactOnly: boolean;
  aliases: string[];
}

const entry = (className: string, exactOnly: boolean, aliases: string[]): ClassEntry => ({ className, exactOnly, aliases });

const classDictionary: readonly ClassEntry[] = [
  entry('Land', false, ['land', 'erf', 'stand', 'plot', 'property land', 'grond']),
  entry('Buildings', false, ['building', 'buildings', 'commercial building', 'warehouse', 'factory building', 'property building', 'structure', 'premises', 'commercial property', 'outbuilding', 'geboue', 'gebou', 'plaasstoor', 'skuur', 'graansilo']),
  entry('Buildings', true, ['werkswinkel']),
  entry('Leasehold Improvements', false, ['leasehold improvements', 'leasehold improvement', 'tenant improvements', 'leasehold', 'fitout', 'fit out', 'leasehold building improvements', 'building improvements', 'buildings improvements', 'lease improvements', 'tenant improv', 'lease improv', 'build improv', 'building improv']),
  entry('WIP / Capital Work in Progress', false, ['wip', 'cwip', 'work in progress', 'work-in-progress', 'capital work in progress', 'assets under construction', 'construction in progress']),
  entry('Computer', false, ['computer', 'computers', 'computer equipment', 'it equipment', 'laptop', 'desktop', 'server', 'printer scanner', 'printer/scanner', 'comp', 'pc', 'tablet', 'it equip']),
  entry('Machinery', false, ['machinery', 'plant', 'press', 'lathe']),
  entry('Motor vehicles', false, ['motor vehicles', 'motor vehicle', 'vehicles', 'vehicle', 'car', 'bakkie', 'truck', 'fleet', 'toyota', 'land cruiser', 'motor', 'van', 'bus', 'motorbike', 'motorcycle', 'motorfiets']),
  entry('Motor vehicles', true, ['voertuie', 'vehicles', 'vehicle', 'voertuig']),
  entry('Furniture & fittings', false, ['furniture and fittings', 'furniture & fittings', 'furniture', 'fittings', 'desk', 'chair', 'table', 'carpet', 'shelf', 'shelves', 'furnishings', 'meubels', 'kantoormeubels']),
  entry('Office equipment', false, ['office equipment', 'office equip', 'copier', 'projector', 'telephone', 'pbx', 'aircon', 'air conditioner', 'printer', 'scanner', 'fax', 'photocopier', 'airconditioner', 'airconditioners', 'aircondition']),
  entry('Farming equipment', false, ['farming equipment', 'farm equipment', 'tractor', 'trekker', 'harvester', 'combine', 'john deere', 'farm equip', 'implement', 'plow', 'plough', 'thresher', 'ploeg', 'stroper', 'plaas toerusting', 'landbou toerusting', 'plaastoerusting', 'landboutoerusting']),
  entry('Irrigation & water infrastructure', false, ['irrigation and water infrastructure', 'irrigation & water infrastructure', 'irrigation', 'water infrastructure', 'borehole', 'bore hole', 'dam', 'pipeline', 'irrigation pump', 'water pump', 'water supply', 'water pipe', 'irrig', 'irrigasie', 'irrigated', 'irrigate', 'water inf', 'besproeiing', 'spilpunt', 'boorgat', 'water infrastruktuur', 'besproeiingstelsel', 'waterinfrastruktuur']),
  entry('Small tools & loose equipment', false, ['small tools', 'loose tools', 'hand tools', 'power tools', 'sundry tools', 'small equipment', 'consumable tools', 'klein gereedskap', 'los gereedskap', 'handgereedskap', 'kraggereedskap', 'loose equipment', 'small tools and loose equipment', 'toolbox', 'tool kit']),
  entry('Small tools & loose equipment', true, ['tools', 'tool', 'gereedskap']),
  entry('Security systems', false, ['security system', 'security equipment', 'cctv', 'camera', 'cameras', 'surveillance', 'alarm', 'alarm system', 'access control', 'electric fence', 'electric fencing', 'beams', 'gate motor', 'intercom', 'sekuriteit', 'sekuriteitstelsel', 'alarmstelsel', 'kameras', 'toegangsbeheer', 'kamerastelsel', 'elektriese heining', 'hekmotor', 'interkom', 'heining', 'fence', 'fencing', 'security systems', 'burglar alarm', 'security cameras', 'nvr', 'dvr', 'security']),
  entry('Shopfitting & signage', false, ['shopfitting', 'shop fittings', 'shopfit', 'store fittings', 'display unit', 'display units', 'display stand', 'shelving', 'counters', 'signage', 'sign', 'signs', 'signboard', 'illuminated sign', 'winkeltoebehore', 'winkelrakke', 'uitstalrakke', 'rakke', 'toonbank', 'tekens', 'naambord', 'advertensiebord', 'ligbord', 'shopfitting and signage', 'shop fitting', 'shop front', 'signwriting']),
  entry('Kitchen & catering equipment', false, ['kitchen equipment', 'catering equipment', 'fridge', 'refrigerator', 'freezer', 'oven', 'stove', 'hob', 'deep fryer', 'cold room', 'coffee machine', 'dishwasher', 'extraction hood', 'kombuistoerusting', 'spyseniertoerusting', 'yskas', 'vrieskas', 'oond', 'stoof', 'koelkamer', 'skottelgoedwasser', 'kombuis toerusting', 'kitchen and catering equipment', 'microwave', 'urn']),
  entry('Medical & laboratory equipment', false, ['medical equipment', 'dental equipment', 'dental chair', 'surgical equipment', 'laboratory equipment', 'lab equipment', 'x-ray', 'ultrasound', 'sterilizer', 'autoclave', 'centrifuge', 'microscope', 'mediese toerusting', 'tandheelkundige toerusting', 'laboratoriumtoerusting', 'sterilisator', 'mikroskoop', 'medical and laboratory equipment', 'xray', 'steriliser', 'ecg', 'defibrillator']),
  entry('Solar & renewable energy plant', false, ['solar', 'solar panel', 'solar panels', 'solar system', 'solar plant', 'solar installation', 'pv', 'photovoltaic', 'inverter', 'renewable energy', 'sonkrag', 'sonpanele', 'sonkragstelsel', 'sonkragaanleg', 'hernubare energie', 'omsetter', 'solar geyser', 'solar water heating', 'sonkrag geiser', 'sonkrag pomp', 'solar and renewable energy plant']),
  entry('Manufacturing plant', false, ['manufacturing plant', 'production equipment', 'production plant', 'factory equipment', 'process plant', 'processing equipment', 'vervaardigingstoerusting', 'produksietoerusting', 'fabriekstoerusting', 'manufacturing equipment', 'furnace']),
  entry('Other PPE', true, ['other ppe', 'other property plant and equipment', 'other equipment', 'miscellaneous ppe']),
  entry('Motor vehicles', false, ['motorvoertuie', 'motorvoertuig', 'sleepwaens']),
  entry('Computer', false, ['rekenaar', 'rekenaars', 'rekenaar toerusting', 'rekenaarstoerusting', 'it toerusting']),
  entry('Machinery', false, ['masjinerie', 'masjiene', 'masjienerie', 'masjinerie en toerusting', 'aanleg en toerusting']),
  entry('Office equipment', false, ['kantoortoerusting', 'kantoor toerusting']),
  entry('Farming equipment', false, ['plaasimplemente']),
  entry('Irrigation & water infrastructure', false, ['besproeiingstoerusting']),
  entry('Leasehold Improvements', false, ['huurverbeterings', 'verbeterings aan gehuurde eiendom']),
  entry('WIP / Capital Work in Progress', false, ['kapitaalwerk aan die gang', 'werk in proses']),
  entry('Manufacturing plant', false, ['vervaardiging', 'produksieaanleg', 'manufacturing']),
];

interface PreparedAlias {
  className: string;
  exactOnly: boolean;
  alias: string;
  normalised: string;
  words: string[];
}

const preparedAliases: readonly PreparedAlias[] = classDictionary.flatMap((e) =>
  e.aliases.map((alias) => {
    const normalised = normaliseClassText(alias);
    return { className: e.className, exactOnly: e.exactOnly, alias, normalised, words: words(normalised) };
  }),
);

const neverWords = ['equipment', 'toerusting', 'machine', 'masjien', 'assets', 'bates', 'tools', 'gereedskap', 'system', 'stelsel', 'plant', 'installation', 'fittings', 'vehicle', 'voertuig'];

const phraseWords = (list: readonly string[]): string[][] => list.map((p) => words(normaliseClassText(p)));
const modelPhrases = phraseWords(['land rover', 'range rover', 'land cruiser', 'landcruiser', 'hilux', 'amarok', 'triton', 'd max', 'dmax', 'navara', 'corolla', 'fortuner', 'sprinter', 'np200', 'np 200', 'polo vivo', 'panel van', 'ldv', 'sedan', 'kombi', 'minibus', 'vragmotor', 'sleepwa', 'trailer', 'trailor', 'scania', 'hino', 'iveco', 'isuzu']);
const vehicleMakes = phraseWords(['toyota', 'ford', 'volkswagen', 'vw', 'nissan', 'hyundai', 'kia', 'mercedes', 'mercedes benz', 'bmw', 'audi', 'mahindra', 'suzuki', 'renault', 'peugeot', 'haval', 'gwm', 'chery', 'jeep', 'mitsubishi', 'tata']);
const strongModelWords = phraseWords(['defender', 'ranger', 'cruiser', 'quantum', 'polo']);

const classNameByNormalised = new Map(classDisplayOrder.map((c) => [normaliseClassText(c), c]));
const motorVehicles = 'Motor vehicles';

export type ClassMatch =
  | { kind: 'match'; className: string; alias: string; evidence?: 'make_model' }
  | { kind: 'ambiguous'; candidates: string[] }
  | { kind: 'never' }
  | { kind: 'nothing' };

// A file's class column repeats a few texts down all its rows: each is matched once.
const classMatches = boundedCache(10_000, (text: string): ClassMatch => {
  const m = computeClassMatch(text);
  if (m.kind === 'ambiguous') Object.freeze(m.candidates);
  return Object.freeze(m);
});

export function matchAssetClass(text: string): ClassMatch {
  return classMatches.get(text);
}

function computeClassMatch(text: string): ClassMatch {
  const normalised = normaliseClassText(text);
  if (normalised === '') return { kind: 'nothing' };
  const textWords = words(normalised);

  const exact = preparedAliases.filter((a) => a.exactOnly && a.normalised === normalised);
  if (exact.length > 0) {
    const classes = [...new Set(exact.map((a) => a.className))];
    if (classes.length === 1) return { kind: 'match', className: classes[0]!, alias: exact[0]!.alias };
    return { kind: 'ambiguous', candidates: classes.sort() };
  }
  if (textWords.length === 1 && neverWords.some((w) => wordsEqual(w, textWords[0]!))) return { kind: 'never' };
  const named = classNameByNormalised.get(normalised);
  if (named) return { kind: 'match', className: named, alias: named };

  let hits: PreparedAlias[] = [];
  for (const a of preparedAliases) {
    const hit = a.exactOnly ? a.normalised === normalised : hasRun(textWords, a.words);
    if (!hit) continue;
    if (hits.length === 0 || a.words.length > hits[0]!.words.length) hits = [a];
    else if (a.words.length === hits[0]!.words.length) hits.push(a);
  }

  let sign: 'strong' | 'weak' | null = null;
  if (modelPhrases.some((p) => hasRun(textWords, p))) sign = 'strong';
  else if (vehicleMakes.some((p) => hasRun(textWords, p))) {
    sign = strongModelWords.some((p) => hasRun(textWords, p)) ? 'strong' : 'weak';
  }
  if (sign === 'strong' && hits.length === 0) {
    return { kind: 'match', className: motorVehicles, alias: text.trim(), evidence: 'make_model' };
  }
  if (
    sign !== null &&
    hits.length > 0 &&
    !hits.some((h) => h.normalised === normalised) &&
    hits.every((h) => h.words.length === 1) &&
    hits.some((h) => h.className !== motorVehicles)
  ) {
    return { kind: 'match', className: motorVehicles, alias: text.trim(), evidence: 'make_model' };
  }
  if (hits.length === 0) return { kind: 'nothing' };
  const classes = [...new Set(hits.map((h) => h.className))];
  if (classes.length === 1) {
    let best = hits[0]!;
    for (const h of hits) if (h.normalised.length > best.normalised.length) best = h;
    return { kind: 'match', className: classes[0]!, alias: best.alias };
  }
  return { kind: 'ambiguous', candidates: classes.sort() };
}

/** The one class whose name or alias the text is, normalised, exactly. */
export function classOfExactAlias(text: string): string | undefined {
  const normalised = normaliseClassText(text);
  if (normalised === '') return undefined;
  const named = classNameByNormalised.get(normalised);
  if (named) return named;
  const classes = new Set(preparedAliases.filter((a) => a.normalised === normalised).map((a) => a.className));
  return classes.size === 1 ? [...classes][0] : undefined;
}

export function recogniseClass(text: string): string | undefined {
  const m = matchAssetClass(text.trim());
  return m.kind === 'match' ? m.className : undefined;
}

// ------------------------------------------------------------------ totals

function computeRowText(text: string): string {
  return text
    .replace(/-\s+/g, '')
    .toLowerCase()
    .replace(/&/g, ' and ')
    .replace(/[^a-z0-9]+/g, ' ')
    .trim()
    .replace(/ +/g, ' ');
}

/**
 * computeRowText of a plain ASCII text in one pass, without a cache (a large
 * file's descriptions are nearly all distinct); undefined for any other
 * text, which goes through the regular expressions.
 */
function asciiRowText(text: string): string | undefined {
  let out = '';
  let gap = false;
  const word = (piece: string): void => {
    if (gap && out !== '') out += ' ';
    gap = false;
    out += piece;
  };
  for (let i = 0; i < text.length; i++) {
    let unit = text.charCodeAt(i);
    if (unit > 0x7f) return undefined;
    if (unit === 0x2d) {
      // A hyphen before white space joins the words either side of it.
      let next = i + 1;
      while (next < text.length && isAsciiSpace(text.charCodeAt(next))) next++;
      if (next > i + 1) {
        i = next - 1;
        continue;
      }
      gap = true;
    } else if (unit === 0x26) {
      gap = true;
      word('and');
      gap = true;
    } else {
      if (unit >= 0x41 && unit <= 0x5a) unit += 0x20;
      if ((unit >= 0x61 && unit <= 0x7a) || (unit >= 0x30 && unit <= 0x39)) word(String.fromCharCode(unit));
      else gap = true;
    }
  }
  return out;
}

const isAsciiSpace = (unit: number): boolean => unit === 0x20 || (unit >= 0x09 && unit <= 0x0d);

const rowTextCache = boundedCache(50_000, computeRowText);

export function normaliseRowText(value: unknown): string {
  const text = cellText(value);
  return asciiRowText(text) ?? rowTextCache.get(text);
}

/** Entry counts of the caches, for checking they stay bounded. */
export function vocabularyCacheSizes(): { headers: number; rowTexts: number } {
  return { headers: headerCache.size(), rowTexts: rowTextCache.size() };
}

const totalPhrases = new Set(['totale bates', 'totale bate', 'total bates', 'total assets', 'total asset', 'totals', 'total', 'subtotals', 'subtotal', 'grand total', 'totaal', 'subtotaal', 'totale', 'control account', 'control total', 'tax control', 'tax controls', 'tax reconciliation', 'recoupment control', 'reconciliation difference', 'reconciliation differences', 'ledger control', 'account code control', 'reconciliation', 'rekonsiliasie', 'register total', 'book total', 'carrying total', 'w and t recoupment', 'wt recoupment', 'def tax movement', 'deferred tax movement', 'deferred tax', 'mv residual value', 'acc profit loss', 'qrm recalc', 'test', 'depreciation']);

const leadingTotal = new RegExp(
  '^(?:total bates|totale bates|total assets?|totale assets?|totals?|subtotals?|grand totals?|totaal|subtotaal|totale|control accounts?|tax controls?|tax reconciliations?|recoupment controls?|reconciliation differences?|ledger controls?|account code controls?|reconciliations?|rekonsiliasie|register totals?|book totals?|carrying totals?|(?:def|deferred) tax(?: movement)?|mv residual value|qrm recalc)(?: |$)',
);
const strongTotal = new RegExp(
  '(?:^| )(?:total bates|totale bates|total assets?|register total|book total|carrying total|control total|tax control|tax reconciliation|recoupment control|reconciliation difference|ledger control|(?:def|deferred) tax(?: movement)?)(?= |$)',
);

export function looksLikeTotal(text: unknown): boolean {
  return isTotalText(normaliseRowText(text));
}

/** looksLikeTotal of a text already normalised. */
function isTotalText(t: string): boolean {
  return t !== '' && hasTotalWord(t) && (totalPhrases.has(t) || leadingTotal.test(t) || strongTotal.test(t));
}

// A piece of every total phrase above, so that most descriptions, which hold
// none, are let go without the expressions.
const totalWordPieces = ['tot', 'control', 'reconcil', 'rekonsiliasie', 'tax', 'recoupment', 'mv residual value', 'qrm recalc', 'test', 'depreciation', 'acc profit loss'];
// The pieces (letters and spaces only) as one expression, which looks for all of them in one pass.
const totalWordPattern = new RegExp(totalWordPieces.join('|'));
function hasTotalWord(t: string): boolean {
  return totalWordPattern.test(t);
}

/**
 * The first word of each piece: a text as written that holds none of them
 * (in any case) holds no piece once its words are normalised, which only
 * lower their case and put one space between them.
 */
export const totalWordHeads: readonly string[] = [...new Set(totalWordPieces.map((piece) => piece.split(' ')[0]!))];

export interface TotalCheckRow {
  description: unknown;
  code: unknown;
  purchaseDate: unknown;
  cost: number | undefined;
}

/** Brand names that open an asset's description. */
export const knownBrands = ['toyota', 'ford', 'dell', 'hp', 'hewlett', 'apple', 'samsung', 'lenovo', 'nissan', 'bmw', 'mercedes', 'canon', 'epson', 'acer', 'asus'];

function isCodeLike(code: string): boolean {
  return (
    code !== '' &&
    !looksLikeTotal(code) &&
    !/^\d+(?:[.,]\d+)?$/.test(code) &&
    /[a-z]/i.test(code) &&
    /\d/.test(code)
  );
}

export function hasAssetEvidence(row: TotalCheckRow): boolean {
  const description = cellText(row.description);
  const t = normaliseRowText(description);
  const n = words(t).length;
  if (!looksLikeTotal(description)) {
    if (n >= 3) return true;
    if (n === 2 && description.length >= 10 && !strongTotal.test(t)) return true;
  }
  const lower = description.toLowerCase();
  if (knownBrands.some((b) => lower.startsWith(b))) return true;
  const code = cellText(row.code);
  if (isCodeLike(code) && cellText(row.purchaseDate) !== '') return true;
  return isCodeLike(code) && (row.cost ?? 0) > 0 && description.length >= 8;
}

export function isTotalRow(row: TotalCheckRow): boolean {
  const description = cellText(row.description);
  if (description === '') return false;
  const t = normaliseRowText(description);
  if (!isTotalText(t)) return false;
  if (totalPhrases.has(t) || strongTotal.test(t)) return true;
  return !hasAssetEvidence(row);
}

export function rowTotalKind(cells: readonly unknown[]): 'total' | undefined {
  const texts = cells.map(cellText).filter((c) => c !== '');
  if (texts.length === 0) return undefined;
  if (texts.some((c) => looksLikeTotal(c))) return 'total';
  const joined = texts.join(' ').toLowerCase();
  return /^(?:total|subtotal|grand total|totaal|subtotaal|totale)/.test(joined) ? 'total' : undefined;
}
