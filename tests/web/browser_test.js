'use strict';
// The game's page in a real browser: headless Chromium with a phone's screen (390 x 844 CSS
// pixels at 3x) and touch, driven over the DevTools protocol, the page served with its board
// by the leaderboard service. One case per run:
//
//   node browser_test.js --case NAME --site build-web --service brimtol-leaderboard
//                        [--chromium PROGRAM] [--shots DIR]
//
// Exit status 0 when the case passes, 1 when it fails, 77 (a skip for CTest) when Chromium or
// the web build is missing. --shots keeps the phone-sized screenshots the case takes.

const fs = require('fs');
const path = require('path');
const {Browser, sleep} = require('./cdp_browser.js');
const {decodePng} = require('./png.js');
const {WebService} = require('./web_service.js');

// Everything the page loads, gzip-compressed on the wire, on its first visit.
const kPageBudgetBytes = 400 * 1024;

function options() {
  const args = process.argv.slice(2);
  const found = {chromium: 'chromium'};
  for (let i = 0; i < args.length; i += 2) {
    found[args[i].replace(/^--/, '')] = args[i + 1];
  }
  return found;
}

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

function onPath(program) {
  if (program.includes('/')) {
    return fs.existsSync(program);
  }
  return (process.env.PATH || '').split(':').some((dir) => fs.existsSync(path.join(dir, program)));
}

function check(condition, what) {
  if (!condition) {
    throw new Error(what);
  }
}

// The middle of a button the state lists, by the start of its name, in page coordinates.
async function where(page, state, name) {
  const button = state.buttons.find((b) => b.name.startsWith(name));
  check(button && button.at, `no button ${name} on screen: ${state.buttons.map((b) => b.name)}`);
  const offset = await page.evaluate(
      '(() => { const r = document.getElementById("canvas").getBoundingClientRect(); ' +
      'return [r.left, r.top]; })()');
  return [button.at[0] + offset[0], button.at[1] + offset[1]];
}

function shows(state, text) {
  return state.texts.some((t) => t.text === text);
}

// A board row: its rank, a dot and the name.
function row(state, name) {
  return state.texts.find((t) => new RegExp(`^\\d+\\. ${name}$`).test(t.text));
}

// A picture's pixels, and the share of them that are close to `rgb`.
function share(picture, rgb, box = [0, 0, 1, 1], tolerance = 40) {
  const [x0, y0, x1, y1] = [box[0] * picture.width, box[1] * picture.height,
                            box[2] * picture.width, box[3] * picture.height].map(Math.round);
  let near = 0;
  let all = 0;
  for (let y = y0; y < y1; y += 2) {
    for (let x = x0; x < x1; x += 2) {
      const p = picture.at(x, y);
      all++;
      near += Math.abs(p[0] - rgb[0]) + Math.abs(p[1] - rgb[1]) + Math.abs(p[2] - rgb[2]) <=
              tolerance ? 1 : 0;
    }
  }
  return near / all;
}

class Run {
  constructor(opts, service, browser, page) {
    this.opts = opts;
    this.service = service;
    this.browser = browser;
    this.page = page;
  }

  async picture(name) {
    const png = await this.page.screenshot();
    if (this.opts.shots) {
      fs.mkdirSync(this.opts.shots, {recursive: true});
      fs.writeFileSync(path.join(this.opts.shots, `${name}.png`), png);
    }
    return decodePng(png);
  }

  async home() {
    await this.page.goto(this.service.url + '/');
    return this.page.waitForState('the home screen', (s) => s.view === 'home' && s.frames > 150);
  }

  async tapButton(name) {
    const [x, y] = await where(this.page, await this.page.state(), name);
    await this.page.tap(x, y);
  }

  // From the home screen into a level in play.
  async play() {
    await this.tapButton('HomeView/PlayArea');
    return this.page.waitForState('a level in play',
                                  (s) => s.scene === 'Ingame' && s.gameState === 'Ingame_Playing');
  }

  // Holds a finger on the screen until the attempt ends.
  async holdToTheEnd() {
    await this.page.touch('touchStart', 195, 500);
    const end = await this.page.waitForState(
        'the end of the attempt',
        (s) => s.gameState === 'Ingame_CompletedLevel' || s.gameState === 'Ingame_GameOver', 60);
    await this.page.touch('touchEnd', 195, 500);
    return end;
  }

  // Holding through a level crosses deadly slices sometimes: attempts until one completes it.
  async completeALevel() {
    let end = await this.holdToTheEnd();
    for (let attempt = 1; end.gameState !== 'Ingame_CompletedLevel' && attempt < 20; attempt++) {
      await this.page.waitForState('the end view', (s) => s.view === 'end');
      await sleep(300);
      await this.page.tap(195, 300);
      await this.page.waitForState('the next attempt', (s) => s.gameState === 'Ingame_Playing', 30);
      end = await this.holdToTheEnd();
    }
    check(end.gameState === 'Ingame_CompletedLevel', 'no attempt completed the level');
    return end;
  }
}

const cases = {
  // The page starts with no console errors, and its boot and home screens draw, sharp.
  async loads(run) {
    const {page} = run;
    await page.goto(run.service.url + '/');
    const boot = await page.waitForState('the boot screen', (s) => s.scene === 'Boot' && s.frames > 20);
    check(boot.pixelRatio === 3 && boot.framebuffer[0] === 1170 && boot.framebuffer[1] === 2532,
          `drawn at the device's pixel ratio: ${boot.pixelRatio}, ${boot.framebuffer}`);
    const bootPicture = await run.picture('boot');
    // The warm backdrop, and the title's ink across its middle.
    check(share(bootPicture, [255, 240, 220], [0, 0, 1, 0.1], 60) > 0.9, 'the boot backdrop is missing');
    check(share(bootPicture, [27, 27, 47], [0.05, 0.36, 0.95, 0.46]) > 0.15, 'the boot title is missing');

    const home = await run.home();
    check(shows(home, 'LEVEL: 1') && shows(home, 'TAP TO PLAY'), 'the home texts are missing');
    check(home.motion === 'full', `effects without a wish for less motion: ${home.motion}`);
    const homePicture = await run.picture('home');
    // The title at the top, the level's yellow ball, and the dark leaderboard button.
    check(share(homePicture, [27, 27, 47], [0.05, 0.1, 0.95, 0.2]) > 0.1, 'the home title is missing');
    // The ball bounces: the band holds it from the top of its bounce down to the ring.
    check(share(homePicture, [240, 200, 50], [0.3, 0.3, 0.7, 0.68], 70) > 0.015, 'the ball is missing');
    check(share(homePicture, [27, 27, 47], [0.45, 0.9, 0.55, 0.95]) > 0.3,
          'the leaderboard button is missing');
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);

    let bytes = 0;
    for (const [url, size] of page.transferred) {
      bytes += size;
      console.log(`  ${String(size).padStart(8)}  ${url.replace(run.service.url, '')}`);
    }
    console.log(`page: ${bytes} bytes on the wire; first frame at ${boot.firstFrameMs.toFixed(0)} ms`);
    check(bytes <= kPageBudgetBytes, `the page loaded ${bytes} bytes, over ${kPageBudgetBytes}`);
    const measured = await page.waitForState('frame times', (s) => s.gameTime > 8, 30);
    console.log(`frames: work p50 ${measured.work.p50} ms, p99 ${measured.work.p99} ms; ` +
                `between frames p50 ${measured.interval.p50} ms, p99 ${measured.interval.p99} ms`);
  },

  // A tap plays; a held touch drives the ball through rings; Escape pauses and resumes.
  async plays(run) {
    const {page} = run;
    const home = await run.home();
    // The browser keeps the sound suspended until the page is touched; the first tap starts it.
    check(home.audio === 'suspended', `the sound before any touch: ${home.audio}`);
    await run.play();
    await page.waitForState('the sound running', (s) => s.audio === 'running', 10);
    await page.touch('touchStart', 195, 500);
    const driving = await page.waitForState(
        'rings broken under a held finger',
        (s) => s.ringsBroken >= 2 || s.gameState !== 'Ingame_Playing', 30);
    await run.picture('play');
    await page.touch('touchEnd', 195, 500);
    check(driving.ringsBroken >= 1, `no ring broken: ${driving.ringsBroken}`);

    await page.send('Input.dispatchKeyEvent', {type: 'keyDown', key: 'Escape', code: 'Escape',
                                               windowsVirtualKeyCode: 27});
    await page.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Escape', code: 'Escape',
                                               windowsVirtualKeyCode: 27});
    const paused = await page.waitForState('the pause', (s) => s.paused);
    await sleep(400);
    const stillPaused = await page.state();
    check(stillPaused.gameTime === paused.gameTime, 'the game clock ran while paused');
    await run.picture('paused');
    await page.tap(195, 500);
    await page.waitForState('the game going on', (s) => !s.paused && s.gameTime > paused.gameTime);
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  },

  // A completed level is saved in the browser's storage and read back after a reload.
  async reload(run) {
    const {page} = run;
    await run.home();
    await run.play();
    const end = await run.completeALevel();
    check(end.savedLevel === 2, `saved level ${end.savedLevel} after completing level 1`);
    await page.reload();
    const home = await page.waitForState('the home screen after the reload',
                                         (s) => s.view === 'home' && s.frames > 30);
    check(shows(home, 'LEVEL: 2'), `the home screen shows ${home.texts.map((t) => t.text)}`);
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  },

  // The leaderboard lists the board of the service that serves the page, after a name is
  // typed through the phone's keyboard (the page's hidden text input).
  async leaderboard(run) {
    const {page, service} = run;
    await service.upload('Ann', 5);
    await service.upload('Bob', 12);
    await run.home();
    await run.tapButton('LeaderboardButton/');
    await page.waitForState('the name screen', (s) => shows(s, 'CHOOSE YOUR NAME'));
    await run.tapButton('SetUsername/NameField');
    check(await page.evaluate('document.activeElement && document.activeElement.id') === 'brimtol-text',
          'a tap on the name field does not open the keyboard');
    await page.send('Input.insertText', {text: 'Tess'});
    await page.waitForState('the typed name', (s) => shows(s, 'Tess'));
    await run.tapButton('SetUsername/Confirm');
    const board = await page.waitForState('the board', (s) => row(s, 'Bob') && row(s, 'Ann'));
    await run.picture('leaderboard');
    check(row(board, 'Bob').text === '1. Bob' && row(board, 'Ann').text === '2. Ann',
          'the board is not best first');
    check(await page.evaluate('document.activeElement && document.activeElement.id') !== 'brimtol-text',
          'the keyboard stays open after the name was taken');
    const stored = await service.get(`/lb/${service.codes.public_code}/pipe`);
    check(stored.body.split('\n').some((line) => line.startsWith('Tess|')),
          'the chosen name did not reach the board');
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  },

  // On a verified board, as the page's config says, the page gets a player key and keeps it in
  // the browser's storage, attaches the typed name to its entry, and a completed level's replay
  // raises the entry. The key goes in no address; nothing here prints it.
  async verified(run) {
    const {page, service} = run;
    await run.home();
    const storedKey = () => page.evaluate('localStorage.getItem("brimtol:BRIMTOL_PLAYER_KEY") || ""');
    for (let i = 0; i < 100 && !/[A-Za-z0-9_-]{43}/.test(await storedKey()); i++) {
      await sleep(100);
    }
    const key = (await storedKey()).match(/[A-Za-z0-9_-]{43}/);
    check(key, 'the page got no player key');
    await run.tapButton('LeaderboardButton/');
    await page.waitForState('the name screen', (s) => shows(s, 'CHOOSE YOUR NAME'));
    await run.tapButton('SetUsername/NameField');
    await page.send('Input.insertText', {text: 'Tess'});
    await page.waitForState('the typed name', (s) => shows(s, 'Tess'));
    await run.tapButton('SetUsername/Confirm');
    await page.waitForState('the board', (s) => row(s, 'Tess'));
    const line = async (level) => (await service.get(`/lb/${service.codes.public_code}/pipe`))
                                      .body.split('\n').some((l) => l.startsWith(`Tess|${level}|`));
    check(await line(1), 'the name is not on its entry at level 1');

    await page.reload();
    await page.waitForState('the home screen', (s) => s.view === 'home' && s.frames > 30);
    await run.play();
    await run.completeALevel();
    for (let i = 0; i < 150 && !(await line(2)); i++) {
      await sleep(200);
    }
    check(await line(2), 'the completed level did not raise the entry');
    check(![...page.transferred.keys()].some((url) => url.includes(key[0])),
          'the player key went into an address');
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  },

  // A hidden page (another tab in front) runs no frames; shown again, it goes on.
  async hidden(run) {
    const {page, browser} = run;
    await run.home();
    await page.tap(195, 300, 0.05);
    await page.waitForState('the sound running', (s) => s.audio === 'running', 10);
    const other = await browser.newPage();
    await browser.send('Target.activateTarget', {targetId: other.targetId});
    await page.waitForState('the page hidden and silent',
                            (s) => s.hidden && s.audio === 'suspended', 10);
    const before = await page.state();
    await sleep(600);
    const after = await page.state();
    check(after.gameTime === before.gameTime && after.frames === before.frames,
          `the clock ran while hidden: ${before.gameTime} -> ${after.gameTime}`);
    await browser.send('Target.activateTarget', {targetId: page.targetId});
    const back = await page.waitForState('the page shown again',
                                         (s) => !s.hidden && s.frames > after.frames + 10, 10);
    // The time away is not played: the first frame back counts one period.
    check(back.gameTime - after.gameTime < 1, `the time away was played: ${back.gameTime - after.gameTime}`);
    await page.waitForState('the sound back', (s) => s.audio === 'running', 10);
  },

  // Storage that is full is said once, and the game plays on with its values in memory.
  async storage(run) {
    const {page} = run;
    await run.home();
    // Fresh game data, so the game's first writes meet the full storage.
    await page.evaluate('Object.keys(localStorage).filter((k) => k.startsWith("brimtol:"))' +
                        '.forEach((k) => localStorage.removeItem(k)), true');
    // Filled to the last character: ever smaller pieces until not even one more fits.
    const filled = await page.evaluate(`(() => {
      let stored = 0;
      for (let size = 1 << 20; size >= 1; size >>= 1) {
        try {
          for (;;) {
            localStorage.setItem('filler-' + stored, 'x'.repeat(size));
            stored++;
          }
        } catch (e) {
          // Full at this size; try a smaller piece.
        }
      }
      return stored;
    })()`);
    check(filled > 0, 'the browser\'s storage never filled up');
    const warnings = [];
    const stop = run.browser.on((message) => {
      if (message.method === 'Runtime.consoleAPICalled' && message.params.type === 'warning') {
        warnings.push(message.params.args.map((a) => a.value).join(' '));
      }
    });
    await page.reload();
    await page.waitForState('the home screen', (s) => s.view === 'home' && s.frames > 30);
    await run.play();
    const played = await run.holdToTheEnd();
    stop();
    check(played.savedLevel >= 1, `the level in memory: ${played.savedLevel}`);
    const said = warnings.filter((w) => w.includes('storage'));
    check(said.length === 1, `the full storage was said ${said.length} times: ${said.join(' | ')}`);
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  },

  // After the first visit the page starts with no network at all: its board says it is offline
  // and nothing else changes. When the network comes back, whether the browser says so (its
  // `online`) or only the service answers again, the page gets the board's codes and the board
  // opens on its rows. No request goes to the board without the codes.
  async offline(run) {
    const {page, service, browser} = run;
    await service.upload('Ann', 5);
    await run.home();
    await page.evaluate('navigator.serviceWorker.ready.then(() => true)');
    await page.waitForState('the service worker', () => true);
    for (let i = 0; i < 100 && !(await page.evaluate('!!navigator.serviceWorker.controller')); i++) {
      await sleep(100);
    }
    // A player with a name, whose board opens on its rows.
    await page.evaluate('localStorage.setItem("brimtol:BRIMTOL_SAVED_USER_NAME", "s:Tess"), true');
    const requested = [];
    const stop = browser.on((message) => {
      if (message.sessionId === page.sessionId && message.method === 'Network.requestWillBeSent') {
        requested.push(message.params.request.url);
      }
    });
    const network = (offline) => page.send('Network.emulateNetworkConditions', {
      offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
    const configFetches = () => requested.filter((url) => url.endsWith('/web-config.json')).length;
    for (const back of ['online', 'service']) {
      await (back === 'online' ? network(true) : service.stop());
      await page.reload();
      const home = await page.waitForState(`the home screen offline (${back})`,
                                           (s) => s.view === 'home' && s.frames > 150);
      check(shows(home, 'LEVEL: 1'), 'the home screen is not shown offline');
      await run.tapButton('LeaderboardButton/');
      const board = await page.waitForState(
          'the board\'s failure message',
          (s) => s.texts.some((t) => /internet|connect|offline/i.test(t.text) && t.at), 30);
      check(!shows(board, 'CHOOSE YOUR NAME') && !row(board, 'Ann'), 'offline, the board shows');
      await run.picture(`leaderboard-offline-${back}`);
      await run.tapButton('Close/');
      await page.waitForState('the board closed', (s) => !s.texts.some((t) => /connect/i.test(t.text)));
      const fetched = configFetches();
      if (back === 'online') {
        await network(false);
        for (let i = 0; i < 100 && configFetches() === fetched; i++) {
          await sleep(50);
        }
        check(configFetches() > fetched, 'the page did not ask for its settings when back online');
      } else {
        await service.restart();
      }
      await run.tapButton('LeaderboardButton/');
      await page.waitForState(`the board back (${back})`, (s) => row(s, 'Ann'), 30);
      await run.picture(`leaderboard-back-${back}`);
      await run.tapButton('Close/');
    }
    stop();
    const codeless = requested.filter((url) => url.includes('/lb//'));
    check(codeless.length === 0, `requests without the board's codes: ${codeless.join(' ')}`);
  },

  // A system that asks for less motion gets the calmer effects, with no setting of the game's.
  async motion(run) {
    const {page} = run;
    await page.send('Emulation.setEmulatedMedia',
                    {features: [{name: 'prefers-reduced-motion', value: 'reduce'}]});
    const home = await run.home();
    check(home.motion === 'reduced', `the effects under prefers-reduced-motion: ${home.motion}`);
  },

  // A level's run goes out as a link from the end view (onto the clipboard: the headless
  // browser has no share sheet), and a page opened on that link plays the run after the boot
  // screen under its card, saving nothing; closing the card goes home and takes the run off the
  // address, so a reload starts at home.
  async shared(run) {
    const {page, browser, service} = run;
    await browser.send('Browser.grantPermissions', {
      origin: service.url, permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite']});
    await run.home();
    await run.play();
    const end = await run.holdToTheEnd();
    await page.waitForState('the end view', (s) => s.view === 'end');
    await sleep(1000);
    await run.tapButton('EndGameView/ShareRunButton');
    await page.waitForState('the link copied', (s) => shows(s, 'LINK COPIED'), 10);
    const link = await page.evaluate('navigator.clipboard.readText()');
    check(link.startsWith(service.url + '/#replay='), `the link copied: ${link.slice(0, 60)}`);

    const watcher = await browser.newPage();
    const watch = new Run(run.opts, service, browser, watcher);
    await watcher.goto(link);
    const watching = await watcher.waitForState(
        'the run watched', (s) => s.scene === 'Ingame' && s.watching &&
                                  s.gameState === 'Ingame_Playing');
    check(shows(watching, 'Shared run · Level\u00a01') && shows(watching, 'Watching'),
          `the card: ${watching.texts.map((t) => t.text)}`);
    const outcome = end.gameState === 'Ingame_CompletedLevel' ? /^Completed$/ : /^Failed at \d+ %$/;
    const over = await watcher.waitForState(
        'the run over', (s) => s.texts.some((t) => outcome.test(t.text)), 60);
    check(over.gameState === end.gameState && over.ringsBroken === end.ringsBroken,
          `the run came to ${over.gameState}, ${over.ringsBroken} rings, not ${end.gameState}, ` +
          `${end.ringsBroken}`);
    check(over.view !== 'end' && over.savedLevel === end.savedLevel, 'the watch went on as play');
    await watch.picture('shared-run-over');
    await watch.tapButton('CloseButton/Face');
    await watcher.waitForState('home', (s) => s.view === 'home');
    check(await watcher.evaluate('location.hash') === '', 'the run stays in the address');
    await watcher.reload();
    await watcher.waitForState('home after a reload', (s) => s.view === 'home' && s.frames > 150);
    check(page.errors.length === 0 && watcher.errors.length === 0,
          `console errors: ${page.errors.concat(watcher.errors).join('; ')}`);
  },

  // A link whose fragment holds no replay this game plays: the page goes home as usual, plays
  // nothing, says so on the home screen, and takes the fragment off the address.
  async badlink(run) {
    const {page} = run;
    await page.goto(run.service.url + '/#replay=not-a-run-at-all');
    let state = null;
    for (let i = 0; i < 200 && !(state && state.view === 'home'); i++) {
      state = await page.state();
      check(!state || state.scene !== 'Ingame', 'a level was played');
      await sleep(50);
    }
    const home = await page.waitForState('the line on the home screen',
                                         (s) => shows(s, 'This link holds no run to watch'), 10);
    check(home.view === 'home' && !home.watching, `the page shows ${home.view}`);
    await sleep(1000);
    await run.picture('bad-link');
    check(await page.evaluate('location.hash') === '', 'the fragment stays in the address');
    check(page.errors.length === 0, `console errors: ${page.errors.join('; ')}`);
  },

  // A lost WebGL context (a phone under memory pressure) is restored and the game goes on
  // where it was.
  async context(run) {
    const {page} = run;
    await run.home();
    await page.evaluate('window.brimtolLoseContext = document.getElementById("canvas")' +
                        '.getContext("webgl2").getExtension("WEBGL_lose_context"), ' +
                        'window.brimtolLoseContext.loseContext(), true');
    const lost = await page.waitForState('the context lost', (s) => s.contextLost, 10);
    await page.waitForState('frames while lost', (s) => s.frames > lost.frames + 30, 10);
    await page.evaluate('window.brimtolLoseContext.restoreContext(), true');
    const back = await page.waitForState('the context back', (s) => !s.contextLost && s.frames > lost.frames + 60, 10);
    check(back.view === 'home' && back.savedLevel === lost.savedLevel, 'the game changed');
    const picture = await run.picture('home-restored');
    check(share(picture, [27, 27, 47], [0.05, 0.1, 0.95, 0.2]) > 0.1, 'the home title is not drawn again');
    check(share(picture, [27, 27, 47], [0.45, 0.9, 0.55, 0.95]) > 0.3, 'the buttons are not drawn again');
  },
};

async function main() {
  const opts = options();
  const test = cases[opts.case];
  if (!test) {
    throw new Error(`--case must be one of ${Object.keys(cases).join(', ')}`);
  }
  if (!onPath(opts.chromium)) {
    skip(`${opts.chromium} is not installed (scripts/install-deps installs it)`);
  }
  if (!opts.site || !fs.existsSync(path.join(opts.site, 'brimtol.wasm'))) {
    skip(`no web build in ${opts.site} (make web builds it)`);
  }
  const service = await WebService.start({program: opts.service, site: opts.site,
                                          verified: opts.case === 'verified'});
  // A test stopped from outside (a time limit, Ctrl+C) leaves no service or browser behind.
  let browser = null;
  for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, async () => {
      await Promise.allSettled([browser && browser.close(), service.remove()]);
      process.exit(1);
    });
  }
  // Nothing printed may carry the board's codes.
  const redact = (text) => Object.values(service.codes).reduce(
      (shown, code) => shown.split(code).join('<code>'), String(text));
  browser = await Browser.launch({chromium: opts.chromium});
  const started = Date.now();
  try {
    const page = await browser.newPage();
    await test(new Run(opts, service, browser, page));
    console.log(`${opts.case}: passed in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  } catch (error) {
    console.log(redact(`${opts.case}: FAILED: ${error.stack || error}`));
    process.exitCode = 1;
  } finally {
    await browser.close();
    await service.remove();
  }
}

main().catch((error) => {
  console.log(`FAILED: ${error.stack || error}`);
  process.exit(1);
});
