// The window metadata: which windows existed when this one was created, and
// which one this document belongs to. The host edits `__windows` in place when
// a window goes away, so only the property is fixed, not the object.
//
// Filled in by the host:
//   __QOVIN_WINDOW_LABELS__  JSON array of the window labels
//   __QOVIN_CURRENT_LABEL__  JSON string, this window's label
(function () {
  'use strict';

  var labels = __QOVIN_WINDOW_LABELS__;
  Object.defineProperty(window, '__HOST_METADATA__', {
    value: {
      __windows: labels.map(function (label) {
        return { label: label };
      }),
      __currentWindow: { label: __QOVIN_CURRENT_LABEL__ },
    },
  });
})();
