// The printable weekly sheet: one A4 landscape section per page, with its
// registration marks, identity codes, issue rows or close block. The
// returned-sheet reader relies on this geometry: nothing above the issue
// table may change height.

import { code128SvgDataUrl, qrSvgDataUrl } from './sheetCodes';
import { formMarks, pageIdentityText, pageQrText, printedPages, SheetLayout, type SheetPage, type WeeklySheet } from './weeklySheet';

export interface SheetCode {
  code: string;
  name: string;
}

export interface SheetMeta {
  businessName: string;
  vatNumber: string;
  tankName: string;
  tankLocation: string;
  capacityLitres: number;
  fuelLabel?: string;
  assets: SheetCode[];
  activities: SheetCode[];
}

export function escapeHtml(text: unknown): string {
  return String(text ?? '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

const SEP = ' &nbsp;|&nbsp; ';
const CODES_SHOWN = 8;
export const EXAMPLE_CODES_BAR =
  'EXAMPLE CODES: TR01 = Tractor 1 &nbsp;|&nbsp; BK01 = Bakkie 1 &nbsp;|&nbsp; FIELD = Field work &nbsp;|&nbsp; ORCH = Orchard work &nbsp;|&nbsp; PUMP = Pump irrigation &nbsp;|&nbsp; ROAD = Public road / bakkie travel';

/** The codes bar of page 1: the first eight codes and how many more, or the example codes. */
export function codesBarText(meta: Pick<SheetMeta, 'assets' | 'activities'>): string {
  const codes = [...(meta.assets ?? []), ...(meta.activities ?? [])].filter((c) => String(c.code ?? '').trim() !== '');
  if (codes.length === 0) return EXAMPLE_CODES_BAR;
  const shown = codes
    .slice(0, CODES_SHOWN)
    .map((c) => `${escapeHtml(c.code)} = ${escapeHtml(String(c.name ?? '').trim() === '' ? c.code : c.name)}`)
    .join(SEP);
  const more = codes.length > CODES_SHOWN ? `${SEP}+${codes.length - CODES_SHOWN} more` : '';
  return `YOUR CODES: ${shown}${more}`;
}

function longDate(iso: string): string {
  return new Date(`${iso}T12:00:00.000Z`).toLocaleDateString('en-GB', { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
}

function capacityText(litres: number): string {
  return litres > 0 ? `${new Intl.NumberFormat('en-ZA').format(litres)} L` : 'n/a';
}

function cell(label: string, value: string, extra = ''): string {
  return `<div class="meta-cell${extra}"><div class="meta-label">${label}</div><div class="meta-value">${value}</div></div>`;
}

const ISSUE_HEADINGS: [string, string][] = [
  ['c-row', 'ROW'],
  ['c-date', 'DATE'],
  ['c-time', 'TIME'],
  ['c-asset', 'ASSET CODE / REG'],
  ['c-litres', 'LITRES'],
  ['c-meter', 'HOUR METER / ODO'],
  ['c-activity', 'ACTIVITY / PURPOSE'],
  ['c-field', 'LOCATION / BLOCK'],
  ['c-operator', 'OPERATOR'],
  ['c-notes', 'NOTES / REPLACES'],
  ['c-void', 'VOID<br>X'],
  ['c-init', 'INIT.'],
];

function issueTable(p: SheetPage): string {
  const last = p.rowEnd === 0 ? p.rowStart : p.rowEnd;
  const head = `<tr>${ISSUE_HEADINGS.map(([c, t]) => `<th class="${c}">${t}</th>`).join('')}</tr>`;
  const rows: string[] = [];
  for (let row = p.rowStart; row <= last; row++) {
    const number = String(row).padStart(2, '0');
    const boxes = ISSUE_HEADINGS.slice(1, 10)
      .map(([c]) => `<td class="${c}"><div class="free-cell"></div></td>`)
      .join('');
    rows.push(
      `<tr data-row="${number}"><td class="c-row"><strong>${number}</strong></td>${boxes}` +
        `<td class="c-void"><div class="void-box"></div></td><td class="c-init"><div class="free-cell"></div></td></tr>`,
    );
  }
  return (
    `<table class="issue-table" data-region="issue-grid" data-row-start="${p.rowStart}" data-row-end="${p.rowEnd}">` +
    `<thead>${head}</thead><tbody>${rows.join('')}</tbody></table>`
  );
}

function writeLine(label: string, tall = false): string {
  return `<div class="write"><div class="write-label">${label}</div><div class="write-line${tall ? ' tall' : ''}"></div></div>`;
}

function closeBlock(pageCount: number): string {
  const office = (label: string) => `<div class="close-cell office">${writeLine(label)}</div>`;
  const field = (label: string) => `<div class="close-cell field">${writeLine(label, true)}</div>`;
  const boxes = Array.from({ length: pageCount }, (_, i) => `${i + 1} ☐`).join(' &nbsp; ');
  return (
    `<div class="close-block" data-region="close"><div class="close-title">WEEKLY CLOSE AND HANDOVER</div>` +
    `<div class="close-grid">${office('OPENING PHYSICAL STOCK (office)')}${office('TOTAL LITRES ISSUED (office)')}` +
    `${office('EXPECTED CLOSING (office)')}${field('CLOSING PHYSICAL DIP / READING')}${office('VARIANCE (office)')}` +
    `${field('CLOSING READING DATE / TIME')}</div>` +
    `<div class="confirm-grid"><div class="confirm-part"><div class="close-subtitle">FOREMAN / TANK CONTROLLER</div>` +
    `<div class="statement">I confirm that all known diesel issues from this tank for the stated week were entered on this sheet and that the closing dip above was taken on the stated date.</div>` +
    `<div class="sign-row">${writeLine('NAME')}${writeLine('SIGNATURE')}${writeLine('DATE HANDED TO OFFICE')}</div>` +
    `<div class="pages-returned">PAGES RETURNED ${boxes}</div></div>` +
    `<div class="confirm-part office"><div class="close-subtitle">OFFICE USE ONLY</div>` +
    `<div class="office-line">Scanned ☐ &nbsp; Imported ☐ &nbsp; OCR reviewed ☐ &nbsp; Posted ☐ &nbsp; Reviewed ☐</div>` +
    `<div class="sign-row single">${writeLine('OFFICE RECEIVED BY')}${writeLine('RECEIVED DATE')}</div></div></div></div>`
  );
}

function pageSection(sheet: WeeklySheet, meta: SheetMeta, p: SheetPage, pageCount: number): string {
  const id = sheet.identity;
  const version = id.formVersion;
  const identity = pageIdentityText(id.sheetId, p.pageNumber);
  const tankLabel = `${meta.tankName} (${id.tankCode})`;
  const week = `${longDate(sheet.weekStart)} to ${longDate(sheet.weekEnd)} (${id.isoWeek})`;
  const qrText = pageQrText(id.sheetId, p.pageNumber, pageCount, version, meta.businessName, tankLabel, id.isoWeek, sheet.weekStart, sheet.weekEnd);
  const barcode = `<img class="page-barcode" alt="Page barcode" src="${code128SvgDataUrl(identity)}">`;
  const marks = ['tl', 'tr', 'bl', 'br'].map((c) => `<div class="reg ${c}" aria-hidden="true"></div>`).join('');
  const masthead =
    `<header class="masthead"><div><div class="brand">LEDVIK <span>|</span> FUEL REGISTER</div>` +
    `<div class="form-name">WEEKLY BULK-TANK ISSUE SHEET</div></div><div class="page-no">PAGE ${p.pageNumber} OF ${pageCount}</div></header>`;
  const details =
    `<div class="meta-grid" data-region="meta">` +
    cell('BUSINESS', escapeHtml(meta.businessName)) +
    cell('VAT NUMBER', meta.vatNumber.trim() === '' ? 'n/a' : escapeHtml(meta.vatNumber)) +
    cell('TANK', escapeHtml(tankLabel)) +
    cell('CAPACITY', capacityText(meta.capacityLitres), ' qr-clear') +
    cell('FARM / LOCATION', escapeHtml(meta.tankLocation)) +
    cell('WEEK', escapeHtml(week)) +
    cell('SHEET ID', `<span class="mono">${escapeHtml(id.sheetId)}</span>`) +
    `<div class="meta-cell qr-cell"><div class="meta-label">FUEL</div><div class="meta-value">${escapeHtml(meta.fuelLabel ?? 'Diesel')}</div>` +
    `<img class="page-qr" alt="Page QR" src="${qrSvgDataUrl(qrText, 220)}"></div></div>`;
  const instruction =
    '<div class="instruction">PRINT CLEARLY IN BLUE PEN. ONE ISSUE PER ROW. DO NOT CROSS OUT ERRORS: MARK X IN VOID, INITIAL THE ROW, THEN RE-ENTER THE CORRECT ISSUE ON A NEW ROW.</div>';
  const body = p.kind === 'close' ? closeBlock(pageCount) : issueTable(p);
  const codes = p.kind === 'issue' && p.pageNumber === 1 ? `<div class="codes-bar">${codesBarText(meta)}</div>` : '';
  const back =
    p.kind === 'close'
      ? `<div class="identity-back" data-region="identity-back"><div><div class="back-title">Scan identity (back)</div>` +
        `<div>Company: ${escapeHtml(meta.businessName)}</div><div>Tank: ${escapeHtml(tankLabel)}</div><div>Week: ${escapeHtml(week)}</div>` +
        `<div class="back-note">QR encodes sheet id, page and form ${escapeHtml(version)}. No litre values.</div></div>` +
        `<img class="back-qr" alt="Sheet identity QR" src="${qrSvgDataUrl(qrText, 260)}"></div>`
      : '';
  const footer =
    `<footer class="sheet-footer" data-region="footer"><div class="barcode-cell">${barcode}</div>` +
    `<div class="footer-centre"><div class="footer-note">This form records diesel issued FROM this tank. Purchases are captured separately in Ledvik. QR and barcodes identify the form only; they contain no transaction values.</div>` +
    `<div class="footer-identity mono">${escapeHtml(identity)}${SEP}LVFR|${escapeHtml(version)}${SEP}Page ${p.pageNumber} of ${pageCount}</div></div>` +
    `<div class="barcode-cell">${barcode}</div></footer>`;
  return (
    `<section class="sheet-page" data-page="${p.pageNumber}" data-sheet="${escapeHtml(id.sheetId)}">${marks}` +
    `<div class="page-frame">${masthead}${details}${instruction}${body}${codes}${back}${footer}</div></section>`
  );
}

/** The style sheet of a form version. */
export function sheetFormCss(formVersion: string): string {
  const { insetMm: t, ringMm: r } = formMarks[formVersion] ?? formMarks.v3;
  const p = Math.max(3, t + SheetLayout.registrationMarkMm + r - SheetLayout.frameInsetMm + 1);
  const ring = r > 0 ? `box-shadow:0 0 0 ${r}mm #ffffff;` : '';
  const mono = '"IBM Plex Mono",ui-monospace,Consolas,monospace';
  return [
    '@page{size:A4 landscape;margin:0}',
    '*{box-sizing:border-box}',
    `html,body{margin:0;padding:0;line-height:1.17;color:#0f1b2d;-webkit-print-color-adjust:exact;print-color-adjust:exact;font-family:"Source Sans 3","Helvetica Neue",Helvetica,Arial,sans-serif}`,
    '.sheet-page{position:relative;width:297mm;height:210mm;overflow:hidden;page-break-after:always;break-after:page}',
    '.sheet-page:last-child{page-break-after:auto;break-after:auto}',
    `.reg{position:absolute;width:5mm;height:5mm;background:#0f1b2d;z-index:10;${ring}}`,
    `.reg.tl{top:${t}mm;left:${t}mm}.reg.tr{top:${t}mm;right:${t}mm}.reg.bl{bottom:${t}mm;left:${t}mm}.reg.br{bottom:${t}mm;right:${t}mm}`,
    '.page-frame{position:absolute;inset:7mm;border:1.25pt solid #0f1b2d;display:flex;flex-direction:column}',
    `.masthead{background:#0f1b2d;color:#ffffff;padding:2.2mm ${p}mm;display:flex;justify-content:space-between;align-items:center}`,
    '.brand{font-size:12pt;font-weight:800;letter-spacing:0.04em}.brand span{opacity:0.55;font-weight:600}',
    '.form-name{font-size:7.5pt;letter-spacing:0.08em;opacity:0.92;margin-top:0.5mm}',
    '.page-no{font-size:9pt;font-weight:700;letter-spacing:0.06em}',
    '.meta-grid{display:grid;grid-template-columns:2.2fr 1fr 1.6fr 0.9fr;border-bottom:1pt solid #0f1b2d}',
    '.meta-cell{position:relative;padding:1.4mm 2mm;min-height:9mm;border-right:1pt solid #0f1b2d;border-bottom:1pt solid #0f1b2d}',
    '.meta-cell:nth-child(4n){border-right:0}.meta-cell:nth-child(n+5){border-bottom:0}',
    '.meta-label{font-size:6pt;font-weight:700;letter-spacing:0.06em;color:#5d6572;margin-bottom:0.6mm}',
    '.meta-value{font-size:8.5pt;font-weight:600;line-height:1.2}',
    '.qr-clear,.qr-cell{padding-right:27mm}.qr-cell{min-height:18mm}',
    '.page-qr{position:absolute;right:1.5mm;top:-9mm;width:24mm;height:24mm}',
    '.instruction{background:#eef1f4;border-bottom:1pt solid #0f1b2d;padding:1.4mm 2.5mm;font-size:6.8pt;font-weight:600}',
    '.issue-table{width:100%;border-collapse:collapse;table-layout:fixed;flex:1}',
    '.issue-table th{font-size:6pt;font-weight:700;color:#ffffff;background:#0f1b2d;padding:1.2mm 0.8mm;border:0.6pt solid #0f1b2d;text-align:center}',
    '.issue-table td{border:0.6pt solid #0f1b2d;height:11.5mm;padding:0.6mm;vertical-align:middle}',
    '.c-row{width:8mm;font-size:8pt;font-weight:700;text-align:center}.c-date{width:28mm}.c-time{width:14mm}.c-asset{width:28mm}',
    '.c-litres{width:24mm}.c-meter{width:22mm}.c-void{width:9mm}.c-init{width:10mm}',
    '.free-cell{height:7.5mm;border:0.6pt solid #c5ccd6;background:#ffffff}',
    '.void-box{width:5.5mm;height:5.5mm;border:1pt solid #0f1b2d;margin:0 auto}',
    '.codes-bar{background:#eef1f4;border-top:1pt solid #0f1b2d;padding:1.2mm 2.5mm;font-size:6.5pt;font-weight:600}',
    `.sheet-footer{margin-top:auto;min-height:18mm;border-top:1pt solid #0f1b2d;display:grid;grid-template-columns:42mm 1fr 42mm;gap:2mm;padding:1.5mm ${p}mm;align-items:center}`,
    '.barcode-cell{text-align:center}.page-barcode{max-width:40mm;max-height:7mm}',
    '.footer-note{font-size:5.8pt;color:#5d6572;line-height:1.25}.footer-identity{font-size:7.5pt;font-weight:700}',
    `.mono{font-family:${mono}}`,
    '.close-block{flex:1;display:flex;flex-direction:column}',
    '.close-title,.close-subtitle{background:#e8ebef;border-bottom:1pt solid #0f1b2d;font-size:8pt;font-weight:800;padding:1mm 2.5mm}',
    '.close-subtitle{font-size:7pt;border-top:1pt solid #0f1b2d}',
    '.close-grid{display:grid;grid-template-columns:1fr 1fr 1fr}',
    '.close-cell{padding:2mm;min-height:14mm;border-right:1pt solid #0f1b2d;border-bottom:1pt solid #0f1b2d}.close-cell.office{background:#f7f8fa}.close-cell.field{background:#ffffff}',
    '.write-label{font-size:6pt;font-weight:700;color:#5d6572}.write-line{margin-top:2mm;height:6mm;border-bottom:1pt solid #0f1b2d}.write-line.tall{height:8mm}',
    '.confirm-grid{display:grid;grid-template-columns:1.6fr 1fr}',
    '.statement{font-size:7pt;line-height:1.35;height:calc(2 * 1.35 * 7pt);overflow:hidden;padding:0 2.5mm}',
    '.sign-row{display:grid;grid-template-columns:1fr 1fr 1fr;gap:3mm;padding:0 2.5mm}.sign-row.single{grid-template-columns:1fr}',
    '.pages-returned{font-size:7.5pt;font-weight:600;padding:1mm 2.5mm}.office-line{font-size:7pt;padding:1mm 2.5mm}',
    '.identity-back{background:#f7f8fa;border-top:1pt solid #0f1b2d;padding:2.5mm 3mm;display:flex;justify-content:space-between;font-size:8pt}',
    '.back-title{font-size:8pt;font-weight:800}.back-note{font-size:6.5pt;color:#5d6572}.back-qr{width:28mm;height:28mm}',
  ].join('\n');
}

/** The whole printable document of the sheet. */
export function buildSheetHtml(sheet: WeeklySheet, meta: SheetMeta): string {
  const pages = printedPages(sheet);
  const sections = pages.map((p) => pageSection(sheet, meta, p, pages.length)).join('\n');
  return (
    `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${escapeHtml(sheet.identity.sheetId)}</title>` +
    `<style>${sheetFormCss(sheet.identity.formVersion)}</style></head><body>${sections}</body></html>`
  );
}
