// The page: takes the ROM the user chooses or drops, shows the converter's
// dump report, and for a supported dump the conversion's progress, both
// files to download and the IWAD's pictures. The file's bytes decide, not
// its name: a dump behind a copier's header, or the first 8 MiB of an
// over-dump, converts as the converter reports it.
//
// The converter runs in a Web Worker made from the text of
// script#converter (worker.js after the module), so the page is one file
// that needs nothing beside it: opened from the disk or served, it fetches
// nothing, and its policy (the Content-Security-Policy in its head) lets no
// script of it send anything anywhere. Served over http(s), it also registers
// service-worker.js, which keeps its files for use without a network.
//
// Its state is #status's data-state: idle, working, done, refused (no
// supported dump, or a file too large to be one) or error (the conversion
// failed: #error holds its "ERROR: " line as the command line prints it; or
// the converter could not start or stopped: #error says why in words).
// data-module is loading, ready or failed.
'use strict';

// Every dump of the cartridge is 8 MiB; a file beyond this is refused
// before it is read.
const MAX_ROM_BYTES = 64 * 1024 * 1024;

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
  'another-game': 'This is a dump of another game. Choose a dump of this game\'s cartridge.',
  'over-dump': 'The file is longer than the cartridge, and its first 8 MiB are no known dump of it: the ' +
    'dump is damaged or modified, or of a revision the converter does not support. Dump the cartridge again.',
  'trimmed': 'The dump is shorter than the cartridge, so it is incomplete. Make a whole dump of the ' +
    'cartridge and choose that.',
  'damaged-or-modified': 'The header matches no known dump: the dump is damaged or modified, or of a ' +
    'revision the converter does not support. Dump the cartridge again.',
};

// Why the converter could not start or stopped, for a player. The page
// waits this long for it to start before it says so.
const START_TIMEOUT_MS = 60000;
const BROWSERS = 'Try a current Firefox, Chrome, Edge or Safari.';
const FAILURES = {
  'worker-refused': 'This browser refused to run the converter in the background (in a Web Worker), so ' +
    `nothing can be converted here. ${BROWSERS}`,
  'worker-failed': 'The converter failed to load in the background (in a Web Worker). Reload the page; if ' +
    `that does not help, ${BROWSERS.replace('Try', 'try')}`,
  'no-webassembly': 'This browser does not run WebAssembly, which the converter is made of, or has it ' +
    `turned off (some security settings do). ${BROWSERS}`,
  'memory': 'The browser could not give the converter the memory it needs (about 64 MiB). Close other ' +
    'tabs or programs, then reload the page.',
  'start': 'The converter could not start. Reload the page; if that does not help, ' +
    BROWSERS.replace('Try', 'try'),
  'timeout': `The converter has not started after ${START_TIMEOUT_MS / 1000} seconds. Reload the page; ` +
    `if that does not help, ${BROWSERS.replace('Try', 'try')}`,
  'crash': 'The converter stopped unexpectedly. Reload the page and try again.',
};

// A group of more pictures than this (the sprites and textures of a
// whole cartridge) lays each out only when it comes near the screen.
const MANY_PICTURES = 100;

// The gallery's groups, in the IWAD's order, by the worker's kinds.
const PICTURE_GROUPS = [
  { kind: 'sprite', title: 'Sprites' },
  { kind: 'texture', title: 'Textures' },
  { kind: 'graphic', title: 'Graphics' },
  { kind: 'sky', title: 'Skies' },
  { kind: 'hud-sprite', title: 'HUD sprites' },
  { kind: 'content', title: 'Pictures the converter adds' },
];

const $ = (id) => document.getElementById(id);
const ui = {
  rom: $('rom'), status: $('status'), check: $('check'), checkHeading: $('check-heading'),
  report: $('report'), advice: $('advice'), convert: $('convert'), progress: $('progress'),
  progressLabel: $('progress-label'), log: $('log'), error: $('error'), downloads: $('downloads'),
  downloadsHeading: $('downloads-heading'), timing: $('timing'), gallery: $('gallery'),
  gallerySummary: $('gallery-summary'), keep: $('keep'),
  files: {
    'MURKEN.WAD': { link: $('download-wad'), facts: $('facts-wad') },
    'ROVAROD.SF2': { link: $('download-sf2'), facts: $('facts-sf2') },
  },
};
ui.progress.max = STAGES.length + 1;

let worker = null;
// Each file checked is a job; messages about an earlier one are ignored.
let currentJob = 0;
// When the current job began, on the page's clock.
let jobStarted = 0;
let stagesBegun = 0;

function setStatus(state, text) {
  ui.status.dataset.state = state;
  ui.status.textContent = text;
}

// The converter's own ERROR: line, or the page's words (`inWords`).
function showError(text, inWords) {
  ui.error.textContent = text;
  ui.error.classList.toggle('words', inWords);
  ui.error.hidden = false;
}

// The converter cannot be used: the page says why and takes no file. The
// first reason stands, but for a slow start, which gives way to a late
// start or a better reason.
let failure = null;
function converterFailed(reason) {
  if (failure !== null && failure !== 'timeout') {
    return;
  }
  failure = reason;
  const started = ui.status.dataset.module === 'ready';
  ui.status.dataset.module = 'failed';
  ui.rom.disabled = true;
  setStatus('error', started ? 'The converter stopped.' : 'The converter could not start.');
  showError(FAILURES[reason], true);
}

function removeDownload(link) {
  if (link.href) {
    URL.revokeObjectURL(link.href);
  }
  link.removeAttribute('href');
}

function removeGallery() {
  for (const group of ui.gallery.querySelectorAll('section')) {
    group.remove();
  }
  ui.gallerySummary.textContent = '';
}

// A new file starts afresh: the previous one's report, messages, downloads
// and pictures are gone.
function reset() {
  for (const { link, facts } of Object.values(ui.files)) {
    removeDownload(link);
    facts.textContent = '';
    delete facts.dataset.size;
  }
  removeGallery();
  for (const part of [ui.check, ui.convert, ui.downloads, ui.gallery, ui.advice, ui.error]) {
    part.hidden = true;
  }
  ui.report.textContent = ui.advice.textContent = ui.log.textContent = ui.error.textContent = '';
  ui.progress.value = stagesBegun = 0;
  ui.progressLabel.textContent = 'Waiting for the converter';
  delete ui.status.dataset.convertMs;
  delete ui.status.dataset.workerMs;
  delete ui.status.dataset.moduleMemory;
}

function refuse(advice) {
  ui.advice.textContent = advice;
  ui.advice.hidden = false;
  ui.check.hidden = false;
  setStatus('refused', 'Not converted: this file is no supported dump of the cartridge.');
  ui.checkHeading.focus();
}

// Checks the file, and converts it if it is a supported dump.
function choose(file) {
  if (failure !== null) {
    return;
  }
  reset();
  currentJob += 1;
  jobStarted = performance.now();
  if (file.size > MAX_ROM_BYTES) {
    const mebibytes = (file.size / (1024 * 1024)).toFixed(0);
    refuse(`${file.name} is ${mebibytes} MiB, far larger than any dump of the cartridge (8 MiB), so the ` +
      'page does not read it. Choose the cartridge image itself.');
    return;
  }
  setStatus('working', `Checking ${file.name}…`);
  worker.postMessage({ id: currentJob, name: file.name, blob: file });
}

function showReport({ text, verdict }) {
  ui.report.textContent = text;
  ui.check.hidden = false;
  if (verdict !== 'supported') {
    refuse(ADVICE[verdict]);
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

function showFailure({ text }) {
  showError(text.trimEnd(), false);
  ui.progressLabel.textContent = 'The conversion stopped';
  setStatus('error', 'The conversion failed: see the message below.');
}

// One group of the gallery: a heading, then each picture as an image that
// loads only when it comes near the screen, captioned with its lump's name.
function pictureGroup(title, pictures) {
  const group = document.createElement('section');
  const heading = document.createElement('h3');
  heading.textContent = `${title} (${pictures.length})`;
  // Figures side by side, in no list: a list item's text that repeats an
  // image's alternative text is read out twice.
  const list = document.createElement('div');
  list.className = pictures.length > MANY_PICTURES ? 'pictures many' : 'pictures';
  for (const { name, width, height, url } of pictures) {
    const image = document.createElement('img');
    image.loading = 'lazy';
    image.decoding = 'async';
    // Small pictures are shown larger, each pixel a square of 2 to 4.
    const scale = Math.max(1, Math.min(4, Math.floor(64 / Math.max(width, height, 1))));
    image.width = width * scale;
    image.height = height * scale;
    image.alt = name;
    image.src = url;
    const caption = document.createElement('figcaption');
    caption.textContent = name;
    const figure = document.createElement('figure');
    // In a large group, laid out only near the screen; until then it keeps
    // about its size.
    figure.style.containIntrinsicSize = `auto ${width * scale}px auto ${height * scale + 20}px`;
    figure.append(image, caption);
    list.append(figure);
  }
  group.append(heading, list);
  return group;
}

function showGallery(pictures) {
  for (const { kind, title } of PICTURE_GROUPS) {
    const ofKind = pictures.filter((picture) => picture.kind === kind);
    if (ofKind.length > 0) {
      const group = pictureGroup(title, ofKind);
      group.dataset.kind = kind;
      ui.gallery.append(group);
    }
  }
  ui.gallerySummary.textContent = `${pictures.length.toLocaleString('en')} pictures, as the engine will show ` +
    'them, each named as its lump.';
}

// The pictures, then both files, arrive while the worker works out the
// files' MD5s: they are set out out of sight meanwhile, and shown with them.
function setOutPictures({ pictures }) {
  showGallery(pictures);
  ui.progress.value = ui.progress.max;
  ui.progressLabel.textContent = 'Both files are ready';
  setStatus('working', 'Both files are made: working out their MD5s…');
}

function setOutFiles({ files, milliseconds }) {
  for (const { name, blob, size } of files) {
    const { link, facts } = ui.files[name];
    link.href = URL.createObjectURL(blob);
    facts.dataset.size = size.toLocaleString('en');
  }
  ui.status.dataset.workerMs = milliseconds.toFixed(1);
}

// The player's wait (from the file chosen to all of this shown), the
// conversion's share of it (in the worker, from the file's bytes to both
// files made) and the module's memory are also kept in #status, for the
// benchmark.
function showDownloads({ digests, memoryBytes }) {
  for (const [name, { facts }] of Object.entries(ui.files)) {
    facts.textContent = `${facts.dataset.size} bytes, MD5 ${digests[name]}`;
  }
  ui.downloads.hidden = ui.gallery.hidden = false;
  const total = performance.now() - jobStarted;
  ui.status.dataset.convertMs = total.toFixed(1);
  ui.status.dataset.moduleMemory = memoryBytes;
  ui.timing.textContent = `Converted in ${(total / 1000).toFixed(2)} s on this computer.`;
  setStatus('done', 'Done: both files are ready to download.');
  ui.downloadsHeading.focus();
}

function converterStopped({ reason }) {
  converterFailed(reason === 'memory' ? 'memory' : 'crash');
}

const HANDLERS = {
  report: showReport,
  progress: showProgress,
  error: showFailure,
  pictures: setOutPictures,
  files: setOutFiles,
  done: showDownloads,
  crash: converterStopped,
};

function onWorkerMessage({ data }) {
  if (data.type === 'ready') {
    if (failure === 'timeout') {
      failure = null;
      ui.rom.disabled = false;
      ui.error.hidden = true;
      setStatus('idle', '');
    }
    ui.status.dataset.module = 'ready';
    if (ui.status.dataset.state === 'idle') {
      ui.status.textContent = 'Ready: choose your ROM.';
    }
  } else if (data.type === 'failed') {
    converterFailed(data.reason);
  } else if (data.id === currentJob) {
    HANDLERS[data.type](data);
  }
}

// The worker's script is script#converter's text. A browser may refuse the
// worker at once (an exception) or later (an error event), or never answer:
// each ends in words on the page instead of a wait.
function startConverter() {
  if (typeof WebAssembly !== 'object') {
    converterFailed('no-webassembly');
    return;
  }
  const script = new Blob([$('converter').textContent], { type: 'text/javascript' });
  const url = URL.createObjectURL(script);
  try {
    worker = new Worker(url);
    worker.onmessage = onWorkerMessage;
    worker.onerror = () => converterFailed(ui.status.dataset.module === 'ready' ? 'crash' : 'worker-failed');
  } catch {
    converterFailed('worker-refused');
    return;
  }
  const timeout = setTimeout(() => converterFailed('timeout'), START_TIMEOUT_MS);
  const observer = new MutationObserver(() => {
    if (ui.status.dataset.module === 'ready' || (failure !== null && failure !== 'timeout')) {
      clearTimeout(timeout);
      observer.disconnect();
      URL.revokeObjectURL(url);
    }
  });
  observer.observe(ui.status, { attributeFilter: ['data-module'] });
}

startConverter();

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

// Served, the page keeps its files for use without a network, can be
// installed (its manifest named only then: from the disk, a browser would
// try to read it and fail) and offers its one file to keep; opened from the
// disk, it has all it needs already.
if (location.protocol === 'http:' || location.protocol === 'https:') {
  const manifest = document.createElement('link');
  manifest.rel = 'manifest';
  manifest.href = 'manifest.webmanifest';
  document.head.append(manifest);
  ui.keep.hidden = false;
  navigator.serviceWorker?.register('service-worker.js').catch(() => {});
}
