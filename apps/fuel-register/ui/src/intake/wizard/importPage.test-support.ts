// Bundled by the returned-sheet import browser test and loaded in the fuel
// register's own window: the printed form of a stored weekly sheet with blue
// block capitals and digits written into row 1 and the close block's paper
// total, as a foreman fills it in.

import { buildSheetHtml, type SheetMeta } from '../../sheets/form/sheetHtml';
import type { WeeklySheet } from '../../sheets/form/weeklySheet';

const PEN = 'display:block;padding:1.2mm 0 0 0.8mm;color:rgb(30,60,190);font:700 3.6mm/5mm "DejaVu Sans",sans-serif;white-space:nowrap';
const COLUMNS = ['date', 'time', 'assetCode', 'litres', 'meterReading', 'activityCode', 'fieldBlock', 'operatorCode', 'notes'];

function filledSheet(sheet: WeeklySheet, meta: SheetMeta, row: Record<string, string>, paperTotal: string): string {
  const doc = new DOMParser().parseFromString(buildSheetHtml(sheet, meta), 'text/html');
  const write = (box: Element, text: string, style = PEN) => {
    const pen = doc.createElement('span');
    pen.textContent = text;
    pen.setAttribute('style', style);
    box.appendChild(pen);
  };
  const first = doc.querySelector('section.sheet-page tr[data-row="01"]')!;
  [...first.querySelectorAll('td')].slice(1).forEach((td, i) => {
    const text = row[COLUMNS[i]!];
    const box = td.querySelector('.free-cell');
    if (text && box) write(box, text);
  });
  const lines = doc.querySelectorAll('.close-block .write-line');
  write(lines[1]!, paperTotal, 'display:block;padding:0 0 0 20mm;color:rgb(30,60,190);font:700 4mm/6mm "DejaVu Sans",sans-serif;white-space:nowrap');
  return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}

(window as unknown as { __fuelImport: unknown }).__fuelImport = { filledSheet };
