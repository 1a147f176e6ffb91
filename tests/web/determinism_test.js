'use strict';
// The browser build plays exactly the game of the native build: the headless runner built for
// node gives the same summary line and the same per-frame trace, byte for byte, as the native
// `brimtol --headless` with the same options, each from fresh saved data and no user settings.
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
  let failed = 0;
  try {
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
