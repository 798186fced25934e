// The bridge: the page's interface to the host. Runs in every document after
// the web view layer, the message poster and the metadata script, and before
// any script of the document itself.
//
// Filled in by the host:
//   __QOVIN_FREEZE_PROTOTYPE__   true or false
//   __QOVIN_GLOBAL_API__         the global-API bundle, or nothing
//   __QOVIN_LISTENER_STORE__     JSON string, the global holding the listeners
//                                that the host's registration scripts add
//   __QOVIN_DELIVERY_FUNCTION__  JSON string, the global the host calls to
//                                deliver one event
(function () {
  'use strict';

  if (__QOVIN_FREEZE_PROTOTYPE__) {
    Object.freeze(Object.prototype);
  }

  function deepFreeze(object) {
    Object.getOwnPropertyNames(object).forEach(function (name) {
      var value = object[name];
      if (typeof value === 'object' && value !== null) deepFreeze(value);
    });
    return Object.freeze(object);
  }

  // Value only: the page can neither replace, hide nor redefine the name.
  function defineFixed(name, value) {
    Object.defineProperty(window, name, { value: value });
  }

  defineFixed('__HOST_PATTERN__', deepFreeze({ pattern: 'brownfield' }));

  defineFixed(
    '__HOST_IPC__',
    Object.freeze(function (message) {
      window.__HOST_POST_MESSAGE__(message);
    }),
  );

__QOVIN_GLOBAL_API__

  // Registers `callback` for `eventName` from any window and answers the
  // listener's identifier. Declared (and so hoisted) for the global-API
  // bundle above, which builds its event module on it.
  function listen(eventName, callback) {
    return invoke('host', {
      __hostModule: 'Event',
      message: {
        cmd: 'listen',
        event: eventName,
        windowLabel: null,
        handler: transformCallback(callback, false),
      },
    });
  }

  // The host answers a call by calling window["_" + identifier]. The name is
  // random so that one page cannot guess another call's answer slot, and not
  // enumerable so that it does not show up among the page's own globals.
  // A name still in use is drawn again: with thousands of calls in flight,
  // two equal 32-bit draws are likely enough (about one round in twenty of
  // 10 000 calls), and the later call would take the earlier one's answer
  // and leave it waiting for ever.
  function transformCallback(callback, once) {
    var identifier;
    var name;
    do {
      identifier = window.crypto.getRandomValues(new Uint32Array(1))[0];
      name = '_' + identifier;
    } while (name in window);
    Object.defineProperty(window, name, {
      value: function (result) {
        if (once) delete window[name];
        if (callback) return callback(result);
      },
      writable: false,
      enumerable: false,
      configurable: true,
    });
    return identifier;
  }

  function invoke(cmd, args) {
    if (args === undefined) args = {};
    return new Promise(function (resolve, reject) {
      // Each outcome removes its partner, so a settled call leaves nothing
      // behind on window.
      var callback = transformCallback(function (result) {
        resolve(result);
        delete window['_' + error];
      }, true);
      var error = transformCallback(function (failure) {
        reject(failure);
        delete window['_' + callback];
      }, true);

      if (typeof cmd === 'string') {
        args.cmd = cmd;
      } else if (typeof cmd === 'object') {
        args = cmd;
      } else {
        reject(new Error('Invalid argument type.'));
        return;
      }
      window.__HOST_IPC__(Object.assign({}, args, { callback: callback, error: error }));
    });
  }

  function callModule(module, message) {
    return invoke('host', { __hostModule: module, message: message });
  }

  // For calls the page never sees the promise of: a refusal must not surface
  // as an unhandled rejection, which the page's own error reporting would
  // blame on the page.
  function withoutAnswer(promise) {
    promise.catch(function () {});
  }

  if (!('__HOST__' in window)) defineFixed('__HOST__', {});
  var host = window.__HOST__;

  // The host's own schemes are reached in their https form; it serves no
  // plain http variant.
  host.convertFileSrc = function (filePath, protocol) {
    if (protocol === undefined) protocol = 'asset';
    return 'https://' + protocol + '.localhost/' + encodeURIComponent(filePath);
  };
  host.transformCallback = transformCallback;
  window.__HOST_INVOKE__ = invoke;

  // Links meant to leave the application open in the user's default handler
  // instead of inside this window.
  var outsidePrefixes = ['http://', 'https://', 'mailto:', 'tel:'];

  function opensOutside(anchor) {
    var href = anchor.href;
    // An SVG anchor's href is no string; it never qualifies.
    if (typeof href !== 'string' || href === '') return false;
    var accepted = outsidePrefixes.some(function (prefix) {
      return href.startsWith(prefix);
    });
    if (!accepted) return false;
    if (anchor.target === '_blank') return true;
    if (anchor.target) return false;
    // Read on every click: the page may add or change its base later.
    var base = document.querySelector('head base');
    return base !== null && base.target === '_blank';
  }

  function interceptLinks() {
    var body = document.querySelector('body');
    if (body === null) return;
    body.addEventListener('click', function (event) {
      for (var node = event.target; node; node = node.parentElement) {
        if (typeof node.matches !== 'function' || !node.matches('a')) continue;
        // Whether or not the page cancelled the click itself: a cancelled
        // "_blank" link would otherwise do nothing at all.
        if (opensOutside(node)) {
          withoutAnswer(callModule('Shell', { cmd: 'open', path: node.href }));
          event.preventDefault();
        }
        return;
      }
    });
  }

  if (document.readyState === 'complete' || document.readyState === 'interactive') {
    interceptLinks();
  } else {
    window.addEventListener('DOMContentLoaded', interceptLinks, true);
  }

  // Drag regions: a press on an element marked data-host-drag-region moves the
  // window, a double press toggles its maximised state.
  document.addEventListener('mousedown', function (event) {
    var target = event.target;
    if (!target || typeof target.hasAttribute !== 'function') return;
    if (!target.hasAttribute('data-host-drag-region')) return;
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    var type = event.detail === 2 ? '__toggleMaximize' : 'startDragging';
    withoutAnswer(callModule('Window', { cmd: 'manage', data: { cmd: { type: type } } }));
  });

  // Notifications go to the host, which decides the permission.
  var permission = 'default';

  function HostNotification(title, options) {
    var settings = options || {};
    // Reflect.set leaves options the page froze itself untouched instead of
    // throwing.
    Reflect.set(settings, 'title', title);
    Object.freeze(settings);
    withoutAnswer(callModule('Notification', { cmd: 'notification', options: settings }));
  }

  HostNotification.requestPermission = function () {
    return callModule('Notification', { cmd: 'requestNotificationPermission' }).then(function (answer) {
      permission = answer;
      return answer;
    });
  };

  Object.defineProperty(HostNotification, 'permission', {
    enumerable: true,
    get: function () {
      return permission;
    },
    set: function () {
      throw new Error('Readonly property');
    },
  });

  window.Notification = HostNotification;

  callModule('Notification', { cmd: 'isNotificationPermissionGranted' }).then(function (granted) {
    if (granted === true) permission = 'granted';
    else if (granted === false) permission = 'denied';
    else if (granted === null) permission = 'default';
  }, function () {});

  // Dialogs are the host's to show.
  window.alert = function (message) {
    withoutAnswer(callModule('Dialog', { cmd: 'messageDialog', message: String(message) }));
  };

  // Answers a promise, not a boolean: the host's dialog cannot block the page.
  window.confirm = function (message) {
    return callModule('Dialog', { cmd: 'confirmDialog', message: String(message) });
  };

  // Only macOS web views lack a working print(); elsewhere the engine's own
  // stays.
  if (navigator.userAgent.includes('Mac')) {
    window.print = function () {
      withoutAnswer(callModule('Window', { cmd: 'manage', data: { cmd: { type: 'print' } } }));
    };
  }

  // Event delivery: the host calls this with one event. Listeners registered
  // last hear first, and a handler that throws keeps the older ones from
  // hearing this event at all.
  defineFixed(__QOVIN_DELIVERY_FUNCTION__, function (event) {
    var store = window[__QOVIN_LISTENER_STORE__];
    var listeners = store && store[event.event];
    if (!listeners) return;
    for (var i = listeners.length - 1; i >= 0; i--) {
      var listener = listeners[i];
      // A handler may have removed several listeners while we walk.
      if (!listener) continue;
      if (listener.windowLabel == null || event.windowLabel == null || listener.windowLabel === event.windowLabel) {
        event.id = listener.id;
        listener.handler(event);
      }
    }
  });

  // The page-load signal; the host never answers it.
  function signalPageLoad() {
    invoke('__initialized', { url: window.location.href });
  }

  if (window.ipc) {
    signalPageLoad();
  } else {
    window.addEventListener('DOMContentLoaded', signalPageLoad);
  }

  // The host keeps the engine's back/forward cache off. Should an engine
  // restore this document from it all the same, the host would still hold
  // what the document the user left registered, and no page-load signal
  // would come: load the document afresh, so that one does.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) window.location.reload();
  });
})();
