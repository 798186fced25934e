// The web view layer's post call on WebKitGTK: an expression whose value is
// a function of one text, evaluated once per document.
//
// WebKitGTK offers a script message handler to every frame of the page,
// cross-origin iframes included, and never says which frame posted. So the
// host registers its handler only in a script world of its own, injected
// into the top document alone, and the page reaches that world through events
// on its own document, where no frame of another origin can dispatch them:
//   '__qovin_text__'        (detail: the text) is taken by the host's world,
//                           which cancels it to say the text arrived;
//   '__qovin_relay_ready__' is sent by the host's world once it listens.
// The two worlds start in no fixed order, and the page-load signal is posted
// at once, so texts posted before the host's world listens wait here and go
// out in their order when it announces itself.
(function () {
  'use strict';

  var waiting = null;

  function deliver(text) {
    return !document.dispatchEvent(new CustomEvent('__qovin_text__', { detail: text, cancelable: true }));
  }

  function post(text) {
    if (waiting === null && deliver(text)) return;
    (waiting = waiting || []).push(text);
  }

  document.addEventListener('__qovin_relay_ready__', function () {
    var texts = waiting;
    waiting = null;
    if (texts) texts.forEach(post);
  });

  return post;
})()
