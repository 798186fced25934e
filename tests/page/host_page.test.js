'use strict';
// The host's own page (shown when the engine cannot show the application) in
// Chromium, WebView2's engine: its language, the countdown to its own retry,
// the button under the text at a small size, Return and Space on it, and the
// system's dark theme.

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { describe, test } = require('node:test');
const { ORIGIN, until, useSharedBrowser } = require('./harness');

const APP = ORIGIN + '/';

// The page as the host makes it (qovin-headless --host-page).
function hostPage(reason, locale, retrySeconds) {
  return execFileSync(process.env.QOVIN_HEADLESS, ['--content-url', APP, '--host-page', reason, locale,
    String(retrySeconds)], { encoding: 'utf8' });
}

// Opens `html` at a size, with a colour scheme, counting the page's loads of
// the application instead of going there.
async function open(browser, html, { width = 1024, height = 768, colorScheme = 'light' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme, ignoreHTTPSErrors: true });
  const page = await context.newPage();
  const loads = [];
  await page.route(APP + '**', (route) => {
    loads.push(route.request().url());
    route.fulfill({ status: 204, body: '' });
  });
  await page.route('https://host.test/', (route) => route.fulfill({ contentType: 'text/html', body: html }));
  await page.goto('https://host.test/');
  return { context, page, loads };
}

describe('the host page', () => {
  const browser = useSharedBrowser();

  test('speaks the language of the locale, Chinese for every Chinese one', async () => {
    const cases = [
      ['zh-CN', 'zh-CN', '重试'], ['zh-TW', 'zh-CN', '重试'], ['zh_HK.UTF-8', 'zh-CN', '重试'],
      ['en-US', 'en', 'Try again'], ['de-DE', 'en', 'Try again'], ['C', 'en', 'Try again'],
    ];
    for (const [locale, lang, button] of cases) {
      const { context, page } = await open(browser(), hostPage('unreachable', locale, 5));
      assert.equal(await page.getAttribute('html', 'lang'), lang, locale);
      assert.equal((await page.textContent('button')).trim(), button, locale);
      assert.match(await page.textContent('h1'), /QOVIN智能助手/, locale);
      await context.close();
    }
    const { context, page } = await open(browser(), hostPage('other-site', 'zh-CN', 0));
    assert.equal((await page.textContent('button')).trim(), '返回助手');
    await context.close();
  });

  test('counts down to its own retry, then says it is trying and loads the application', async () => {
    const { context, page, loads } = await open(browser(), hostPage('unreachable', 'en-US', 3));
    const first = await page.textContent('#status');
    assert.equal(first, 'Trying again in 3 s.');
    await until(async () => (await page.textContent('#status')) === 'Trying again in 2 s.', 'the countdown to move');
    await until(() => loads.length === 1, 'the retry after 3 s');
    assert.equal(await page.textContent('#status'), 'Trying again…');
    await context.close();

    const zh = await open(browser(), hostPage('unreachable', 'zh-CN', 9));
    assert.equal(await zh.page.textContent('#status'), '9 秒后自动重试。');
    await zh.context.close();
  });

  test('without a retry of its own it waits for the user', async () => {
    for (const reason of ['other-site', 'ended']) {
      const { context, page, loads } = await open(browser(), hostPage(reason, 'en-US', 0));
      assert.equal(await page.$('#status'), null, reason);
      await page.waitForTimeout(1500);
      assert.equal(loads.length, 0, reason);
      await context.close();
    }
  });

  test('Return and Space press its focused button', async () => {
    for (const key of ['Enter', ' ']) {
      const { context, page, loads } = await open(browser(), hostPage('ended', 'en-US', 0));
      assert.equal(await page.evaluate(() => document.activeElement.id), 'retry');
      await page.keyboard.press(key === ' ' ? 'Space' : key);
      await until(() => loads.length === 1, `${key} to load the application`);
      await context.close();
    }
  });

  test('keeps the button under the words and inside the window, from 400 x 300 up', async () => {
    for (const [width, height] of [[400, 300], [1440, 900], [3840, 2160]]) {
      const { context, page } = await open(browser(), hostPage('unreachable', 'zh-CN', 5), { width, height });
      const box = async (selector) => page.$eval(selector, (e) => {
        const r = e.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
      });
      const words = await box('#status');
      const button = await box('button');
      assert.ok(button.top >= words.bottom, `${width}x${height}: the button overlaps the words`);
      assert.ok(button.left >= 0 && button.right <= width, `${width}x${height}: the button leaves the window`);
      await context.close();
    }
  });

  test('follows the system\'s dark theme', async () => {
    const colours = {};
    for (const colorScheme of ['light', 'dark']) {
      const { context, page } = await open(browser(), hostPage('ended', 'en-US', 0), { colorScheme });
      colours[colorScheme] = await page.evaluate(() => {
        const style = getComputedStyle(document.body);
        return { background: style.backgroundColor, text: style.color };
      });
      await context.close();
    }
    const lightness = (rgb) => rgb.match(/\d+/g).slice(0, 3).map(Number).reduce((a, b) => a + b, 0);
    assert.ok(lightness(colours.light.background) > lightness(colours.light.text), JSON.stringify(colours));
    assert.ok(lightness(colours.dark.background) < lightness(colours.dark.text), JSON.stringify(colours));
  });
});
