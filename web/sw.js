// The page's files for a start without a network. Every file of one build is cached together under
// the build's version; a new build's worker caches all of its files before it may take over, and takes
// over only when no page of the old one is open (the next start), so a page never mixes two builds.
// Then the old version's cache goes whole. Anything else (downloads of the game) goes to the network.
"use strict";
const VERSION = "@VERSION@";
const CACHE = "ringguard-" + VERSION;
const FILES = @FILES@;

self.addEventListener("install", event => {
  // From the server, not the browser's HTTP cache: the files of this build, all or none.
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES.map(f => new Request(f, { cache: "reload" })))));
});

self.addEventListener("activate", event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k.startsWith("ringguard-") && k !== CACHE).map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", event => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  const scope = new URL(self.registration.scope);
  let name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  // The page, whatever its address's flags (?seed=3).
  if (name === "") name = "index.html";
  if (name === null || !FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE).then(cache => cache.match(name)).then(hit => hit || fetch(request)));
});
