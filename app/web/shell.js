// Brimtol's page: starts the game (brimtol.js) at once and fetches, meanwhile, the settings the
// service that serves the page gives it (the leaderboard's codes); the game itself waits for
// them (brimtol_pre.js). The board is this page's own origin, and the page's own address is where
// the runs it shares play. Offline, the settings are missing and the game plays on without its
// board.
(function() {
  'use strict';

  var message = document.getElementById('message');
  function show(text) {
    message.textContent = text;
    message.hidden = false;
  }

  var origin = window.location.origin;
  var settings = fetch('web-config.json', {cache: 'no-store'})
    .then(function(reply) {
      return reply.ok ? reply.json() : {};
    })
    .catch(function() {
      return {};
    })
    .then(function(config) {
      var page = {leaderboardServiceUrl: origin, internetCheckUrl: origin + '/health'};
      Object.keys(config).forEach(function(key) {
        page[key] = config[key];
      });
      // The runs the game shares play on this page, wherever it is served.
      page.replayPageUrl = origin + window.location.pathname;
      return JSON.stringify(page);
    });

  // A shared link opened in a page already open changes only the fragment: start again on it.
  window.addEventListener('hashchange', function() {
    if (window.location.hash.indexOf('#replay=') === 0) {
      window.location.reload();
    }
  });

  window.Module = {
    canvas: document.getElementById('canvas'),
    brimtolSettingsReady: settings,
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
