// The web view layer: the first script of every document. It gives the page
// its one channel to the host, `window.ipc`, and reports left presses and
// mouse moves, which the host uses to offer resize edges on undecorated
// windows and never hands to the bridge.
//
// Filled in by the host:
//   __QOVIN_NATIVE_POST__  an expression for the engine's post function of one
//                          text, evaluated once per document (on WebView2 a
//                          call of window.chrome.webview.postMessage)
(function () {
  'use strict';

  var nativePost = __QOVIN_NATIVE_POST__;

  function post(text) {
    nativePost(text);
  }

  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: function (text) {
        post(text);
      },
    }),
  });

  window.addEventListener('mousedown', function (event) {
    // Exactly the left button: a press while another button is held down
    // must not start a resize.
    if (event.buttons === 1) post('__WEBVIEW_LEFT_MOUSE_DOWN__');
  });

  window.addEventListener('mousemove', function () {
    post('__WEBVIEW_MOUSE_MOVE__');
  });
})();
