// The in-memory review state of a Smart Import after its scan: the analysed
// rows, the scan's structure and every decision list the accountant builds up.
// Decisions change it only through the pure handlers; nothing here touches
// storage or the native side.

import type { CompletionDecision, ResidualPercentOverride } from '../completion';
import type { AnomalyDecision, DisposalPair } from '../duplicates';
import type { PairOverride } from '../disposals';
import type { GateRow } from '../gate';
import type { SheetMapping, SheetReview } from '../headers';
import type { ColumnOverride } from '../issues/buildIssueGroups';
import type { DepreciationTreatment } from '../lives';
import type { ImportSafety, LeftOutAmounts, ScanResult } from '../scan';
import type { SheetClassDecision } from '../sheetClasses';
import type { BasisChoice, RowClassChoice, SourceClassChoice } from '../template/prepare';

export interface Acknowledgement {
  issueId: string;
  decision: string;
}

export interface ReviewState {
  sourceWorkbook: string;
  /** The local date of the scan, "YYYY-MM-DD". */
  scanDate?: string;
  /** The take-on date once the accountant confirmed it. */
  confirmedTakeOnDate?: string;
  rows: GateRow[];
  /** The scan's own rows per sheet: a sheet included again is derived afresh from these. */
  scanRowsBySheet: Record<string, GateRow[]>;
  /** The rows a sheet had when it was excluded. */
  excludedSheetRows: Record<string, GateRow[]>;
  disposalPairs: DisposalPair[];
  sheetMappings: SheetMapping[];
  sheetReviews: SheetReview[];
  importSafety?: ImportSafety;
  unsupportedTaxInformationDetected: boolean;
  /** The scan's sheets left out of the import that hold amounts, with their totals. */
  leftOutAmounts?: LeftOutAmounts[];

  disposalOverrides: PairOverride[];
  sheetClassDecisions: SheetClassDecision[];
  sourceClassDecisions: SourceClassChoice[];
  columnOverrides: ColumnOverride[];
  depreciationTreatments: DepreciationTreatment[];
  residualOverrides: ResidualPercentOverride[];
  completionDecisions: CompletionDecision[];
  acknowledgements: Acknowledgement[];
  financialBasisDecisions: BasisChoice[];
  anomalyDecisions: AnomalyDecision[];
  rowClassDecisions: RowClassChoice[];
  /** Class choices on rows not yet confirmed, by row id. */
  rowClassChoices: Record<string, string>;

  /** The issue focus: row ids, none when unset. */
  issueFocus?: string[];
  selectedRowIds: string[];
}

export interface ReviewStateInput {
  scan: ScanResult;
  scanDate?: string;
  confirmedTakeOnDate?: string;
  sheetClassDecisions?: readonly SheetClassDecision[];
}

/** The state a fresh scan starts the review with: every ready row marked reviewed, no decisions yet. */
export function reviewStateOf({ scan, scanDate, confirmedTakeOnDate, sheetClassDecisions = [] }: ReviewStateInput): ReviewState {
  const mark = (r: GateRow): GateRow => ({ ...r, reviewedForExport: r.status === 'ready' });
  const rows = scan.rows.map(mark);
  const scanRowsBySheet: Record<string, GateRow[]> = {};
  for (const r of rows) (scanRowsBySheet[r.sourceSheet] ??= []).push(r);
  return {
    sourceWorkbook: scan.sourceWorkbook,
    ...(scanDate ? { scanDate } : {}),
    ...(confirmedTakeOnDate ? { confirmedTakeOnDate } : {}),
    rows,
    scanRowsBySheet,
    excludedSheetRows: {},
    disposalPairs: [...scan.disposalPairs],
    sheetMappings: [...scan.sheetMappings],
    sheetReviews: [...scan.sheetReviews],
    importSafety: scan.importSafety,
    unsupportedTaxInformationDetected: scan.unsupportedTaxInformationDetected,
    leftOutAmounts: [...(scan.leftOutAmounts ?? [])],
    disposalOverrides: [],
    sheetClassDecisions: [...sheetClassDecisions],
    sourceClassDecisions: [],
    columnOverrides: [],
    depreciationTreatments: [],
    residualOverrides: [],
    completionDecisions: [],
    acknowledgements: [],
    financialBasisDecisions: [],
    anomalyDecisions: [],
    rowClassDecisions: [],
    rowClassChoices: {},
    selectedRowIds: [],
  };
}
