'use strict';
// The browser behaviours the bridge replaces: links leaving the application,
// drag regions, notifications, dialogs and print.

const assert = require('node:assert/strict');
const { describe, test } = require('node:test');
const { Session, useSharedBrowser } = require('./harness');

const ALLOWLIST = ' not in the allowlist (https://docs.ai-qovin.com/host/configuration#allowlist)';
const DIALOG_ABSENT = 'The `Dialog` module is not enabled. You must enable one of its APIs in the allowlist.';

// Every click ends at a window listener that notes whether the default was
// prevented by then and prevents it itself, so no test navigates away.
const CLICK_LOG = `<script>
  window.clicks = [];
  window.addEventListener('click', (event) => {
    window.clicks.push([event.target.id || event.target.tagName, event.defaultPrevented]);
    event.preventDefault();
  });
</script>`;

const LINKS_PAGE = `<!doctype html><head><title>links</title>${CLICK_LOG}</head><body>
  <a href="https://example.org/picture" target="_blank"><img id="picture" width="20" height="20"
     src="data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="></a>
  <a id="mail" href="mailto:ann@example.org" target="_blank">mail</a>
  <a id="phone" href="tel:0123456789" target="_blank">phone</a>
  <a id="self" href="https://example.org/self" target="_self">self</a>
  <a id="plain" href="https://example.org/plain">plain</a>
  <a id="ftp" href="ftp://example.org/file" target="_blank">ftp</a>
  <a id="script" href="javascript:void 0" target="_blank">script</a>
  <a id="nohref" target="_blank">no address</a>
  <a id="cancelled" href="https://example.org/cancelled" target="_blank">cancelled by the page</a>
  <p id="outside">no link</p>
  <script>
    document.getElementById('cancelled').addEventListener('click', (event) => event.preventDefault());
    // An anchor inside another one, which the parser would not build.
    const outer = document.createElement('a');
    outer.href = 'https://example.org/outer';
    outer.target = '_blank';
    const inner = document.createElement('a');
    inner.id = 'inner';
    inner.href = 'https://example.org/inner';
    inner.textContent = 'inner';
    outer.appendChild(inner);
    document.body.appendChild(outer);
  </script>
</body>`;

const BASE_PAGE = `<!doctype html><head><base target="_blank">${CLICK_LOG}</head><body>
  <a id="based" href="https://example.org/based">based</a>
</body>`;

const browser = useSharedBrowser();

async function openApp(pages, options = {}) {
  const session = await Session.open(browser(), { pages, ...options });
  await session.goto('/');
  return session;
}

async function clickAll(session, selectors) {
  for (const selector of selectors) await session.page.click(selector);
  return session.page.evaluate(() => window.clicks.splice(0));
}

describe('link interceptor', () => {
  test('hands qualifying links to the system and leaves the rest to the page', async () => {
    const session = await openApp({ '/': LINKS_PAGE });
    const ids = ['picture', 'mail', 'phone', 'self', 'plain', 'ftp', 'script', 'nohref', 'cancelled', 'outside', 'inner'];
    const clicks = await clickAll(session, ids.map((id) => '#' + id));
    assert.deepEqual(clicks, [
      ['picture', true],
      ['mail', true],
      ['phone', true],
      ['self', false],
      ['plain', false],
      ['ftp', false],
      ['script', false],
      ['nohref', false],
      // The page's own cancellation does not stop the link from opening.
      ['cancelled', true],
      ['outside', false],
      // The walk stops at the first anchor; the "_blank" outer one is not looked at.
      ['inner', false],
    ]);
    const expected = [
      'https://example.org/picture',
      'mailto:ann@example.org',
      'tel:0123456789',
      'https://example.org/cancelled',
    ];
    assert.deepEqual(
      session.messagesTo('Shell').map((m) => [m.cmd, m.message]),
      expected.map((path) => ['host', { cmd: 'open', path }]),
    );
    await session.until(() => session.opened().length === expected.length, 'the opened links');
    assert.deepEqual(session.opened(), expected.map((path) => ({ path, with: null })));
    await session.assertClean();
    await session.close();
  });

  test('follows the target of the head base, read on every click', async () => {
    const session = await openApp({ '/': BASE_PAGE });
    await session.page.click('#based');
    await session.page.evaluate(() => document.querySelector('base').remove());
    await session.page.click('#based');
    assert.deepEqual(await session.page.evaluate(() => window.clicks), [
      ['based', true],
      ['based', false],
    ]);
    await session.until(() => session.opened().length === 1, 'the opened link');
    assert.deepEqual(session.opened(), [{ path: 'https://example.org/based', with: null }]);
    await session.close();
  });

  for (const install of ['loading', 'interactive', 'complete']) {
    test(`works when the scripts arrive while the document is ${install}`, async () => {
      const session = await openApp({ '/': LINKS_PAGE }, { install });
      await session.until(() => session.messages().some((m) => m.cmd === '__initialized'), 'the scripts');
      assert.deepEqual(await clickAll(session, ['#picture', '#self']), [
        ['picture', true],
        ['self', false],
      ]);
      await session.until(() => session.opened().length === 1, 'the opened link');
      await session.assertClean();
      await session.close();
    });
  }
});

test('drag regions ask the host to drag or maximise, which it refuses', async () => {
  const page = `<!doctype html><body>
    <div id="region" data-host-drag-region style="width:200px;height:100px">
      <span id="child">child</span></div>
    <script>
      window.seen = 0;
      document.getElementById('region').addEventListener('mousedown', () => window.seen++);
      document.addEventListener('mousedown', () => window.seen++);
    </script></body>`;
  const session = await openApp({ '/': page });
  await session.page.click('#region', { position: { x: 150, y: 80 } });
  await session.page.dblclick('#region', { position: { x: 150, y: 80 } });
  await session.page.click('#region', { position: { x: 150, y: 80 }, button: 'right' });
  await session.page.click('#child');
  const sent = session.messagesTo('Window');
  assert.deepEqual(
    sent.map((m) => m.message),
    ['startDragging', 'startDragging', '__toggleMaximize'].map((type) => ({ cmd: 'manage', data: { cmd: { type } } })),
  );
  // The region's own listener still runs; the document's later one never
  // does for the three left presses, but does for the right press and the child.
  assert.equal(await session.page.evaluate(() => window.seen), 3 + 2 * 2);
  assert.deepEqual(await session.replyTo(sent[0]), { outcome: 'reject', value: "'window > startDragging'" + ALLOWLIST });
  assert.deepEqual(await session.replyTo(sent[2]), {
    outcome: 'reject',
    value: "'window > maximize and window > unmaximize'" + ALLOWLIST,
  });
  await session.assertClean();
  await session.close();
});

test('Notification answers from the host and keeps its permission read-only', async () => {
  const session = await openApp({ '/': '<!doctype html><body>app</body>' });
  // At start the permission is asked for; the host's false means "denied".
  await session.until(
    async () => (await session.page.evaluate(() => window.Notification.permission)) === 'denied',
    'the initial permission',
  );
  const result = await session.page.evaluate(async () => {
    const requested = await window.Notification.requestPermission();
    let assignment;
    try {
      window.Notification.permission = 'granted';
    } catch (error) {
      assignment = [error instanceof Error, error.message];
    }
    const options = { body: 'text' };
    new window.Notification('Title', options);
    return { requested, assignment, options, frozen: Object.isFrozen(options), after: window.Notification.permission };
  });
  assert.deepEqual(result, {
    requested: 'denied',
    assignment: [true, 'Readonly property'],
    options: { body: 'text', title: 'Title' },
    frozen: true,
    after: 'denied',
  });
  const sent = session.messagesTo('Notification').map((m) => m.message);
  assert.deepEqual(sent, [
    { cmd: 'isNotificationPermissionGranted' },
    { cmd: 'requestNotificationPermission' },
    { cmd: 'notification', options: { body: 'text', title: 'Title' } },
  ]);
  assert.deepEqual(await session.replyTo(session.messagesTo('Notification')[2]), {
    outcome: 'reject',
    value: "'notification > all'" + ALLOWLIST,
  });
  await session.assertClean();
  await session.close();
});

test('alert and confirm go to the absent Dialog module', async () => {
  const session = await openApp({ '/': '<!doctype html><body>app</body>' });
  const result = await session.page.evaluate(async () => {
    const alerted = window.alert('hello');
    const confirmed = window.confirm(42);
    const isPromise = confirmed instanceof Promise;
    return { alerted, isPromise, failure: await confirmed.catch((text) => text) };
  });
  assert.deepEqual(result, { alerted: undefined, isPromise: true, failure: DIALOG_ABSENT });
  const sent = session.messagesTo('Dialog');
  assert.deepEqual(
    sent.map((m) => m.message),
    [
      { cmd: 'messageDialog', message: 'hello' },
      { cmd: 'confirmDialog', message: '42' },
    ],
  );
  assert.deepEqual(await session.replyTo(sent[0]), { outcome: 'reject', value: DIALOG_ABSENT });
  await session.assertClean();
  await session.close();
});

test('print goes to the host only when the user agent names a Mac', async () => {
  const mac = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';
  const session = await openApp({ '/': '<!doctype html><body>app</body>' }, { userAgent: mac });
  await session.page.evaluate(() => window.print());
  const sent = await session.until(() => session.messagesTo('Window')[0], 'the print request');
  assert.deepEqual(sent.message, { cmd: 'manage', data: { cmd: { type: 'print' } } });
  assert.deepEqual(await session.replyTo(sent), { outcome: 'reject', value: "'window > print'" + ALLOWLIST });
  await session.assertClean();
  await session.close();
  // Elsewhere the engine's own print stays; the page-side names test checks it.
});
