// The converter's thread. It loads the WebAssembly module once, as the page
// opens, then takes one chosen file at a time: the dump report first, and
// for a supported dump the conversion, whose progress messages go to the
// page as the converter prints them. The page stays responsive throughout,
// and nothing is fetched once the module has loaded.
'use strict';

importScripts('murken-convert.js');

// The texts of the module's onText, by the kind it gives.
const TEXT_KINDS = ['report', 'progress', 'failure'];

// What the module hands over during the current call.
let handedOver = null;

const converter = createConverterModule({
  onText(kind, text) {
    handedOver.texts[TEXT_KINDS[kind]] += text;
    if (TEXT_KINDS[kind] === 'progress') {
      postMessage({ id: handedOver.id, type: 'progress', text });
    }
  },
  onPiece(file, bytes) {
    // A Blob copies the bytes out of the module's memory at once.
    (handedOver.pieces[file] ||= []).push(new Blob([bytes]));
  },
  onFile(file, md5) {
    const blob = new Blob(handedOver.pieces[file], { type: 'application/octet-stream' });
    handedOver.files.push({ name: file, blob, size: blob.size, md5 });
  },
});

converter.then(() => postMessage({ type: 'ready' }));

// The newest job: an older one that has not started yet is dropped.
let newestJob = 0;

function startCall(id) {
  handedOver = { id, texts: { report: '', progress: '', failure: '' }, pieces: {}, files: [] };
  return handedOver;
}

// Runs the report and, for a supported dump, the conversion on the bytes.
function convert(module, id, name, bytes) {
  const started = performance.now();
  const call = startCall(id);
  const buffer = module.ccall('murken_take_rom', 'number', ['string', 'number'], [name, bytes.length]);
  module.HEAPU8.set(bytes, buffer);
  const verdict = module.ccall('murken_report', 'string', [], []);
  postMessage({ id, type: 'report', text: call.texts.report, verdict });
  if (verdict !== 'supported') {
    return;
  }
  if (module._murken_convert() !== 0) {
    postMessage({ id, type: 'error', text: call.texts.failure });
    return;
  }
  postMessage({
    id,
    type: 'done',
    files: call.files,
    milliseconds: performance.now() - started,
    memoryBytes: module.HEAPU8.buffer.byteLength,
  });
}

onmessage = async ({ data: { id, file } }) => {
  newestJob = id;
  const module = await converter;
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (id !== newestJob) {
    return;
  }
  convert(module, id, file.name, bytes);
  handedOver = null;
};
