// Makes a program's guide pictures again: runs the real program (from the
// build's bin folder, or LEDVIK_BIN) in headless Chromium on the demo data
// of the program's scene file, at 1920 x 1080 with two device pixels per
// CSS pixel, captures each screen as a lossless master, measures each
// callout target the guide's slides name, encodes the pictures as WebP with
// Debian's libwebp tools and writes the manifest beside them.
//
//   node tools/guide-capture/capture.mjs lease-schedules
//
// The scene file tools/guide-capture/<program>.mjs gives the guide's
// content module, the output folder, the demo data and how to reach each
// screen (a screen may ask for a close-up by setting the session's zoom, to
// stay at the top of the page by clearing its scroll, or to place the page
// itself by setting the session's arrange to a function of the page, run
// after the zoom; otherwise the slide's first target is scrolled to the
// middle).
// Pictures that several screenshot ids share are one capture
// written under each name (the asset table then stores one blob).

import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createServer } from 'vite';

const here = dirname(fileURLToPath(import.meta.url));
const repoRoot = resolve(here, '..', '..');
const program = process.argv[2];
if (!program || !/^[a-z0-9-]+$/.test(program)) {
  console.error('usage: node tools/guide-capture/capture.mjs <program folder under apps/, e.g. lease-schedules>');
  process.exit(2);
}
const scene = await import(pathToFileURL(join(here, `${program}.mjs`)).href);

export const capture = { viewportWidth: 1920, viewportHeight: 1080, deviceScaleFactor: 2, masterWidth: 3840, masterHeight: 2160, locale: 'en-ZA', timezoneId: 'Africa/Johannesburg' };
export const encoding = { format: 'webp', quality: 92, effort: 6, preset: 'text', smartSubsample: true, maxWidth: 2560, maxHeight: 1440 };

/** A WebP file's size in pixels, from its first chunk (simple lossy, or extended). */
export function webpSize(bytes) {
  const chunk = bytes.toString('latin1', 12, 16);
  if (chunk === 'VP8 ') return { width: bytes.readUInt16LE(26) & 0x3fff, height: bytes.readUInt16LE(28) & 0x3fff };
  if (chunk === 'VP8X') return { width: 1 + bytes.readUIntLE(24, 3), height: 1 + bytes.readUIntLE(27, 3) };
  if (chunk === 'VP8L') {
    const bits = bytes.readUInt32LE(21);
    return { width: 1 + (bits & 0x3fff), height: 1 + ((bits >> 14) & 0x3fff) };
  }
  throw new Error(`Not a WebP picture (first chunk ${chunk})`);
}

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

/** The guide's slides, screenshots and content version, read from the program's own content module as the page's build compiles it. */
async function guideContent() {
  const server = await createServer({ root: repoRoot, configFile: false, logLevel: 'error', appType: 'custom', server: { middlewareMode: true, hmr: false }, optimizeDeps: { noDiscovery: true, include: [] } });
  try {
    const loaded = await server.ssrLoadModule(`/${scene.contentModule}`);
    if (scene.readContent) return scene.readContent(loaded);
    return { slides: loaded.guideSlideContent, screenshots: loaded.guideScreenshots, contentVersion: loaded.guideContentVersion };
  } finally {
    await server.close();
  }
}

/** A value with the members of every record in alphabetical order. */
const alphabetical = (value) =>
  Array.isArray(value)
    ? value.map(alphabetical)
    : value && typeof value === 'object'
      ? Object.fromEntries(Object.keys(value).sort().map((key) => [key, alphabetical(value[key])]))
      : value;

/** Each target's rectangle as fractions of the viewport, clipped to it; targets not on screen are left out. */
async function measureTargets(page, targetIds) {
  const boxes = await page.evaluate(
    ([ids, width, height]) =>
      ids.map((id) => {
        const element = document.querySelector(`[data-guide-target="${id}"]`);
        if (!element) return { id, box: null };
        const r = element.getBoundingClientRect();
        return { id, box: { left: r.left / width, top: r.top / height, right: r.right / width, bottom: r.bottom / height } };
      }),
    [targetIds, capture.viewportWidth, capture.viewportHeight],
  );
  const round = (v) => Math.round(Math.min(1, Math.max(0, v)) * 1e6) / 1e6;
  const targets = [];
  const missing = [];
  for (const { id, box } of boxes) {
    if (!box) {
      missing.push(id);
      continue;
    }
    const x = round(box.left);
    const y = round(box.top);
    const width = Math.round((round(box.right) - x) * 1e6) / 1e6;
    const height = Math.round((round(box.bottom) - y) * 1e6) / 1e6;
    if (width <= 0 || height <= 0) {
      missing.push(id);
      continue;
    }
    targets.push({ targetId: id, x, y, width, height });
  }
  return { targets, missing };
}

function encodeWebp(masterPath, outPath) {
  execFileSync('cwebp', [
    '-preset', encoding.preset,
    '-q', String(encoding.quality),
    '-m', String(encoding.effort),
    '-sharp_yuv',
    '-resize', String(encoding.maxWidth), String(encoding.maxHeight),
    '-metadata', 'none',
    '-quiet',
    masterPath,
    '-o', outPath,
  ]);
}

async function main() {
  const content = await guideContent();
  const slides = content.slides;
  const targetsOf = new Map();
  for (const slide of slides) {
    const ids = targetsOf.get(slide.screenshotId) ?? [];
    for (const callout of slide.callouts) if (!ids.includes(callout.targetId)) ids.push(callout.targetId);
    targetsOf.set(slide.screenshotId, ids);
  }
  const shotIds = content.screenshots.map((s) => s.id);
  const outDir = join(repoRoot, scene.outputFolder);
  const masters = mkdtempSync(join(tmpdir(), `guide-masters-${program}-`));
  mkdirSync(outDir, { recursive: true });

  const session = await scene.start();
  const { page } = session;
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    width: capture.viewportWidth,
    height: capture.viewportHeight,
    deviceScaleFactor: capture.deviceScaleFactor,
    mobile: false,
  });
  await cdp.send('Emulation.setTimezoneOverride', { timezoneId: capture.timezoneId });
  await cdp.send('Emulation.setLocaleOverride', { locale: capture.locale });
  await page.setViewportSize({ width: capture.viewportWidth, height: capture.viewportHeight });

  const entries = [];
  const problems = [];
  try {
    for (const id of shotIds) {
      const source = scene.sharedPictures?.[id] ?? id;
      const reach = scene.screens[source];
      if (!reach) throw new Error(`No way to reach the screen of ${source}`);
      session.zoom = 1;
      session.scroll = true;
      session.arrange = null;
      await reach(session);
      // A close-up: the page drawn larger about the target the slide starts with.
      await page.evaluate((zoom) => (document.documentElement.style.zoom = zoom === 1 ? '' : String(zoom)), session.zoom);
      const wanted = targetsOf.get(id) ?? [];
      // A shared picture is the source's screen as the source was captured.
      const first = (targetsOf.get(source) ?? wanted)[0];
      if (session.arrange) {
        await session.arrange(page);
      } else if (first && session.scroll) {
        await page.evaluate((t) => document.querySelector(`[data-guide-target="${t}"]`)?.scrollIntoView({ block: 'center', inline: 'nearest' }), first);
      }
      await page.evaluate(() => document.fonts.ready);
      await page.waitForTimeout(400);
      const { targets, missing } = await measureTargets(page, wanted);
      if (missing.length > 0) problems.push(`${id}: not on screen: ${missing.join(', ')}`);
      const masterName = `${source}.png`;
      const masterPath = join(masters, masterName);
      if (source === id || !entries.some((e) => e.cleanMasterFilename === masterName)) {
        const png = await page.screenshot({ type: 'png', animations: 'disabled', caret: 'hide' });
        writeFileSync(masterPath, png);
        encodeWebp(masterPath, join(masters, `${source}.webp`));
      }
      const master = readFileSync(masterPath);
      const picture = readFileSync(join(masters, `${source}.webp`));
      writeFileSync(join(outDir, `${id}.webp`), picture);
      const size = webpSize(picture);
      entries.push({
        id,
        appFilename: `${id}.webp`,
        appWidth: size.width,
        appHeight: size.height,
        width: capture.masterWidth,
        height: capture.masterHeight,
        byteSize: picture.length,
        appSha256: sha256(picture),
        cleanMasterFilename: masterName,
        masterSha256: sha256(master),
        masterByteSize: master.length,
        contentScale: 1,
        targets,
      });
      console.log(`${id}: ${picture.length} bytes, ${targets.length} targets`);
    }
  } finally {
    await session.stop();
    rmSync(masters, { recursive: true, force: true });
  }
  const contentSha256 = sha256(entries.map((e) => `${e.appFilename} ${e.appSha256}\n`).join(''));
  const sourceSha256 = sha256(Buffer.concat([readFileSync(fileURLToPath(import.meta.url)), readFileSync(join(here, `${program}.mjs`)), readFileSync(join(repoRoot, scene.contentModule))]));
  const manifest = {
    schemaVersion: 1,
    contentVersion: content.contentVersion,
    generatedAt: scene.generatedAtWithMilliseconds ? new Date().toISOString() : new Date().toISOString().replace(/\.\d{3}Z$/, 'Z'),
    contentSha256,
    sourceSha256,
    totalAssetBytes: entries.reduce((sum, e) => sum + e.byteSize, 0),
    capture,
    encoding,
    screenshots: entries,
  };
  const written = scene.alphabeticalMembers ? alphabetical(manifest) : manifest;
  writeFileSync(join(outDir, 'manifest.json'), `${JSON.stringify(written, null, 2)}\n`);
  console.log(`manifest: ${entries.length} pictures, ${manifest.totalAssetBytes} bytes`);
  if (problems.length > 0) console.warn(`Targets the slides name that the screens did not show (their callouts get no marker):\n  ${problems.join('\n  ')}`);
}

await main();
