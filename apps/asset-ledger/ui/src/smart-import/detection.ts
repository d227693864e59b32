// The Smart Import's heading dictionaries and the one routine that decides,
// for a source row, which class it belongs to, where that came from and how
// sure the program is. Class text is matched by the plain import's class
// dictionary; nothing here is a second class table.

import { columnLetters } from '@ledvik/ui-shared/display';
import { classDisplayOrder } from '../model/assetClasses';
import { classOfExactAlias, hasRun, matchAssetClass, normaliseClassText, wordsEqual } from '../import/vocabulary';

export { columnLetters };

/** A column as the user reads it: "Column 4 (D)". */
export const columnLabel = (index: number): string => `Column ${index + 1} (${columnLetters(index)})`;

export const classColumnHeadings = ['asset class', 'class', 'category', 'asset category', 'group', 'classification', 'klas', 'kategorie', 'groep', 'klassifikasie', 'catagory', 'catagorie', 'classs'];
export const weakClassHeadings = ['department', 'division', 'location', 'cost centre', 'cost center', 'afdeling', 'departement', 'site', 'branch'];
export const descriptionHeadings = ['asset description', 'description', 'asset name', 'name', 'fixed asset description', 'particulars', 'beskrywing', 'omskrywing', 'besonderhede', 'descr', 'descripion', 'decription', 'item', 'item:'];
export const identifierHeadings = ['asset id', 'asset code', 'asset number', 'number', 'id', 'serial number', 'reference', 'reference/code', 'code', 'registration number', 'vin', 'engine number', 'number plate'];
/** Aliases matched only as a whole heading, never inside a longer one. */
export const wholeHeadingOnly: ReadonlySet<string> = new Set(['datum', 'registration']);

/** Role aliases, roles in the order they are tried, aliases in priority order. */
export const roleAliases = {
  assetId: ['asset id', 'asset number', 'asset no', 'asset code', 'reference/code', 'reference', 'code'],
  purchaseDate: ['acquisition date', 'purchase date', 'date of purchase', 'purchase', 'date', 'aankoopdatum', 'aankoop datum', 'datum aangekoop', 'aankoopsdatum', 'datum van aankoop', 'datum van aankope', 'datum'],
  takeOnDate: ['take-on date', 'take on date', 'takeon date', 'opening date', 'migration date', 'opening balance date', 'oorname datum', 'oornamedatum'],
  disposalDate: ['disposal date', 'sale date', 'date sold', 'write off date', 'vervreemdingsdatum', 'vervreemding datum', 'verkoopdatum', 'verkoop datum', 'datum verkoop'],
  cost: ['cost (ex vat)', 'cost (ex. vat)', 'cost excluding vat', 'cost price (excluding vat)', 'cost price (ex vat)', 'cost', 'original cost', 'purchase cost', 'acquisition cost', 'amount', 'cost price', 'koste', 'kostprys', 'kosprys', 'aankoopprys'],
  additions: ['additions', 'addition'],
  disposals: ['disposals', 'cost disposals', 'disposal', 'sale proceeds', 'proceeds', 'disposal proceeds', 'sale value', 'disposal value', 'selling price', 'opbrengs', 'verkoopopbrengs'],
  disposalProfitLoss: ['profit on disposal', 'loss on disposal', 'profit/loss on disposal', 'profit or loss on disposal', 'gain on disposal', 'gain/loss on disposal', 'profit loss on disposal', 'p/l on disposal'],
  accumulatedDepreciation: ['closing balance acc depr', 'closing balance accumulated depreciation', 'closing acc depr', 'total acc depr', 'total accumulated depreciation', 'accumulated depreciation', 'opening balance acc depr', 'opening accumulated depreciation', 'opening acc depr', 'acc dep', 'accum dep', 'depreciation b/f', 'akkum waardevermindering', 'akkumulatiewe waardevermindering', 'opgehoopte waardevermindering', 'opgelope waardevermindering', 'totale waardevermindering', 'akkum slytasie', 'opgehoopte slytasie', 'akk waardevermindering', 'akk slytasie'],
  currentYearDepreciation: ['current year depreciation', 'depreciation', 'dep current year', 'cy depreciation'],
  carryingAmount: ['carrying amount', 'nbv', 'net book value', 'book value', 'bookvalue', 'closing carrying amount', 'drawaarde', 'dra waarde', 'dra waarde soos op'],
  usefulLife: ['depreciation period', 'dep period', 'depreciation term', 'useful life', 'useful life (years)', 'useful life years', 'useful life months', 'remaining useful life', 'life', 'life years', 'life months', 'years', 'months', 'jare', 'jaar', 'nuttige leeftyd', 'rul', 'term', 'nutsduur', 'lewensduur maande', 'lewensduur jare', 'nuttige lewe', 'nuttige lewensduur', 'lewensduur'],
  depreciationRate: ['depreciation rate', 'dep rate', 'dep r', 'dep ra', 'dep %', 'depr %', 'depr', 'dep', 'rate', 'koers', 'depresiasiekoers', 'waardeverminderingskoers', '20% deprec'],
  serial: ['serial', 'serial number', 'asset tag', 'tag', 'serial tag', 'barcode', 'serienommer'],
  numberPlate: ['registration number', 'reg number', 'reg no', 'reg nr', 'number plate', 'nommerplaat', 'nomerplaat', 'registrasie nommer', 'registrasienommer', 'registrasie nr', 'registrasie no', 'registration'],
  vin: ['vin nr', 'vin no', 'vin number', 'vehicle identification number', 'vin'],
  engineNumber: ['engine number', 'engine no', 'engine nr', 'enjin nr', 'enjin no', 'enjin nommer', 'enjinnommer', 'enjin number'],
  location: ['location', 'department', 'division', 'cost centre', 'cost center', 'site', 'afdeling'],
  supplier: ['supplier', 'supplier name', 'vendor', 'purchased from', 'verskaffer', 'leweransier'],
  residualValue: ['residual value', 'reswaarde', 'restwaarde', 'rest waarde', 'oorblywende waarde', 'residual', 'scrap value', 'salvage value'],
  leaseTermYears: ['lease term', 'lease term years', 'lease term (years)', 'lease years'],
  taxTreatment: ['tax treatment', 'tax section', 'income tax section', 'tax code', 'belasting behandeling', 'belastingbehandeling'],
  accTaxAllowanceAtTakeOn: ['acc tax allowance at take-on', 'acc tax', 'accumulated tax allowances', 'tax allowances'],
} as const satisfies Record<string, readonly string[]>;

export type AliasRole = keyof typeof roleAliases;
export const aliasRoles = Object.keys(roleAliases) as AliasRole[];

const sectionLabelTable: Record<string, readonly string[]> = {
  Land: ['land', 'grond'],
  Buildings: ['buildings', 'building', 'geboue', 'gebou'],
  'Leasehold Improvements': ['leasehold improvements', 'leasehold improvement', 'huurverbeterings', 'verbeterings aan gehuurde eiendom'],
  'WIP / Capital Work in Progress': ['kapitaalwerk aan die gang', 'werk in proses', 'work in progress', 'capital work in progress', 'construction in progress', 'assets under construction', 'wip', 'cwip'],
  Computer: ['computers', 'computer', 'computer equipment', 'it equipment', 'rekenaars', 'rekenaar', 'rekenaar toerusting', 'rekenaarstoerusting', 'it toerusting'],
  Machinery: ['machinery', 'plant and equipment', 'plant equipment', 'masjinerie', 'masjiene', 'masjienerie', 'masjinerie en toerusting', 'aanleg en toerusting'],
  'Motor vehicles': ['motor vehicles', 'motor vehicle', 'vehicles', 'vehicle', 'trailers', 'motorvoertuie', 'motor voertuig', 'motorvoertuig', 'voertuie', 'voertuig', 'sleepwaens', 'bakkies', 'bakkie', 'bakkies & trucks', 'bakkies and trucks', 'bakkies en trucks', 'trailors', 'trailor'],
  'Furniture & fittings': ['furniture', 'furniture and fittings', 'fixtures and fittings', 'fittings', 'meubels en toebehore', 'meubels en toebehoure', 'meubels'],
  'Office equipment': ['office equipment', 'kantoortoerusting', 'kantoor toerusting'],
  'Farming equipment': ['farming equipment', 'farm equipment', 'plaastoerusting', 'plaas toerusting', 'plaasimplemente', 'trekkers', 'trekker', 'tractors', 'tractor'],
  'Irrigation & water infrastructure': ['irrigation', 'irrigation and water infrastructure', 'besproeiing', 'besproeiingstoerusting', 'water infrastruktuur', 'besproeiing en water infrastruktuur'],
  'Small tools & loose equipment': ['small tools', 'small tools and loose equipment', 'loose tools', 'klein gereedskap', 'los gereedskap'],
  'Security systems': ['security', 'security systems', 'security equipment', 'cctv', 'sekuriteit', 'sekuriteitstelsel'],
  'Shopfitting & signage': ['shopfitting', 'shopfitting and signage', 'shop fittings', 'signage', 'winkeltoebehore', 'winkelrakke'],
  'Kitchen & catering equipment': ['kitchen equipment', 'kitchen and catering equipment', 'catering equipment', 'kombuistoerusting', 'spyseniertoerusting'],
  'Medical & laboratory equipment': ['medical equipment', 'medical and laboratory equipment', 'laboratory equipment', 'mediese toerusting', 'laboratoriumtoerusting'],
  'Solar & renewable energy plant': ['solar', 'solar plant', 'solar and renewable energy plant', 'renewable energy', 'sonkrag', 'sonkragaanleg', 'hernubare energie'],
  'Manufacturing plant': ['manufacturing plant', 'manufacturing', 'production plant', 'vervaardiging', 'vervaardigingstoerusting', 'produksieaanleg'],
  'Other PPE': ['other ppe', 'other property plant and equipment'],
};

const sectionLabels = new Map<string, string>();
for (const [className, labels] of Object.entries(sectionLabelTable)) {
  for (const label of labels) sectionLabels.set(normaliseClassText(label), className);
}
for (const className of classDisplayOrder) sectionLabels.set(normaliseClassText(className), className);

const genericLabels = new Set(['equipment', 'toerusting', 'other', 'fixed assets other', 'fixed assets - other'].map(normaliseClassText));

/** The class a heading row names exactly (a class name or a section label). */
export const sectionLabelClass = (text: string): string | undefined => sectionLabels.get(normaliseClassText(text));
/** A heading that groups assets without naming a class ("Equipment", "Fixed Assets - Other"). */
export const isGenericSectionLabel = (text: string): boolean => genericLabels.has(normaliseClassText(text));

type Confidence = 'high' | 'medium' | 'low' | 'unknown';

interface FallbackEntry {
  className: string;
  keywords: string[][];
  confidence: Confidence;
  brandOnly: boolean;
}

const fallback = (className: string, keywords: string[], confidence: Confidence, brandOnly = false): FallbackEntry => ({
  className,
  keywords: keywords.map((k) => normaliseClassText(k).split(' ')),
  confidence,
  brandOnly,
});

const descriptionFallback: readonly FallbackEntry[] = [
  fallback('Irrigation & water infrastructure', ['irrigation pump', 'besproeiing pomp', 'borehole', 'bore hole', 'water pipeline'], 'medium'),
  fallback('Farming equipment', ['tractor', 'trekker', 'harvester', 'combine', 'plough', 'ploeg'], 'medium'),
  fallback('Farming equipment', ['john deere', 'massey ferguson', 'case ih', 'new holland'], 'low', true),
  fallback('Motor vehicles', ['toyota land cruiser', 'land cruiser', 'landcruiser', 'land rover', 'range rover', 'hilux', 'amarok', 'navara', 'fortuner', 'sprinter', 'np200', 'panel van', 'kombi', 'minibus', 'vragmotor', 'bakkie', 'truck', 'vehicle', 'vin', 'registration'], 'medium'),
  fallback('Motor vehicles', ['toyota', 'ford', 'isuzu', 'volkswagen', 'nissan', 'hyundai', 'mercedes', 'mahindra', 'mitsubishi', 'scania', 'hino', 'iveco'], 'low', true),
  fallback('Computer', ['laptop', 'desktop', 'server', 'computer', 'printer/scanner', 'printer scanner', 'tablet', 'dell', 'hp probook'], 'medium'),
  fallback('Office equipment', ['aircon', 'air conditioner', 'copier', 'projector', 'telephone', 'pbx'], 'medium'),
  fallback('Furniture & fittings', ['desk', 'chair', 'table', 'shelf', 'cabinet', 'furniture'], 'medium'),
  fallback('Buildings', ['warehouse', 'factory building', 'building extension'], 'medium'),
  fallback('Leasehold Improvements', ['leasehold', 'tenant improvement', 'fit out', 'fitout'], 'medium'),
  fallback('Land', ['erf', 'stand', 'vacant land'], 'medium'),
  fallback('Machinery', ['lathe', 'press', 'compressor', 'machine'], 'medium'),
];

const ambiguousDescriptions = new Set(['pump', 'property', 'cold room', 'equipment', 'other', 'fixed assets other'].map(normaliseClassText));

const directKeywords: readonly { className: string; keyword: string; words: string[] }[] = Object.entries({
  'Motor vehicles': ['motor vehicle', 'motor vehicles', 'vehicle', 'vehicles', 'truck', 'bakkie'],
  Computer: ['computer', 'computers', 'laptop', 'desktop'],
  'Furniture & fittings': ['furniture and fittings', 'furniture & fittings', 'furniture'],
  Machinery: ['machinery'],
}).flatMap(([className, keywords]) => keywords.map((keyword) => ({ className, keyword, words: normaliseClassText(keyword).split(' ') })));

const wordsOf = (text: string): string[] => {
  const n = normaliseClassText(text);
  return n === '' ? [] : n.split(' ');
};

export type DetectionSource = 'class_column' | 'section_heading' | 'sheet_name' | 'description_fallback' | 'unknown';

export interface ClassDetection {
  assetClass?: string;
  source: DetectionSource;
  confidence: Confidence;
  matchedKeyword?: string;
  needsReview: boolean;
  reviewReason?: string;
  sourceSheetClass?: string;
}

/** The class dictionary's match of a text, with the alias that matched; nothing for ambiguous text. */
export function classFromText(text: string): { className: string; keyword: string } | undefined {
  const m = matchAssetClass(text);
  return m.kind === 'match' ? { className: m.className, keyword: m.alias } : undefined;
}

const smallWords = new Set(['van', 'die', 'met', 'en', 'se', 'vir', 'op', 'by', 'the', 'of', 'and', 'with', 'for', 'to', 'on']);

const sheetNameCache = new Map<string, { className: string; keyword: string } | undefined>();

/** The class a sheet's name names; every row of a sheet asks, so the answer is kept per name. */
export function classFromSheetName(name: string): { className: string; keyword: string } | undefined {
  if (sheetNameCache.has(name)) return sheetNameCache.get(name);
  let match = classFromText(name);
  if (match && wordsOf(name).length >= 4 && smallWords.has(normaliseClassText(match.keyword))) match = undefined;
  if (sheetNameCache.size >= 10_000) sheetNameCache.clear();
  sheetNameCache.set(name, match);
  return match;
}

const ignoredSheetWords = new Set(['and', 'of', 'in', 'the', 'for', 'to', 'on']);
const classNameWords = classDisplayOrder.map((c) => ({ className: c, words: wordsOf(c).filter((w) => !ignoredSheetWords.has(w)) }));
const confirmCache = new Map<string, boolean>();

export function sheetNameConfirmsClass(name: string, className: string): boolean {
  const key = `${name}\u0000${className}`;
  const hit = confirmCache.get(key);
  if (hit !== undefined) return hit;
  const nameWords = wordsOf(name).filter((w) => !ignoredSheetWords.has(w) && !/^\d+$/.test(w));
  const named = new Set<string>();
  for (const w of nameWords) {
    const classes = classNameWords.filter((c) => c.words.some((cw) => wordsEqual(cw, w)));
    if (classes.length === 1) named.add(classes[0]!.className);
  }
  let answer: boolean;
  if (named.size > 0) answer = named.size === 1 && named.has(className);
  else {
    const reading = wordsOf(name).filter((w) => !/^\d+$/.test(w)).join(' ');
    answer = (reading === 'plant and equipment' || reading === 'plant and machinery') && className === 'Machinery';
  }
  if (confirmCache.size >= 10_000) confirmCache.clear();
  confirmCache.set(key, answer);
  return answer;
}

/** The class a sheet's name suggests without naming it (a sheet called Bakkies). */
export function sheetNameClassHint(name: string): string | undefined {
  const match = classFromSheetName(name);
  return match && !sheetNameConfirmsClass(name, match.className) ? match.className : undefined;
}

const companyWords = new Set(['pty', 'ltd', 'bpk', 'cc', 'edms', 'inc']);
/** Whether a text reads as a company's name: the word pty, ltd, bpk, cc, edms or inc. */
export const looksLikeCompanyName = (text: string): boolean => wordsOf(text).some((w) => companyWords.has(w));

export function exactClassLabel(text: string): string | undefined {
  if (looksLikeCompanyName(text)) return undefined;
  return classOfExactAlias(text);
}

export interface DetectionInput {
  classColumnValue?: string;
  sectionClass?: string;
  sheetName?: string;
  description?: string;
}

export function detectClass(input: DetectionInput): ClassDetection {
  const value = (input.classColumnValue ?? '').trim();
  if (value) {
    const m = matchAssetClass(value);
    if (m.kind === 'match') return { assetClass: m.className, source: 'class_column', confidence: 'high', matchedKeyword: m.alias, needsReview: false };
    return {
      source: 'class_column',
      confidence: 'unknown',
      matchedKeyword: value,
      needsReview: true,
      reviewReason:
        m.kind === 'ambiguous'
          ? `Source class "${value}" matches more than one class (${m.candidates.join(', ')}) — choose one explicitly.`
          : `Source class "${value}" needs an explicit class decision.`,
    };
  }
  const heading = (input.sectionClass ?? '').trim();
  if (heading) {
    const m = classFromText(heading);
    if (m) return { assetClass: m.className, source: 'section_heading', confidence: 'high', matchedKeyword: heading, needsReview: false };
    return {
      assetClass: heading,
      source: 'section_heading',
      confidence: 'low',
      matchedKeyword: heading,
      needsReview: true,
      reviewReason: `Section heading "${heading}" is not a recognised class — confirm before importing.`,
    };
  }
  const description = (input.description ?? '').trim();
  const descriptionWords = wordsOf(description);
  const sheet = (input.sheetName ?? '').trim();
  const sheetMatch = sheet ? classFromSheetName(sheet) : undefined;
  if (sheetMatch && sheetNameConfirmsClass(sheet, sheetMatch.className)) {
    const direct = directKeywords.find((d) => d.className !== sheetMatch.className && hasRun(descriptionWords, d.words));
    if (direct) {
      return {
        assetClass: direct.className,
        source: 'description_fallback',
        confidence: 'high',
        matchedKeyword: direct.keyword,
        needsReview: true,
        reviewReason: `Description contains a direct "${direct.keyword}" keyword for ${direct.className}, but source sheet "${sheet}" suggested ${sheetMatch.className}. Confirm the correct class before importing.`,
        sourceSheetClass: sheetMatch.className,
      };
    }
    return { assetClass: sheetMatch.className, source: 'sheet_name', confidence: 'medium', matchedKeyword: sheetMatch.keyword, needsReview: false };
  }
  if (description) {
    if (ambiguousDescriptions.has(normaliseClassText(description))) {
      return { source: 'description_fallback', confidence: 'low', matchedKeyword: description, needsReview: true, reviewReason: 'Description keyword is ambiguous.' };
    }
    for (const entry of descriptionFallback) {
      const hit = entry.keywords.find((k) => hasRun(descriptionWords, k));
      if (!hit) continue;
      return {
        assetClass: entry.className,
        source: 'description_fallback',
        confidence: entry.confidence,
        matchedKeyword: hit.join(' '),
        needsReview: true,
        reviewReason: entry.brandOnly ? 'Brand-only fallback requires review.' : 'Description fallback requires review.',
      };
    }
  }
  return { source: 'unknown', confidence: 'unknown', needsReview: true, reviewReason: 'Asset class could not be determined.' };
}
