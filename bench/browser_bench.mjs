// The page's conversion in headless Chromium against the native converter
// on one thread, on the same image, on the same machine, in the same run:
//   node browser_bench.mjs DIST IMAGE NATIVE_CONVERTER NATIVE_PEAK_PROGRAM CONTENT_DIR RUNS
// The page times its conversion inside its worker, from the file's bytes to
// both files' blobs (the dump report included); the native converter is
// timed as a whole process, `murken-convert --jobs 1 -q -o DIR IMAGE`, which
// also reads the file and writes both outputs to the disk. The runs take
// turns, so that whatever else the machine does weighs on both alike.
// Reported: the medians and their spread, the ratio of the medians (the
// page's target: at most 2.0), the gzipped size of what the page transfers,
// and the module's peak memory (its WebAssembly memory, which only grows),
// beside the native conversion's peak resident memory on one thread
// (murken-bench-convert, which converts in the current directory, where the
// Content files must be).
import { spawnSync } from 'node:child_process';
import { linkSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

import { chooseRom, launchChromium, openPage, servePage } from '../tests/browser/browser.mjs';

const [dist, image, nativeConverter, nativePeakProgram, contentDir] =
  process.argv.slice(2, 7).map((arg) => path.resolve(arg));
const runs = Number(process.argv[7] ?? 5);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values) => `${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)} ms`;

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
  return (Number(run.stdout) / 1024).toFixed(1);
}

function gzippedKiB(files) {
  const bytes = files.reduce((sum, file) => sum + gzipSync(readFileSync(path.join(dist, file)), { level: 9 }).length, 0);
  return (bytes / 1024).toFixed(1);
}

const work = mkdtempSync(path.join(tmpdir(), 'murken-bench-'));
// The page converts a file when another is chosen: two names, in turn.
const names = ['bench-a.z64', 'bench-b.z64'].map((name) => path.join(work, name));
names.forEach((name) => linkSync(image, name));
symlinkSync(contentDir, path.join(work, 'Content'));

const server = await servePage(dist);
const browser = await launchChromium();
try {
  const page = await openPage(browser, server.url);
  const pageTimes = [];
  const nativeTimes = [];
  let moduleMemory = 0;
  // One round of each first, unmeasured: the disk cache, the module's heap.
  for (let round = 0; round <= runs; round++) {
    const shown = await chooseRom(page, names[round % 2]);
    if (shown.state !== 'done') {
      throw new Error(`the page ended ${shown.state}: ${shown.error}${shown.advice}`);
    }
    const nativeMs = timeNative(work);
    if (round > 0) {
      pageTimes.push(Number(shown.status.convertMs));
      nativeTimes.push(nativeMs);
    }
    moduleMemory = Math.max(moduleMemory, Number(shown.status.moduleMemory));
  }
  const pageFiles = readdirSync(dist);
  console.log(`image: ${image} (${runs} runs each)`);
  console.log(`page, in its worker:     median ${median(pageTimes).toFixed(0)} ms (${spread(pageTimes)})`);
  console.log(`native, --jobs 1:        median ${median(nativeTimes).toFixed(0)} ms (${spread(nativeTimes)})`);
  const ratios = pageTimes.map((time, run) => time / nativeTimes[run]);
  console.log(`ratio of the medians:    ${(median(pageTimes) / median(nativeTimes)).toFixed(2)} ` +
    `(run by run ${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}; target at most 2.0)`);
  console.log(`transfer, gzip -9:       module ${gzippedKiB(['murken-convert.wasm', 'murken-convert.js'])} KiB, ` +
    `whole page ${gzippedKiB(pageFiles)} KiB`);
  console.log(`module memory, peak:     ${(moduleMemory / (1024 * 1024)).toFixed(1)} MiB ` +
    `(native peak resident memory, 1 job: ${nativePeakMiB()} MiB)`);
} finally {
  await browser.close();
  server.stop();
  rmSync(work, { recursive: true, force: true });
}
