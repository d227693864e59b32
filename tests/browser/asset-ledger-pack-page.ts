// Bundled by asset-ledger-pack.test.mjs and the pack benchmark and loaded in
// the asset ledger's page: the audit pack built through the worker that ships
// with the page and again on the page, for the test to compare, and the
// timings of a large register for the benchmark.

import { buildRegisterSchedule } from '../../apps/asset-ledger/ui/src/reports';
import { registerDepreciationPolicy } from '../../apps/asset-ledger/ui/src/model';
import { AuditPackClient, auditPackBytes, buildAuditPack, shippedPackWorker, type PackWorker } from '../../apps/asset-ledger/ui/src/pack';
import { consistentRegister, fixtureYear, largeRegister } from '../../apps/asset-ledger/ui/src/pack/packFixture.test-support';

const options = { generatedAt: '2026-03-01T10:00:00.000Z', appVersion: '1.1.1', projectionDisclaimer: null };

/** A client on the shipped worker that counts the replies the worker sent. */
function countingClient(): { client: AuditPackClient; replies: () => number; made: () => number } {
  let replies = 0;
  let made = 0;
  const client = new AuditPackClient(() => {
    const worker = shippedPackWorker() as (PackWorker & Worker) | null;
    if (worker) {
      made += 1;
      worker.addEventListener('message', () => (replies += 1));
    }
    return worker;
  });
  return { client, replies: () => replies, made: () => made };
}

async function bothWays() {
  const register = consistentRegister();
  const { client, replies, made } = countingClient();
  const workerPack = await client.requestAuditPack(register, fixtureYear, options);
  const workerBytes = await client.requestAuditPackBytes(workerPack);
  const pagePack = buildAuditPack(register, fixtureYear, options);
  const pageBytes = await auditPackBytes(pagePack);
  return {
    workersMade: made(),
    workerReplies: replies(),
    samePack: JSON.stringify(workerPack) === JSON.stringify(pagePack),
    workerBytes: Array.from(workerBytes),
    pageBytes: Array.from(pageBytes),
  };
}

/** One run at `count` assets: the worker's pack and bytes with a page timer's longest gap, and the schedule alone on the page. */
async function bench(count: number) {
  const register = largeRegister(count);
  const settings = register.registerSettings;
  const scheduleStart = performance.now();
  const schedule = buildRegisterSchedule(register.assets, 2, fixtureYear, settings.depreciationConvention, registerDepreciationPolicy(settings));
  const scheduleMs = performance.now() - scheduleStart;

  const { client, replies } = countingClient();
  let last = performance.now();
  let longestGap = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
  }, 10);
  const start = performance.now();
  const pack = await client.requestAuditPack(register, fixtureYear, options);
  const packMs = performance.now() - start;
  const bytes = await client.requestAuditPackBytes(pack);
  const workerMs = performance.now() - start;
  clearInterval(timer);
  // What the page itself spends on the hand-overs: a copy of the register and of the pack.
  let cloneStart = performance.now();
  structuredClone(register);
  const registerCloneMs = performance.now() - cloneStart;
  cloneStart = performance.now();
  structuredClone(pack);
  const packCloneMs = performance.now() - cloneStart;
  // For comparison: the same two stages on the page itself, which freeze it throughout.
  const pageStart = performance.now();
  await auditPackBytes(buildAuditPack(register, fixtureYear, options));
  const pageMs = performance.now() - pageStart;
  return {
    count,
    rows: schedule.groups.reduce((n, g) => n + g.rows.length, 0),
    scheduleMs,
    packMs,
    workerMs,
    longestGapMs: longestGap,
    pageMs,
    registerCloneMs,
    packCloneMs,
    bytes: bytes.length,
    workerReplies: replies(),
  };
}

Object.assign(window, { __assetPack: { bothWays, bench } });
