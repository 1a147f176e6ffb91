'use strict';
// The leaderboard service serving the game's page, run for a test: a board of its own in a
// scratch folder, on a free port of 127.0.0.1. The board's codes stay in memory; nothing here
// prints them.

const {spawn, execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

class WebService {
  // `verified`: the board takes levels only from replays its verifier (beside the service) plays.
  static async start({program, site, verified = false}) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brimtol-web-service-'));
    const db = path.join(folder, 'board.sqlite3');
    const made = execFileSync(program, ['create-board', '--db', db, ...(verified ? ['--verified'] : [])],
                              {stdio: ['ignore', 'pipe', 'ignore']});
    const codes = {};
    for (const line of made.toString().split('\n')) {
      const [key, value] = line.split('=');
      if (value) {
        codes[key] = value.trim();
      }
    }
    const service = new WebService(folder, codes, [program, db, site]);
    await service.serve(0);
    return service;
  }

  constructor(folder, codes, serving) {
    this.folder = folder;
    this.codes = codes;
    this.serving = serving;
    this.child = null;
  }

  // Serves on `port` (0: a free one).
  serve(port) {
    const [program, db, site] = this.serving;
    this.url = null;
    return new Promise((resolve, reject) => {
      this.child = spawn(program, ['serve', '--db', db, '--port', String(port), '--web-root', site,
                                   '--quiet'],
                         {stdio: ['ignore', 'ignore', 'pipe']});
      let said = '';
      this.child.stderr.on('data', (chunk) => {
        said += chunk.toString();
        const match = /serving .* on (http:\/\/[^ \n]+)\n/.exec(said);
        if (match && !this.url) {
          this.url = match[1];
          resolve();
        }
      });
      this.child.on('exit', (code) => {
        if (!this.url) {
          reject(new Error(`the service ended (${code}) before serving: ${said}`));
        }
      });
    });
  }

  // GET of `target` on the service: {status, body}.
  get(target) {
    return new Promise((resolve, reject) => {
      http.get(this.url + target, (reply) => {
        let body = '';
        reply.on('data', (chunk) => (body += chunk));
        reply.on('end', () => resolve({status: reply.statusCode, body}));
      }).on('error', reject);
    });
  }

  // Puts `name` on the board at `level`, as the game uploads.
  async upload(name, level) {
    const reply = await this.get(`/lb/${this.codes.private_code}/add-pipe/${encodeURIComponent(name)}/${level}`);
    if (reply.status !== 200) {
      throw new Error(`upload of ${name} answered ${reply.status}`);
    }
  }

  // Serves again where it served before stop(): the page's network is back.
  restart() {
    return this.serve(new URL(this.url).port);
  }

  // Stops serving: the page is offline from then on.
  async stop() {
    if (this.child && this.child.exitCode === null) {
      const ended = new Promise((resolve) => this.child.on('exit', resolve));
      this.child.kill('SIGTERM');
      await ended;
    }
  }

  async remove() {
    await this.stop();
    fs.rmSync(this.folder, {recursive: true, force: true});
  }
}

module.exports = {WebService};
