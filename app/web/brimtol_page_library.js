// The game page's side of app/web (linked with --js-library).

mergeInto(LibraryManager.library, {
  // The settings shell.js put on the module, as JSON text the caller frees; 0 when none.
  brimtol_page_settings: function() {
    var text = Module['brimtolSettings'];
    return typeof text === 'string' ? allocateUTF8(text) : 0;
  },

  // 1 when the player asked the system for less motion (prefers-reduced-motion), else 0.
  brimtol_page_reduced_motion: function() {
    return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
  },

  // 1 when the player asked the system for less motion (prefers-reduced-motion), else 0.
  brimtol_page_reduced_motion: function() {
    return window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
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
