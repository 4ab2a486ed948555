// The page on the test build of the converter (build-web/dist-fixture) in
// headless Chromium, against the native test build on the same files:
//   node page_test.mjs DIST NATIVE_CONVERTER IMAGE_TOOL CONTENT_DIR WORK_DIR
// Every file is chosen in turn on one page, as a user would choose one after
// another. For each, the page's dump report is the native --identify output;
// a converted file's downloads are the native outputs, byte for byte, and
// its messages the native run's; a refused one shows its verdict and what to
// do; a failed one shows the native run's ERROR: line. A dump behind a
// copier's header, and only such a dump, gets the offer to convert the image
// behind it: a click shows and converts what the native build makes of the
// file without its first 512 bytes, and offers those bytes to save. Once the
// page has loaded, nothing more is requested. Screenshots of the first file
// that ends done, refused and error, of the first offer and of what its
// click gives, are written to WORK_DIR.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, rmSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chooseRom, clickAndFinish, downloadedBytes, launchChromium, openPage, servePage } from './browser.mjs';

const [dist, nativeConverter, imageTool, contentDir, work] = process.argv.slice(2).map((arg) => path.resolve(arg));
const images = path.join(work, 'images');
const out = path.join(work, 'out');

// --- The files: fixture images as the image tool writes them (big-endian),
// in the other two byte orders, and spoilt in the ways users' dumps are.

function fixtureImage(identity) {
  const file = path.join(images, `tool-${identity}.z64`);
  const run = spawnSync(imageTool, [file, identity], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return readFileSync(file);
}

// Every pair of bytes swapped: the 16-bit byte-swapped order (.v64).
function swappedPairs(image) {
  return Buffer.from(image).swap16();
}

// Every 32-bit word reversed: the word-swapped order (.n64).
function reversedWords(image) {
  return Buffer.from(image).swap32();
}

const COPIER_HEADER_BYTES = 512;

function withCopierHeader(image) {
  return Buffer.concat([Buffer.alloc(COPIER_HEADER_BYTES), image]);
}

// The first match of `pattern` (a latin1 regular expression) overwritten by
// `replacement` at its offset `at`.
function spoilt(image, pattern, at, replacement) {
  const found = pattern.exec(image.toString('latin1'));
  assert.ok(found, `${pattern} is in the image`);
  const copy = Buffer.from(image);
  copy.write(replacement, found.index + at, 'latin1');
  return copy;
}

const converted = (file, identity, order = (image) => image) =>
  ({ file, make: () => order(fixtureImage(identity)), outcome: 'done' });

const CASES = [
  converted('fixture-E0.z64', 'E0'),
  converted('fixture-E1.z64', 'E1'),
  converted('fixture-J0.z64', 'J0'),
  converted('fixture-P0.z64', 'P0'),
  converted('fixture-E1.v64', 'E1', swappedPairs),
  converted('fixture-P0.n64', 'P0', reversedWords),
  {
    file: 'copier-E0.z64', make: () => withCopierHeader(fixtureImage('E0')), outcome: 'refused',
    verdict: 'this game, with a 512-byte copier header in front: remove it (tail -c +513 copier-E0.z64 > ' +
      'stripped.z64) and try that file',
  },
  {
    file: 'trimmed-J0.z64', make: () => fixtureImage('J0').subarray(0, 4 << 20), outcome: 'refused',
    verdict: 'this game, but trimmed: 4194304 bytes where its dumps have 8388608 (8 MiB); make a whole dump',
  },
  // The identification covers the header and the length only: these are
  // supported dumps whose game data fails to convert, early or late.
  {
    file: 'no-map01-P0.z64', make: () => spoilt(fixtureImage('P0'), /[M\xcd]AP01\0\0\0/, 4, 'X'),
    outcome: 'error',
  },
  { file: 'no-iwad-E0.z64', make: () => spoilt(fixtureImage('E0'), /IWAD/, 0, 'JWAD'), outcome: 'error' },
  // The converter knows the byte order by the magic but wants a ROM's name.
  { file: 'fixture-E0.rom', make: () => fixtureImage('E0'), outcome: 'error' },
];

// Dumps behind a copier's header, in each byte order, and the name the
// image behind the header gets: the extension kept, in the lower case the
// converter needs, or one it takes. Its verdict is the image's own.
const COPIER_VERDICT = 'this game, with a 512-byte copier header in front';
const MENDED = [
  { file: 'copier-E0.z64', image: () => fixtureImage('E0'), mended: 'copier-E0-stripped.z64', outcome: 'done' },
  {
    file: 'copier-P0.n64', image: () => reversedWords(fixtureImage('P0')), mended: 'copier-P0-stripped.n64',
    outcome: 'done',
  },
  {
    file: 'Copier-E1.V64', image: () => swappedPairs(fixtureImage('E1')), mended: 'Copier-E1-stripped.v64',
    outcome: 'done',
  },
  { file: 'copier-J0.bin', image: () => fixtureImage('J0'), mended: 'copier-J0-stripped.z64', outcome: 'done' },
  {
    file: 'copier-over-J0.z64', image: () => Buffer.concat([fixtureImage('J0'), Buffer.alloc(4096)]),
    mended: 'copier-over-J0-stripped.z64', outcome: 'refused',
    verdict: 'this game, but an over-dump: 8392704 bytes where its dumps have 8388608 (8 MiB); its first 8 MiB ' +
      'may be the dump (head -c 8388608 copier-over-J0-stripped.z64 > cut.z64)',
  },
];

function runNative(args) {
  const run = spawnSync(nativeConverter, args, { cwd: images, encoding: 'utf8' });
  return { status: run.status, stdout: run.stdout };
}

// What the native build reports on the file in images/, and its conversion
// into out/.
function runNativeOn(file) {
  mkdirSync(out, { recursive: true });
  return { identify: runNative(['--identify', file]), native: runNative(['-o', out, file]) };
}

const md5 = (bytes) => createHash('md5').update(bytes).digest('hex');

// --- The page.

let server;
let browser;
let page;
let requestsAfterLoad;
let serverRequestsAtLoad;
const screenshotsTaken = new Set();

before(async () => {
  rmSync(images, { recursive: true, force: true });
  mkdirSync(images, { recursive: true });
  symlinkSync(path.resolve(contentDir), path.join(images, 'Content'));
  server = await servePage(dist);
  browser = await launchChromium();
  page = await openPage(browser, server.url);
  serverRequestsAtLoad = server.requestLines().length;
  requestsAfterLoad = [];
  const record = (request) => {
    if (!/^(blob|data):/.test(request.url())) {
      requestsAfterLoad.push(request.url());
    }
  };
  page.on('request', record);
  page.on('workercreated', (worker) => requestsAfterLoad.push(`a new worker: ${worker.url()}`));
});

after(async () => {
  await browser?.close();
  server?.stop();
});

test('the page loads its own files and its converter, and nothing else', () => {
  const paths = server.requestLines().map((line) => /"GET (\S+) /.exec(line)[1]).sort();
  assert.deepEqual(paths, ['/', '/murken-convert.js', '/murken-convert.wasm', '/page.js', '/style.css', '/worker.js']);
});

async function screenshotOnce(name) {
  if (!screenshotsTaken.has(name)) {
    screenshotsTaken.add(name);
    await page.screenshot({ path: path.join(work, `${name}.png`), fullPage: true });
  }
}

// The page's outcome for a file against the native build's on it.
async function checkShown(shown, { outcome, verdict }, { identify, native }) {
  assert.equal(shown.state, outcome);
  assert.equal(shown.report, identify.stdout, 'the dump report is what --identify prints');
  const links = await page.$$eval('a#download-wad, a#download-sf2', (all) => all.map((link) => link.getAttribute('href')));
  assert.deepEqual(links.map(Boolean), [outcome === 'done', outcome === 'done'], 'downloads only when done');
  assert.equal(shown.offersMending, verdict?.startsWith(COPIER_VERDICT) ?? false,
    'converting without a copier header is offered only on that verdict');
  if (outcome === 'done') {
    await checkDownloads(shown, native);
  } else if (outcome === 'refused') {
    assert.ok(shown.report.endsWith(`Verdict:    ${verdict}\n`));
    assert.notEqual(shown.advice, '', 'what to do is said');
    assert.equal(shown.log + shown.error, '', 'nothing is converted');
  } else {
    assert.equal(native.status, 1);
    assert.match(shown.error, /^ERROR: /);
    assert.equal(`${shown.log}${shown.error}\n`, native.stdout, 'the messages and ERROR: line are the native ones');
  }
  await screenshotOnce(outcome);
}

const mendedRomLink = () => page.$eval('a#download-mended-rom',
  (link) => ({ shown: link.checkVisibility(), href: link.hasAttribute('href'), download: link.download }));

// Each file follows the one before on the same page, so the copier header's
// offer is also seen gone again for the next file.
for (const { file, make, outcome, verdict } of CASES) {
  test(`${file}: ${outcome}`, async () => {
    writeFileSync(path.join(images, file), make());
    const expected = runNativeOn(file);
    const shown = await chooseRom(page, path.join(images, file));
    await checkShown(shown, { outcome, verdict }, expected);
    const link = await mendedRomLink();
    assert.ok(!link.shown && !link.href, 'no image to save');
  });
}

for (const { file, image, mended, outcome, verdict } of MENDED) {
  test(`${file} without its copier header: ${outcome}`, async () => {
    const cartridge = image();
    const dump = withCopierHeader(cartridge);
    writeFileSync(path.join(images, file), dump);
    const offer = await chooseRom(page, path.join(images, file));
    assert.equal(offer.state, 'refused');
    assert.ok(offer.report.includes(`\nVerdict:    ${COPIER_VERDICT}: `), 'the copier header\'s verdict');
    assert.ok(offer.offersMending, 'converting without the copier header is offered');
    assert.equal((await mendedRomLink()).href, false, 'nothing to save before the click');
    await screenshotOnce('offer');

    writeFileSync(path.join(images, mended), dump.subarray(COPIER_HEADER_BYTES));
    const expected = runNativeOn(mended);
    const shown = await clickAndFinish(page, 'button#convert-without-header');
    assert.deepEqual(shown.states, ['working', outcome], 'working, then finished');
    await screenshotOnce('mended');
    assert.deepEqual(await mendedRomLink(), { shown: true, href: true, download: mended });
    const saved = await downloadedBytes(page, 'download-mended-rom');
    assert.ok(saved.equals(cartridge), `the image to save: ${saved.length} bytes, the file's last ${cartridge.length}`);
    await checkShown(shown, { outcome, verdict }, expected);
  });
}

async function checkDownloads(shown, native) {
  assert.equal(native.status, 0, native.stdout);
  assert.equal(native.stdout, `${shown.log}Writing IWAD File...\n\nSucessfully created ${out}/MURKEN.WAD\n` +
    `Writing Soundfont File...\n\nSucessfully created ${out}/ROVAROD.SF2\n`, 'the messages are the native ones');
  for (const [id, name] of [['download-wad', 'MURKEN.WAD'], ['download-sf2', 'ROVAROD.SF2']]) {
    const bytes = await downloadedBytes(page, id);
    const expected = readFileSync(path.join(out, name));
    assert.ok(bytes.equals(expected), `${name}: ${bytes.length} bytes, the native build's ${expected.length}`);
    assert.equal(await page.$eval(`a#${id}`, (link) => link.download), name);
    const facts = await page.$eval(`a#${id} + .facts`, (element) => element.textContent);
    assert.equal(facts, `${bytes.length.toLocaleString('en')} bytes, MD5 ${md5(bytes)}`);
  }
  assert.equal(await page.$eval('#progress', (bar) => bar.value === bar.max), true, 'the progress bar is full');
  rmSync(out, { recursive: true, force: true });
}

test('a file over 64 MiB is refused without being read', async () => {
  const file = path.join(images, 'huge.z64');
  writeFileSync(file, '');
  truncateSync(file, 64 * 1024 * 1024 + 1);  // sparse: nothing to read but zeros
  const shown = await chooseRom(page, file);
  assert.equal(shown.state, 'refused');
  assert.equal(shown.report, '');
  assert.match(shown.advice, /^huge\.z64 is 64 MiB, far larger than any dump/);
});

test('no request goes out after the page has loaded', () => {
  assert.deepEqual(requestsAfterLoad, []);
  assert.deepEqual(server.requestLines().slice(serverRequestsAtLoad), []);
});
