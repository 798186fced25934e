// The two answer slots the page interface makes for every call, made and
// removed exactly as the bridge's transformCallback and invoke do
// (src/bridge/scripts/bridge.js), on `target` (window, as the bridge has
// it, or another object for the probes). Shared by the bench page's
// reference channel and the probes, so both measure the same code.
'use strict';

function makeSlot(target, callback, once) {
  var identifier;
  var name;
  do {
    identifier = window.crypto.getRandomValues(new Uint32Array(1))[0];
    name = '_' + identifier;
  } while (name in target);
  Object.defineProperty(target, name, {
    value: function (result) {
      if (once) delete target[name];
      if (callback) return callback(result);
    },
    writable: false,
    enumerable: false,
    configurable: true,
  });
  return identifier;
}

// A call's pair: whichever answers first settles the call and removes the
// other. Returns [callback, error] identifiers.
function slotPair(target, resolve, reject) {
  var callback = makeSlot(target, function (result) {
    resolve(result);
    delete target['_' + error];
  }, true);
  var error = makeSlot(target, function (failure) {
    reject(failure);
    delete target['_' + callback];
  }, true);
  return [callback, error];
}
