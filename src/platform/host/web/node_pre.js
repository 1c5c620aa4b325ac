// node_pre.js -- the program under Node sees the process's environment, as
// the native program does, and nothing else (Emscripten's own stand-ins,
// USER=web_user and the like, would reach the game).
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  for (const name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  Object.assign(ENV, process.env);
});
