// Drives the page of build-web/ as a user would, in Debian's Chromium and
// Firefox ESR through puppeteer-core (Chromium over its DevTools protocol,
// Firefox over WebDriver BiDi; no browser is downloaded): the page is opened
// from the disk (file://) or served over http from 127.0.0.1, a file is
// chosen through input#rom, its downloads are saved by clicking their links,
// and the page's test contract tells the outcome:
//   #status[data-state]             idle, working, done, refused or error
//   #status[data-module]            loading, ready or failed
//   #report, #advice, #log, #error   the dump report, what to do about a
//                                    refused file, the messages, the ERROR:
//                                    line or why the converter cannot run
//   a#download-wad, a#download-sf2   the outputs (blob: URLs), each followed
//                                    by its size and MD5 in .facts
//   #gallery section[data-kind] img  the IWAD's pictures: alt and
//                                    figcaption the lump's name
// Used by the browser tests and the browser benchmark.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const FINISHED_STATES = ['done', 'refused', 'error'];

// python3 -m http.server on a port the system picks; stop() ends it by its
// PID, once. requestLines() is every request it has answered.
export async function servePage(directory) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', directory, '0'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const requests = [];
  server.stderr.setEncoding('utf8');
  server.stderr.on('data', (text) => requests.push(...text.split('\n').filter((line) => / "[A-Z]+ /.test(line))));
  const port = await new Promise((resolve, reject) => {
    server.stdout.setEncoding('utf8');
    server.stdout.on('data', (text) => {
      const found = /port (\d+)/.exec(text);
      if (found) {
        resolve(Number(found[1]));
      }
    });
    server.on('exit', (code) => reject(new Error(`http.server ended with status ${code}`)));
  });
  let running = true;
  const ended = new Promise((resolve) => server.on('exit', () => {
    running = false;
    resolve();
  }));
  return {
    url: `http://127.0.0.1:${port}/`,
    requestLines: () => [...requests],
    stop: async () => {
      if (running) {
        process.kill(server.pid);
      }
      await ended;
    },
  };
}

// Each browser gets a profile of its own and a folder its downloads go to,
// both removed when it closes, and none of its own network traffic.
// Chromium's pages open in its profile's own context (a context made for
// them would be incognito, where nothing can be installed); Firefox over
// WebDriver BiDi takes the downloads' folder only for a context made anew.
async function launch(options, newContext) {
  const work = mkdtempSync(path.join(tmpdir(), 'murken-browser-'));
  const downloads = path.join(work, 'downloads');
  mkdirSync(downloads);
  const downloadBehavior = { policy: 'allow', downloadPath: downloads };
  const browser = await puppeteer.launch({ headless: true, userDataDir: path.join(work, 'profile'), downloadBehavior,
    ...options });
  const context = newContext ? await browser.createBrowserContext({ downloadBehavior })
    : browser.defaultBrowserContext();
  return {
    name: options.browser ?? 'chrome',
    downloads,
    newPage: () => context.newPage(),
    close: async () => {
      await browser.close();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

export function launchChromium() {
  return launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-gpu'],
  }, false);
}

export function launchFirefox() {
  return launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    extraPrefsFirefox: { 'network.captive-portal-service.enabled': false, 'app.update.enabled': false },
  }, true);
}

// Opens the page and waits until its converter has loaded, or failed to.
// `onPage` is given the page before it opens; `beforeLoad` runs in the page
// before any of its own scripts.
export async function openPage(browser, url, { width = 1000, height = 900, beforeLoad, onPage } = {}) {
  const page = await browser.newPage();
  onPage?.(page);
  await page.setViewport({ width, height });
  if (beforeLoad) {
    await page.evaluateOnNewDocument(beforeLoad);
  }
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('status').dataset.module !== 'loading',
    { timeout: 60000, polling: 50 });
  return page;
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Waits for the page to finish with its file and tells what it shows.
export async function finished(page) {
  await page.waitForFunction((states) => states.includes(document.getElementById('status').dataset.state),
    { timeout: 120000, polling: 50 }, FINISHED_STATES);
  return {
    state: await page.$eval('#status', (element) => element.dataset.state),
    report: await text(page, '#report'),
    advice: await text(page, '#advice'),
    log: await text(page, '#log'),
    error: await text(page, '#error'),
    status: await page.$eval('#status', (element) => ({ ...element.dataset })),
  };
}

// Chooses the file through input#rom and waits for the page to finish with
// it. The change event resets the page before uploadFile returns, so the
// state waited for is this file's.
export async function chooseRom(page, file) {
  const input = await page.$('input#rom');
  await input.uploadFile(file);
  return finished(page);
}

// Clicks the download link and reads the file the browser saved, once it
// has the size the page gives beside the link.
export async function download(launched, page, id) {
  const name = await page.$eval(`a#${id}`, (link) => link.download);
  const size = Number((await page.$eval(`a#${id} + .facts`, (facts) => facts.textContent)).split(' ')[0]
    .replaceAll(',', ''));
  const file = path.join(launched.downloads, name);
  rmSync(file, { force: true });
  await page.click(`a#${id}`);
  for (let waited = 0; ; waited += 50) {
    const partial = existsSync(launched.downloads) &&
      readdirSync(launched.downloads).some((entry) => entry !== name && entry.startsWith(name));
    if (existsSync(file) && statSync(file).size === size && !partial) {
      break;
    }
    if (waited > 30000) {
      throw new Error(`${launched.name} saved no ${name} of ${size} bytes in ${launched.downloads}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = readFileSync(file);
  rmSync(file);
  return bytes;
}

// Every picture of the gallery, brought on screen one after another (they
// load lazily) and decoded: its group's kind, alt text, caption and size in
// pixels as decoded.
export function galleryPictures(page) {
  return page.$$eval('#gallery section[data-kind] img', async (images) => {
    const shown = [];
    for (const image of images) {
      image.scrollIntoView();
      if (!image.complete) {
        await new Promise((resolve, reject) => {
          image.addEventListener('load', resolve, { once: true });
          image.addEventListener('error', () => reject(new Error(`${image.alt} did not load`)), { once: true });
        });
      }
      await image.decode();
      shown.push({
        kind: image.closest('section').dataset.kind,
        alt: image.alt,
        caption: image.nextElementSibling.textContent,
        loading: image.loading,
        width: image.naturalWidth,
        height: image.naturalHeight,
      });
    }
    window.scrollTo(0, 0);
    return shown;
  });
}
