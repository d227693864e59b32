// Bundled by the JPEG 2000 browser test and loaded in the fuel register's own
// window: a PDF opened and its first page rendered through the page's own
// intake services (PDF.js with the decoders from the program's files), and
// the colour at the points asked for.

import { pageIntakeServices } from '../../apps/fuel-register/ui/src/services/intake/pdfServices.ts';

window.__fuelJpx = {
  async render(bytes, points) {
    const services = await pageIntakeServices();
    const pdf = await services.openPdf(new Uint8Array(bytes));
    try {
      const page = await pdf.getPage(1);
      const raster = await page.render(1, 0);
      page.release();
      const colour = ([x, y]) => Array.from(raster.data.slice((y * raster.width + x) * 4, (y * raster.width + x) * 4 + 3));
      return { width: raster.width, height: raster.height, colours: points.map(colour) };
    } finally {
      await pdf.destroy();
    }
  },
};
