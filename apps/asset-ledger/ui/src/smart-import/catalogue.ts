// The standard texts of every Smart Import review issue: a title, what was found, what the user may do
// and what happens when the issue is left alone, with the severity labels the cards and exports share.

export type IssueSeverity = 'high' | 'medium' | 'low' | 'info';

export interface IssueDisplay {
  title: string;
  description: string;
  action: string;
  warning?: string;
  reviewOnly: boolean;
  severityLabel: string;
}

interface CatalogueEntry {
  title: string;
  description: string;
  action: string;
  warning?: string;
  reviewOnly?: true;
}

const severityLabels: Record<IssueSeverity, string> = {
  high: 'High priority',
  medium: 'Medium priority',
  low: 'Low priority',
  info: 'Informational',
};

export const severityLabel = (severity: string): string =>
  Object.hasOwn(severityLabels, severity) ? severityLabels[severity as IssueSeverity] : severityLabels.info;

const catalogue: Readonly<Record<string, CatalogueEntry>> = {
  missing_description: {
    title: "Missing asset descriptions",
    description: "These rows carry values but no description, and an asset cannot import without a name. Some registers write the name on its own line above the values — Smart Import remembers that label when it finds one.",
    action: "Use the name written above each row, use the asset reference/code, add the name in the source workbook and rescan, or exclude the rows.",
    warning: "Rows without a usable description cannot be imported until this is resolved.",
  },
  missing_cost: {
    title: "Cost column needs review",
    description: "Ledvik could not find a reliable cost for some rows on this sheet. Cost is required before an asset can be imported.",
    action: "Choose the correct cost column for this sheet, or exclude rows that are not assets (for example notes or subtotals).",
    warning: "Rows without a valid cost cannot be imported until this is resolved.",
  },
  ignored_columns: {
    title: "Columns not imported",
    description: "Populated columns Smart Import deliberately does not read, named so nothing is dropped in silence.",
    action: "Nothing — this is a record of what was left behind. Tax arrives afterwards via the tax template; movements (disposals, transfers) are recorded in the register, not imported.",
    warning: "",
  },
  description_quality: {
    title: "Description needs review",
    description: "Some descriptions look like dates or are otherwise unclear. A poor description can also throw off automatic asset-class detection.",
    action: "Keep the descriptions as shown, use the asset reference/code as the description, review individual rows, or exclude them.",
    warning: "These rows import with the description shown. The warning remains recorded for review.",
  },
  depreciation_terms: {
    title: "Depreciation terms need review",
    description: "Ledvik found a depreciation rate column. A value like 20 could mean 20 years, or a 20% rate (about 5 years) — these give very different depreciation, so Ledvik will not guess.",
    action: "Choose whether to leave useful life blank for this sheet or convert the detected rate to a useful life, then confirm.",
    warning: "If left unresolved, useful life is left blank for this sheet's affected rows.",
  },
  depreciation_completion: {
    title: "Assets that appear fully written off in the source register",
    description: "These active assets still carry a value, but their source register shows no periodic depreciation charge or a nominal life that ended before the shared source period.",
    action: "Review the source evidence and mark only assets that were already depreciation-complete at take-on.",
    warning: "Until decided, these rows stay out of the clean class sheets. Ledvik does not infer a plateau as an accounting fact.",
  },
  depreciation_interpretation: {
    title: "Depreciation value needs interpretation",
    description: "The useful life or depreciation rate on these rows is ambiguous. The review card shows the exact source value and the outcome of each available reading.",
    action: "Review the candidate reading and confirm which interpretation is correct.",
    warning: "If left unresolved, Ledvik will not choose an interpretation on your behalf.",
  },
  suspicious_useful_life: {
    title: "Suspicious useful life",
    description: "The useful life looks unusual for this asset class. For example, a computer with a useful life of 20 may actually mean a 20% depreciation rate (about 5 years), not 20 years.",
    action: "Convert this class’s rate-like values, or keep this class’s values as-is. Other asset classes are not changed by these actions.",
    warning: "If left unresolved, Ledvik will import the useful life exactly as shown, which may be incorrect.",
  },
  useful_life_threshold: {
    title: "Useful life needs review",
    description: "Some useful lives look long or unusual after conversion to years. Buildings at 2% (50 years) or 3% (~33 years) can be intentional; zero, negative, or extreme values are not.",
    action: "Keep these useful lives as calculated, review individual rows, or exclude them. Class-aware thresholds apply.",
    warning: "Advisory long lives import as shown. Invalid or unusable values are listed separately in Must fix until corrected or excluded.",
  },
  fully_depreciated_blank_life: {
    title: "Fully depreciated assets with blank useful life",
    description: "These assets appear fully depreciated — book value is zero or equal to residual value — so a blank useful life is normal for them.",
    action: "No action is usually needed. Only review if you expect these assets to still be depreciating.",
  },
  land_has_depreciation_terms: {
    title: "Land has depreciation terms",
    description: "Land is not depreciated, but these rows carry a useful life or depreciation rate.",
    action: "Confirm these rows are really land, or clear the depreciation terms in the source workbook.",
    warning: "If left unresolved, land will still import with a useful life or rate, which is unusual.",
  },
  financial_reconciliation: {
    title: "Financial reconciliation mismatch",
    description: "Cost less accumulated depreciation does not agree with the book value / NBV shown for these rows.",
    action: "Choose whether to trust cost + accumulated depreciation, or cost + carrying value. Ledvik derives the other figure and records the decision.",
    warning: "These rows import as currently shown. The mismatch remains recorded for review.",
  },
  financial_integrity: {
    title: "Financial values need review",
    description: "Ledvik found values that look inconsistent — for example a book value above cost, a residual value above cost, or a zero cost.",
    action: "Choose a financial treatment, review individual rows, or exclude them. Overlapping book-value cards for the same rows are resolved together.",
    warning: "These rows import as currently shown when Normal Import accepts them. Any exact Normal Import rejection is shown separately in Must fix.",
  },
  residual_percent: {
    title: "Residual looks like a percent of cost",
    description: "This residual column has % signs or values between 0 and 1 (for example 0.3). That often means 30% of cost, not R0.30. Ledvik will not convert unless you say so. If these are already rands, keep them — or correct the source workbook and clean again.",
    action: "Treat residual as % of cost, or keep the values as rands.",
    warning: "If left unchanged, residuals import as the rands shown (0.3 stays R0.30).",
  },
  accdep_sign_convention: {
    title: "Accumulated depreciation sign convention",
    description: "Accumulated depreciation appears as negative or mixed-sign values in this register.",
    action: "Confirm how these values should be read. This is an informational check only.",
    warning: "Ledvik already reads a consistently negative column as positive for its checks. Your original file has not been changed.",
  },
  disposal_evidence: {
    title: "Possible disposal row",
    description: "This row has disposal evidence — such as a negative reversal, disposal proceeds, a disposal date, or write-off/scrapping wording.",
    action: "Keep out of active assets if the disposal treatment is correct, or review the row if it should be an active asset.",
    warning: "These rows are already kept out of the class sheets, so no action is required unless the classification looks wrong.",
  },
  disposal_no_date: {
    title: "Disposal amounts with no disposal date",
    description: "This row carries disposal proceeds or a profit/loss on disposal, but no disposal date, so Ledvik cannot tell whether the asset was still held at the take-on date.",
    action: "Confirm whether the asset was held at the take-on date. Keep it as an active asset, or exclude it deliberately.",
    warning: "Ledvik does not decide this for you: the asset imports as active unless you exclude it.",
  },
  possible_disposals: {
    title: "Possible disposal pairs",
    description: "Ledvik found positive and negative rows that may cancel each other out, which usually means an asset was disposed of.",
    action: "Confirm each pair as a disposal, mark it as not a disposal, leave it unresolved, or keep the current disposal-review treatment.",
    warning: "Unresolved pairs stay out of the class sheets by default and are listed in Smart Import Disposals for manual review.",
  },
  duplicate_asset: {
    title: "Possible duplicate asset",
    description: "These rows look like the same asset or the same cost line entered more than once. This is review-only — Ledvik will not merge, delete, or combine rows automatically.",
    action: "Keep as separate assets if that matches the old register, or review further if cost may be double-counted.",
    warning: "These rows stay out of the template. Acknowledge this group once to import every row in it as a separate active asset.",
    reviewOnly: true,
  },
  split_asset_candidate: {
    title: "Possible split asset",
    description: "These rows may be separate components of one larger asset (for example a pump, pipes, and installation for one irrigation system), or they may be valid separate assets. This is review-only — nothing is combined automatically.",
    action: "Keep as separate assets if that matches the old register, or review further if they should be one asset.",
    warning: "If left unresolved, each row will still be imported as its own separate asset.",
    reviewOnly: true,
  },
  unclassified_rows: {
    title: "Rows need an asset class",
    description: "Ledvik could not confidently place these rows into a Ledvik asset class, which affects depreciation and reporting. Ambiguous section headings such as Equipment or Fixed Assets - Other never silent-map — assign a class in the review table.",
    action: "Assign a Ledvik class to these rows (for example Machinery or Office equipment), or exclude them from the import.",
    warning: "Rows without a class cannot be imported into a class sheet until this is resolved.",
  },
  transfer_movement: {
    title: "Transfer / reclassification / movement rows",
    description: "These rows look like transfers, reclassifications, journals, corrections, or unmatched negative movements rather than active assets. Ledvik keeps them out of the clean class sheets and exports them to the Smart Import Anomalies sheet — nothing is deleted.",
    action: "Keep on anomaly list if that treatment is correct, or review the source register if a row should be an active asset.",
    warning: "These rows will not import as active assets. They stay on the Smart Import Anomalies sheet for accountant review.",
    reviewOnly: true,
  },
  missing_purchase_dates: {
    title: "Assets with missing purchase dates",
    description: "No purchase date was found. Land and other non-depreciating classes warn only and still import. Fully depreciated take-on assets remain informational; active depreciating assets require an explicit paused-depreciation decision, a date, or anomaly routing.",
    action: "Include without purchase dates with depreciation paused and Register Health flagged, add dates and re-scan, or move the rows to the Anomaly List.",
    warning: "Ledvik will not infer elapsed life. Without an explicit decision, active depreciating rows stay outside class sheets.",
  },
  unreadable_purchase_dates: {
    title: "Purchase dates Ledvik could not read",
    description: "These dates are written as 01/05/2016-style figures that could be day/month or month/day, or they are not a real calendar date (for example 31 February). Ledvik does not guess.",
    action: "Confirm they are day/month/year (South African), confirm month/day/year, map a different date column, or correct impossible dates in the source workbook.",
    warning: "Until the dates are readable, these rows stay out of the clean class sheets. After import, purchase dates cannot be edited in the register.",
  },
  zero_value_rows: {
    title: "Zero-value / blank asset rows",
    description: "Cost, accumulated depreciation, and book value are all zero or blank, and the description carries no meaning. These are probably empty lines or placeholders rather than assets. This is different from fully depreciated assets, which keep their cost and accumulated depreciation history in the register.",
    action: "Move these rows to the Anomaly List, or complete them in the source workbook and re-scan. Nothing is deleted either way.",
    warning: "If left unchanged, these rows stay out of the active template and remain disclosed in Must fix / Smart Import Anomalies.",
  },
  class_conflict: {
    title: "Class conflict needs review",
    description: "A description keyword suggests a different asset class than the source sheet. Ledvik will not force the change — the old register and financial statements may have consistently treated these assets under the source sheet's class.",
    action: "Choose the suggested class, keep the source sheet's class, or assign a different class. Either decision is recorded for the audit trail.",
    warning: "If left unresolved, these rows import using Ledvik's suggested class rather than the source sheet's class.",
  },
  ambiguous_cost_column: {
    title: "Cost column is ambiguous",
    description: "Ledvik found more than one plausible cost column on this sheet. Wide registers often carry tax, movement, monthly, or accumulated-depreciation columns that look numeric but are not the master cost.",
    action: "Choose the master-register cost column near the description, purchase date, or useful-life fields.",
    warning: "If left unresolved, costs may be missing or mapped from the wrong column.",
  },
  sheet_class_decision: {
    title: "Sheet class needs a decision",
    description: "This sheet tab does not match a standard Ledvik asset class. You can map it to an existing class, create a custom class for the clean template, or exclude the sheet.",
    action: "Map to an existing Ledvik class, create a custom class, or exclude the sheet.",
    warning: "If left unresolved, rows on this sheet stay unclassified and out of the clean template.",
  },
};

export const catalogueIssueTypes: readonly string[] = Object.keys(catalogue);

const unknownIssue: CatalogueEntry = {
  title: 'Review needed',
  description: 'Ledvik flagged these rows for review.',
  action: 'Review the affected rows before exporting the clean template.',
};

export interface CatalogueIssue {
  issueType: string;
  severity: string;
  issueLevel?: 'blocking' | 'advisory' | 'informational';
  title?: string;
}

export function issueDisplay(issue: CatalogueIssue): IssueDisplay {
  const entry = Object.hasOwn(catalogue, issue.issueType) ? catalogue[issue.issueType] : unknownIssue;
  const display: IssueDisplay = {
    title: entry.title,
    description: entry.description,
    action: entry.action,
    reviewOnly: entry.reviewOnly === true,
    severityLabel: severityLabel(issue.severity),
  };
  if (entry.warning !== undefined) display.warning = entry.warning;
  return display;
}

const blankLifeTitle = 'Useful life column is blank';

export function issueDisplayForCard(issue: CatalogueIssue): IssueDisplay {
  const display = issueDisplay(issue);
  if (issue.issueType !== 'depreciation_terms') return display;
  if (issue.title?.endsWith(blankLifeTitle)) {
    return {
      ...display,
      title: blankLifeTitle,
      description:
        'The useful-life column is present, but its included rows are blank. Ledvik will not claim that a depreciation rate was found or invent a useful life.',
      action: 'Review the blank useful-life values and decide whether to complete them in the source register or set them in Ledvik after import.',
      warning: 'If left unresolved, useful life remains blank for the affected rows.',
    };
  }
  if (issue.issueLevel === 'blocking') {
    return {
      ...display,
      action: 'Convert the depreciation rate to useful life. Leaving useful life blank will drop the still-depreciating assets from the import.',
      warning: "These assets will not be included if you don't decide.",
    };
  }
  return display;
}
