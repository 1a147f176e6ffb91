// Runs inside the game's module before it starts. shell.js fetches the page's settings from
// the service while the game downloads; the game starts once they are in.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var settings = Module['brimtolSettingsReady'];
  if (!settings) {
    return;
  }
  addRunDependency('brimtol-settings');
  settings.then(function(text) {
    Module['brimtolSettings'] = text;
    removeRunDependency('brimtol-settings');
  });
});
