// The page's conversion in headless Chromium against the native converter
// on one thread, on the same image, on the same machine, in the same run:
//   node browser_bench.mjs PAGE IMAGE NATIVE_CONVERTER NATIVE_PEAK_PROGRAM RUNS
// PAGE is the page's one file, opened from the disk as a player opens it.
// The page times, on its own clocks:
// - its conversion, in its worker: from the file's bytes to both files made
//   (the dump report, the conversion, the files out of the module's memory
//   and made into Blobs, the IWAD's pictures listed), as before;
// - the player's whole wait: from the file chosen to both downloads with
//   their MD5s and the gallery shown (reading the file, and laying out the
//   pictures, besides).
// The native converter is timed as a whole process, `murken-convert --jobs 1
// -q -o DIR IMAGE`, which also reads the file and writes both outputs to
// the disk. The runs take turns, so that whatever else the machine does
// weighs on both alike.
// Reported: the medians and their spread, the ratios of the medians to the
// native one (the conversion's target: at most 1.3), the page's size, raw
// and gzipped (target: at most 250 KiB gzipped), and the module's peak
// memory (its WebAssembly memory, which only grows) beside the native
// conversion's peak resident memory on one thread (murken-bench-convert;
// target: at most twice that).
import { spawnSync } from 'node:child_process';
import { linkSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

import { chooseRom, launchChromium, openPage } from '../tests/browser/browser.mjs';

const [page, image, nativeConverter, nativePeakProgram] = process.argv.slice(2, 6).map((arg) => path.resolve(arg));
const runs = Number(process.argv[6] ?? 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)} ms`;
const kib = (bytes) => (bytes / 1024).toFixed(1);

function timeNative(outputs) {
  const started = process.hrtime.bigint();
  const run = spawnSync(nativeConverter, ['--jobs', '1', '-q', '-o', outputs, image], { encoding: 'utf8' });
  const milliseconds = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0) {
    throw new Error(`native conversion failed: ${run.stdout}`);
  }
  rmSync(path.join(outputs, 'MURKEN.WAD'), { force: true });
  rmSync(path.join(outputs, 'ROVAROD.SF2'), { force: true });
  return milliseconds;
}

function nativePeakMiB() {
  const run = spawnSync(nativePeakProgram, [image, '1'], { cwd: work, encoding: 'utf8' });
  if (run.status !== 0) {
    throw new Error(`murken-bench-convert failed: ${run.stderr}`);
  }
  return Number(run.stdout) / 1024;
}

const work = mkdtempSync(path.join(tmpdir(), 'murken-bench-'));
// The page converts a file when another is chosen: two names, in turn.
const names = ['bench-a.z64', 'bench-b.z64'].map((name) => path.join(work, name));
names.forEach((name) => linkSync(image, name));

const chromium = await launchChromium();
try {
  const opened = await openPage(chromium, pathToFileURL(page).href);
  const pageTimes = [];
  const workerTimes = [];
  const nativeTimes = [];
  let moduleMemory = 0;
  // One round of each first, unmeasured: the disk cache, the module's heap.
  for (let round = 0; round <= runs; round++) {
    const shown = await chooseRom(opened, names[round % 2]);
    if (shown.state !== 'done') {
      throw new Error(`the page ended ${shown.state}: ${shown.error}${shown.advice}`);
    }
    const nativeMs = timeNative(work);
    if (round > 0) {
      pageTimes.push(Number(shown.status.convertMs));
      workerTimes.push(Number(shown.status.workerMs));
      nativeTimes.push(nativeMs);
    }
    moduleMemory = Math.max(moduleMemory, Number(shown.status.moduleMemory));
  }
  const pageBytes = readFileSync(page);
  const nativePeak = nativePeakMiB();
  const moduleMiB = moduleMemory / (1024 * 1024);
  const ratio = (times) => (median(times) / median(nativeTimes)).toFixed(2);
  const byRun = (times) => {
    const ratios = times.map((time, run) => time / nativeTimes[run]);
    return `run by run ${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}`;
  };
  console.log(`image: ${image} (${runs} runs each)`);
  console.log(`native, --jobs 1:               median ${median(nativeTimes).toFixed(0)} ms (${spread(nativeTimes)})`);
  console.log(`page, conversion in its worker: median ${median(workerTimes).toFixed(0)} ms (${spread(workerTimes)}), ` +
    `${ratio(workerTimes)} x native (${byRun(workerTimes)}; target at most 1.3)`);
  console.log(`page, file chosen to all shown: median ${median(pageTimes).toFixed(0)} ms (${spread(pageTimes)}), ` +
    `${ratio(pageTimes)} x native (${byRun(pageTimes)})`);
  console.log(`the page's one file:            ${kib(pageBytes.length)} KiB, ` +
    `${kib(gzipSync(pageBytes, { level: 9 }).length)} KiB gzipped (target at most 250 KiB)`);
  console.log(`module memory, peak:            ${moduleMiB.toFixed(1)} MiB, ${(moduleMiB / nativePeak).toFixed(2)} x ` +
    `the native peak resident memory on one job, ${nativePeak.toFixed(1)} MiB (target at most 2)`);
} finally {
  await chromium.close();
  rmSync(work, { recursive: true, force: true });
}
