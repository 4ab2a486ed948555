// Puts the page together from web/page and a build of the module:
//   node assemble-page.mjs MODULE_DIR OUT_DIR
// MODULE_DIR holds murken-convert.js and murken-convert.wasm. OUT_DIR gets:
//   murken-convert.html   the page as one file: its styles, its script, and
//                         the converter's worker (worker.js after the module's
//                         JavaScript and its bytes in base64) inside, so that
//                         it converts opened from the disk, with nothing
//                         beside it
//   index.html            the same file, for a web server's "/"
//   manifest.webmanifest  what makes the served page installable, with its
//                         icons inside
//   service-worker.js     keeps all of the above for use without a network
//
// The page's head gets its Content-Security-Policy: nothing but the page's
// own script and styles (by their SHA-256), WebAssembly, workers made from
// the page's own text (and the service worker, served), pictures the page
// makes (blob: and data: URLs), and no connection, form or base at all.
// Every output is the same bytes for the same inputs.
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const [moduleDir, outDir] = process.argv.slice(2);
if (!moduleDir || !outDir) {
  console.error('usage: node assemble-page.mjs MODULE_DIR OUT_DIR');
  process.exit(2);
}
const pageDir = path.join(path.dirname(fileURLToPath(import.meta.url)), 'page');
const pageFile = (name) => readFileSync(path.join(pageDir, name), 'utf8');

const sha256 = (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;

// --- The icon: a cartridge on the accent colour, drawn on a 16 x 16 grid
// and scaled up without smoothing.

const ICON_GRID = [
  '................',
  '................',
  '...##########...',
  '...#........#...',
  '...#.######.#...',
  '...#.#oooo#.#...',
  '...#.#oooo#.#...',
  '...#.#oooo#.#...',
  '...#.######.#...',
  '...#........#...',
  '...#........#...',
  '...##########...',
  '....#.#.#.#.#...',
  '................',
  '................',
  '................',
];
const ICON_COLOURS = { '.': [0x1a, 0x5f, 0xb4, 0xff], '#': [0xff, 0xff, 0xff, 0xff], o: [0xf6, 0xd3, 0x2d, 0xff] };

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  chunk.write(type, 4, 'latin1');
  data.copy(chunk, 8);
  chunk.writeUInt32BE(crc32(chunk.subarray(4, 8 + data.length)), 8 + data.length);
  return chunk;
}

// The icon as an RGBA PNG of `size` x `size` pixels (a multiple of 16).
function iconPng(size) {
  const scale = size / ICON_GRID.length;
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = Buffer.alloc(1 + 4 * size);  // filter type 0, then the pixels
    for (let x = 0; x < size; x++) {
      row.set(ICON_COLOURS[ICON_GRID[Math.floor(y / scale)][Math.floor(x / scale)]], 1 + 4 * x);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);  // 8 bits a channel, RGBA, deflate, no filter choice, no interlace
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(Buffer.concat(rows), { level: 9 })), pngChunk('IEND', Buffer.alloc(0))]);
}

// --- The page.

// What stands inside an element the HTML parser reads as raw text must not
// end it early.
function rawText(text, what) {
  if (/<\/(script|style)|<!--/i.test(text)) {
    throw new Error(`${what} holds text that would end its element early`);
  }
  return text;
}

function replaceOnce(html, marker, replacement) {
  const parts = html.split(marker);
  if (parts.length !== 2) {
    throw new Error(`index.html must hold ${marker} once`);
  }
  return parts.join(replacement);
}

const moduleScript = readFileSync(path.join(moduleDir, 'murken-convert.js'), 'utf8');
const moduleBytes = readFileSync(path.join(moduleDir, 'murken-convert.wasm'));
const workerScript = rawText(`const MODULE_BASE64 = '${moduleBytes.toString('base64')}';\n${moduleScript}\n` +
  pageFile('worker.js'), 'the worker');
const style = rawText(pageFile('style.css'), 'style.css');
const pageScript = rawText(pageFile('page.js'), 'page.js');

const policy = [
  "default-src 'none'",
  `script-src ${sha256(pageScript)} 'wasm-unsafe-eval'`,
  `style-src ${sha256(style)}`,
  'img-src blob: data:',
  "worker-src blob: 'self'",
  "manifest-src 'self'",
  "connect-src 'none'",
  "form-action 'none'",
  "base-uri 'none'",
].join('; ');

let html = pageFile('index.html');
html = replaceOnce(html, '<!-- policy: the Content-Security-Policy, made by web/assemble-page.mjs -->',
  `<meta http-equiv="Content-Security-Policy" content="${policy}">`);
html = replaceOnce(html, '<link rel="icon" href="icon.png">',
  `<link rel="icon" type="image/png" href="data:image/png;base64,${iconPng(32).toString('base64')}">`);
html = replaceOnce(html, '<!-- inline: style.css -->', `<style>${style}</style>`);
html = replaceOnce(html, '<!-- inline: worker -->',
  `<script type="text/plain" id="converter">${workerScript}</script>`);
html = replaceOnce(html, '<!-- inline: page.js -->', `<script>${pageScript}</script>`);

// --- The served page's other files; the service worker keeps them all, in
// a cache named after their contents.

// The manifest's icons are data: URLs: a browser fetches them under the
// page's policy, which lets the page load no picture from anywhere.
const manifest = JSON.parse(pageFile('manifest.webmanifest'));
manifest.icons = [192, 512].map((size) => ({
  src: `data:image/png;base64,${iconPng(size).toString('base64')}`,
  sizes: `${size}x${size}`,
  type: 'image/png',
  purpose: 'any',
}));
const files = {
  'murken-convert.html': html,
  'index.html': html,
  'manifest.webmanifest': `${JSON.stringify(manifest, null, 2)}\n`,
};
const version = createHash('sha256');
for (const [name, contents] of Object.entries(files)) {
  version.update(name).update('\0').update(contents).update('\0');
}
const kept = ['./', ...Object.keys(files).filter((name) => name !== 'index.html')];
files['service-worker.js'] = replaceOnce(pageFile('service-worker.js'),
  "const VERSION = '';\nconst FILES = [];",
  `const VERSION = '${version.digest('hex').slice(0, 16)}';\nconst FILES = ${JSON.stringify(kept)};`);

mkdirSync(outDir, { recursive: true });
for (const [name, contents] of Object.entries(files)) {
  writeFileSync(path.join(outDir, name), contents);
}
