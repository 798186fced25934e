// What the answer slots on window cost, and why (bench/probe_window.py).
// Runs on the bench page when MODE is 'probe'; uses its channels and adds
// three of the bare engine's reply channel:
//   replyadjacent  the same two slots made and removed as transformCallback
//                  and invoke do, but removed at once, before the message
//                  goes: the same work on window, nothing in between
//   replyobject    the slots on a plain object around the round trip
//   slotsonly      the two slots made, then one called through window (as
//                  an answer is), which removes both: no round trip
//   slotsplain     the two slots made and deleted, never read: no round trip
// For each channel, in turns over PROBE_PASSES passes of PROBE_CALLS calls:
// the round trip, and how long a read of a global takes before and right
// after the pass (a global lookup whose cache the slots threw away, or a
// window the engine stopped caching, shows as slower reads).
'use strict';

// A global of the page's own, as a page's scripts declare theirs; written
// on every measurement so that the engine cannot treat it as a constant.
var benchGlobal = 1;

function readGlobals(count) {
  let sum = 0;
  for (let i = 0; i < count; i++) sum += benchGlobal;
  benchGlobal = (sum & 1) + 1;
  return sum;
}

const PROBE_PASSES = 5;
const PROBE_CALLS = 1000;
// The page's clock ticks in whole milliseconds here: enough reads for tens
// of them.
const PROBE_READS = 20000000;

// Nanoseconds per read of benchGlobal over PROBE_READS reads.
function globalReadNs() {
  const started = performance.now();
  readGlobals(PROBE_READS);
  return ((performance.now() - started) * 1e6) / PROBE_READS;
}

const probeChannels = (() => {
  const text = JSON.stringify({ cmd: 'greet', name: 'bench' });

  function around(target) {
    const handler = window.webkit.messageHandlers.reply;
    return () => new Promise(function (resolve, reject) {
      var callback = slotPair(target, resolve, reject)[0];
      handler.postMessage(text).then(function (value) {
        target['_' + callback](value);
      });
    });
  }

  return {
    replyadjacent() {
      const handler = window.webkit.messageHandlers.reply;
      return () => {
        let settled;
        const callback = slotPair(window, (value) => { settled = value; }, () => {})[0];
        window['_' + callback]('now');
        return handler.postMessage(text).then((value) => settled + value);
      };
    },
    replyobject() {
      return around({});
    },
    slotsonly() {
      return () => {
        const callback = slotPair(window, () => {}, () => {})[0];
        window['_' + callback](null);
        return Promise.resolve();
      };
    },
    slotsplain() {
      return () => {
        const [callback, error] = slotPair(window, () => {}, () => {});
        delete window['_' + callback];
        delete window['_' + error];
        return Promise.resolve();
      };
    },
  };
})();

if (MODE === 'probe') (async () => {
  await report('bench-loaded', { firstScriptAt, properties: windowProperties() });
  await sleep(1500);
  const state = CHANNELS.map(([name]) => ({
    name,
    call: probeChannels[name] ? probeChannels[name]() : channels[name](0),
    tripUs: [], readBefore: [], readAfter: [],
  }));
  for (const channel of state) for (let i = 0; i < 200; i++) await channel.call();
  const idleRead = [globalReadNs(), globalReadNs(), globalReadNs()];
  for (let pass = 0; pass < PROBE_PASSES; pass++) {
    for (const channel of state) {
      channel.readBefore.push(globalReadNs());
      const started = performance.now();
      for (let i = 0; i < PROBE_CALLS; i++) await channel.call();
      channel.tripUs.push(((performance.now() - started) * 1000) / PROBE_CALLS);
      channel.readAfter.push(globalReadNs());
    }
  }
  const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
  const results = {};
  for (const channel of state) {
    results[channel.name] = { tripUs: median(channel.tripUs), readBeforeNs: median(channel.readBefore),
                              readAfterNs: median(channel.readAfter), passes: channel.tripUs };
  }
  report('probe-done', { pad: PAD, properties: windowProperties(), idleReadNs: idleRead, results });
})().catch((error) => report('bench-error', { error: String(error) }));
