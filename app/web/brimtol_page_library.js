// The game page's side of app/web (linked with --js-library).

mergeInto(LibraryManager.library, {
  // The settings shell.js put on the module, as JSON text the caller frees; 0 when none.
  brimtol_page_settings: function() {
    var text = Module['brimtolSettings'];
    return typeof text === 'string' ? allocateUTF8(text) : 0;
  },
});
