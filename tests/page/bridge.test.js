'use strict';
// The page's interface to the host: the page-side names, the callback
// mechanism, __HOST_INVOKE__, the page-load signal and the web view layer.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { describe, test } = require('node:test');
const { FOREIGN, ORIGIN, Session, useSharedBrowser } = require('./harness');

const PAGE = '<!doctype html><title>app</title><body><p>app</p></body>';
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const browser = useSharedBrowser();

async function openApp(options = {}) {
  const session = await Session.open(browser(), { pages: { '/': PAGE, '/start': PAGE }, ...options });
  await session.goto(options.path || '/');
  return session;
}

describe('page-side names', () => {
  test('are defined with the promised descriptors and values', async () => {
    const session = await openApp();
    const names = await session.page.evaluate((uuidSource) => {
      const uuid = new RegExp(uuidSource);
      const describe = (object, name) => {
        const d = Object.getOwnPropertyDescriptor(object, name);
        if (!d) return null;
        return {
          writable: d.writable,
          enumerable: d.enumerable,
          configurable: d.configurable,
          kind: 'get' in d ? 'accessor' : typeof d.value,
        };
      };
      const native = (f) => Function.prototype.toString.call(f).includes('[native code]');
      const eventNames = Object.getOwnPropertyNames(window).filter((name) => uuid.test(name));
      return {
        fixed: Object.fromEntries(
          ['ipc', '__HOST_POST_MESSAGE__', '__HOST_METADATA__', '__HOST_PATTERN__', '__HOST_IPC__', '__HOST__']
            .concat(eventNames)
            .map((name) => [name, describe(window, name)]),
        ),
        plain: Object.fromEntries(
          ['__HOST_INVOKE__', 'Notification', 'alert', 'confirm'].map((name) => [name, describe(window, name)]),
        ),
        replaced: ['Notification', 'alert', 'confirm', 'print'].map((name) => [name, !native(window[name])]),
        hostMembers: Object.keys(window.__HOST__).map((name) => [name, describe(window.__HOST__, name)]),
        permission: describe(window.Notification, 'permission'),
        ipcKeys: Object.keys(window.ipc),
        frozen: [Object.isFrozen(window.ipc), Object.isFrozen(window.__HOST_IPC__), Object.isFrozen(window.__HOST_PATTERN__)],
        pattern: window.__HOST_PATTERN__,
        metadata: window.__HOST_METADATA__,
        eventNames,
      };
    }, UUID_V4.source);

    const fixed = { writable: false, enumerable: false, configurable: false };
    const plain = { writable: true, enumerable: true, configurable: true, kind: 'function' };
    assert.deepEqual(names.fixed, {
      ipc: { ...fixed, kind: 'object' },
      __HOST_POST_MESSAGE__: { ...fixed, kind: 'function' },
      __HOST_METADATA__: { ...fixed, kind: 'object' },
      __HOST_PATTERN__: { ...fixed, kind: 'object' },
      __HOST_IPC__: { ...fixed, kind: 'function' },
      __HOST__: { ...fixed, kind: 'object' },
      // Only the delivery function exists before anything listens.
      [names.eventNames[0]]: { ...fixed, kind: 'function' },
    });
    assert.equal(names.eventNames.length, 1);
    // Assigned, so the engine's own attributes stay: its Notification
    // interface is not enumerable.
    assert.deepEqual(names.plain, {
      __HOST_INVOKE__: plain,
      Notification: { ...plain, enumerable: false },
      alert: plain,
      confirm: plain,
    });
    // print stays the engine's own outside macOS.
    assert.deepEqual(names.replaced, [['Notification', true], ['alert', true], ['confirm', true], ['print', false]]);
    assert.deepEqual(names.hostMembers, [
      ['convertFileSrc', plain],
      ['transformCallback', plain],
    ]);
    assert.deepEqual(names.permission, { writable: undefined, enumerable: true, configurable: false, kind: 'accessor' });
    assert.deepEqual(names.ipcKeys, ['postMessage']);
    assert.deepEqual(names.frozen, [true, true, true]);
    assert.deepEqual(names.pattern, { pattern: 'brownfield' });
    assert.deepEqual(names.metadata, { __windows: [{ label: 'main' }], __currentWindow: { label: 'main' } });
    await session.assertClean();
    await session.close();
  });

  test('convertFileSrc builds the https form of the protocol', async () => {
    const session = await openApp();
    const urls = await session.page.evaluate(() => [
      window.__HOST__.convertFileSrc('C:\\Users\\ann\\a b#1.png'),
      window.__HOST__.convertFileSrc('/tmp/x?.mp4', 'stream'),
    ]);
    assert.deepEqual(urls, [
      'https://asset.localhost/C%3A%5CUsers%5Cann%5Ca%20b%231.png',
      'https://stream.localhost/%2Ftmp%2Fx%3F.mp4',
    ]);
    await session.close();
  });

  test('--print-scripts prints what a window installs', async () => {
    const session = await openApp();
    const printed = JSON.parse(execFileSync(process.env.QOVIN_HEADLESS, ['--content-url', ORIGIN + '/', '--print-scripts']));
    assert.equal(printed.scripts.length, 4);
    assert.match(printed.scripts[0], /window\.chrome\.webview\.postMessage\(text\)/);
    // The event page names are drawn per run; everything else is identical.
    const uuids = (scripts) => [...new Set(scripts.join('\n').match(/[0-9a-f]{8}-[0-9a-f-]{27}/g))];
    const [mine, theirs] = [uuids(session.scripts), uuids(printed.scripts)];
    assert.equal(mine.length, 2);
    let translated = printed.scripts.join('\u0000');
    theirs.forEach((name, index) => (translated = translated.split(name).join(mine[index])));
    assert.deepEqual(translated.split('\u0000'), session.scripts);
    await session.close();
  });
});

describe('callbacks', () => {
  test('transformCallback registers once and persistent callbacks', async () => {
    const session = await openApp();
    const result = await session.page.evaluate(() => {
      const calls = [];
      const transform = window.__HOST__.transformCallback;
      const once = transform((value) => {
        calls.push(['once', value]);
        return 'returned';
      }, true);
      const kept = transform((value) => calls.push(['kept', value]), false);
      const bare = transform(undefined, true);
      const d = Object.getOwnPropertyDescriptor(window, '_' + once);
      const first = window['_' + once](1);
      const onceLeft = '_' + once in window;
      window['_' + kept](2);
      window['_' + kept](3);
      return {
        ids: [once, kept, bare],
        descriptor: [d.writable, d.enumerable, d.configurable],
        first,
        onceLeft,
        keptLeft: '_' + kept in window,
        bare: [window['_' + bare]('x'), '_' + bare in window],
        calls,
      };
    });
    for (const id of result.ids) assert.ok(Number.isInteger(id) && id >= 0 && id < 2 ** 32, String(id));
    assert.deepEqual(result.descriptor, [false, false, true]);
    assert.equal(result.first, 'returned');
    assert.equal(result.onceLeft, false);
    assert.equal(result.keptLeft, true);
    assert.deepEqual(result.bare, [undefined, false]);
    assert.deepEqual(result.calls, [
      ['once', 1],
      ['kept', 2],
      ['kept', 3],
    ]);
    await session.close();
  });

  test('a drawn identifier that is still in use is drawn again', async () => {
    // Thousands of calls in flight make two equal 32-bit draws likely; the
    // later call must not take over the earlier one's answer slot. The draws
    // are scripted: the second call's first draw repeats the first call's.
    const session = await openApp();
    const result = await session.page.evaluate(async () => {
      const draws = [5, 6, 5, 6, 7, 8];
      const random = Crypto.prototype.getRandomValues;
      Crypto.prototype.getRandomValues = (array) => {
        array[0] = draws.shift();
        return array;
      };
      const first = window.__HOST_INVOKE__('greet', { name: 'first' });
      const second = window.__HOST_INVOKE__('nope', {});
      Crypto.prototype.getRandomValues = random;
      const within = (promise) =>
        Promise.race([
          promise.then((v) => ['resolved', v], (e) => ['rejected', e]),
          new Promise((resolve) => setTimeout(() => resolve(['pending']), 3000)),
        ]);
      return { outcomes: await Promise.all([within(first), within(second)]), left: draws };
    });
    assert.deepEqual(result.outcomes, [
      ['resolved', "Hello, first! You've been greeted from C++!"],
      ['rejected', 'command nope not found'],
    ]);
    assert.deepEqual(result.left, []);
    const ids = session.messages().filter((m) => m.cmd !== '__initialized' && m.cmd !== 'host');
    assert.deepEqual(ids.map((m) => [m.callback, m.error]), [[5, 6], [7, 8]]);
    await session.assertClean();
    await session.close();
  });
});

describe('__HOST_INVOKE__', () => {
  test('a string command goes on the caller\'s arguments and greet answers through the real host', async () => {
    const session = await openApp();
    const result = await session.page.evaluate(async () => {
      const args = { name: 'Ann' };
      const answer = await window.__HOST_INVOKE__('greet', args);
      return { answer, args };
    });
    assert.equal(result.answer, "Hello, Ann! You've been greeted from C++!");
    assert.deepEqual(result.args, { name: 'Ann', cmd: 'greet' });
    const message = session.messages().find((m) => m.cmd === 'greet');
    assert.deepEqual(Object.keys(message).sort(), ['callback', 'cmd', 'error', 'name']);
    // Both callbacks are gone once the call has settled.
    const left = await session.page.evaluate((m) => ['_' + m.callback in window, '_' + m.error in window], message);
    assert.deepEqual(left, [false, false]);
    await session.assertClean();
    await session.close();
  });

  test('an object command sends its own enumerable members and stays unchanged', async () => {
    const session = await openApp();
    const result = await session.page.evaluate(async () => {
      const command = Object.create({ inherited: 'no' });
      Object.assign(command, { cmd: 'greet', name: 'Bob', callback: 1, error: 2 });
      Object.defineProperty(command, 'hidden', { value: 'no', enumerable: false });
      const before = JSON.stringify(command);
      const answer = await window.__HOST_INVOKE__(command, { name: 'ignored' });
      return { answer, unchanged: JSON.stringify(command) === before && command.callback === 1 };
    });
    assert.equal(result.answer, "Hello, Bob! You've been greeted from C++!");
    assert.equal(result.unchanged, true);
    const message = session.messages().find((m) => m.name === 'Bob');
    assert.deepEqual(Object.keys(message).sort(), ['callback', 'cmd', 'error', 'name']);
    assert.notEqual(message.callback, 1);
    assert.notEqual(message.error, 2);
    await session.assertClean();
    await session.close();
  });

  test('a number command rejects and sends nothing', async () => {
    const session = await openApp();
    const outcome = await session.page.evaluate(async () => {
      const failure = await window.__HOST_INVOKE__(42).then(
        () => 'resolved',
        (error) => [error instanceof Error, error.message],
      );
      await window.__HOST_INVOKE__('greet', { name: 'after' });
      return failure;
    });
    assert.deepEqual(outcome, [true, 'Invalid argument type.']);
    // Everything the page sent names a command; the number sent nothing.
    const sent = session.messages();
    assert.ok(sent.some((m) => m.name === 'after'));
    assert.deepEqual(sent.filter((m) => typeof m.cmd !== 'string'), []);
    await session.assertClean();
    await session.close();
  });

  test('a Map among the arguments reaches the host as an object', async () => {
    const session = await openApp();
    const failure = await session.page.evaluate(() =>
      window
        .__HOST_INVOKE__('greet', { name: new Map([['first', 'Ann'], ['nested', new Map([['deep', 1]])]]) })
        .catch((text) => text),
    );
    // The host read `name` as a JSON object: its refusal says so.
    assert.equal(failure, 'invalid args `name` for command `greet`: invalid type: map, expected a borrowed string');
    const message = session.messages().find((m) => m.cmd === 'greet');
    assert.deepEqual(message.name, { first: 'Ann', nested: { deep: 1 } });
    await session.close();
  });

  test('a reply that arrives after a reload only warns on the console', async () => {
    const session = await openApp();
    // Nothing of the first document may still be on its way to it.
    await session.until(() => session.messages().length === 2, 'the start-up messages');
    await session.settle();
    session.hold();
    await session.page.evaluate(() => {
      window.__HOST_INVOKE__('greet', { name: 'late' });
    });
    const late = await session.until(
      () => session.messages().find((m) => m.name === 'late'),
      'the greet message',
    );
    await session.page.reload();
    session.release();
    const warning = await session.until(
      () => session.console.find((m) => m.type === 'warning' && m.text.includes(String(late.callback))),
      'the console warning',
    );
    assert.match(warning.text, /No callback with id \d+ exists/);
    await session.assertClean();
    await session.close();
  });
});

test('a call is judged by the document that posted it and by the one shown when it arrives', async () => {
  // The call waits while the window moves to another document, so the two
  // addresses differ when the host reads it; the refusal names the one that
  // fails, the posting document first.
  const cases = [
    { postedOn: ORIGIN + '/', shownOn: FOREIGN + '/', refusedFor: FOREIGN + '/' },
    { postedOn: FOREIGN + '/', shownOn: ORIGIN + '/', refusedFor: FOREIGN + '/' },
  ];
  for (const { postedOn, shownOn, refusedFor } of cases) {
    const session = await Session.open(browser(), { pages: { '/': PAGE }, foreignPages: { '/': PAGE } });
    await session.page.goto(postedOn);
    await session.until(() => session.messages().some((m) => m.cmd === '__initialized'), 'the page-load signal');
    await session.settle();
    session.hold();
    await session.page.evaluate(() => {
      window.__HOST_INVOKE__('greet', { name: 'held' }).catch(() => {});
    });
    const held = await session.until(() => session.messages().find((m) => m.name === 'held'), 'the held call');
    await session.page.goto(shownOn);
    session.release();
    const reply = await session.replyTo(held);
    assert.equal(reply.outcome, 'reject', `posted on ${postedOn}, shown ${shownOn}: ${JSON.stringify(reply)}`);
    assert.ok(
      reply.value.startsWith(`Scope not defined for window \`main\` and URL \`${refusedFor}\`. See `),
      `posted on ${postedOn}, shown ${shownOn}: ${reply.value}`,
    );
    await session.close();
  }
});

test('the page-load signal sends location.href and is never answered', async () => {
  const session = await openApp({ path: '/start?q=1#top' });
  const signal = await session.until(
    () => session.messages().find((m) => m.cmd === '__initialized'),
    'the page-load signal',
  );
  assert.deepEqual(Object.keys(signal).sort(), ['callback', 'cmd', 'error', 'url']);
  assert.equal(signal.url, ORIGIN + '/start?q=1#top');
  // A later call is answered; the signal's callbacks are still waiting.
  await session.page.evaluate(() => window.__HOST_INVOKE__('greet', { name: 'Ann' }));
  const waiting = await session.page.evaluate((m) => ['_' + m.callback in window, '_' + m.error in window], signal);
  assert.deepEqual(waiting, [true, true]);
  await session.assertClean();
  await session.close();
});

test('the web view layer posts left presses and moves natively', async () => {
  const session = await openApp();
  const mouse = session.page.mouse;
  await mouse.move(20, 20);
  await mouse.down();
  await mouse.up();
  // A left press while the right button is held reports buttons 3.
  await mouse.down({ button: 'right' });
  await mouse.down({ button: 'left' });
  await mouse.up({ button: 'left' });
  await mouse.up({ button: 'right' });
  await mouse.move(30, 30);
  await session.page.evaluate(() => window.__HOST_INVOKE__('greet', { name: 'barrier' }));
  const count = (text) => session.posts.filter((posted) => posted === text).length;
  assert.equal(count('__WEBVIEW_LEFT_MOUSE_DOWN__'), 1);
  assert.ok(count('__WEBVIEW_MOUSE_MOVE__') >= 2);
  await session.assertClean();
  await session.close();
});

test('a document the browser restores from its back/forward cache is loaded afresh', async () => {
  // The host keeps the engine's cache off; should a page be restored from it
  // all the same, it would send no page-load signal while the host still held
  // what the next document registered. The page-side scripts reload it, so a
  // new document signals. The page marks a restore itself, to show that the
  // browser really restored it.
  const marking = '<!doctype html><title>app</title><script>addEventListener("pageshow", (e) => {' +
    ' if (e.persisted) sessionStorage.setItem("restored", "1"); });</script><body><p>app</p></body>';
  const session = await Session.open(browser(), { pages: { '/': marking, '/next': PAGE } });
  await session.goto('/');
  await session.until(() => session.documents.size === 1, 'the first document');
  await session.goto('/next');
  await session.until(() => session.documents.size === 2, 'the second document');
  await session.page.goBack();
  await session.until(() => session.documents.size === 3, 'a new document after going back');
  const restored = await session.page.evaluate(() => sessionStorage.getItem('restored'));
  assert.equal(restored, '1', 'the browser loaded the page anew by itself: the restore was not exercised');
  const signals = session.messages().filter((m) => m.cmd === '__initialized');
  assert.equal(signals.length, 3);
  await session.close();
});
