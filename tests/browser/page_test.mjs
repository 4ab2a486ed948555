// The page on the test build of the converter (build-web/dist-fixture) in
// Debian's Chromium and Firefox ESR, against the native test build on the
// same files:
//   node page_test.mjs DIST NATIVE_CONVERTER IMAGE_TOOL WORK_DIR
//
// - The single file, copied alone into an empty folder and opened from the
//   disk: every file of the table is chosen in turn on one page, as a user
//   would choose one after another. Its dump report is the native
//   --identify output; a converted file's downloads, saved by clicking them,
//   are the native outputs byte for byte (a copier header or an over-dump's
//   surplus left out gives the bare image's outputs) and its messages the
//   native run's; a refused one shows its verdict and what to do; a failed
//   one shows the native run's ERROR: line. The gallery shows every picture
//   of the native IWAD, decoded, named and grouped. Nothing is requested but
//   the file itself, and the page's policy is never in its way. Firefox does
//   the same on a few files.
// - Its policy: from the page and its converter's worker, a fetch, an XHR, a
//   beacon, an image, a WebSocket and a form aimed at a listener on another
//   port of 127.0.0.1 (and, served, at the page's own server) reach nothing.
// - Served from 127.0.0.1: installable, and after one visit it opens and
//   converts to the same bytes with the server gone.
// - A Worker the browser refuses or that fails, or no WebAssembly: the page
//   says so instead of waiting.
// - axe-core finds no accessibility violation at desktop and phone widths
//   with the gallery shown.
// Screenshots go to WORK_DIR.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import axe from 'axe-core';

import {
  chooseRom, download, galleryPictures, launchChromium, launchFirefox, openPage, servePage,
} from './browser.mjs';

const [dist, nativeConverter, imageTool, work] = process.argv.slice(2).map((arg) => path.resolve(arg));
const images = path.join(work, 'images');
const out = path.join(work, 'out');
const PAGE = 'murken-convert.html';

// --- The files: fixture images as the image tool writes them (big-endian),
// in the other two byte orders, behind a copier header or with an
// over-dump's surplus, and spoilt in the ways users' dumps are.

const fixtures = new Map();
function fixtureImage(identity) {
  if (!fixtures.has(identity)) {
    const file = path.join(images, `tool-${identity}.z64`);
    const run = spawnSync(imageTool, [file, identity], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    fixtures.set(identity, readFileSync(file));
  }
  return fixtures.get(identity);
}

const swappedPairs = (image) => Buffer.from(image).swap16();   // the 16-bit byte-swapped order (.v64)
const reversedWords = (image) => Buffer.from(image).swap32();  // the 32-bit word-swapped order (.n64)
const copierHeader = (image) => Buffer.concat([Buffer.alloc(512), image]);
const overDump = (image) => Buffer.concat([image, Buffer.alloc(4096, 0xff)]);
const asIs = (image) => image;

// The first match of `pattern` (a latin1 regular expression) overwritten by
// `replacement` at its offset `at`.
function spoilt(image, pattern, at, replacement) {
  const found = pattern.exec(image.toString('latin1'));
  assert.ok(found, `${pattern} is in the image`);
  const copy = Buffer.from(image);
  copy.write(replacement, found.index + at, 'latin1');
  return copy;
}
// The header's first checksum word changed: a header no dump has.
const damagedHeader = (image) => spoilt(image, /^\x80\x37\x12\x40/, 16, '\x01');

const done = (file, identity, ...orders) =>
  ({
    file, identity, outcome: 'done',
    make: () => orders.reduce((image, order) => order(image), fixtureImage(identity)),
  });
const refused = (file, make, verdict) => ({ file, make, outcome: 'refused', verdict });

const CASES = [
  done('fixture-E0.z64', 'E0', asIs),
  done('fixture-E1.z64', 'E1', asIs),
  done('fixture-J0.z64', 'J0', asIs),
  done('fixture-P0.z64', 'P0', asIs),
  done('fixture-E1.v64', 'E1', swappedPairs),
  done('fixture-P0.n64', 'P0', reversedWords),
  // The bytes decide, not the name.
  done('my dump.rom', 'J0', asIs),
  done('copier-E0.z64', 'E0', copierHeader),
  done('over-J0.n64', 'J0', reversedWords, overDump),
  done('COPIER-OVER-P0.V64', 'P0', swappedPairs, overDump, copierHeader),
  refused('trimmed-J0.z64', () => fixtureImage('J0').subarray(0, 4 << 20), 'this game, but trimmed: '),
  refused('over-damaged-E0.z64', () => overDump(damagedHeader(fixtureImage('E0'))),
    'this game, but an over-dump whose'),
  refused('damaged-P0.z64', () => damagedHeader(fixtureImage('P0')), 'this game, but its header matches no known'),
  refused('notes.txt', () => Buffer.from('not a dump\n'.repeat(10)), 'not an N64 cartridge image: '),
  // The identification covers the header and the length only: these are
  // supported dumps whose game data fails to convert, early or late.
  { file: 'no-map01-P0.z64', make: () => spoilt(fixtureImage('P0'), /[M\xcd]AP01\0\0\0/, 4, 'X'), outcome: 'error' },
  { file: 'no-iwad-E0.z64', make: () => spoilt(fixtureImage('E0'), /IWAD/, 0, 'JWAD'), outcome: 'error' },
];
const FIREFOX_CASES = ['COPIER-OVER-P0.V64', 'trimmed-J0.z64', 'no-iwad-E0.z64'];

const md5 = (bytes) => createHash('md5').update(bytes).digest('hex');

// The native build's report on a file of images/ and its conversion into
// out/, once per file.
const natives = new Map();
function nativeOn(file) {
  if (!natives.has(file)) {
    const run = (args) => spawnSync(nativeConverter, args, { cwd: images, encoding: 'utf8' });
    rmSync(out, { recursive: true, force: true });
    mkdirSync(out, { recursive: true });
    const native = { identify: run(['--identify', file]), conversion: run(['-o', out, file]) };
    if (native.conversion.status === 0) {
      native.files = { 'download-wad': readFileSync(path.join(out, 'MURKEN.WAD')),
        'download-sf2': readFileSync(path.join(out, 'ROVAROD.SF2')) };
    }
    natives.set(file, native);
  }
  return natives.get(file);
}

function writeCase({ file, make }) {
  writeFileSync(path.join(images, file), make());
  return path.join(images, file);
}

// The pictures of an IWAD: every PNG lump between the sprite, texture and
// graphics markers, by section, with its size from the PNG header.
function iwadPictures(wad) {
  const count = wad.readInt32LE(4);
  const directory = wad.readInt32LE(8);
  const pictures = [];
  let section = null;
  for (let index = 0; index < count; index++) {
    const entry = directory + 16 * index;
    const [offset, size] = [wad.readInt32LE(entry), wad.readInt32LE(entry + 4)];
    const name = wad.toString('latin1', entry + 8, entry + 16).replace(/\0.*$/s, '');
    const marker = /^([STG])_(START|END)$/.exec(name);
    if (marker) {
      section = marker[2] === 'START' ? marker[1] : null;
    } else if (section && size >= 24 && wad.readUInt32BE(offset) === 0x89504e47) {
      pictures.push({ section, name, width: wad.readUInt32BE(offset + 16), height: wad.readUInt32BE(offset + 20) });
    }
  }
  return pictures;
}

const SECTION_KINDS = { S: ['sprite'], T: ['texture'], G: ['graphic', 'sky', 'hud-sprite', 'content'] };

// --- What the page shows against the native build.

const bareOutputs = new Map();  // identity -> the MD5s of its outputs

async function checkShown(launched, page, { file, identity, outcome, verdict }, shown) {
  const native = nativeOn(file);
  assert.equal(shown.state, outcome, shown.error);
  assert.equal(shown.report, native.identify.stdout, 'the dump report is what --identify prints');
  const links = await page.$$eval('a#download-wad, a#download-sf2',
    (all) => all.map((link) => link.hasAttribute('href')));
  assert.deepEqual(links, [outcome === 'done', outcome === 'done'], 'downloads only when done');
  if (outcome === 'done') {
    assert.equal(native.conversion.status, 0, native.conversion.stdout);
    assert.equal(native.conversion.stdout,
      `${shown.log}Writing IWAD File...\n\nSucessfully created ${out}/MURKEN.WAD\n` +
      `Writing Soundfont File...\n\nSucessfully created ${out}/ROVAROD.SF2\n`, 'the messages are the native ones');
    const sums = [];
    for (const id of ['download-wad', 'download-sf2']) {
      const bytes = await download(launched, page, id);
      assert.ok(bytes.equals(native.files[id]),
        `${id}: ${bytes.length} bytes, the native build's ${native.files[id].length}`);
      const facts = await page.$eval(`a#${id} + .facts`, (element) => element.textContent);
      assert.equal(facts, `${bytes.length.toLocaleString('en')} bytes, MD5 ${md5(bytes)}`);
      sums.push(md5(bytes));
    }
    assert.deepEqual(sums, bareOutputs.get(identity) ?? sums, `the outputs of the bare ${identity} image`);
    bareOutputs.set(identity, sums);
    assert.equal(await page.$eval('#progress', (bar) => bar.value === bar.max), true, 'the progress bar is full');
  } else if (outcome === 'refused') {
    assert.ok(shown.report.includes(`\nVerdict:    ${verdict}`), shown.report);
    assert.notEqual(shown.advice, '', 'what to do is said');
    assert.equal(shown.log + shown.error, '', 'nothing is converted');
  } else {
    assert.equal(native.conversion.status, 1);
    assert.match(shown.error, /^ERROR: /);
    assert.equal(`${shown.log}${shown.error}\n`, native.conversion.stdout,
      'the messages and ERROR: line are the native ones');
  }
}

// What the gallery shows is every picture of the native IWAD, in the
// groups of its section, each decoded at its size, loaded lazily, and named
// by its alt text and caption.
async function checkGallery(page, wad) {
  const shown = await galleryPictures(page);
  const expected = iwadPictures(wad);
  assert.ok(expected.length > 0);
  const byName = (a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0);
  assert.deepEqual(shown.map(({ alt, width, height }) => ({ name: alt, width, height })).sort(byName),
    expected.map(({ name, width, height }) => ({ name, width, height })).sort(byName));
  for (const picture of shown) {
    assert.equal(picture.caption, picture.alt);
    assert.equal(picture.loading, 'lazy');
    const { section } = expected.find(({ name }) => name === picture.alt);
    assert.ok(SECTION_KINDS[section].includes(picture.kind), `${picture.alt} (${section}) shown as ${picture.kind}`);
  }
  return shown;
}

// A whole page is taken through a window as tall as the page, so that what
// the page lays out only near the screen (the gallery's pictures) is there.
async function screenshot(page, name, fullPage = true) {
  const viewport = page.viewport();
  if (fullPage) {
    await page.setViewport({ ...viewport, height: await page.evaluate(() => document.documentElement.scrollHeight) });
  }
  await page.screenshot({ path: path.join(work, `${name}.png`) });
  await page.setViewport(viewport);
}

// The policy's violations, as the page reports them to itself.
function recordViolations() {
  window.policyViolations = [];
  document.addEventListener('securitypolicyviolation',
    (event) => window.policyViolations.push(`${event.effectiveDirective} ${event.blockedURI}`));
}
const violations = (page) => page.evaluate(() => window.policyViolations.splice(0));

// --- The policy against every kind of request.

// A TCP listener that keeps the first line of whatever reaches it. (A
// connection that carries nothing is not counted: Chromium opens one to a
// form's target as it starts the navigation, which the policy then stops
// before a byte is sent.)
async function listen() {
  const reached = [];
  const server = createServer((socket) => {
    socket.setEncoding('latin1');
    socket.once('data', (text) => {
      reached.push(text.split('\r\n')[0]);
      socket.destroy();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, reached, close: () => server.close() };
}

// Each kind of request, made from the page towards `target` one after
// another; each settles once the browser has blocked it (or it was sent).
// A beacon and a form tell nothing themselves: the policy's violation event
// that follows them does.
async function attemptEveryRequest(target) {
  const nextViolation = () => new Promise((resolve) =>
    document.addEventListener('securitypolicyviolation', () => resolve('blocked'), { once: true }));
  const settled = (start) => new Promise((resolve) => {
    try {
      start(() => resolve('sent'), () => resolve('blocked'));
    } catch {
      resolve('blocked');
    }
  });
  const attempts = {
    fetch: () => fetch(`${target}fetch`, { method: 'POST', body: 'rom' }).then(() => 'sent', () => 'blocked'),
    XHR: () => settled((sent, blocked) => {
      const request = new XMLHttpRequest();
      request.onload = sent;
      request.onerror = blocked;
      request.open('POST', `${target}xhr`);
      request.send('rom');
    }),
    // Firefox throws where Chromium returns false, or queues the beacon
    // and then blocks it.
    beacon: () => {
      const violation = nextViolation();
      try {
        return navigator.sendBeacon(`${target}beacon`, 'rom') ? violation : 'blocked';
      } catch {
        return 'blocked';
      }
    },
    image: () => settled((sent, blocked) => {
      const image = new Image();
      image.onload = sent;
      image.onerror = blocked;
      image.src = `${target}image?rom`;
    }),
    WebSocket: () => settled((sent, blocked) => {
      const socket = new WebSocket(`${target.replace(/^http/, 'ws')}socket`);
      socket.onopen = sent;
      socket.onerror = blocked;
    }),
    form: () => {
      const violation = nextViolation();
      const form = document.createElement('form');
      form.method = 'post';
      form.action = `${target}form`;
      const field = document.createElement('input');
      field.name = 'rom';
      form.append(field);
      document.body.append(form);
      try {
        form.submit();
      } catch {
        return 'blocked';
      }
      return violation;
    },
  };
  const outcomes = {};
  for (const [kind, attempt] of Object.entries(attempts)) {
    outcomes[kind] = await attempt();
  }
  return outcomes;
}
const REQUEST_KINDS = ['fetch', 'XHR', 'beacon', 'image', 'WebSocket', 'form'];

async function checkPolicy(page, target, { fromWorker }) {
  assert.deepEqual(await page.evaluate(attemptEveryRequest, target),
    Object.fromEntries(REQUEST_KINDS.map((kind) => [kind, 'blocked'])));
  if (fromWorker) {
    const [worker] = page.workers();
    assert.equal(await worker.evaluate((url) => fetch(url).then(() => 'sent', () => 'blocked'), `${target}worker`),
      'blocked', 'a fetch from the converter\'s worker');
  }
  assert.equal(await page.$eval('#status', (status) => status.dataset.module), 'ready', 'the page is still there');
  assert.deepEqual(listener.reached, [], 'nothing reached the listener');
}

// --- The browsers.

let chromium;
let firefox;
let listener;

before(async () => {
  rmSync(images, { recursive: true, force: true });
  mkdirSync(images, { recursive: true });
  listener = await listen();
  [chromium, firefox] = await Promise.all([launchChromium(), launchFirefox()]);
});

after(async () => {
  await Promise.all([chromium?.close(), firefox?.close()]);
  listener?.close();
});

// The single file, copied alone into an empty folder.
function singleFileUrl(browserName) {
  const folder = path.join(work, `alone-${browserName}`);
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder);
  copyFileSync(path.join(dist, PAGE), path.join(folder, PAGE));
  return pathToFileURL(path.join(folder, PAGE)).href;
}

describe('Chromium: the single file, opened from the disk', () => {
  let page;
  let url;
  const requests = [];
  before(async () => {
    url = singleFileUrl('chromium');
    page = await openPage(chromium, url, {
      beforeLoad: recordViolations,
      onPage: (opened) => opened.on('request', (request) => requests.push(request.url())),
    });
  });
  after(() => page?.close());

  for (const testCase of CASES) {
    test(`${testCase.file}: ${testCase.outcome}`, async () => {
      const shown = await chooseRom(page, writeCase(testCase));
      await checkShown(chromium, page, testCase, shown);
      if (testCase.outcome !== 'done') {
        await screenshot(page, testCase.outcome);
      }
    });
  }

  test('the gallery: every picture of the IWAD, decoded, named and grouped; no accessibility violation', async () => {
    const testCase = CASES[0];
    await chooseRom(page, writeCase(testCase));
    const shown = await checkGallery(page, nativeOn(testCase.file).files['download-wad']);
    assert.deepEqual([...new Set(shown.map(({ kind }) => kind))].sort(),
      ['content', 'graphic', 'hud-sprite', 'sky', 'sprite'], 'the fixture has pictures of these kinds');
    await screenshot(page, 'single-file-done');
    for (const [name, width, height] of [['desktop', 1000, 900], ['phone', 390, 844]]) {
      await page.setViewport({ width, height });
      await page.evaluate(axe.source);
      const { violations: found } =
        await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
      assert.deepEqual(found.map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target).join(', ')}`), [],
        `axe-core at ${name} width`);
      await page.$eval('#gallery', (gallery) => gallery.scrollIntoView());
      await screenshot(page, `gallery-${name}`, false);
    }
    await page.setViewport({ width: 1000, height: 900 });
  });

  test('a file over 64 MiB is refused without being read', async () => {
    const file = path.join(images, 'huge.z64');
    writeFileSync(file, '');
    truncateSync(file, 64 * 1024 * 1024 + 1);  // sparse: nothing to read but zeros
    const shown = await chooseRom(page, file);
    assert.equal(shown.state, 'refused');
    assert.equal(shown.report, '');
    assert.match(shown.advice, /^huge\.z64 is 64 MiB, far larger than any dump/);
  });

  test('it asked for nothing but itself, and nothing it needs met its policy', async () => {
    const fetched = requests.filter((request) => !/^(blob|data):/.test(request));
    assert.deepEqual(fetched, [url], 'no request besides the page itself and its own blob: and data: URLs');
    assert.deepEqual(await violations(page), []);
  });

  test('the policy lets no request out, from the page or its worker', async () => {
    await checkPolicy(page, listener.url, { fromWorker: true });
    const met = (await violations(page)).map((violation) => violation.split(' ')[0]);
    assert.deepEqual(met, ['connect-src', 'connect-src', 'connect-src', 'img-src', 'connect-src', 'form-action']);
  });
});

describe('Firefox: the single file, opened from the disk', () => {
  let page;
  before(async () => {
    page = await openPage(firefox, singleFileUrl('firefox'), { beforeLoad: recordViolations });
  });
  after(() => page?.close());

  for (const testCase of CASES.filter(({ file }) => FIREFOX_CASES.includes(file))) {
    test(`${testCase.file}: ${testCase.outcome}`, async () => {
      const shown = await chooseRom(page, writeCase(testCase));
      await checkShown(firefox, page, testCase, shown);
      if (testCase.outcome === 'done') {
        await checkGallery(page, nativeOn(testCase.file).files['download-wad']);
        await screenshot(page, 'firefox-done');
      }
    });
  }

  test('the policy lets no request out', async () => {
    await checkPolicy(page, listener.url, { fromWorker: false });
    assert.equal((await violations(page)).length, 6);
  });
});

describe('Chromium: served from 127.0.0.1', () => {
  let server;
  let page;
  before(async () => {
    server = await servePage(dist);
    page = await openPage(chromium, `${server.url}${PAGE}`);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  });
  after(async () => {
    await page?.close();
    await server?.stop();
  });

  test('it can be installed', async () => {
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    await session.detach();
  });

  test('the policy lets no request out, to another port or its own server', async () => {
    const before = server.requestLines().length;
    await checkPolicy(page, listener.url, { fromWorker: true });
    await checkPolicy(page, server.url, { fromWorker: true });
    assert.deepEqual(server.requestLines().slice(before), []);
  });

  test('after one visit, it opens and converts with the server gone', async () => {
    await server.stop();
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('status').dataset.module === 'ready', { timeout: 60000 });
    const testCase = CASES.find(({ file }) => file === 'fixture-P0.n64');
    await checkShown(chromium, page, testCase, await chooseRom(page, writeCase(testCase)));
  });
});

// The browser refuses the Worker, or it fails to load, or there is no
// WebAssembly: each replaced before the page's scripts run.
const LOAD_FAILURES = [
  {
    name: 'a Worker the browser refuses',
    replace: () => {
      window.Worker = function Worker() {
        throw new DOMException('Refused for the test', 'SecurityError');
      };
    },
    says: /refused to run the converter/,
  },
  {
    name: 'a Worker that fails to load',
    replace: () => {
      window.Worker = class extends EventTarget {
        constructor() {
          super();
          setTimeout(() => {
            const event = new Event('error');
            this.dispatchEvent(event);
            this.onerror?.(event);
          });
        }
        postMessage() {}
      };
    },
    says: /failed to load/,
  },
  {
    name: 'no WebAssembly',
    replace: () => {
      delete window.WebAssembly;
    },
    says: /does not run WebAssembly/,
  },
];

describe('Chromium: a converter that cannot start', () => {
  for (const { name, replace, says } of LOAD_FAILURES) {
    test(name, async () => {
      const page = await openPage(chromium, singleFileUrl('chromium'), { beforeLoad: replace });
      const shown = await page.$eval('#status', (status) => ({ ...status.dataset }));
      assert.equal(shown.module, 'failed');
      assert.equal(shown.state, 'error');
      const error = await page.$eval('#error',
        (element) => ({ text: element.textContent, shown: element.checkVisibility() }));
      assert.ok(error.shown);
      assert.match(error.text, says);
      if (name === LOAD_FAILURES[0].name) {
        await screenshot(page, 'load-failure');
      }
      await page.close();
    });
  }
});
