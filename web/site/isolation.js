// The interpreter waits for keys in shared memory, which a browser gives only to a page that is
// cross-origin isolated. A host that cannot send the headers for that gets them from a service
// worker (sw.js), which adds them to the page's responses; the page is loaded once more under it.
if (!self.crossOriginIsolated && "serviceWorker" in navigator && !sessionStorage.velkReloaded) {
  navigator.serviceWorker.register("sw.js").then(() => navigator.serviceWorker.ready).then(() => {
    sessionStorage.velkReloaded = "1";
    location.reload();
  });
}
