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
//   '__qovin_relay_ready__' is sent by the host's world once it listens;
//   '__qovin_answer__'      (detail: "<callback id> <JSON text>") is the
//                           host's answer to a call, which the engine's own
//                           reply channel carried back to the host's world.
// The two worlds start in no fixed order, and the page-load signal is posted
// at once, so texts posted before the host's world listens wait here and go
// out in their order when it announces itself.
// `document.open()` erases every listener of the document, both worlds'.
// The replaced document shows as a change of its children: both worlds then
// listen again, and queued texts go out once the host's world is back.
(function () {
  'use strict';

  var waiting = null;
  // Taken now, before any script of the page can replace it: the host's
  // script writes the value out as a literal, which no page script can
  // intercept either.
  var parse = JSON.parse;

  // Does what the host's reply script does (bridge/reply_script.cpp) with the
  // same answer: the call's callback gets the value, and an answer whose
  // callback is gone only warns, through the page's console.warn of the
  // moment. Whatever throws is dropped, as it is for a script the host runs.
  function onAnswer(event) {
    var answer = event.detail;
    if (typeof answer !== 'string') return;
    var space = answer.indexOf(' ');
    if (space < 1) return;
    var id = answer.slice(0, space);
    try {
      var value = parse(answer.slice(space + 1));
      var callback = window['_' + id];
      if (callback) {
        callback(value);
      } else {
        console.warn('[QOVIN] No callback with id ' + id + ' exists in this page; the page was probably ' +
          'reloaded while the host was still working on an asynchronous call.');
      }
    } catch (ignored) {}
  }

  function deliver(text) {
    return !document.dispatchEvent(new CustomEvent('__qovin_text__', { detail: text, cancelable: true }));
  }

  function post(text) {
    if (waiting === null && deliver(text)) return;
    (waiting = waiting || []).push(text);
  }

  function flush() {
    var texts = waiting;
    waiting = null;
    if (texts) texts.forEach(post);
  }

  function listen() {
    document.addEventListener('__qovin_answer__', onAnswer);
    document.addEventListener('__qovin_relay_ready__', flush);
  }

  new MutationObserver(function () {
    listen();
    flush();
  }).observe(document, { childList: true });
  listen();

  return post;
})()
