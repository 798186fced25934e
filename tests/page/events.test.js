'use strict';
// The event channel end to end: listeners registered through the real host,
// window events fed to it, delivery by the page's event delivery function.

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { Session, useSharedBrowser } = require('./harness');

const PAGE = `<!doctype html><body><script>
  window.heard = [];
  window.objects = [];
  window.listenAs = (name, event, windowLabel, throws) => {
    const handler = window.__HOST__.transformCallback((e) => {
      window.heard.push({ name, id: e.id, event: e.event, windowLabel: e.windowLabel, payload: e.payload });
      window.objects.push(e);
      if (throws) throw new Error(name + ' throws');
    }, false);
    const message = { cmd: 'listen', event, handler };
    if (windowLabel !== undefined) message.windowLabel = windowLabel;
    return window.__HOST_INVOKE__('host', { __hostModule: 'Event', message });
  };
  window.unlisten = (event, eventId) =>
    window.__HOST_INVOKE__('host', { __hostModule: 'Event', message: { cmd: 'unlisten', event, eventId } });
</script></body>`;

const RESIZED = { window: 'main', event: 'resized', width: 800, height: 600 };
const MOVED = { window: 'main', event: 'moved', x: 5, y: -7 };

const browser = useSharedBrowser();

async function openApp() {
  const session = await Session.open(browser(), { pages: { '/': PAGE } });
  await session.goto('/');
  return session;
}

// Registers listeners in order: [name, event, windowLabel, throws].
function listen(session, listeners) {
  return session.page.evaluate(async (list) => {
    const ids = [];
    for (const [name, event, windowLabel, throws] of list) ids.push(await window.listenAs(name, event, windowLabel, throws));
    return ids;
  }, listeners);
}

async function heardAfter(session, count) {
  await session.until(
    async () => (await session.page.evaluate(() => window.heard.length)) >= count,
    count + ' deliveries',
  );
  return session.page.evaluate(() => window.heard.splice(0));
}

function deliveries(session, event) {
  const call = 'fn({event: ' + JSON.stringify(event);
  return session.host.lines.filter((line) => typeof line.script === 'string' && line.script.includes(call));
}

test('a window event reaches the listeners newest first, each with its own id', async () => {
  const session = await openApp();
  const [older, newer] = await listen(session, [
    ['older', 'host://resize'],
    ['newer', 'host://resize'],
  ]);
  session.host.send(RESIZED);
  const base = { event: 'host://resize', windowLabel: 'main', payload: { width: 800, height: 600 } };
  assert.deepEqual(await heardAfter(session, 2), [
    { name: 'newer', id: newer, ...base },
    { name: 'older', id: older, ...base },
  ]);
  // Both handlers were given the same object.
  assert.equal(await session.page.evaluate(() => window.objects[0] === window.objects[1]), true);
  await session.assertClean();
  await session.close();
});

test('a throwing handler keeps the older listeners from hearing the event', async () => {
  const session = await openApp();
  await listen(session, [
    ['older', 'host://resize'],
    ['thrower', 'host://resize', undefined, true],
  ]);
  session.host.send(RESIZED);
  await listen(session, [['mover', 'host://move']]);
  session.host.send(MOVED);
  const heard = await heardAfter(session, 2);
  assert.deepEqual(
    heard.map((h) => h.name),
    ['thrower', 'mover'],
  );
  await session.evaluation;
  assert.equal(session.scriptFailures.length, 1);
  assert.match(session.scriptFailures[0], /thrower throws/);
  await session.close();
});

test('listeners bound to a window label hear only that window', async () => {
  const session = await openApp();
  await listen(session, [
    ['any', 'host://resize', null],
    ['main', 'host://resize', 'main'],
    ['other', 'host://resize', 'other'],
  ]);
  session.host.send(RESIZED);
  assert.deepEqual(
    (await heardAfter(session, 2)).map((h) => h.name),
    ['main', 'any'],
  );
  await session.assertClean();
  await session.close();
});

test('unlisten removes a listener from the page and from the host', async () => {
  const session = await openApp();
  const [kept, dropped] = await listen(session, [
    ['kept', 'host://resize'],
    ['dropped', 'host://resize'],
    ['mover', 'host://move'],
  ]);
  assert.equal(await session.page.evaluate((id) => window.unlisten('host://resize', id), dropped), null);
  session.host.send(RESIZED);
  assert.deepEqual(
    (await heardAfter(session, 1)).map((h) => [h.name, h.id]),
    [['kept', kept]],
  );

  // With no listener left the host does not deliver the event at all.
  await session.page.evaluate((id) => window.unlisten('host://resize', id), kept);
  const before = deliveries(session, 'host://resize').length;
  session.host.send(RESIZED);
  session.host.send(MOVED);
  assert.deepEqual(
    (await heardAfter(session, 1)).map((h) => h.name),
    ['mover'],
  );
  assert.equal(deliveries(session, 'host://resize').length, before);
  await session.assertClean();
  await session.close();
});
