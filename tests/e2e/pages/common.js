// Helpers shared by the e2e pages: bridge calls and reports to the server
// that served the page (POST /report, one JSON line each).
'use strict';

function report(kind, details) {
  return fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(Object.assign({ kind, url: location.href }, details || {})),
  }).catch(() => {});
}

function builtIn(module, message) {
  return window.__HOST_INVOKE__('host', { __hostModule: module, message });
}

function listen(event, handler, windowLabel) {
  const callback = window.__HOST__.transformCallback(handler, false);
  return builtIn('Event', { cmd: 'listen', event, windowLabel: windowLabel || null, handler: callback });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
