// The game page's side of app/web (linked with --js-library).

mergeInto(LibraryManager.library, {
  // The settings shell.js put on the module, as JSON text the caller frees; 0 when none.
  brimtol_page_settings: function() {
    var text = Module['brimtolSettings'];
    return typeof text === 'string' ? allocateUTF8(text) : 0;
  },

  // Asks the service for the page's settings again (shell.js), unless the page has the board's
  // codes already or is asking.
  brimtol_page_refresh_settings: function() {
    if (Module['brimtolRefreshSettings']) {
      Module['brimtolRefreshSettings']();
    }
  },

  // 1 while the page is asking for its settings again, else 0.
  brimtol_page_refreshing_settings: function() {
    return Module['brimtolRefreshingSettings'] && Module['brimtolRefreshingSettings']() ? 1 : 0;
  },

  // Settings holding the board's codes that the page got after the game started, as JSON text
  // the caller frees, once; 0 when none came.
  brimtol_page_take_fresh_settings: function() {
    var text = Module['brimtolFreshSettings'];
    Module['brimtolFreshSettings'] = null;
    return typeof text === 'string' ? allocateUTF8(text) : 0;
  },

  // 1 when the player asked the system for less motion (prefers-reduced-motion), else 0.
  brimtol_page_reduced_motion: function() {
    return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
  },

  // The run a shared link carries: the text after "#replay=" in the page's address (unescaped,
  // and cut where no replay could still be going, so that the game refuses it rather than
  // copies it whole), as text the caller frees; 0 when the address has no such fragment.
  brimtol_page_shared_run: function() {
    var prefix = '#replay=';
    var hash = window.location.hash;
    if (hash.indexOf(prefix) !== 0) {
      return 0;
    }
    var text = hash.slice(prefix.length, prefix.length + 100000);
    try {
      text = decodeURIComponent(text);
    } catch (e) {
    }
    return allocateUTF8(text);
  },

  // Takes the fragment off the page's address without a reload, so that a reload starts afresh.
  brimtol_page_forget_shared_run: function() {
    if (window.location.hash && window.history && window.history.replaceState) {
      window.history.replaceState(window.history.state, '',
                                  window.location.pathname + window.location.search);
    }
  },

  // Shows why the game cannot start where the page would show the game.
  brimtol_page_say: function(text) {
    var message = document.getElementById('message');
    if (message) {
      message.textContent = UTF8ToString(text);
      message.hidden = false;
    }
  },
});
