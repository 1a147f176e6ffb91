'use strict';
// The browser build plays exactly the game of the native build: the headless runner built for
// node gives the same summary line and the same per-frame trace, byte for byte, as the native
// `brimtol --headless` with the same options, each from fresh saved data and no user settings.
// Their replays are the same too: each records the same replay of a run, and each plays the
// other's replay into that run's summary line and trace.
//
//   node determinism_test.js --native build/app/brimtol --runner build-wasm/app/web/brimtol-headless.js
//
// Exit status 0 when every run agrees, 1 when one does not, 77 (a skip for CTest) when the
// runner has not been built.

const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

// The runs of tests/content/determinism_test.cpp, and a bot playing one level to its end.
const kRuns = [
  ['--bot', '--until-end', '--seed', '1', '--level', '3'],
  ['--bot', '--dt', '0.016666667', '--seed', '1', '--frames', '3000'],
  ['--bot', '--dt', '0.016666667', '--seed', '2', '--frames', '2500', '--level', '7'],
  ['--bot', '--dt', '0.016666667', '--seed', '3', '--frames', '2500', '--level', '45'],
  ['--bot', '--dt', '0.016666667', '--seed', '4', '--frames', '2000', '--level', '250'],
  ['--player', 'eager', '--scene', 'Ingame', '--seed', '9', '--until-end', '--level', '12'],
];

// Runs whose replays cross from one build to the other: several levels, the bot and the scripted
// players, from the boot scene and from the game scene.
const kReplayRuns = [
  ['--bot', '--until-end', '--seed', '21'],
  ['--scene', 'Ingame', '--level', '3', '--bot', '--until-end', '--seed', '22'],
  ['--scene', 'Ingame', '--level', '40', '--player', 'careful', '--until-end', '--seed', '23'],
  ['--scene', 'Ingame', '--level', '120', '--player', 'eager', '--until-end', '--seed', '24',
   '--motion', 'reduced'],
];

function options() {
  const args = process.argv.slice(2);
  const found = {};
  for (let i = 0; i < args.length; i += 2) {
    found[args[i].replace(/^--/, '')] = args[i + 1];
  }
  return found;
}

function main() {
  const opts = options();
  if (!opts.runner || !fs.existsSync(opts.runner)) {
    console.log(`skipped: no node runner at ${opts.runner} (make web builds it)`);
    return 77;
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brimtol-web-determinism-'));
  const config = path.join(scratch, 'config');
  fs.mkdirSync(config);
  const env = {...process.env, XDG_CONFIG_HOME: config};
  for (const name of Object.keys(env)) {
    if (name.startsWith('BRIMTOL_')) {
      delete env[name];
    }
  }
  const native = (args) => execFileSync(opts.native, ['--headless', ...args], {env}).toString();
  // Emscripten 3.1.6's glue breaks on node's own fetch.
  const web = (args) =>
    execFileSync('node', ['--no-experimental-fetch', opts.runner, ...args], {env}).toString();
  let failed = 0;
  try {
    kReplayRuns.forEach((run, i) => {
      const file = (name) => path.join(scratch, `replay-${i}-${name}`);
      const summary = native([...run, '--data-dir', file('data'), '--record', file('native.txt'),
                              '--trace', file('run.jsonl')]);
      web([...run, '--record', file('web.txt')]);
      const sameReplay = fs.readFileSync(file('native.txt')).equals(fs.readFileSync(file('web.txt')));
      const inNative = native(['--replay', file('web.txt'), '--trace', file('in-native.jsonl')]);
      const inWeb = web(['--replay', file('native.txt'), '--trace', file('in-web.jsonl')]);
      const lines = fs.readFileSync(file('run.jsonl')).toString().split('\n');
      const attempt = (trace) => fs.readFileSync(trace).toString();
      const frames = attempt(file('in-native.jsonl')).split('\n').length - 1;
      const tail = lines.slice(lines.length - 1 - frames).join('\n');
      const agrees = sameReplay && inNative === summary && inWeb === summary &&
                     attempt(file('in-native.jsonl')) === tail &&
                     attempt(file('in-web.jsonl')) === tail;
      console.log(`${agrees ? 'same' : 'DIFFERENT'} replays: ${run.join(' ')}: ${summary.trim()}`);
      if (!agrees) {
        console.log(`  same replay: ${sameReplay}; native plays the browser's: ${inNative.trim()}`);
        console.log(`  the browser plays the native's: ${inWeb.trim()} (files in ${scratch})`);
      }
      failed += agrees ? 0 : 1;
    });
    kRuns.forEach((run, i) => {
      const nativeTrace = path.join(scratch, `native-${i}.jsonl`);
      const webTrace = path.join(scratch, `web-${i}.jsonl`);
      const native = execFileSync(opts.native, ['--headless', ...run, '--trace', nativeTrace,
                                                '--data-dir', path.join(scratch, `data-${i}`)],
                                  {env}).toString();
      // Emscripten 3.1.6's glue breaks on node's own fetch.
      const web = execFileSync('node', ['--no-experimental-fetch', opts.runner, ...run,
                                        '--trace', webTrace], {env}).toString();
      const sameTrace = fs.readFileSync(nativeTrace).equals(fs.readFileSync(webTrace));
      const agrees = native === web && sameTrace;
      console.log(`${agrees ? 'same' : 'DIFFERENT'}: ${run.join(' ')}: ${web.trim()}`);
      if (native !== web) {
        console.log(`  native: ${native.trim()}`);
      }
      if (!sameTrace) {
        console.log(`  the traces differ (${nativeTrace} and ${webTrace} are kept)`);
      }
      failed += agrees ? 0 : 1;
    });
  } finally {
    if (!failed) {
      fs.rmSync(scratch, {recursive: true, force: true});
    }
  }
  return failed ? 1 : 0;
}

process.exitCode = main();
