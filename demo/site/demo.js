// The demo page: every value on it comes from the desktop host through the
// bridge, and what it learns is reported to the demo server (POST /report),
// so a run without a screen can tell that it worked.
'use strict';

const $ = (id) => document.getElementById(id);

function invoke(command, args) {
  return window.__HOST_INVOKE__(command, args || {});
}

// A built-in host operation: module name plus operation object.
function builtIn(module, message) {
  return invoke('host', { __hostModule: module, message });
}

function windowQuery(type) {
  return builtIn('Window', { cmd: 'manage', data: { cmd: { type } } });
}

// Registers `handler` for a host event; resolves to the listener id. With a
// label the listener is bound to that window, which for a close request
// means the window stays open.
function listen(event, handler, windowLabel) {
  const callback = window.__HOST__.transformCallback(handler, false);
  return builtIn('Event', { cmd: 'listen', event, windowLabel: windowLabel || null, handler: callback });
}

function unlisten(event, eventId) {
  return builtIn('Event', { cmd: 'unlisten', event, eventId });
}

function report(kind, details) {
  return fetch('/report', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(Object.assign({ kind, at: Date.now() }, details || {})),
  }).catch(() => {});
}

const logLines = [];
function log(text) {
  logLines.unshift(new Date().toLocaleTimeString() + '  ' + text);
  logLines.length = Math.min(logLines.length, 4);
  $('event-log').textContent = logLines.join('   ·   ');
}

const size = (s) => `${s.width} × ${s.height} px`;
const point = (p) => `${p.x}, ${p.y}`;

function showTheme(theme) {
  $('win-theme').textContent = theme;
  document.body.classList.toggle('dark', theme === 'dark');
}

async function greet(name) {
  const greeting = await invoke('greet', { name });
  $('greeting').textContent = greeting;
  return greeting;
}

async function showWindowFacts() {
  const [inner, outer, focused, theme, scale, monitor] = await Promise.all([
    windowQuery('innerSize'),
    windowQuery('outerPosition'),
    windowQuery('isFocused'),
    windowQuery('theme'),
    windowQuery('scaleFactor'),
    windowQuery('currentMonitor'),
  ]);
  $('win-size').textContent = size(inner);
  $('win-position').textContent = point(outer);
  $('win-focus').textContent = focused ? 'focused' : 'not focused';
  showTheme(theme);
  $('win-scale').textContent = String(scale);
  $('win-monitor').textContent = monitor ? `${monitor.name || 'unnamed'}, ${size(monitor.size)}` : 'none';
  return { innerSize: inner, outerPosition: outer, focused, theme, scaleFactor: scale, monitor };
}

async function followWindowEvents() {
  const on = (name, apply) =>
    listen(name, (event) => {
      apply(event.payload);
      log(`${name} ${JSON.stringify(event.payload)}`);
      report('event', { name, payload: event.payload });
    });
  await Promise.all([
    on('host://resize', (p) => ($('win-size').textContent = size(p))),
    on('host://move', (p) => ($('win-position').textContent = point(p))),
    on('host://focus', () => ($('win-focus').textContent = 'focused')),
    on('host://blur', () => ($('win-focus').textContent = 'not focused')),
    on('host://theme-changed', (p) => showTheme(p)),
    on('host://scale-change', (p) => ($('win-scale').textContent = String(p.scaleFactor))),
    on('host://file-drop', (p) => log(`dropped ${p.length} file(s)`)),
  ]);
}

function setUpClosing() {
  let closeListener = null;
  const note = $('close-note');
  $('keep-open').addEventListener('change', async (event) => {
    if (event.target.checked) {
      closeListener = await listen(
        'host://close-requested',
        () => {
          note.textContent = 'Close requested — kept open. Untick the switch, or close from the page.';
          report('event', { name: 'host://close-requested' });
        },
        'main',
      );
      note.textContent = 'The close button leaves the window open.';
    } else if (closeListener !== null) {
      await unlisten('host://close-requested', closeListener);
      closeListener = null;
      note.textContent = 'The close button ends the program.';
    }
  });
  $('close-now').addEventListener('click', () => window.close());
}

function setUpNotifications() {
  const show = () => ($('notify-permission').textContent = Notification.permission);
  show();
  // The page-side script asks the host at start; show its answer when it lands.
  setTimeout(show, 300);
  $('notify-ask').addEventListener('click', async () => {
    const answer = await Notification.requestPermission();
    show();
    log(`notification permission: ${answer}`);
  });
}

function setUpLinks() {
  document.querySelectorAll('.links a').forEach((link) =>
    link.addEventListener('click', () => {
      $('link-result').textContent = `Asked the desktop to open ${link.href}`;
      report('link', { href: link.href, target: link.target || null });
    }),
  );
}

async function start() {
  if (typeof window.__HOST_INVOKE__ !== 'function') {
    $('bridge-state').textContent = 'not available: open this page in QOVIN';
    report('no-bridge');
    return;
  }
  try {
    const [name, version, hostVersion] = await Promise.all([
      builtIn('App', { cmd: 'getAppName' }),
      builtIn('App', { cmd: 'getAppVersion' }),
      builtIn('App', { cmd: 'getHostVersion' }),
    ]);
    $('app-name').textContent = name;
    $('app-version').textContent = version;
    $('host-version').textContent = hostVersion;
    document.title = `${name} — demo`;

    $('greet-form').addEventListener('submit', (event) => {
      event.preventDefault();
      greet($('greet-name').value).then((text) => report('greet', { greeting: text }));
    });
    const greeting = await greet($('greet-name').value);
    const facts = await showWindowFacts();
    await followWindowEvents();
    setUpClosing();
    setUpNotifications();
    setUpLinks();
    $('bridge-state').textContent = 'connected';
    // "ready" also says that the content above is on screen, so that a
    // picture taken after it shows the page: the first animation-frame
    // callback runs before the frame that paints it, the second only once
    // that frame is out.
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        report('ready', { appName: name, appVersion: version, hostVersion, greeting, painted: true, ...facts }),
      ),
    );
  } catch (error) {
    $('bridge-state').textContent = `error: ${error}`;
    report('error', { message: String(error) });
  }
}

start();
