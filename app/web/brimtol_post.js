// Runs inside the game's module after its code: a read-only view of the game for tests and
// for looking at a running page. Module.brimtolState() is the scene, the view, the level, the
// rings broken, the frames run, the frame times, what the screen shows and the state of the
// page's audio ("running", "suspended", or "none" without a device), as an object; null until
// the game runs.
Module['brimtolState'] = function() {
  if (!runtimeInitialized) {
    return null;
  }
  var state = JSON.parse(UTF8ToString(_brimtol_state_json()));
  state['audio'] = AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none';
  return state;
};
