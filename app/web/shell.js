// Brimtol's page: starts the game (brimtol.js) at once and fetches, meanwhile, the settings the
// service that serves the page gives it (the leaderboard's codes); the game itself waits for
// them (brimtol_pre.js). The board is this page's own origin, and the page's own address is where
// the runs it shares play. Offline, the settings are missing and the game plays on without its
// board; the page asks for them again when the network comes back and whenever the game's
// leaderboard is about to ask the board (brimtol_page_library.js), and the game takes them.
(function() {
  'use strict';

  var message = document.getElementById('message');
  function show(text) {
    message.textContent = text;
    message.hidden = false;
  }

  // An answer that never comes counts as none.
  var kSettingsLimitMs = 10000;
  function fetchConfig() {
    var controller = new AbortController();
    var limit = setTimeout(function() {
      controller.abort();
    }, kSettingsLimitMs);
    return fetch('web-config.json', {cache: 'no-store', signal: controller.signal})
      .then(function(reply) {
        return reply.ok ? reply.json() : {};
      })
      .catch(function() {
        return {};
      })
      .then(function(config) {
        clearTimeout(limit);
        return config && typeof config === 'object' ? config : {};
      });
  }

  function holdsTheCodes(config) {
    return !!config.leaderboardPrivateCode && !!config.leaderboardPublicCode;
  }

  var origin = window.location.origin;
  function pageSettings(config) {
    var page = {leaderboardServiceUrl: origin, internetCheckUrl: origin + '/health'};
    Object.keys(config).forEach(function(key) {
      page[key] = config[key];
    });
    // The runs the game shares play on this page, wherever it is served.
    page.replayPageUrl = origin + window.location.pathname;
    return JSON.stringify(page);
  }

  var hasCodes = false;
  var asking = null;
  var settings = fetchConfig().then(function(config) {
    hasCodes = holdsTheCodes(config);
    return pageSettings(config);
  });

  // Settings that hold the codes wait on the module until the game takes them.
  function askAgain() {
    if (hasCodes || asking) {
      return;
    }
    asking = settings.then(fetchConfig).then(function(config) {
      if (holdsTheCodes(config)) {
        hasCodes = true;
        window.Module.brimtolFreshSettings = pageSettings(config);
      }
      asking = null;
    });
  }
  window.addEventListener('online', askAgain);

  // A shared link opened in a page already open changes only the fragment: start again on it.
  window.addEventListener('hashchange', function() {
    if (window.location.hash.indexOf('#replay=') === 0) {
      window.location.reload();
    }
  });

  window.Module = {
    canvas: document.getElementById('canvas'),
    brimtolSettingsReady: settings,
    brimtolRefreshSettings: askAgain,
    brimtolRefreshingSettings: function() {
      return asking !== null;
    },
    print: function(text) {
      console.log(text);
    },
    // The game's own messages (a full storage, a failed download) are warnings, not errors.
    printErr: function(text) {
      console.warn(text);
    },
    onAbort: function() {
      show('Brimtol stopped. Reload the page to play again.');
    },
  };

  var game = document.createElement('script');
  game.src = 'brimtol.js';
  game.onerror = function() {
    show('Brimtol could not be loaded. Check the connection and reload the page.');
  };
  document.body.appendChild(game);

  // Installable and playable offline after the first visit.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function() {});
  }
})();
