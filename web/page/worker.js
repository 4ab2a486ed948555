// The converter's thread. It loads the WebAssembly module once, as the page
// opens, then takes one file at a time, as a name and its bytes (the file
// chosen, or the image behind its copier header): the dump report first,
// and for a supported dump the conversion, whose progress messages go to
// the page as the converter prints them. The page stays responsive
// throughout, and nothing is fetched once the module has loaded.
'use strict';

importScripts('murken-convert.js');

// The kinds of text the module's onText gives, in its numbering.
const TEXT_KINDS = ['report', 'progress', 'failure'];

// Progress messages go to the page at most this often, and at the end:
// posting each of the thousands of lines alone would cost more time than
// anyone could watch them.
const PROGRESS_INTERVAL_MS = 50;

// What the module hands over during the current job.
let handedOver = null;

function postProgress(job) {
  if (job.progress !== '') {
    postMessage({ id: job.id, type: 'progress', text: job.progress });
    job.progress = '';
    job.progressPostedAt = performance.now();
  }
}

const converter = createConverterModule({
  onText(kind, text) {
    handedOver[TEXT_KINDS[kind]] += text;
    if (TEXT_KINDS[kind] === 'progress' && performance.now() - handedOver.progressPostedAt >= PROGRESS_INTERVAL_MS) {
      postProgress(handedOver);
    }
  },
  onPiece(file, bytes) {
    // A copy out of the module's memory; one Blob per file holds them all
    // (a Blob for each of thousands of pieces would take longer than the
    // conversion).
    (handedOver.pieces[file] ||= []).push(bytes.slice());
  },
  onFile(file, md5) {
    const blob = new Blob(handedOver.pieces[file], { type: 'application/octet-stream' });
    handedOver.files.push({ name: file, blob, size: blob.size, md5 });
  },
});

converter.then(() => postMessage({ type: 'ready' }));

// The newest job: an older one that has not started yet is dropped.
let newestJob = 0;

// Runs the report and, for a supported dump, the conversion on the bytes.
function convert(module, id, name, bytes) {
  const started = performance.now();
  // The texts by kind (progress: what is not posted yet), the output files.
  const job = { id, report: '', progress: '', progressPostedAt: started, failure: '', pieces: {}, files: [] };
  handedOver = job;
  const rom = module.ccall('murken_rom_new', 'number', ['string', 'number'], [name, bytes.length]);
  try {
    module.HEAPU8.set(bytes, module._murken_rom_bytes(rom));
    const verdict = module.ccall('murken_report', 'string', ['number'], [rom]);
    postMessage({ id, type: 'report', text: job.report, verdict });
    if (verdict === 'supported') {
      finishConversion(module, job, module._murken_convert(rom) !== 0, started);
    }
  } finally {
    module._murken_rom_free(rom);
  }
}

// Posts the conversion's last progress, then its failure or its files.
function finishConversion(module, job, failed, started) {
  const id = job.id;
  postProgress(job);
  if (failed) {
    postMessage({ id, type: 'error', text: job.failure });
    return;
  }
  postMessage({
    id,
    type: 'done',
    files: job.files,
    milliseconds: performance.now() - started,
    memoryBytes: module.HEAPU8.buffer.byteLength,
  });
}

onmessage = async ({ data: { id, name, blob } }) => {
  newestJob = id;
  const module = await converter;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  if (id !== newestJob) {
    return;
  }
  convert(module, id, name, bytes);
  handedOver = null;
};
