// The message poster: every bridge message leaves the page through here as
// JSON text.
(function () {
  'use strict';

  // JSON.stringify writes a Map as "{}"; pages hand us Maps often enough that
  // their entries must arrive.
  function mapsAsObjects(_key, value) {
    return value instanceof Map ? Object.fromEntries(value) : value;
  }

  Object.defineProperty(window, '__HOST_POST_MESSAGE__', {
    value: function (message) {
      window.ipc.postMessage(JSON.stringify(message, mapsAsObjects));
    },
  });
})();
