// Drives the page of build-web/ in headless Chromium, as a user would: the
// page is served over http from 127.0.0.1 (a module's wasm cannot load from
// file://), a file is chosen through input#rom, a button is clicked, and
// the page's test contract tells the outcome:
//   #status[data-state]             idle, working, done, refused or error
//   #report, #error, #log            the dump report, the ERROR: line, the messages
//   a#download-wad, a#download-sf2   blob URLs of the outputs
//   button#convert-without-header    shown for a dump behind a copier's header:
//                                    checks and converts the image behind it
//   a#download-mended-rom            that image's blob URL, once clicked
// Used by the browser tests and the browser benchmark.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const FINISHED_STATES = ['done', 'refused', 'error'];

// python3 -m http.server on a port the system picks; stop() ends it by its
// PID. requestLines() is every request it has answered so far.
export async function servePage(directory) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', directory, '0'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const requests = [];
  server.stderr.setEncoding('utf8');
  server.stderr.on('data', (text) => requests.push(...text.split('\n').filter((line) => line.includes('"GET '))));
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
  return {
    url: `http://127.0.0.1:${port}/`,
    requestLines: () => [...requests],
    stop: () => process.kill(server.pid),
  };
}

// Debian's Chromium, headless, with a profile of its own that is removed
// when the browser closes, and none of the browser's own network traffic.
export async function launchChromium() {
  const profile = mkdtempSync(path.join(tmpdir(), 'murken-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-gpu'],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens the page and waits until its converter has loaded.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('#status[data-module="ready"]', { timeout: 60000 });
  return page;
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

// Waits for the page to finish with its file and tells what it shows.
async function finished(page) {
  await page.waitForFunction((states) => states.includes(document.getElementById('status').dataset.state),
    { timeout: 120000, polling: 50 }, FINISHED_STATES);
  return {
    state: await page.$eval('#status', (element) => element.dataset.state),
    report: await text(page, '#report'),
    advice: await text(page, '#advice'),
    log: await text(page, '#log'),
    error: await text(page, '#error'),
    status: await page.$eval('#status', (element) => ({ ...element.dataset })),
    offersMending: await page.$eval('button#convert-without-header', (button) => button.checkVisibility()),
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

// Clicks the button and waits for the page to finish with what the click
// started. `states` are the states #status took on from the click on, each
// once in a row.
export async function clickAndFinish(page, selector) {
  await page.$eval('#status', (status) => {
    const states = [];
    const observer = new MutationObserver(() => {
      if (states.at(-1) !== status.dataset.state) {
        states.push(status.dataset.state);
      }
    });
    observer.observe(status, { attributeFilter: ['data-state'] });
    window.statesSinceClick = { states, observer };
  });
  await page.click(selector);
  const shown = await finished(page);
  const states = await page.evaluate(() => {
    window.statesSinceClick.observer.disconnect();
    return window.statesSinceClick.states;
  });
  return { ...shown, states };
}

// The bytes behind a download link, read in the page from its blob URL.
export async function downloadedBytes(page, id) {
  const base64 = await page.$eval(`a#${id}`, async (link) => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary);
  });
  return Buffer.from(base64, 'base64');
}
