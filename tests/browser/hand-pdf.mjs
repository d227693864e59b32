// PDFs written by hand for the browser tests and benchmarks: numbered
// objects, each a list of pieces (text or bytes), with a cross-reference
// table and a trailer naming object 1 as the catalog.

/** The file of `objects` (object n is objects[n - 1]); `trailer` adds entries to its trailer. */
export function pdfOfObjects(objects, version = '1.4', trailer = '') {
  const parts = [];
  const offsets = [];
  let at = 0;
  const put = (chunk) => {
    const b = typeof chunk === 'string' ? Buffer.from(chunk, 'latin1') : chunk;
    parts.push(b);
    at += b.length;
  };
  put(`%PDF-${version}\n`);
  objects.forEach((body, i) => {
    offsets.push(at);
    put(`${i + 1} 0 obj\n`);
    for (const piece of body) put(piece);
    put('\nendobj\n');
  });
  const xref = at;
  const size = objects.length + 1;
  put(`xref\n0 ${size}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`);
  put(`trailer\n<< /Size ${size} /Root 1 0 R ${trailer}>>\nstartxref\n${xref}\n%%EOF\n`);
  return Buffer.concat(parts);
}

/** A one-page PDF with a text line, and beside it `padding` bytes in an unread stream, or the given stream. */
export function textLinePdf({ padding = 0, stream = null }) {
  const content = 'BT /F1 12 Tf 72 720 Td (VAT201 Tax Period 202506) Tj ET';
  return pdfOfObjects([
    ['<< /Type /Catalog /Pages 2 0 R >>'],
    ['<< /Type /Pages /Kids [3 0 R] /Count 1 >>'],
    ['<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>'],
    [`<< /Length ${content.length} >>\nstream\n${content}\nendstream`],
    ['<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'],
    stream
      ? [`<< /Filter /FlateDecode /Length ${stream.length} >>\nstream\n`, stream, '\nendstream']
      : [`<< /Length ${padding} >>\nstream\n`, Buffer.alloc(padding, 65), '\nendstream'],
  ]);
}
