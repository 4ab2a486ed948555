// Keeps every file of the served page, so that after one visit it opens,
// converts and installs with no network: the files are fetched once, when
// this worker is installed, into a cache named after their contents
// (VERSION), and every request of the page is answered from that cache
// first. A new version of the page comes with a new VERSION, so the browser
// installs its worker, which keeps the new files and drops the old ones.
// web/assemble-page.mjs fills in VERSION and FILES (relative to this file).
'use strict';

const VERSION = '';
const FILES = [];
const CACHE = `murken-convert-${VERSION}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('murken-convert-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page itself under any of its names ("/", "index.html") is the kept
// "./"; the rest by its URL.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') {
    return;
  }
  event.respondWith(caches.open(CACHE).then(async (cache) =>
    await cache.match(request, { ignoreSearch: true }) ??
    (request.mode === 'navigate' ? await cache.match('./') : undefined) ??
    fetch(request)));
});
