#pragma once

namespace qovin::gtk {

// WebKitGTK hands a script message handler to every frame of the page,
// cross-origin iframes included, and never says which frame posted. So the
// handlers live only in a script world of our own, injected into the top
// document alone, and the page reaches them through DOM events on its own
// document: a frame of another origin cannot dispatch events there.

// The script world that holds the message handlers.
inline constexpr const char* kHostWorld = "qovin-host";
// Handler for page texts, posted as [document URL, text]. The engine's reply
// to each carries the host's answer to the call back to this world.
inline constexpr const char* kTextHandler = "qovinText";
// Handler for the page's own request to close its window.
inline constexpr const char* kCloseHandler = "qovinClose";
// Handler for clicks on mail and phone links, posted as [document URL, link].
inline constexpr const char* kLinkHandler = "qovinLink";

// Runs in kHostWorld of the top document. It takes every text event (and
// cancels it, which tells the poster the text arrived), posts it with the
// document's address as this world sees it, and then announces itself so
// that texts posted before it ran are sent again. The page's scripts cannot
// reach this world, so neither the handlers nor `location` can be spoofed.
// The host reads texts as UTF-8, and the engine's conversion ends a text at
// its first lone surrogate, which has no UTF-8 form: each becomes U+FFFD
// here, as in the Windows build's conversion, so the text arrives whole.
inline constexpr const char* kRelayScript = R"JS((function () {
  'use strict';
  var handlers = window.webkit.messageHandlers;
  var surrogates = /[\uD800-\uDBFF][\uDC00-\uDFFF]|[\uD800-\uDFFF]/g;
  // The engine's own toWellFormed does the same in one native pass; the
  // expression stays for engines without it.
  var toWellFormed = String.prototype.toWellFormed;
  function wellFormed(text) {
    if (typeof toWellFormed === 'function') return toWellFormed.call(text);
    return text.replace(surrogates, function (units) {
      return units.length === 2 ? units : '\uFFFD';
    });
  }
  // The host answers a call through the engine's reply to its message: a
  // string goes on to the page's world (bridge/scripts/webkit_post.js);
  // anything else (a text that is no call, or a document the host no longer
  // answers into) means there is nothing to hand on.
  function answer(value) {
    if (typeof value === 'string') {
      document.dispatchEvent(new CustomEvent('__qovin_answer__', { detail: value }));
    }
  }
  function dropped() {}
  document.addEventListener('__qovin_text__', function (event) {
    event.preventDefault();
    if (typeof event.detail === 'string') {
      handlers.qovinText.postMessage([String(location.href), wellFormed(event.detail)]).then(answer, dropped);
    }
  });
  // A click on a link to a mail or phone address: the host hands the
  // navigation that follows to the desktop only when this top document
  // reported the click (a frame's own navigation never is).
  document.addEventListener('click', function (event) {
    for (var node = event.target; node; node = node.parentElement) {
      if (typeof node.matches === 'function' && node.matches('a')) {
        var href = String(node.href || '');
        if (/^(mailto|tel):/i.test(href)) handlers.qovinLink.postMessage([String(location.href), href]);
        return;
      }
    }
  }, true);
  document.addEventListener('__qovin_close__', function (event) {
    event.preventDefault();
    handlers.qovinClose.postMessage('');
  });
  document.dispatchEvent(new CustomEvent('__qovin_relay_ready__'));
})();)JS";

// Runs in the page's world of the top document, before every other script.
// WebKit lets a script close only a window whose history has one entry; the
// page's own close request must work after navigations too, so it goes to
// the host, which closes the window.
inline constexpr const char* kCloseScript = R"JS((function () {
  'use strict';
  var nativeClose = window.close;
  window.close = function () {
    var taken = !document.dispatchEvent(new CustomEvent('__qovin_close__', { cancelable: true }));
    if (!taken) nativeClose.call(window);
  };
})();)JS";

}  // namespace qovin::gtk
