// The box lines of a return's text layer as the readers' tests use them:
// every box a complete return needs, with output tax 1 500.00, input tax
// 500.00 and 1 000.00 payable.

export const returnBoxLines: readonly string[] = [
  '1 11 500.00 R Standard rate supplies',
  '4 1 500.00 R Output tax',
  '13 1 500.00 R Total output tax',
  '14 200.00 R Capital goods',
  '15 300.00 R Other goods',
  '19 500.00 R Total input tax',
  '20 1 000.00 R Payable',
  '38 1 000.00 R Total payable',
];
