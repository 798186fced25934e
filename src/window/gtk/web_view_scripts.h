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
// The web view layer's mouse texts serve resize edges of undecorated
// windows, which this backend does not draw; they end here, before any
// message to the host.
// `document.open()` from the page erases every listener of the document and
// the window, this world's too; the document itself and its global object
// stay. A replaced document shows as a change of the document's children,
// so the listeners are added again then (adding one twice adds it once) and
// the relay announces itself again, so texts the page queued meanwhile go out.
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
  function onText(event) {
    event.preventDefault();
    var text = event.detail;
    // Compared by value: a property lookup would hash every text, 50 MB ones too.
    if (typeof text !== 'string' || text === '__WEBVIEW_MOUSE_MOVE__' || text === '__WEBVIEW_LEFT_MOUSE_DOWN__') {
      return;
    }
    handlers.qovinText.postMessage([String(location.href), wellFormed(text)]).then(answer, dropped);
  }
  // The link a click is on: the first anchor or image-map area with an
  // address on the click's path, inside open shadow roots too.
  function linkOf(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && typeof node.matches === 'function' && node.matches('a[href], area[href]')) {
        return String(node.href || '');
      }
    }
    return '';
  }
  // A click on a link to a mail or phone address: the host hands the
  // navigation that follows to the desktop only when this top document
  // reported the click (a frame's own navigation never is). Only the user's
  // own clicks count, and only once the page's listeners have let the click
  // go ahead: the report waits until the click's dispatch is over.
  function onClick(event) {
    if (!event.isTrusted) return;
    var href = linkOf(event);
    if (!/^(mailto|tel):/i.test(href)) return;
    var documentUrl = String(location.href);
    setTimeout(function () {
      if (!event.defaultPrevented) handlers.qovinLink.postMessage([documentUrl, href]);
    }, 0);
  }
  function onClose(event) {
    event.preventDefault();
    handlers.qovinClose.postMessage('');
  }
  function listen() {
    document.addEventListener('__qovin_text__', onText);
    document.addEventListener('__qovin_close__', onClose);
    window.addEventListener('click', onClick, true);
    document.dispatchEvent(new CustomEvent('__qovin_relay_ready__'));
  }
  new MutationObserver(listen).observe(document, { childList: true });
  listen();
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
