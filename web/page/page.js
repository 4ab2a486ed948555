// The page: takes the ROM the user chooses or drops, shows the converter's
// dump report, and for a supported dump the conversion's progress and then
// both files to download. For a dump behind a copier's header it offers, in
// button#convert-without-header, to do the same with the image that follows
// the header, and that image to save (a#download-mended-rom). The converter
// itself runs in worker.js, which loads it as the page opens; after that the
// page fetches nothing.
//
// Its state is #status's data-state: idle, working, done, refused (no
// supported dump, or a file too large to be one) or error (the conversion
// failed; #error holds its "ERROR: " line as the command line prints it).
'use strict';

// Every dump of the cartridge is 8 MiB; a file beyond this is refused
// before it is read.
const MAX_ROM_BYTES = 64 * 1024 * 1024;

// What some copiers put in front of the cartridge image.
const COPIER_HEADER_BYTES = 512;

// The converter takes a ROM only under a name that holds one of these.
const ROM_EXTENSIONS = ['.z64', '.n64', '.v64'];

// The converter's stages in the order it reports them, each known by the
// start of its first progress message. The bar counts the stages begun.
const STAGES = [
  { message: 'Processing SN64 Banks...', label: 'sound bank and music' },
  { message: 'Converting Sprites...', label: 'sprites' },
  { message: 'Converting GFX...', label: 'graphics and skies' },
  { message: 'Decompressing MAP', label: 'textures and maps' },
  { message: 'Adding Lump: ', label: 'putting MURKEN.WAD together' },
];

// What to do about a dump that is not supported, by the verdict's name.
const ADVICE = {
  'not-a-cartridge': 'This file holds no Nintendo 64 cartridge image. Choose the dump itself, not an ' +
    'archive, a save file or a patch.',
  'copier-header': 'A copier put 512 bytes in front of the cartridge image. Instead of the command in the ' +
    'verdict, the page can leave them out: it converts the image that follows, which you can also save.',
  'another-game': 'This is a dump of another game. Choose a dump of this game\'s cartridge.',
  'over-dump': 'The file is longer than the cartridge. Its first 8 MiB may be the dump: cut the file ' +
    'there (the command in the verdict does it) and choose the new file.',
  'trimmed': 'The dump is shorter than the cartridge, so it is incomplete. Make a whole dump of the ' +
    'cartridge and choose that.',
  'damaged-or-modified': 'The header matches no known dump: the dump is damaged or modified, or of a ' +
    'revision the converter does not support. Dump the cartridge again.',
};

const $ = (id) => document.getElementById(id);
const ui = {
  rom: $('rom'), status: $('status'), check: $('check'), checkHeading: $('check-heading'),
  report: $('report'), advice: $('advice'), convertWithoutHeader: $('convert-without-header'),
  mended: $('mended'), mendedFrom: $('mended-from'), mendedRom: $('download-mended-rom'),
  convert: $('convert'), progress: $('progress'),
  progressLabel: $('progress-label'), log: $('log'), error: $('error'), downloads: $('downloads'),
  downloadsHeading: $('downloads-heading'), timing: $('timing'),
  files: {
    'MURKEN.WAD': { link: $('download-wad'), facts: $('facts-wad') },
    'ROVAROD.SF2': { link: $('download-sf2'), facts: $('facts-sf2') },
  },
};
ui.progress.max = STAGES.length + 1;

const worker = new Worker('worker.js');
// Each file checked is a job; messages about an earlier one are ignored.
let currentJob = 0;
// The current job's file: its name and its bytes (a Blob).
let current = null;
let stagesBegun = 0;

function setStatus(state, text) {
  ui.status.dataset.state = state;
  ui.status.textContent = text;
}

function removeDownload(link) {
  if (link.href) {
    URL.revokeObjectURL(link.href);
  }
  link.removeAttribute('href');
}

// A new file starts afresh: the previous one's report, messages, offer and
// downloads are gone.
function reset() {
  for (const { link, facts } of Object.values(ui.files)) {
    removeDownload(link);
    facts.textContent = '';
  }
  removeDownload(ui.mendedRom);
  for (const part of [ui.check, ui.mended, ui.convertWithoutHeader, ui.convert, ui.downloads, ui.advice, ui.error]) {
    part.hidden = true;
  }
  ui.report.textContent = ui.advice.textContent = ui.log.textContent = ui.error.textContent = '';
  ui.progress.value = stagesBegun = 0;
  ui.progressLabel.textContent = 'Waiting for the converter';
  delete ui.status.dataset.convertMs;
  delete ui.status.dataset.moduleMemory;
}

function refuse(advice) {
  ui.advice.textContent = advice;
  ui.advice.hidden = false;
  ui.check.hidden = false;
  setStatus('refused', 'Not converted: this file is no supported dump of the cartridge.');
  ui.checkHeading.focus();
}

// Checks the bytes under the name, and converts them if they are a
// supported dump.
function checkAndConvert(name, blob) {
  reset();
  currentJob += 1;
  current = { name, blob };
  if (blob.size > MAX_ROM_BYTES) {
    const mebibytes = (blob.size / (1024 * 1024)).toFixed(0);
    refuse(`${name} is ${mebibytes} MiB, far larger than any dump of the cartridge (8 MiB), so the ` +
      'page does not read it. Choose the cartridge image itself.');
    return;
  }
  setStatus('working', `Checking ${name}…`);
  worker.postMessage({ id: currentJob, name, blob });
}

function choose(file) {
  checkAndConvert(file.name, file);
}

// The name of the image without its copier header: the file's, with
// "-stripped" before the extension. The extension stays, in the lower case
// the converter needs; a name without one the converter takes gets ".z64"
// (the converter reads the byte order from the image, whatever the name
// says). So the image converts here and on the command line alike.
function mendedName(name) {
  const dot = name.lastIndexOf('.');
  const [stem, extension] = dot > 0 ? [name.slice(0, dot), name.slice(dot).toLowerCase()] : [name, ''];
  return `${stem}-stripped${ROM_EXTENSIONS.includes(extension) ? extension : ROM_EXTENSIONS[0]}`;
}

// Checks, and converts if it is supported, the image behind the current
// file's copier header, and offers it to save. The focus, on the button
// that is gone, goes to what the page says about that image.
function convertWithoutHeader() {
  const { name, blob } = current;
  const image = blob.slice(COPIER_HEADER_BYTES, blob.size, 'application/octet-stream');
  const mended = mendedName(name);
  checkAndConvert(mended, image);
  ui.mendedFrom.textContent = name;
  ui.mendedRom.href = URL.createObjectURL(image);
  ui.mendedRom.download = ui.mendedRom.textContent = mended;
  ui.mended.hidden = ui.check.hidden = false;
  ui.checkHeading.focus();
}

function showReport({ text, verdict }) {
  ui.report.textContent = text;
  ui.check.hidden = false;
  if (verdict !== 'supported') {
    refuse(ADVICE[verdict]);
    ui.convertWithoutHeader.hidden = verdict !== 'copier-header';
    return;
  }
  ui.convert.hidden = false;
  setStatus('working', 'A supported dump: converting…');
}

function showProgress({ text }) {
  ui.log.textContent += text;
  for (const line of text.split('\n')) {
    const stage = STAGES.findIndex(({ message }) => line.startsWith(message));
    if (stage >= stagesBegun) {
      stagesBegun = stage + 1;
      ui.progress.value = stagesBegun;
      const step = `Step ${stagesBegun} of ${STAGES.length}: ${STAGES[stage].label}`;
      ui.progressLabel.textContent = step;
      setStatus('working', `Converting. ${step}.`);
    }
  }
}

function showError({ text }) {
  ui.error.textContent = text.trimEnd();
  ui.error.hidden = false;
  ui.progressLabel.textContent = 'The conversion stopped';
  setStatus('error', 'The conversion failed: see the message below.');
}

// The conversion's time and the module's memory, also kept in #status for
// the benchmark.
function showDownloads({ files, milliseconds, memoryBytes }) {
  for (const { name, blob, size, md5 } of files) {
    const { link, facts } = ui.files[name];
    link.href = URL.createObjectURL(blob);
    facts.textContent = `${size.toLocaleString('en')} bytes, MD5 ${md5}`;
  }
  ui.progress.value = ui.progress.max;
  ui.progressLabel.textContent = 'Both files are ready';
  ui.status.dataset.convertMs = milliseconds.toFixed(1);
  ui.status.dataset.moduleMemory = memoryBytes;
  ui.timing.textContent = `Converted in ${(milliseconds / 1000).toFixed(2)} s on this computer.`;
  ui.downloads.hidden = false;
  setStatus('done', 'Done: both files are ready to download.');
  ui.downloadsHeading.focus();
}

const HANDLERS = { report: showReport, progress: showProgress, error: showError, done: showDownloads };

worker.onmessage = ({ data }) => {
  if (data.type === 'ready') {
    ui.status.dataset.module = 'ready';
    if (ui.status.dataset.state === 'idle') {
      ui.status.textContent = 'Ready: choose your ROM.';
    }
  } else if (data.id === currentJob) {
    HANDLERS[data.type](data);
  }
};

ui.convertWithoutHeader.addEventListener('click', convertWithoutHeader);

ui.rom.addEventListener('change', () => {
  if (ui.rom.files.length > 0) {
    choose(ui.rom.files[0]);
  }
});

// A file dropped anywhere on the page.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) {
    choose(event.dataTransfer.files[0]);
  }
});
