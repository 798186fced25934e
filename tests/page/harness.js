'use strict';
// Drives the page-side scripts in headless Chromium against the real host
// core. The test-only host qovin-headless plays the host; this file plays the
// WebView2 backend between the two: it stands in for window.chrome.webview,
// hands every text the page posts to the host, and runs every script the host
// answers with in the page, in order.

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const readline = require('node:readline');
const { chromium } = require('playwright-core');

const ORIGIN = 'https://app.example';
// Another site the window can be sent to; its pages are the `foreignPages`.
const FOREIGN = 'https://other.example';
// The backend consumes these itself; they never reach the bridge.
const MOUSE_TEXTS = new Set(['__WEBVIEW_LEFT_MOUSE_DOWN__', '__WEBVIEW_MOUSE_MOVE__']);

function headlessBinary() {
  const binary = process.env.QOVIN_HEADLESS;
  if (!binary) throw new Error('set QOVIN_HEADLESS to the qovin-headless binary (tests/page/run.sh does)');
  return binary;
}

function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // The product's engine has a back/forward cache; Playwright turns it off
    // by default, and the page-side scripts' answer to a restore is tested.
    ignoreDefaultArgs: ['--disable-back-forward-cache'],
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

// Generous: the machine may be busy compiling while the tests run.
async function until(condition, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// One qovin-headless process: JSON lines in, JSON lines out.
class HostProcess {
  constructor(args = []) {
    this.lines = [];
    this.listeners = [];
    this.child = spawn(headlessBinary(), ['--content-url', ORIGIN + '/', ...args], {
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    this.exited = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
    readline.createInterface({ input: this.child.stdout }).on('line', (text) => {
      const line = JSON.parse(text);
      this.lines.push(line);
      for (const listener of this.listeners) listener(line);
    });
  }

  send(line) {
    this.child.stdin.write(JSON.stringify(line) + '\n');
  }

  async close() {
    this.child.stdin.end();
    return this.exited;
  }
}

// Runs in every document before anything else, as the backend's script
// installation would: the WebView2 stand-in, then the host's scripts in
// their order. `install` delays the host's scripts to a later ready state,
// for behaviours that must also work when installed late.
function installInPage({ scripts, install }) {
  // Which document posts, as the engine knows it: a document restored from
  // the browser's back/forward cache keeps its key, a new one draws another.
  const documentKey = String(Math.random()).slice(2);
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (text) {
      window.__qovinTestNativePost(documentKey, text);
    },
  };
  const failures = [];
  Object.defineProperty(window, '__qovinTestInstallFailures', { value: failures });
  function run() {
    for (const script of scripts) {
      try {
        (0, eval)(script);
      } catch (error) {
        failures.push(String((error && error.stack) || error));
      }
    }
  }
  if (install === 'loading') {
    run();
    return;
  }
  document.addEventListener('readystatechange', function onChange() {
    if (document.readyState !== install) return;
    document.removeEventListener('readystatechange', onChange);
    run();
  });
}

// Sessions a failed test left open; closed by closeSessions().
const openSessions = new Set();

// A browser page of the application, wired to its own host process.
class Session {
  static async open(browser, { pages, foreignPages, userAgent, install = 'loading' } = {}) {
    const host = new HostProcess();
    host.send({ window: 'main', query: 'scripts' });
    const { scripts } = await until(() => host.lines.find((line) => line.scripts), 'the host scripts');
    const context = await browser.newContext(userAgent ? { userAgent } : {});
    const page = await context.newPage();
    const session = new Session(host, context, page, scripts);
    openSessions.add(session);
    for (const [origin, bodies] of [[ORIGIN, pages], [FOREIGN, foreignPages]]) {
      await page.route(origin + '/**', (route) => {
        const body = (bodies || {})[new URL(route.request().url()).pathname];
        if (body === undefined) return route.fulfill({ status: 404, body: 'not found' });
        return route.fulfill({ contentType: 'text/html; charset=utf-8', body });
      });
    }
    await page.exposeBinding('__qovinTestNativePost', (source, documentKey, text) =>
      session.onPost(source.frame.url(), documentKey, text),
    );
    await page.addInitScript(installInPage, { scripts, install });
    return session;
  }

  constructor(host, context, page, scripts) {
    this.host = host;
    this.context = context;
    this.page = page;
    this.scripts = scripts;
    this.posts = []; // every text posted natively, in order
    this.documents = new Map(); // document key -> the engine's number for it, from 1
    this.held = null; // texts kept back from the host while holding
    this.scriptFailures = []; // host scripts that threw in the page
    this.console = [];
    this.pageErrors = [];
    this.evaluation = Promise.resolve();
    page.on('console', (message) => this.console.push({ type: message.type(), text: message.text() }));
    page.on('pageerror', (error) => this.pageErrors.push(error.message));
    host.listeners.push((line) => {
      if (line.window === 'main' && typeof line.script === 'string') this.runInPage(line.script);
    });
  }

  // Like WebView2, a text comes with the address of the document that posted
  // it; the host judges that and the address the window shows when the text
  // reaches it, which after a navigation is another document's.
  // A document is numbered when it first posts (its page-load signal comes
  // first); the window shows the newest, whose number goes with each text
  // as a backend reads it from the engine's commits.
  onPost(sender, documentKey, text) {
    this.posts.push(text);
    if (MOUSE_TEXTS.has(text)) return;
    if (!this.documents.has(documentKey)) this.documents.set(documentKey, this.documents.size + 1);
    if (this.held) this.held.push({ sender, text });
    else this.deliver(sender, text);
  }

  deliver(sender, text) {
    this.host.send({ window: 'main', url: this.page.url(), sender, document: this.documents.size, text });
  }

  runInPage(script) {
    this.evaluation = this.evaluation
      .then(() => this.page.evaluate((text) => (0, eval)(text), script))
      .catch((error) => this.scriptFailures.push(error.message));
  }

  // Keeps page texts from the host until release(), as a slow host would.
  hold() {
    this.held = [];
  }

  release() {
    const held = this.held;
    this.held = null;
    for (const { sender, text } of held) this.deliver(sender, text);
  }

  async goto(path = '/') {
    await this.page.goto(ORIGIN + path);
  }

  // The bridge messages posted so far, parsed (mouse texts left out).
  messages() {
    return this.posts.filter((text) => !MOUSE_TEXTS.has(text)).map((text) => JSON.parse(text));
  }

  messagesTo(module) {
    return this.messages().filter((message) => message.__hostModule === module);
  }

  until(condition, what, timeoutMs) {
    return until(condition, what, timeoutMs);
  }

  // The value the host answered a message with: which of its two callbacks
  // it called, and with what. Read from the reply scripts it printed.
  async replyTo(message) {
    const find = () => {
      for (const line of this.host.lines) {
        if (typeof line.script !== 'string') continue;
        for (const [outcome, id] of [
          ['resolve', message.callback],
          ['reject', message.error],
        ]) {
          const head = '(function(){var cb=window["_' + id + '"];if(cb){cb(';
          // An answer for a document that has gone runs only in a local one.
          const script = line.script.replace(/^if\(location\.origin==="[^"]*"\)\{([^]*)\}$/, '$1');
          if (script.startsWith(head)) {
            const rest = script.slice(head.length);
            return { outcome, value: JSON.parse(rest.slice(0, rest.lastIndexOf(')}else{console.warn('))) };
          }
        }
      }
      return null;
    };
    return until(find, 'the reply to ' + JSON.stringify(message));
  }

  // Waits until the host has answered every call the page made so far (the
  // page-load signal is never answered) and the page has run the answers.
  async settle() {
    for (const message of this.messages()) {
      if (message.cmd !== '__initialized') await this.replyTo(message);
    }
    await this.evaluation;
  }

  opened() {
    return this.host.lines.filter((line) => line.open).map((line) => line.open);
  }

  // Nothing went wrong outside what a test provoked on purpose.
  async assertClean() {
    await this.evaluation;
    assert.deepEqual(await this.page.evaluate(() => window.__qovinTestInstallFailures), []);
    assert.deepEqual(this.pageErrors, []);
    assert.deepEqual(this.scriptFailures, []);
    assert.deepEqual(
      this.host.lines.filter((line) => line.error),
      [],
    );
  }

  async close() {
    openSessions.delete(this);
    await this.context.close();
    assert.equal(await this.host.close(), 0);
  }
}

// For an `after` hook: a test that failed half-way must not leave a host
// process behind, which would keep the test file from ever ending.
async function closeSessions() {
  for (const session of openSessions) {
    openSessions.delete(session);
    await session.context.close().catch(() => {});
    session.host.child.kill();
  }
}

// One Chromium for the whole test file, started before its first test and
// closed, with any session a failed test left open, after its last one.
// Returns a getter for it.
function useSharedBrowser() {
  const { after, before } = require('node:test');
  let browser;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await closeSessions();
    await browser.close();
  });
  return () => browser;
}

module.exports = { ORIGIN, FOREIGN, HostProcess, Session, closeSessions, launchBrowser, until, useSharedBrowser };
