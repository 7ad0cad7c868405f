// The calculator's service worker: keeps the page's files so that it opens without a network
// after the first visit, and serves them with the isolation headers that the calculator's
// shared memory needs, also where the web server sends none. tools/web.sh writes the build's
// own name into CACHE and the files every start needs into FILES, so that a new build replaces
// the files of the old one; the rest (the display's larger scales, the guide, the larger icon)
// is kept once the page has fetched it.
'use strict';
const CACHE = 'velloran-@BUILD@';
const FILES = [@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((n) => n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

function isolated(response) {
  if (!response || response.status === 0 || response.type === 'opaque') return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body,
                      {status: response.status, statusText: response.statusText, headers});
}

// The kept files first; the network for anything else, kept when it came whole.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
      cache.match(request, {ignoreSearch: true}).then((kept) => {
        if (kept) return isolated(kept);
        return fetch(request).then((response) => {
          if (response.status === 200 && response.type === 'basic')
            cache.put(request, response.clone());
          return isolated(response);
        });
      })));
});
