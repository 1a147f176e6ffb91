// Runs inside the node runner's module before it starts: it reads its settings from the
// process's environment (BRIMTOL_*, XDG_CONFIG_HOME, HOME), as the native program does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  Object.assign(ENV, process.env);
});
