// Helpers for the hostile-page checks (tests/e2e/hostile.py): calls whose
// answers are known, their outcomes, and what the host writes to this page's
// console. Loaded after common.js.
'use strict';

// The host speaks to the page's console for a text it could not decode
// (console.error) and for an answer whose callback is gone (console.warn).
// Its scripts run in this world, so they call these very functions.
const hostConsole = { error: [], warn: [] };
for (const level of Object.keys(hostConsole)) {
  const original = console[level].bind(console);
  console[level] = (...args) => {
    hostConsole[level].push(args.map(String).join(' '));
    original(...args);
  };
}

const APP_NAME = 'QOVIN智能助手';
const ALLOWLIST_DOCS = 'https://docs.ai-qovin.com/host/configuration#allowlist';
const greeting = (name) => `Hello, ${name}! You've been greeted from C++!`;

// Every call also carries this unused argument, so that a leak of anything
// that holds a call's text or arguments grows by a few hundred bytes per call.
const PAD = 'p'.repeat(256);

function hostCall(module, message) {
  return window.__HOST_INVOKE__('host', { __hostModule: module, message, pad: PAD });
}

function windowQuery(type, label) {
  const data = { cmd: { type } };
  if (label !== undefined) data.label = label;
  return hostCall('Window', { cmd: 'manage', data });
}

// Every kind answers something different, so an answer delivered to the
// wrong call shows; greet also carries the call's own number. The window
// queries go through the task pool and wait for the main thread.
const CALL_KINDS = [
  { name: 'appName', call: () => hostCall('App', { cmd: 'getAppName' }), expect: () => ['resolved', APP_NAME] },
  { name: 'appVersion', call: () => hostCall('App', { cmd: 'getAppVersion' }), expect: () => ['resolved', '0.0.8'] },
  { name: 'hostVersion', call: () => hostCall('App', { cmd: 'getHostVersion' }), expect: () => ['resolved', '1.6.1'] },
  { name: 'innerSize', call: () => windowQuery('innerSize'), expect: () => ['resolved', { width: 1440, height: 900 }] },
  { name: 'isVisible', call: () => windowQuery('isVisible'), expect: () => ['resolved', true] },
  { name: 'title', call: () => windowQuery('title'), expect: () => ['resolved', APP_NAME] },
  {
    name: 'greet',
    call: (i) => window.__HOST_INVOKE__('greet', { name: 'n' + i, pad: PAD }),
    expect: (i) => ['resolved', greeting('n' + i)],
  },
  {
    name: 'appShow',
    call: () => hostCall('App', { cmd: 'show' }),
    expect: () => ['rejected', `'app > show' not in the allowlist (${ALLOWLIST_DOCS})`],
  },
  {
    name: 'noSuchWindow',
    call: () => windowQuery('isVisible', 'nowhere'),
    expect: () => ['rejected', 'webview not found: invalid label or it was closed'],
  },
  {
    name: 'noSuchCommand',
    call: () => window.__HOST_INVOKE__('nope', { pad: PAD }),
    expect: () => ['rejected', 'command nope not found'],
  },
];

// Fires `count` calls at once, cycling through the kinds. Each entry's
// `outcome` settles with [status, value]. A promise settles once whatever
// the host does; a second answer to a call shows as a console warning
// instead, its callbacks being gone.
function fire(count, kinds = CALL_KINDS) {
  const calls = [];
  for (let i = 0; i < count; i++) {
    const kind = kinds[i % kinds.length];
    const outcome = kind.call(i).then(
      (value) => ['resolved', value],
      (error) => ['rejected', error],
    );
    calls.push({ kind, index: i, outcome });
  }
  return calls;
}

// Waits up to `timeoutMs` for every call and sums up what came back.
async function summarise(calls, timeoutMs) {
  const outcomes = calls.map(() => null);
  calls.forEach((entry, i) => entry.outcome.then((outcome) => (outcomes[i] = outcome)));
  await Promise.race([Promise.all(calls.map((entry) => entry.outcome)), sleep(timeoutMs)]);
  const summary = { total: calls.length, resolved: 0, rejected: 0, pending: 0, wrong: [] };
  const unanswered = [];
  const rejections = new Set();
  calls.forEach((entry, i) => {
    const outcome = outcomes[i];
    if (outcome === null) {
      summary.pending++;
      if (unanswered.length < 5) unanswered.push({ kind: entry.kind.name, index: entry.index });
      return;
    }
    summary[outcome[0]]++;
    if (outcome[0] === 'rejected') rejections.add(String(outcome[1]));
    const expected = entry.kind.expect(entry.index);
    if (JSON.stringify(outcome) !== JSON.stringify(expected) && summary.wrong.length < 5) {
      summary.wrong.push({ kind: entry.kind.name, index: entry.index, got: outcome, expected });
    }
  });
  if (unanswered.length) summary.unanswered = unanswered;
  // The distinct refusal texts, a few at most.
  summary.rejections = [...rejections].slice(0, 5);
  return summary;
}

// The answer slots the bridge keeps on window ("_" + number); a settled call
// leaves none behind.
function answerSlots() {
  return Object.getOwnPropertyNames(window).filter((name) => /^_\d+$/.test(name));
}

// How many of the slots on window now were not among `before`. Slots of the
// page's own start-up calls may still be waiting in `before` and settle
// later; they are no leftover of what came after.
function newAnswerSlots(before) {
  return answerSlots().filter((name) => !before.includes(name)).length;
}

// Resolves once the test server serves `path` (the runner creates it).
async function waitForFile(path, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const response = await fetch(path, { cache: 'no-store' }).catch(() => null);
    if (response && response.ok) return true;
    await sleep(50);
  }
  return false;
}
