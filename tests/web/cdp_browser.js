'use strict';
// A headless Chromium driven over the DevTools protocol through --remote-debugging-pipe: JSON
// messages separated by NUL bytes, written to the browser's fd 3 and read from its fd 4. No
// port is opened and nothing is downloaded.

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Browser {
  // Starts Chromium with a fresh profile. `chromium` is the program; `extraArgs` go last.
  static async launch({chromium = 'chromium', extraArgs = []} = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brimtol-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--no-first-run', '--no-default-browser-check',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-extensions', '--mute-audio', '--autoplay-policy=document-user-activation-required',
      `--user-data-dir=${profile}`,
    ];
    // The sandbox needs a user namespace a root process does not get; CI runs as root.
    if (process.getuid && process.getuid() === 0) {
      args.push('--no-sandbox');
    }
    args.push(...extraArgs, 'about:blank');
    const child = spawn(chromium, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
    const browser = new Browser(child, profile);
    child.stderr.on('data', (chunk) => browser.stderr.push(chunk));
    await browser.send('Target.setDiscoverTargets', {discover: true});
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = [];
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.exited = new Promise((resolve) => child.on('exit', resolve));
    child.on('exit', () => {
      for (const {reject} of this.pending.values()) {
        reject(new Error('chromium exited: ' + Buffer.concat(this.stderr).toString().slice(-2000)));
      }
      this.pending.clear();
    });
    child.stdio[4].on('data', (chunk) => this.receive(chunk));
    // A browser that went away shows as its exit, not as errors of its pipes.
    child.stdio[3].on('error', () => {});
    child.stdio[4].on('error', () => {});
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    let end;
    while ((end = this.buffer.indexOf(0)) >= 0) {
      const message = JSON.parse(this.buffer.subarray(0, end).toString('utf8'));
      this.buffer = this.buffer.subarray(end + 1);
      if (message.id !== undefined && this.pending.has(message.id)) {
        const {resolve, reject, method} = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) {
          reject(new Error(`${method}: ${message.error.message}`));
        } else {
          resolve(message.result);
        }
      } else if (message.method) {
        for (const listener of this.listeners) {
          listener(message);
        }
      }
    }
  }

  // One command; `sessionId` addresses a page.
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) {
      message.sessionId = sessionId;
    }
    return new Promise((resolve, reject) => {
      this.pending.set(id, {resolve, reject, method});
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Calls `listener(message)` for every event; returns a function that stops it.
  on(listener) {
    this.listeners.push(listener);
    return () => {
      this.listeners = this.listeners.filter((l) => l !== listener);
    };
  }

  // A new tab with a phone's screen (`width` x `height` CSS pixels at `scale`) and touch.
  async newPage({width = 390, height = 844, scale = 3} = {}) {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this, targetId, sessionId);
    await page.send('Runtime.enable');
    await page.send('Log.enable');
    await page.send('Page.enable');
    await page.send('Network.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    {width, height, deviceScaleFactor: scale, mobile: true});
    await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    return page;
  }

  async close() {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      try {
        await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
      } catch (e) {
        // Already gone.
      }
    }
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill('SIGKILL');
      await this.exited;
    }
    // The browser's helpers may still be letting go of the profile for a moment.
    for (let attempt = 0;; attempt++) {
      try {
        fs.rmSync(this.profile, {recursive: true, force: true});
        return;
      } catch (error) {
        if (attempt >= 20) {
          throw error;
        }
        await sleep(100);
      }
    }
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    // Console errors, uncaught exceptions and failed loads, as text.
    this.errors = [];
    // Bytes each response took on the wire, by URL, for the first load of each.
    this.transferred = new Map();
    browser.on((message) => {
      if (message.sessionId !== sessionId) {
        return;
      }
      const p = message.params;
      if (message.method === 'Runtime.consoleAPICalled' && p.type === 'error') {
        this.errors.push('console.error: ' + p.args.map((a) => a.value ?? a.description).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        this.errors.push('exception: ' + (p.exceptionDetails.exception?.description ??
                                          p.exceptionDetails.text));
      } else if (message.method === 'Log.entryAdded' && p.entry.level === 'error') {
        this.errors.push('log: ' + p.entry.text + (p.entry.url ? ' (' + p.entry.url + ')' : ''));
      } else if (message.method === 'Network.responseReceived') {
        this.responses = this.responses || new Map();
        this.responses.set(p.requestId, p.response.url);
      } else if (message.method === 'Network.loadingFinished') {
        const url = this.responses && this.responses.get(p.requestId);
        if (url && !this.transferred.has(url)) {
          this.transferred.set(url, p.encodedDataLength);
        }
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Navigates and waits for the load event.
  async goto(url) {
    const loaded = new Promise((resolve) => {
      const stop = this.browser.on((message) => {
        if (message.sessionId === this.sessionId && message.method === 'Page.loadEventFired') {
          stop();
          resolve();
        }
      });
    });
    await this.send('Page.navigate', {url});
    await loaded;
  }

  async reload() {
    const loaded = new Promise((resolve) => {
      const stop = this.browser.on((message) => {
        if (message.sessionId === this.sessionId && message.method === 'Page.loadEventFired') {
          stop();
          resolve();
        }
      });
    });
    await this.send('Page.reload', {ignoreCache: false});
    await loaded;
  }

  // The value of a JavaScript expression (awaited when it is a promise).
  async evaluate(expression) {
    const {result, exceptionDetails} = await this.send(
        'Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    if (exceptionDetails) {
      throw new Error(`${expression}: ${exceptionDetails.exception?.description ??
                                        exceptionDetails.text}`);
    }
    return result.value;
  }

  // The game's read-only state (Module.brimtolState()), or null before it runs.
  state() {
    return this.evaluate(
        'typeof Module !== "undefined" && Module.brimtolState ? Module.brimtolState() : null');
  }

  // Polls `check(state)` until it is true; throws with `what` after `seconds`.
  async waitForState(what, check, seconds = 30) {
    const deadline = Date.now() + seconds * 1000;
    let state = null;
    while (Date.now() < deadline) {
      state = await this.state();
      if (state && check(state)) {
        return state;
      }
      await sleep(50);
    }
    const page = state ? '' : ' (page: ' + JSON.stringify(await this.evaluate(
        '({ready: document.readyState, module: typeof Module, ' +
        'message: document.getElementById("message") && document.getElementById("message").textContent})'
    ).catch((e) => String(e))) + ')';
    throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(state)}${page}`);
  }

  // A PNG of the page as shown.
  async screenshot() {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(data, 'base64');
  }

  async touch(type, x, y) {
    const points = type === 'touchEnd' || type === 'touchCancel' ? [] : [{x, y, id: 1}];
    await this.send('Input.dispatchTouchEvent', {type, touchPoints: points});
  }

  // A finger down and up at CSS point (x, y), held for `seconds`.
  async tap(x, y, seconds = 0.08) {
    await this.touch('touchStart', x, y);
    await sleep(seconds * 1000);
    await this.touch('touchEnd', x, y);
  }
}

function sleep(milliseconds) {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

module.exports = {Browser, Page, sleep};
