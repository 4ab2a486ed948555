// The converter's thread. The page starts it from a Blob of its own text:
// web/assemble-page.mjs puts this file after the module's bytes
// (MODULE_BASE64, the WebAssembly module in base64) and the module's
// JavaScript (createConverterModule), so nothing is ever fetched. It
// instantiates the module once and says "ready", or "failed" with the reason
// (no WebAssembly, no memory, anything else); then it takes one file at a
// time, as a name and a Blob, whose bytes it reads straight into the
// module's memory, working out their MD5 meanwhile: the dump report first,
// and for a supported dump the conversion, whose progress messages go to the
// page as the converter prints them. Then the IWAD's pictures for the gallery and both
// files as Blobs go to the page, and while the page sets them out, the
// module works out the files' MD5s, which follow.
'use strict';

// The kinds of text the module's onText gives, in its numbering.
const TEXT_KINDS = ['report', 'progress', 'failure'];

// Progress messages go to the page at most this often, and at the end:
// posting each of the thousands of lines alone would cost more time than
// anyone could watch them.
const PROGRESS_INTERVAL_MS = 50;

// The module's numbers for what an IWAD lump holds (app::LumpKind); null
// for what is no picture.
const LUMP_KINDS = [null, 'sprite', 'texture', 'graphic', 'hud-sprite', 'content'];

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// What the module hands over during the current job.
let handedOver = null;

function postProgress(job) {
  if (job.progress !== '') {
    postMessage({ id: job.id, type: 'progress', text: job.progress });
    job.progress = '';
    job.progressPostedAt = performance.now();
  }
}

function decodeBase64(text) {
  if (Uint8Array.fromBase64) {
    return Uint8Array.fromBase64(text);
  }
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let at = 0; at < binary.length; at++) {
    bytes[at] = binary.charCodeAt(at);
  }
  return bytes;
}

// Why the module could not start, in the page's words for it.
function startFailure(error) {
  return /memory/i.test(String(error)) ? 'memory' : 'start';
}

function startModule() {
  if (typeof WebAssembly !== 'object') {
    postMessage({ type: 'failed', reason: 'no-webassembly', text: 'WebAssembly is not available' });
    return null;
  }
  // The factory fails at once or later, as the failure comes.
  const starting = Promise.resolve().then(() => createConverterModule({
    wasmBinary: decodeBase64(MODULE_BASE64),
    print() {},
    printErr() {},
    onText(kind, text) {
      handedOver[TEXT_KINDS[kind]] += text;
      if (TEXT_KINDS[kind] === 'progress' && performance.now() - handedOver.progressPostedAt >= PROGRESS_INTERVAL_MS) {
        postProgress(handedOver);
      }
    },
    // Each file is copied once out of the module's memory, piece by piece,
    // into a buffer of its own size.
    onFile(name, size) {
      handedOver.files.push({ name, bytes: new Uint8Array(size), at: 0 });
    },
    onPiece(bytes) {
      const file = handedOver.files.at(-1);
      file.bytes.set(bytes, file.at);
      file.at += bytes.length;
    },
    // The page lays the pictures out while the rest is handed over.
    onLumpKinds(kinds) {
      postProgress(handedOver);
      postMessage({ id: handedOver.id, type: 'pictures', pictures: picturesOf(handedOver.files.at(-1).bytes, kinds) });
    },
    onFilesReady() {
      postFiles(handedOver);
    },
    onDigest(name, md5) {
      handedOver.digests[name] = md5;
    },
  }));
  return starting.then((module) => {
    postMessage({ type: 'ready' });
    return module;
  }, (error) => {
    postMessage({ type: 'failed', reason: startFailure(error), text: String(error) });
    return null;
  });
}

// The names of the sky pictures, as the IWAD's SKYDEFS lump gives them:
// "sky NAME", and each "parallax = NAME" beside it.
function skiesOf(text) {
  const skies = new Set();
  const uncommented = text.replace(/\/\/.*$/gm, '');
  for (const [, name] of uncommented.matchAll(/\b(?:sky|parallax\s*=)\s*"?([^\s"{}]+)/gi)) {
    skies.add(name.toUpperCase());
  }
  return skies;
}

// A picture's bytes as a data: URL. A blob: URL would cost less memory, but
// a browser registers each one with its main process, a wait the page would
// pay a thousand times over.
function dataUrl(bytes) {
  if (bytes.toBase64) {
    return `data:image/png;base64,${bytes.toBase64()}`;
  }
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return `data:image/png;base64,${btoa(binary)}`;
}

// The IWAD's pictures, in its order: every PNG lump the module says is a
// picture, with its name, its kind (a graphic or HUD sprite that SKYDEFS
// names is a sky), its size in pixels (from the PNG header) and its bytes
// as a URL. The directory (16 bytes a lump: position, size, 8-byte name)
// lies where the file's header says.
function picturesOf(wad, kinds) {
  const view = new DataView(wad.buffer, wad.byteOffset, wad.byteLength);
  const count = view.getInt32(4, true);
  const directory = view.getInt32(8, true);
  const lumps = [];
  for (let index = 0; index < count; index++) {
    const entry = directory + 16 * index;
    const nameBytes = wad.subarray(entry + 8, entry + 16);
    const end = nameBytes.indexOf(0);
    lumps.push({
      name: String.fromCharCode(...(end < 0 ? nameBytes : nameBytes.subarray(0, end))),
      offset: view.getInt32(entry, true),
      size: view.getInt32(entry + 4, true),
      kind: LUMP_KINDS[kinds[index]] ?? null,
    });
  }
  const skydefs = lumps.find(({ name }) => name === 'SKYDEFS');
  const skies = skydefs ? skiesOf(new TextDecoder('latin1').decode(wad.subarray(skydefs.offset,
    skydefs.offset + skydefs.size))) : new Set();
  const isPng = ({ offset, size }) => size >= 24 && PNG_SIGNATURE.every((byte, at) => wad[offset + at] === byte);
  return lumps.filter((lump) => lump.kind !== null && isPng(lump)).map(({ name, kind, offset, size }) => ({
    name,
    kind: (kind === 'graphic' || kind === 'hud-sprite') && skies.has(name) ? 'sky' : kind,
    width: view.getUint32(offset + 16),
    height: view.getUint32(offset + 20),
    url: dataUrl(wad.subarray(offset, offset + size)),
  }));
}

const converter = startModule();

// The file's bytes go straight into the ROM in the module's memory as the
// browser reads them, and into its MD5 while the next ones are read.
// Returns false when a newer job came meanwhile.
async function readInto(module, rom, blob, id) {
  const reader = blob.stream().getReader();
  let at = module._murken_rom_bytes(rom);
  for (;;) {
    const { done, value } = await reader.read();
    if (done) {
      return true;
    }
    if (id !== newestJob) {
      await reader.cancel();
      return false;
    }
    module.HEAPU8.set(value, at);
    at += value.length;
    module._murken_rom_hash(rom, value.length);
  }
}

// Reads the file, makes the report and, for a supported dump, converts it.
async function convert(module, id, name, blob) {
  const started = performance.now();
  // The texts by kind (progress: what is not posted yet), the output files
  // and their MD5s.
  const job = {
    id, started, report: '', progress: '', progressPostedAt: started, failure: '', files: [], digests: {},
  };
  const rom = module.ccall('murken_rom_new', 'number', ['string', 'number'], [name, blob.size]);
  try {
    if (!await readInto(module, rom, blob, id)) {
      return;
    }
    // The conversion is timed from the file's bytes on.
    job.started = performance.now();
    handedOver = job;
    const verdict = module.ccall('murken_report', 'string', ['number'], [rom]);
    postMessage({ id, type: 'report', text: job.report, verdict });
    if (verdict === 'supported') {
      finishConversion(module, job, module._murken_convert(rom) !== 0);
    }
  } finally {
    handedOver = null;
    module._murken_rom_free(rom);
  }
}

// Once both files are handed over: the files as Blobs, made here while the
// page lays out the pictures.
function postFiles(job) {
  const files = job.files.map(({ name, bytes }) =>
    ({ name, blob: new Blob([bytes], { type: 'application/octet-stream' }), size: bytes.length }));
  postMessage({ id: job.id, type: 'files', files, milliseconds: performance.now() - job.started });
  job.files = [];
}

// Once the conversion has ended: its failure, or its files' MD5s.
function finishConversion(module, job, failed) {
  const id = job.id;
  if (failed) {
    postProgress(job);
    postMessage({ id, type: 'error', text: job.failure });
    return;
  }
  postMessage({ id, type: 'done', digests: job.digests, memoryBytes: module.HEAPU8.buffer.byteLength });
}

// The newest job: an older one that has not started yet is dropped. Jobs
// run one after another.
let newestJob = 0;
let jobs = Promise.resolve();

onmessage = ({ data: { id, name, blob } }) => {
  newestJob = id;
  jobs = jobs.then(async () => {
    const module = await converter;
    if (module === null || id !== newestJob) {
      return;
    }
    try {
      await convert(module, id, name, blob);
    } catch (error) {
      // The module itself stopped (out of memory past what it can report, or
      // a fault): it cannot be used again.
      postMessage({ id, type: 'crash', reason: startFailure(error), text: String(error) });
    }
  });
};
